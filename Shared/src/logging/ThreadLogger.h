#pragma once
// Lets any thread log: lines are queued and written on the user-interface thread,
// where the log window is refreshed through the display callback.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "core/MainThread.h"
#include "logging/Logging.h"

class TThreadLogger {
 public:
  // Runs on the user-interface thread after each written line; the log window
  // shows the writer's list and clears it.
  using TDisplayCallback = std::function<void(TLoggingRichEdit& writer)>;

  // Outputs from the logging switches over 6 (debug) or 2; mode over 1 (debug)
  // or 2 (warnings and errors). The writer logs to `fileName` (empty: the program's ".log") and becomes
  // the current logger. The worker starts at once.
  TThreadLogger(bool debug, IMainThreadDispatcher& dispatcher, TDisplayCallback display = {},
                const std::string& fileName = {}, size_t queueCapacity = TLstLogger::kDefaultCapacity);
  // Flushes and stops if that was not done, and joins the worker.
  ~TThreadLogger();
  TThreadLogger(const TThreadLogger&) = delete;
  TThreadLogger& operator=(const TThreadLogger&) = delete;

  // Any thread. A text that is empty after Trim is dropped; others are queued
  // untrimmed. Lines given after FlushAndStop are dropped.
  void Add(std::string_view text, TLogLevel level);
  // User-interface thread: stops the worker and writes every queued line here.
  void FlushAndStop();

  TLoggingRichEdit& Writer();
  // Lines lost because the queue was full or already closed.
  uint64_t Dropped() const;

 private:
  struct TCore;
  static void Run(std::shared_ptr<TCore> core, IMainThreadDispatcher* dispatcher);

  std::shared_ptr<TCore> core_;
  std::thread thread_;
};
