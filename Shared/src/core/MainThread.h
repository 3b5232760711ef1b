#pragma once
// Workers never touch windows: they hand work to the user-interface thread through
// this one interface. The program implements it over the Qt event loop; tests use
// TQueuedDispatcher and drain it themselves.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class IMainThreadDispatcher {
 public:
  virtual ~IMainThreadDispatcher() = default;
  // Runs `fn` later on the user-interface thread; never waits.
  virtual void Post(std::function<void()> fn) = 0;
  // Runs `fn` on the user-interface thread and returns when it has run (at once
  // when called on that thread). An exception from `fn` is rethrown here.
  virtual void InvokeAndWait(const std::function<void()>& fn) = 0;
};

// A queue that the owning thread drains. InvokeAndWait from another thread blocks
// until the owner calls Drain; from the owner thread it runs at once.
class TQueuedDispatcher : public IMainThreadDispatcher {
 public:
  TQueuedDispatcher();
  void Post(std::function<void()> fn) override;
  void InvokeAndWait(const std::function<void()>& fn) override;
  // Runs everything queued so far; returns how many ran.
  size_t Drain();
  // Waits until something is queued or `ms` passed; then drains.
  size_t WaitAndDrain(int ms);
  size_t Pending() const;

 private:
  mutable std::mutex lock_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  std::thread::id owner_;
};
