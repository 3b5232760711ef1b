#include "logging/ThreadLogger.h"

#include <condition_variable>
#include <mutex>

#include "core/Format.h"
#include "core/StrUtils.h"
#include "logging/CmdParams.h"

struct TThreadLogger::TCore {
  TCore(bool debug, TDisplayCallback d, const std::string& fileName, size_t capacity)
      : queue(capacity),
        // Warnings and errors reach the log file without any switch, so a
        // failure can always be looked up; the file's trimming bounds it.
        writer(LogModeFromSwitches(debug ? lmAll : lmWarnings), fileName,
               LogOutputsFromSwitches(debug ? loList | loFile : loFile)),
        display(std::move(d)) {}

  // User-interface thread only. At most the lines queued on entry, so a busy
  // producer cannot keep the user-interface thread here.
  void WriteQueued() {
    const uint64_t dropped = queue.Dropped();
    if (dropped > reportedDrops) {
      WriteLine(Format("%d Protokollzeilen verworfen", {static_cast<long long>(dropped - reportedDrops)}),
                llWarning);
      reportedDrops = dropped;
    }
    std::string text;
    TLogLevel level = 0;
    for (int n = queue.Count(); n > 0 && queue.Pop(text, level); --n) WriteLine(text, level);
  }

  void WriteLine(const std::string& text, TLogLevel level) {
    try {
      writer.Log(text, level);
      if (display) display(writer);
    } catch (...) {
      // One bad line (or window) must not stop the log.
    }
  }

  TLstLogger queue;
  TLoggingRichEdit writer;
  TDisplayCallback display;
  uint64_t reportedDrops = 0;  // user-interface thread only

  std::mutex lock;
  std::condition_variable wake;
  bool stop = false;
  bool handedOver = false;  // a write is posted and has not run yet
};

TThreadLogger::TThreadLogger(bool debug, IMainThreadDispatcher& dispatcher, TDisplayCallback display,
                             const std::string& fileName, size_t queueCapacity)
    : core_(std::make_shared<TCore>(debug, std::move(display), fileName, queueCapacity)),
      thread_(&TThreadLogger::Run, core_, &dispatcher) {}

TThreadLogger::~TThreadLogger() { FlushAndStop(); }

// The worker posts the write and waits for it like a synchronised call, but its
// wait also ends on stop: the user-interface thread joins it in FlushAndStop and
// could never run a call the worker is blocked on.
void TThreadLogger::Run(std::shared_ptr<TCore> core, IMainThreadDispatcher* dispatcher) {
  std::unique_lock<std::mutex> g(core->lock);
  while (true) {
    core->wake.wait(g, [&] { return core->stop || (!core->handedOver && core->queue.Count() > 0); });
    if (core->stop) return;
    core->handedOver = true;
    g.unlock();
    std::weak_ptr<TCore> weak = core;
    try {
      dispatcher->Post([weak] {
        // After FlushAndStop the owner may already be gone; then nothing is left to do.
        const std::shared_ptr<TCore> c = weak.lock();
        if (!c) return;
        {
          std::lock_guard<std::mutex> lk(c->lock);
          if (c->stop) return;
        }
        c->WriteQueued();
        {
          std::lock_guard<std::mutex> lk(c->lock);
          c->handedOver = false;
        }
        c->wake.notify_all();
      });
    } catch (...) {
      return;  // the lines stay queued for FlushAndStop
    }
    g.lock();
  }
}

void TThreadLogger::Add(std::string_view text, TLogLevel level) {
  if (TrimView(text).empty()) return;
  bool wasEmpty = false;
  if (!core_->queue.Add(text, level, &wasEmpty) || !wasEmpty) return;
  // Only the first line wakes the worker; later ones are picked up by the
  // hand-over in flight, whose end wakes it again.
  // Taken so the worker cannot miss the wake-up between its test and its wait.
  { std::lock_guard<std::mutex> g(core_->lock); }
  core_->wake.notify_one();
}

void TThreadLogger::FlushAndStop() {
  {
    std::lock_guard<std::mutex> g(core_->lock);
    if (core_->stop) return;
    core_->stop = true;
  }
  core_->wake.notify_all();
  if (thread_.joinable()) thread_.join();
  // Closing under the queue's lock: every line accepted before is written below,
  // every later one is refused.
  core_->queue.Close();
  core_->WriteQueued();
}

TLoggingRichEdit& TThreadLogger::Writer() { return core_->writer; }

uint64_t TThreadLogger::Dropped() const { return core_->queue.Dropped(); }
