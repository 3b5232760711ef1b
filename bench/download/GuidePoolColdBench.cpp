// A cold day: 40 channel files fetched from the data server on loopback by the
// pool's workers (claimed from the download manager, verified, stored, read
// and merged), beside plain libcurl on as many threads fetching the same 40
// files, once with each body read into its channel by the channel reader and
// once with the bytes alone decrypted, checked and inflated. "cpu" is the
// process's CPU time per day in milliseconds, the served side included.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/MainThread.h"
#include "crypt/KryptUtils.h"
#include "download/DownloadBenchSupport.h"
#include "download/TVGuideDownloadManager.h"
#include "download/TVGuidePool.h"
#include "download/TVGuidePoolDownloads.h"
#include "guidedata/ChannelDayPath.h"
#include "guidedata/TeleCastFiles.h"

namespace {

// Each benchmark makes one untimed pass first: the first pays for what a
// running program has done long before (thread arenas, connections, pages).
constexpr int kIterations = 30;

const TDateTime kToday = EncodeDate(2025, 3, 10);
constexpr int kChannels = 40;
constexpr int kThreads = 3;

TServedListing& Served() {
  static TServedListing served("pool-bench", [] {
    TGeneratorOptions g;
    g.channels = kChannels;
    g.daysBefore = 0;
    g.daysAfter = 0;
    g.today = kToday;
    return g;
  }(), kToday, 1);
  return served;
}

struct TEvents : ITVGuidePoolEvents {
  bool complete = false;
  void OnGuideCreated(TTVGuide&, TDateTime) override {}
  void OnChannelArrived(TTVGuide&, int32_t, const std::string&, TDateTime) override {}
  void OnCategoryComplete(TTVGuide&, int32_t, TDateTime) override {}
  void OnGuideComplete(TTVGuide&, TDateTime) override { complete = true; }
  void OnGuideRemoved(TTVGuide&) override {}
};

void BM_PoolColdDay(benchmark::State& state) {
  TServedListing& s = Served();
  TTVGuideChannelData channels;
  TTVGuideDownloadSettings settings;
  ServedChannelsAndSettings(s, channels, settings);
  settings.ThreadCount = 0;  // only the pool's workers fetch
  TTVGuideFileSettings::SetPassPhrase(kDefaultChannelPassPhrase);
  TQueuedDispatcher dispatcher;
  TTVGuideDownloadManager manager(dispatcher, channels, settings, nullptr);
  TTVGuidePoolManagerDownloads downloads(&manager);
  TEvents events;
  TTVGuidePoolSettings ps;
  ps.CacheEnabled = false;
  ps.DataFolder = settings.DataFolder;
  ps.BaseAddress = settings.BaseAddress;
  // Normal priority like the reference, so both measure the work itself.
  TTVGuidePool pool(channels, nullptr, &downloads, events, dispatcher, [&] { return ps; }, kThreads, false);
  auto clear = [&] {
    pool.ClearAll();
    dispatcher.Drain();
    std::filesystem::remove_all(settings.DataFolder);
    events = TEvents();
  };
  auto day = [&] {
    manager.Queue(1, s.channels, false, kToday);
    pool.RequestDate(1, kToday);
    while (!events.complete) dispatcher.WaitAndDrain(1000);
    // The day is shown once merged; it counts as done once every file is on disk too.
    manager.WaitUntilIdle();
  };
  day();
  size_t files = 0;
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    clear();
    state.ResumeTiming();
    const double cpuBefore = ProcessCpuMs();
    day();
    cpu += ProcessCpuMs() - cpuBefore;
    if (pool.GuideOf(kToday)->MissingChannels().size() != 0) state.SkipWithError("a channel is missing");
    files += s.urls.size();
  }
  dispatcher.Drain();
  state.counters["cpu"] = cpu / static_cast<double>(state.iterations());
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

void BM_CurlFetchAndReadSameDay(benchmark::State& state) {
  TServedListing& s = Served();
  std::vector<std::unique_ptr<TTypeManagerChannel>> readers;
  for (int t = 0; t < kThreads; ++t)
    readers.push_back(std::make_unique<TTypeManagerChannel>(std::string(), std::string(kDefaultChannelPassPhrase)));
  // Kept like the pool keeps its day, and freed outside the timing like its day.
  std::vector<std::vector<std::unique_ptr<TChannel>>> kept(kThreads);
  auto day = [&] {
    return CurlFetchEach(s.urls, kThreads, [&](int t, std::string& body) {
      auto channel = readers[static_cast<size_t>(t)]->LoadProtected(body);
      if (!channel) return false;
      kept[static_cast<size_t>(t)].push_back(std::move(channel));
      return true;
    });
  };
  day();
  for (auto& k : kept) k.clear();
  size_t files = 0;
  double cpu = 0;
  for (auto _ : state) {
    const double cpuBefore = ProcessCpuMs();
    const size_t ok = day();
    cpu += ProcessCpuMs() - cpuBefore;
    if (ok != s.urls.size()) state.SkipWithError("a download failed");
    files += ok;
    state.PauseTiming();
    for (auto& k : kept) k.clear();
    state.ResumeTiming();
  }
  state.counters["cpu"] = cpu / static_cast<double>(state.iterations());
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

void BM_CurlFetchAndDecryptSameDay(benchmark::State& state) {
  TServedListing& s = Served();
  CurlFetchAndDecrypt(s.urls, kThreads, kDefaultChannelPassPhrase);
  size_t files = 0;
  double cpu = 0;
  for (auto _ : state) {
    const double cpuBefore = ProcessCpuMs();
    const size_t ok = CurlFetchAndDecrypt(s.urls, kThreads, kDefaultChannelPassPhrase);
    cpu += ProcessCpuMs() - cpuBefore;
    if (ok != s.urls.size()) state.SkipWithError("a download failed");
    files += ok;
  }
  state.counters["cpu"] = cpu / static_cast<double>(state.iterations());
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PoolColdDay)->Unit(benchmark::kMillisecond)->Iterations(kIterations)->UseRealTime();
BENCHMARK(BM_CurlFetchAndReadSameDay)->Unit(benchmark::kMillisecond)->Iterations(kIterations)->UseRealTime();
BENCHMARK(BM_CurlFetchAndDecryptSameDay)->Unit(benchmark::kMillisecond)->Iterations(kIterations)->UseRealTime();

}  // namespace
