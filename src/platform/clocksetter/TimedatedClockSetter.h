#pragma once
// Sets the system clock through systemd-timedated (org.freedesktop.timedate1,
// method SetTime) over D-Bus. An error reply (no right to set it, automatic
// synchronisation enabled, no such service) is a failure with its reason.
#include <string>

#include "exacttime/ExactTime.h"

class TTimedatedClockSetter : public IClockSetter {
 public:
  // The system bus.
  TTimedatedClockSetter() = default;
  // Another bus by its address; for tests against a private bus.
  explicit TTimedatedClockSetter(std::string busAddress) : busAddress_(std::move(busAddress)) {}

  bool SetTime(int64_t utcMicroseconds, bool interactive, std::string& error) override;

 private:
  std::string busAddress_;
};
