/*
 * Carries work over to the user-interface thread through a QObject made on that thread. Post
 * queues the work and logs any exception it throws. InvokeAndWait blocks until the work has run
 * and rethrows its exception in the caller.
 */
#include "shell/QtMainThreadDispatcher.h"

#include <QThread>
#include <exception>

#include "logging/Logging.h"

namespace {
void RunLogged(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    TLogging::LogCurrent(std::string("TQtMainThreadDispatcher.Post: ") + e.what(), llError);
  } catch (...) {
    TLogging::LogCurrent("TQtMainThreadDispatcher.Post: unknown exception", llError);
  }
}
}  // namespace

// The context object belongs to the thread that constructs the dispatcher, and queued calls run on
// that thread.
TQtMainThreadDispatcher::TQtMainThreadDispatcher() : context_(new QObject) {}

TQtMainThreadDispatcher::~TQtMainThreadDispatcher() { delete context_; }

void TQtMainThreadDispatcher::Post(std::function<void()> fn) {
  // Queued even when called from the user-interface thread, so `fn` always runs later from the
  // event loop.
  QMetaObject::invokeMethod(context_, [fn = std::move(fn)] { RunLogged(fn); }, Qt::QueuedConnection);
}

void TQtMainThreadDispatcher::InvokeAndWait(const std::function<void()>& fn) {
  // A blocking queued call made on the context's own thread would deadlock, so `fn` is called
  // directly here.
  if (QThread::currentThread() == context_->thread()) {
    fn();
    return;
  }
  // Exceptions cannot cross the blocking invocation; they are captured and rethrown in the calling
  // thread.
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      context_,
      [&] {
        try {
          fn();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}
