// 40 channels x 7 days queued until the manager is idle (fetch, verify,
// store), beside the reference measured in the same run: plain libcurl
// fetching the same URLs over as many keep-alive handles, plus the raw
// decrypt + digest + inflate of the same bytes.
#include <benchmark/benchmark.h>


#include "core/MainThread.h"
#include "crypt/KryptUtils.h"
#include "download/DownloadBenchSupport.h"
#include "download/TVGuideDownloadManager.h"
#include "guidedata/ChannelDayPath.h"
#include "guidedata/TVGuideChannelData.h"

namespace {

const TDateTime kToday = EncodeDate(2025, 3, 10);
constexpr int kChannels = 40;
constexpr int kDays = 7;
constexpr int kThreads = 3;

// The generator leaves one gap; one day more keeps 280 files in the week.
TServedListing& Served() {
  static TServedListing served("dl-bench", [] {
    TGeneratorOptions g;
    g.channels = kChannels;
    g.daysBefore = 0;
    g.daysAfter = kDays;
    g.seed = 1;
    g.today = kToday;
    return g;
  }(), kToday, kDays);
  return served;
}

void BM_ManagerFetchVerifyStore40x7(benchmark::State& state) {
  TServedListing& s = Served();
  TTVGuideChannelData channels;
  TTVGuideDownloadSettings settings;
  ServedChannelsAndSettings(s, channels, settings);
  settings.ThreadCount = kThreads;
  // The reference runs at normal priority; on a shared machine the lowered
  // workers would measure the other programs, not this work.
  settings.LowPriority = false;
  TQueuedDispatcher dispatcher;
  TTVGuideDownloadManager manager(dispatcher, channels, settings, nullptr);
  size_t files = 0;
  for (auto _ : state) {
    manager.QueueAll(kDays, false, kToday);
    manager.WaitUntilIdle();
    dispatcher.Drain();
    files += s.urls.size();
  }
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

// Reference: the same URLs with libcurl alone, kept-alive handles on as many
// threads, each body then decrypted, checked and inflated in memory.
void BM_CurlFetchAndDecryptSameFiles(benchmark::State& state) {
  TServedListing& s = Served();
  size_t files = 0;
  for (auto _ : state) {
    const size_t ok = CurlFetchAndDecrypt(s.urls, kThreads, kDefaultChannelPassPhrase);
    if (ok != s.urls.size()) state.SkipWithError("a download failed");
    files += ok;
  }
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ManagerFetchVerifyStore40x7)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_CurlFetchAndDecryptSameFiles)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
