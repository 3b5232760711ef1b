// The search over three weeks of 100 channels (2,100 channel days, stored as
// the guide stores them): a first run that decodes every file, beside the same
// files read, decrypted, digest-checked and inflated by plain threads (as
// many as the search uses); a second run with another text over the decoded
// texts the first kept; and the time until the first hits reach the
// user-interface thread.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/FileUtils.h"
#include "core/MainThread.h"
#include "crypt/KryptUtils.h"
#include "crypt/StreamCompression.h"
#include "dataserver/DataFolder.h"
#include "dataserver/Generator.h"
#include "guidedata/ChannelDayPath.h"
#include "search/TVGuideSearchEngine.h"

namespace {

const TDateTime kToday = EncodeDate(2026, 12, 14);
constexpr unsigned kThreads = 2;

struct TStoredDays {
  std::string base, tvdata;
  std::vector<std::string> ids, files;
  TStoredDays() {
    std::string pattern = (std::filesystem::temp_directory_path() / "search-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    base = pattern;
    tvdata = base + "/tvdata";
    TGeneratorOptions g;
    g.channels = 100;
    g.daysBefore = 7;
    g.daysAfter = 13;
    g.today = kToday;
    const TListing listing = GenerateListing(g);
    WriteDataFolder(listing, base + "/data", {});
    for (const auto& ch : listing.channels) ids.push_back(ch.id);
    for (int d = -7; d <= 13; ++d)
      for (const auto& id : ids) {
        const std::string served = base + "/data/programme/" + ChannelDayServerName(kToday + d, id, ".dat");
        if (!FileExists(served)) continue;
        const std::string stored = ChannelDayFilePath(tvdata, kToday + d, id, ".dat");
        std::filesystem::create_directories(std::filesystem::path(stored).parent_path());
        std::filesystem::copy_file(served, stored);
        files.push_back(stored);
      }
  }
  ~TStoredDays() { std::filesystem::remove_all(base); }
  TSearchDataSource Source() const { return {tvdata, ".dat", std::string(kDefaultChannelPassPhrase), ids}; }
};

TStoredDays& Days() {
  static TStoredDays days;
  return days;
}

TTVGuideSearchParams& Params(const char* text) {
  static TTVGuideSearchParams p;
  p.Reset(true);
  p.Keywords.SetFromText(text);
  p.Dates.Mode = 2;
  p.Dates.Bounds = {bdFrom, bdTo};
  p.Dates.DayFrom = kToday - 7;
  p.Dates.DayTo = kToday + 13;
  p.Dates.ExactYears = true;
  return p;
}

void BM_SearchFirstRun(benchmark::State& state) {
  TStoredDays& d = Days();
  size_t hits = 0;
  for (auto _ : state) {
    auto cache = std::make_shared<TSearchFileCache>();
    std::string error;
    hits = RunSearchToEnd(Params("Rotensee"), d.Source(), kToday, error, cache, kThreads).size();
    if (!error.empty()) state.SkipWithError(error.c_str());
  }
  state.counters["files"] = static_cast<double>(d.files.size());
  state.counters["hits"] = static_cast<double>(hits);
}

// The reference: the same files, read, decrypted, checked and inflated.
void BM_DecodeReference(benchmark::State& state) {
  TStoredDays& d = Days();
  for (auto _ : state) {
    std::atomic<size_t> next{0}, bytes{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t)
      threads.emplace_back([&] {
        std::string data, plain;
        for (size_t i; (i = next.fetch_add(1)) < d.files.size();) {
          TryReadWholeFile(d.files[i], data);
          TKryptUtils::DecryptStreamWithHash(data, kDefaultChannelPassPhrase);
          plain.clear();
          TStreamCompression::InflateTo(data, plain);
          bytes += plain.size();
        }
      });
    for (auto& t : threads) t.join();
    benchmark::DoNotOptimize(bytes.load());
  }
}

// Argument 0: a title word of a few telecasts; 1: one in nearly every file,
// so nearly every file is parsed.
void BM_SearchSecondRun(benchmark::State& state) {
  TStoredDays& d = Days();
  auto cache = std::make_shared<TSearchFileCache>();
  std::string error;
  RunSearchToEnd(Params("Rotensee"), d.Source(), kToday, error, cache, kThreads);
  const char* text = state.range(0) == 0 ? "Schubert" : "Nachrichten";
  size_t hits = 0;
  for (auto _ : state) hits = RunSearchToEnd(Params(text), d.Source(), kToday, error, cache, kThreads).size();
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["kept_bytes_per_channel_day"] = static_cast<double>(cache->Bytes()) / static_cast<double>(cache->Count());
}

// Start to the first batch of hits on the user-interface side.
void BM_SearchFirstHits(benchmark::State& state) {
  TStoredDays& d = Days();
  for (auto _ : state) {
    TQueuedDispatcher dispatcher;
    bool found = false, finished = false;
    TSearchEvents events;
    events.OnFound = [&](std::vector<TSearchHit>&) { found = true; };
    events.OnFinished = [&](const std::string&) { finished = true; };
    TTVGuideSeacher searcher(dispatcher, events, std::make_shared<TSearchFileCache>(), kThreads);
    const auto start = std::chrono::steady_clock::now();
    searcher.Start(Params("Nachrichten"), d.Source(), kToday);
    while (!found && !finished) dispatcher.WaitAndDrain(1000);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    searcher.Stop(true);
  }
}

}  // namespace

BENCHMARK(BM_SearchFirstRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeReference)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchSecondRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchFirstHits)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
