#pragma once
// The shell's exact-time service: TExactTime with the clock set through
// systemd-timedated, its time servers from the settings file.
#include <cstdint>
#include <memory>
#include <string>

#include "exacttime/ExactTime.h"
#include "shell/ShellSubsystems.h"

class TExactTimeService : public IExactTimeService {
 public:
  // Without a setter the clock is set through systemd-timedated on the system bus.
  explicit TExactTimeService(IMainThreadDispatcher& dispatcher, std::unique_ptr<IClockSetter> setter = nullptr,
                             uint16_t port = 123);

  TDateTime ExactNow() override { return exact_.ExactNow(); }
  void StartCheck() override { exact_.StartCheck(); }
  void SetOnCheckFinished(std::function<void()> handler) override;
  // From the exact time in UTC, not from `exact`: a local reading is ambiguous
  // in the hour that repeats when the clocks go back.
  void SetSystemClock(TDateTime exact) override;
  uint8_t SetSystemClockNow() override { return exact_.SetSystemClock(true); }

  // The time servers and the proxy settings, read when the shell starts.
  void Configure(const std::string& host1, const std::string& host2, const TProxySettings& proxy);
  TExactTime& Exact() { return exact_; }

 private:
  std::unique_ptr<IClockSetter> setter_;
  TExactTime exact_;
};

// Makes `service` the shell's exact-time service; configureExactTime reads the
// "Global" time servers and the proxy settings (the system's, replaced by the
// settings file's proxy when that one is switched on).
void InstallExactTimeService(TShellSubsystems& subsystems, TExactTimeService& service);
void UninstallExactTimeService(TShellSubsystems& subsystems);

// The message the options dialog shows for a result of SetSystemClockNow.
struct TSystemClockMessage {
  std::string text;
  bool error = true;
};
TSystemClockMessage SystemClockResultMessage(uint8_t result);
