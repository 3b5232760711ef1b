/*
 * Implements a dispatcher whose queue any thread fills through Post and whose owner, the thread
 * that constructed it, empties through Drain or WaitAndDrain. InvokeAndWait from the owner runs at
 * once; from any other thread it posts a wrapper and sleeps on a local condition until the owner
 * drains it.
 */
#include "core/MainThread.h"

#include <chrono>
#include <exception>
#include <thread>

TQueuedDispatcher::TQueuedDispatcher() : owner_(std::this_thread::get_id()) {}

void TQueuedDispatcher::Post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> g(lock_);
    queue_.push_back(std::move(fn));
  }
  cv_.notify_all();
}

void TQueuedDispatcher::InvokeAndWait(const std::function<void()>& fn) {
  if (std::this_thread::get_id() == owner_) {
    fn();
    return;
  }
  std::mutex doneLock;
  std::condition_variable doneCv;
  bool done = false;
  std::exception_ptr error;
  // The wrapper captures these locals by reference, which holds because this frame blocks until
  // done is set. The error is stored before done, so the waiter sees it after waking.
  Post([&] {
    try {
      fn();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> g(doneLock);
    done = true;
    doneCv.notify_all();
  });
  std::unique_lock<std::mutex> g(doneLock);
  doneCv.wait(g, [&] { return done; });
  if (error) std::rethrow_exception(error);
}

size_t TQueuedDispatcher::Drain() {
  std::deque<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> g(lock_);
    work.swap(queue_);
  }
  // Runs outside the lock, so a task may Post again; such work waits for the next Drain.
  for (auto& fn : work) fn();
  return work.size();
}

size_t TQueuedDispatcher::WaitAndDrain(int ms) {
  {
    std::unique_lock<std::mutex> g(lock_);
    cv_.wait_for(g, std::chrono::milliseconds(ms), [&] { return !queue_.empty(); });
  }
  return Drain();
}

size_t TQueuedDispatcher::Pending() const {
  std::lock_guard<std::mutex> g(lock_);
  return queue_.size();
}
