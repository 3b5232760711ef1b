#pragma once
// The exact time: asks SNTP servers, keeps the answer as a reference (a UTC
// instant and the boot clock at that moment) and so tells the exact time at any
// later moment, checks in the background and can set the system clock.
// One instance per process; the program makes it at start and frees it at end.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/DateTime.h"
#include "core/MainThread.h"
#include "exacttime/BootClock.h"
#include "exacttime/Sntp.h"
#include "internet/ProxySettings.h"

// Sets the system clock; the program's is systemd-timedated over D-Bus.
class IClockSetter {
 public:
  virtual ~IClockSetter() = default;
  // Sets the clock to the UTC instant. `interactive` allows an authentication
  // prompt; automatic sets never ask. False with the reason when not set.
  virtual bool SetTime(int64_t utcMicroseconds, bool interactive, std::string& error) = 0;
  // The same without a prompt and without waiting: `done` runs on the caller's
  // thread once the answer is there (never after the setter is gone). The
  // default waits for SetTime.
  virtual void SetTimeLater(int64_t utcMicroseconds, std::function<void(bool ok, const std::string& error)> done) {
    std::string error;
    const bool ok = SetTime(utcMicroseconds, false, error);
    done(ok, error);
  }
};

struct TExactTimeOptions {
  // Where a background check's result is handed back; needed by StartCheck.
  IMainThreadDispatcher* dispatcher = nullptr;
  IClockSetter* clockSetter = nullptr;
  std::string host1, host2;
  uint16_t port = 123;
  int timeoutMs = 4000;
  TMSecsClock bootClock;                           // default BootMSecs
  TMSecsClock utcClock;                            // default UtcNowMSecs
  std::function<TDateTime(TDateTime)> utcToLocal;  // default TimeZoneUtils().UtcToLocal
  std::function<void(const std::string& text, int level)> log;
};

// SetSystemClock's results.
enum : uint8_t { scNoConnection = 0, scFailed = 1, scSet = 2 };

class TExactTime {
 public:
  // sender, old exact time, new exact time, local clock when the reference was
  // set, local clock now; runs on the user-interface thread.
  using TTimeChanged =
      std::function<void(TExactTime& sender, TDateTime oldExact, TDateTime newExact, TDateTime localAtReference,
                         TDateTime localNow)>;

  // Throws std::logic_error "Objekt existiert bereits." when one exists.
  explicit TExactTime(TExactTimeOptions options);
  // Stops running checks at once (their socket waits are cancelled) and joins them.
  ~TExactTime();
  TExactTime(const TExactTime&) = delete;
  TExactTime& operator=(const TExactTime&) = delete;

  // The one instance, or nullptr.
  static TExactTime* Instance();

  // The host names are cut to 20 characters.
  void SetHosts(const std::string& host1, const std::string& host2);
  std::string Host(int index) const;

  TDateTime ExactNow() const;
  // The exact time in UTC milliseconds; the local clock's while not synced.
  int64_t ExactUtcMSecs() const;
  bool Synced() const;
  // Blocking: asks host 1, then host 2. True when a time came.
  bool Synchronize();
  // Starts a background check unless two run or one started less than 5 s ago.
  void StartCheck();
  int RunningChecks() const { return running_; }
  TTimeChanged OnTimeChanged;

  // Blocking: asks host 1, then host 2, and sets the clock from the first valid
  // answer. scSet, scFailed (answer but not set) or scNoConnection, for the
  // last host tried.
  uint8_t SetSystemClock(bool interactive = false);
  // Sets the clock from the reference, without asking a server; throws when not
  // synced or when the clock could not be set.
  void ApplyExactTime();
  // The same without waiting for the clock's service; a failure is logged.
  void ApplyExactTimeLater();

  void SetProxySettings(const TProxySettings& settings);
  TProxySettings ProxySettings() const;

 private:
  struct TCheck {
    std::thread thread;
    uint64_t id = 0;
  };
  TDateTime LocalClock() const;
  std::optional<TSntpAnswer> Ask(const std::string& host, std::string* error) const;
  void SetReference(const TSntpAnswer& answer);
  void CheckFinished(uint64_t id, std::optional<TSntpAnswer> answer);
  void Log(const std::string& text, int level) const;

  TExactTimeOptions options_;
  std::string hosts_[2];
  mutable std::mutex referenceLock_;
  bool synced_ = false;
  TSntpAnswer reference_;
  int running_ = 0;
  std::optional<int64_t> lastCheckStart_;
  uint64_t nextCheckId_ = 0;
  std::list<TCheck> checks_;
  TCancelSignal cancel_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  mutable std::mutex proxyLock_;
  TProxySettings proxy_;
};
