// A warm day: 50 channel files on disk loaded through the guide pool
// (RequestDate until OnGuideComplete, merged on this thread), beside the same
// 50 files decoded by the same number of plain threads with the channel
// reader. Also: the time to the first completed category, and how often the
// idle workers woke without work.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <random>
#include <thread>

#include "core/FileUtils.h"
#include "core/MainThread.h"
#include "download/TVGuidePool.h"
#include "guidedata/ChannelDayPath.h"
#include "guidedata/TeleCastFiles.h"

namespace {

constexpr int kChannels = 50;
constexpr int kTelecasts = 40;
constexpr int kThreads = 3;
constexpr const char* kPass = "{Bench-Passphrase}";
const TDateTime kDay = EncodeDate(2026, 12, 3);
using TClock = std::chrono::steady_clock;

struct TDay {
  std::string folder;
  std::vector<std::string> ids, paths;
  TTVGuideChannelData channels;
  TDay() {
    folder = (std::filesystem::temp_directory_path() / ("quovix-bench-pool-" + std::to_string(getpid()))).string();
    std::mt19937 rng(4711);
    for (int cat = 0; cat < 5; ++cat) {
      auto c = std::make_unique<TRecTVGuideChannelCategory>();
      c->ID = cat + 1;
      c->NAME = "Kategorie " + std::to_string(cat + 1);
      for (int k = 0; k < kChannels / 5; ++k) {
        const std::string id = "Sender" + std::to_string(cat * 10 + k);
        auto r = std::make_unique<TRecTVGuideChannel>();
        r->ID = id;
        r->NAME = id;
        c->channels.Add(std::move(r));
        TTeleCastingList list;
        TDateTime start = kDay + kTVDayStart;
        for (int i = 0; i < kTelecasts; ++i) {
          auto t = std::make_unique<TTeleCasting>();
          const int minutes = 15 + static_cast<int>(rng() % 100);
          t->SetAid(std::to_string(1000000 + cat * 1000 + k * 100 + i));
          t->SetSender(id);
          t->SetZeit(start);
          t->SetEndZeit(start + minutes * kOneMinute);
          t->SetDauerMin(minutes);
          t->SetTitel("Sendung über Brücken und Straßen " + std::to_string(rng() % 1000));
          t->SetArchivText(std::string(300 + rng() % 500, 'x'));
          list.Add(std::move(t));
          start += minutes * kOneMinute;
        }
        const std::string path = ChannelDayFilePath(folder, kDay, id, ".dat");
        WriteChannelFile(path, list, kDay, id, kPass);
        ids.push_back(id);
        paths.push_back(path);
      }
      channels.Root().Add(std::move(c));
    }
  }
  ~TDay() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

TDay& Day() {
  static TDay day;
  return day;
}

struct TEvents : ITVGuidePoolEvents {
  bool complete = false;
  TClock::time_point firstCategory{};
  void OnGuideCreated(TTVGuide&, TDateTime) override {}
  void OnChannelArrived(TTVGuide&, int32_t, const std::string&, TDateTime) override {}
  void OnCategoryComplete(TTVGuide&, int32_t, TDateTime) override {
    if (firstCategory == TClock::time_point{}) firstCategory = TClock::now();
  }
  void OnGuideComplete(TTVGuide&, TDateTime) override { complete = true; }
  void OnGuideRemoved(TTVGuide&) override {}
};

// The reference threads live as long as the pool's workers do, so neither
// side pays for starting threads or for first-touch buffers per day.
class TReaderThreads {
 public:
  explicit TReaderThreads(const std::vector<std::string>& paths) : FPaths(paths) {
    for (int t = 0; t < kThreads; ++t) FThreads.emplace_back([this] { Run(); });
  }
  ~TReaderThreads() {
    {
      std::lock_guard g(FLock);
      FStop = true;
    }
    FStart.notify_all();
    for (auto& t : FThreads) t.join();
  }
  // Every file decoded once; each thread takes the next file, as the pool's
  // workers take the next request.
  void DecodeAll(std::vector<std::unique_ptr<TChannel>>& loaded) {
    std::unique_lock lock(FLock);
    FLoaded = &loaded;
    FNext = 0;
    FRunning = kThreads;
    ++FRound;
    FStart.notify_all();
    FDone.wait(lock, [&] { return FRunning == 0; });
  }

 private:
  void Run() {
    TTypeManagerChannel reader("", kPass);
    uint64_t seen = 0;
    for (;;) {
      std::vector<std::unique_ptr<TChannel>>* loaded;
      {
        std::unique_lock lock(FLock);
        FStart.wait(lock, [&] { return FStop || FRound != seen; });
        if (FStop) return;
        seen = FRound;
        loaded = FLoaded;
      }
      for (size_t i; (i = FNext.fetch_add(1)) < FPaths.size();) (*loaded)[i] = reader.LoadFile(FPaths[i]);
      {
        std::lock_guard g(FLock);
        --FRunning;
      }
      FDone.notify_one();
    }
  }
  const std::vector<std::string>& FPaths;
  std::mutex FLock;
  std::condition_variable FStart, FDone;
  std::vector<std::unique_ptr<TChannel>>* FLoaded = nullptr;
  uint64_t FRound = 0;
  std::atomic<size_t> FNext{0};
  int FRunning = 0;
  bool FStop = false;
  std::vector<std::thread> FThreads;
};

void BM_PlainThreadsDecodeDay(benchmark::State& state) {
  TDay& d = Day();
  TReaderThreads readers(d.paths);
  for (auto _ : state) {
    std::vector<std::unique_ptr<TChannel>> loaded(d.paths.size());
    readers.DecodeAll(loaded);
    benchmark::DoNotOptimize(loaded.data());
    // Freeing the day is outside the pool's figure too (ClearAll is paused).
    state.PauseTiming();
    loaded.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlainThreadsDecodeDay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PoolWarmDay(benchmark::State& state) {
  TDay& d = Day();
  TTVGuideFileSettings::SetPassPhrase(kPass);
  TQueuedDispatcher dispatcher;
  TEvents events;
  TTVGuidePoolSettings s;
  s.CacheEnabled = false;
  s.DataFolder = d.folder;
  // Normal priority like the reference threads, so both measure the work itself.
  TTVGuidePool pool(d.channels, nullptr, nullptr, events, dispatcher, [&] { return s; }, kThreads, false);
  double firstCategoryMs = 0;
  for (auto _ : state) {
    events = TEvents();
    const auto start = TClock::now();
    pool.RequestDate(1, kDay);
    while (!events.complete) dispatcher.WaitAndDrain(1000);
    const auto end = TClock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    firstCategoryMs += std::chrono::duration<double, std::milli>(events.firstCategory - start).count();
    state.PauseTiming();
    pool.ClearAll();
    state.ResumeTiming();
  }
  state.counters["first_category_ms"] = firstCategoryMs / static_cast<double>(state.iterations());
  // Let the workers sit idle for a while: an idle worker must not wake.
  const uint64_t before = pool.IdleWakeups();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  state.counters["idle_wakeups_200ms"] = static_cast<double>(pool.IdleWakeups() - before);
}
BENCHMARK(BM_PoolWarmDay)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
