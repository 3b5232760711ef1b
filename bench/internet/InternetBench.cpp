// 1,000 small files from a loopback server by 3 workers: through TInternetIndy,
// and the same fetches with plain libcurl easy handles as the reference.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "internet/InternetIndy.h"

namespace {
// Times fetching kFiles small bodies over loopback with kWorkers threads: through TInternetIndy
// into memory, through TInternetIndy to files, and with plain libcurl easy handles. TPeer runs the
// single HTTP server all three benchmarks share. RunWorkers splits the files among the threads and
// throws if any fetch fails, so a reported time only ever covers complete runs. Each worker uses
// only its own client or handle, picked by its index.
constexpr int kFiles = 1000;
constexpr int kWorkers = 3;
constexpr size_t kFileSize = 2048;

class TPeer {
 public:
  TPeer() {
    FServer.set_tcp_nodelay(true);
    FServer.Get(R"(/f/(\d+)\.dat)", [](const httplib::Request& req, httplib::Response& res) {
      // Every body is exactly kFileSize bytes with the file's number written over its start, so
      // the responses differ but the size checks still hold.
      std::string body(kFileSize, 'a');
      const std::string id = req.matches[1];
      body.replace(0, id.size(), id);
      res.set_content(body, "application/octet-stream");
    });
    // Binding to a free loopback port happens before the listening thread starts, so Url knows the
    // port at once.
    FPort = FServer.bind_to_any_port("127.0.0.1");
    // The constructor then spins until the server reports running, so the first fetch is not
    // refused.
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    while (!FServer.is_running()) std::this_thread::yield();
  }
  ~TPeer() {
    // stop ends listen_after_bind, which lets the join return.
    FServer.stop();
    FThread.join();
  }
  std::string Url(int i) const { return "http://127.0.0.1:" + std::to_string(FPort) + "/f/" + std::to_string(i) + ".dat"; }

 private:
  httplib::Server FServer;
  int FPort = 0;
  std::thread FThread;
};

TPeer& Peer() {
  // One server serves the whole process: it starts on first use and stops at exit.
  static TPeer peer;
  return peer;
}

// Runs fetch(worker, file) for every file, the files dealt out round robin.
template <typename F>
void RunWorkers(F&& fetch) {
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      // Worker w takes files w, w + 3, w + 6 and so on, so worker 0 gets 334 files and workers 1
      // and 2 get 333 each.
      for (int i = w; i < kFiles; i += kWorkers)
        if (!fetch(w, i)) ++failures;
    });
  for (auto& t : workers) t.join();
  // The throw comes only after every worker has joined, so no thread outlives the state the
  // lambdas capture.
  if (failures) throw std::runtime_error("fetch failed");
}

void Report(benchmark::State& state) {
  // kIsRate divides by elapsed time, giving 1,000 files per iteration times the iteration count,
  // per second.
  state.counters["files_per_s"] = benchmark::Counter(double(kFiles) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TInternetIndy_GetStream(benchmark::State& state) {
  TPeer& peer = Peer();
  std::vector<std::unique_ptr<TInternetIndy>> clients;
  for (int w = 0; w < kWorkers; ++w) clients.push_back(std::make_unique<TInternetIndy>());
  for (auto _ : state) {
    RunWorkers([&](int w, int i) {
      std::string body;
      return clients[w]->GetStream(nullptr, peer.Url(i), body) == iyOK && body.size() == kFileSize;
    });
  }
  Report(state);
}

size_t Append(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  // libcurl treats any return value other than the number of bytes handed over as a write error.
  return size * count;
}

void BM_PlainLibcurl(benchmark::State& state) {
  TPeer& peer = Peer();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::vector<CURL*> handles;
  for (int w = 0; w < kWorkers; ++w) handles.push_back(curl_easy_init());
  for (auto _ : state) {
    RunWorkers([&](int w, int i) {
      std::string body;
      CURL* h = handles[w];
      const std::string url = peer.Url(i);
      // Options are set on every fetch because the URL and the body buffer change each time;
      // reusing the handle lets libcurl reuse its connection.
      curl_easy_setopt(h, CURLOPT_URL, url.c_str());
      // NOSIGNAL stops libcurl from using signals, which matters with several threads. An empty
      // PROXY stops it from taking a proxy from the environment, so requests go straight to
      // loopback.
      curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(h, CURLOPT_PROXY, "");
      curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Append);
      curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
      long status = 0;
      return curl_easy_perform(h) == CURLE_OK && curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
             status == 200 && body.size() == kFileSize;
    });
  }
  for (CURL* h : handles) curl_easy_cleanup(h);
  Report(state);
}

// To files: a temporary file per download, flushed and renamed into place.
void BM_TInternetIndy_DownloadFile(benchmark::State& state) {
  TPeer& peer = Peer();
  const auto dir = std::filesystem::temp_directory_path() / "quovix-bench-internet";
  std::filesystem::create_directories(dir);
  std::vector<std::unique_ptr<TInternetIndy>> clients;
  for (int w = 0; w < kWorkers; ++w) clients.push_back(std::make_unique<TInternetIndy>());
  for (auto _ : state) {
    RunWorkers([&](int w, int i) {
      // Files are named by their number, so each iteration overwrites the files of the one before.
      return clients[w]->DownloadFile(nullptr, peer.Url(i), (dir / (std::to_string(i) + ".dat")).string()) == iyOK;
    });
  }
  std::filesystem::remove_all(dir);
  Report(state);
}
}  // namespace

// Real time is used because the work runs on the worker threads, not on the benchmark thread.
BENCHMARK(BM_PlainLibcurl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TInternetIndy_GetStream)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TInternetIndy_DownloadFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
