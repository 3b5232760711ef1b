#pragma once
// Sets the system clock through systemd-timedated (org.freedesktop.timedate1,
// method SetTime) over D-Bus. An error reply (no right to set it, automatic
// synchronisation enabled, no such service) is a failure with its reason.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "exacttime/ExactTime.h"

class TTimedatedClockSetter : public IClockSetter {
 public:
  // The system bus.
  TTimedatedClockSetter() = default;
  // Another bus by its address; for tests against a private bus.
  explicit TTimedatedClockSetter(std::string busAddress) : busAddress_(std::move(busAddress)) {}

  ~TTimedatedClockSetter() override;

  bool SetTime(int64_t utcMicroseconds, bool interactive, std::string& error) override;
  // An asynchronous call; the answer comes through the event loop.
  void SetTimeLater(int64_t utcMicroseconds, std::function<void(bool ok, const std::string& error)> done) override;

 private:
  std::string busAddress_;
  // Parent of the calls waiting for their answer: they go with the setter.
  std::unique_ptr<QObject> pending_;
};
