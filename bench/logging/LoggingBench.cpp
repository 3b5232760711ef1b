// The logger's two hot paths beside the bare work they are built on:
// queueing a line from any thread, and appending a line to the log file.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>

#include "core/MainThread.h"
#include "logging/CmdParams.h"
#include "logging/ThreadLogger.h"

namespace {
// Pairs each logger path with a bare version of the same work. TLstLogger add and pop run against
// a mutex-guarded deque, TThreadLogger::Add against a locked push followed by a notify, and
// TLogging file output against opening, appending and closing by hand. Files go to the temp
// directory under names from BenchFile and are removed afterwards.
const std::string kLine = "TTVGuidePool: Kanal ard am 05.03.2024 geladen (34 Sendungen)";

std::string BenchFile(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("quovix_bench_") + name)).string();
}

void BM_LstLoggerAddPop(benchmark::State& state) {
  TLstLogger q;
  std::string text;
  TLogLevel level = 0;
  for (auto _ : state) {
    // One add and one pop per iteration keep at most one line queued, so only the handover is
    // timed.
    q.Add(kLine, llInfo);
    q.Pop(text, level);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_LstLoggerAddPop);

void BM_ReferenceMutexDequeAddPop(benchmark::State& state) {
  std::mutex m;
  std::deque<std::pair<std::string, TLogLevel>> q;
  std::string text;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> g(m);
      q.emplace_back(kLine, llInfo);
    }
    std::lock_guard<std::mutex> g(m);
    text = std::move(q.front().first);
    q.pop_front();
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_ReferenceMutexDequeAddPop);

// Add with the worker running; the owner drains the hand-overs now and then.
void BM_ThreadLoggerAdd(benchmark::State& state) {
  // Process arguments are set before the logger is built.
  SetProcessArguments(std::vector<std::string>{});
  TQueuedDispatcher d;
  TThreadLogger tl(false, d, {}, BenchFile("thread.log"), 1 << 20);
  int64_t n = 0;
  for (auto _ : state) {
    tl.Add(kLine, llInfo);
    // n & 1023 is zero only at multiples of 1,024, so the owner drains once every 1,024 adds.
    if ((++n & 1023) == 0) d.Drain();
  }
  tl.FlushAndStop();
}
BENCHMARK(BM_ThreadLoggerAdd);

void BM_ReferenceMutexDequeNotify(benchmark::State& state) {
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::pair<std::string, TLogLevel>> q;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> g(m);
      q.emplace_back(kLine, llInfo);
      // Nothing consumes this queue, so it is cleared at 1,025 entries to bound memory.
      if (q.size() > 1024) q.clear();
    }
    // The notify comes after the lock is released, and no thread is waiting on cv.
    cv.notify_one();
  }
}
BENCHMARK(BM_ReferenceMutexDequeNotify);

void BM_LoggingLogToFile(benchmark::State& state) {
  const std::string file = BenchFile("file.log");
  std::filesystem::remove(file);
  TLogging log(lmAll, file, loFile, false);
  for (auto _ : state) log.Log(kLine, llInfo);
  // 37 matches the bytes the reference line adds around kLine: a 35-byte level and time-stamp
  // prefix plus the two-byte line end.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLine.size() + 37));
  std::filesystem::remove(file);
}
BENCHMARK(BM_LoggingLogToFile);

// The same bytes with the same open-append-close per line, without stamp or trim.
void BM_ReferenceOpenAppendClose(benchmark::State& state) {
  const std::string file = BenchFile("raw.log");
  const std::string line = "Info   : 05.03.2024 07:08:09:045 - " + kLine + "\r\n";
  std::filesystem::remove(file);
  int64_t n = 0;
  for (auto _ : state) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
    ::close(fd);
    // Removing the file every 4,096 lines keeps it from growing without bound.
    if ((++n & 4095) == 0) std::filesystem::remove(file);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
  std::filesystem::remove(file);
}
BENCHMARK(BM_ReferenceOpenAppendClose);
}  // namespace
