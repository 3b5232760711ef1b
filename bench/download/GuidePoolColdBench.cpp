// A cold day: 40 channel files fetched from the data server on loopback by the
// pool's workers (claimed from the download manager, verified, stored, read
// and merged), beside plain libcurl on as many threads fetching the same 40
// files with the raw decrypt + digest + inflate of each body.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "ChannelDayPath.h"
#include "DownloadBenchSupport.h"
#include "KryptUtils.h"
#include "MainThread.h"
#include "TVGuideDownloadManager.h"
#include "TVGuidePool.h"
#include "TVGuidePoolDownloads.h"

namespace {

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
  TRecTVGuideChannelCategory* c = channels.Root().Add();
  c->ID = 1;
  for (const auto& id : s.channels) c->channels.Add()->ID = id;
  TTVGuideDownloadSettings settings;
  settings.DataFolder = s.base + "/tvdata";
  settings.BaseAddress = s.Programs();
  settings.PassPhrase = std::string(kDefaultChannelPassPhrase);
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
  size_t files = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pool.ClearAll();
    dispatcher.Drain();
    std::filesystem::remove_all(settings.DataFolder);
    events = TEvents();
    state.ResumeTiming();
    manager.Queue(1, s.channels, false, kToday);
    pool.RequestDate(1, kToday);
    while (!events.complete) dispatcher.WaitAndDrain(1000);
    // The day is shown once merged; it counts as done once every file is on disk too.
    manager.WaitUntilIdle();
    if (pool.GuideOf(kToday)->MissingChannels().size() != 0) state.SkipWithError("a channel is missing");
    files += s.urls.size();
  }
  dispatcher.Drain();
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PoolColdDay)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();


void BM_CurlFetchAndDecryptSameDay(benchmark::State& state) {
  TServedListing& s = Served();
  size_t files = 0;
  for (auto _ : state) {
    const size_t ok = CurlFetchAndDecrypt(s.urls, kThreads, kDefaultChannelPassPhrase);
    if (ok != s.urls.size()) state.SkipWithError("a download failed");
    files += ok;
  }
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CurlFetchAndDecryptSameDay)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
