#pragma once
// The system's time zone: its rules from the POSIX TZ string ($TZ, or the footer
// of the TZif file it or /etc/localtime names), checked against localtime_r.
// Where the rules and the C library disagree for a year (zones with explicit
// transitions that the footer does not describe), that year is converted through
// localtime_r and mktime. A change of zone is noticed at most every 5 s.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "exacttime/BootClock.h"
#include "exacttime/TimeZoneInfo.h"

class TTimeZoneUtils {
 public:
  // `bootClock` stands in for the boot clock in tests.
  explicit TTimeZoneUtils(TMSecsClock bootClock = {});

  TDateTime UtcToLocal(TDateTime utc);
  // 0 for a local time in the spring gap; the daylight offset in the repeated hour.
  TDateTime LocalToUtc(TDateTime local);

  TTimeZoneInformation Information();
  // False when the zone's rules could not be read or disagree with the C library
  // this year or next; every conversion then goes through the C library.
  bool UsesRules();
  // Whether the year of `x` is converted by the rules (they agree with the C
  // library in that year).
  bool RulesCover(TDateTime x);
  // What the zone was read from ("TZ=...", or the file), for the log.
  std::string Source();

  // The zone check at the start of each conversion; true when the zone changed.
  bool CheckZone();

  // The rules as loaded for the current zone: from `tz` when set, else from the
  // TZif file (without a usable footer: std::nullopt).
  static std::optional<TTimeZoneInformation> LoadRules(const char* tz, std::string* source);

 private:
  void Load();
  bool YearAgrees(int year);
  bool RulesApply(TDateTime x);
  static std::string ZoneIdentity();
  static TDateTime UtcToLocalSystem(TDateTime utc);
  static TDateTime LocalToUtcSystem(TDateTime local);

  std::mutex lock_;
  TMSecsClock bootClock_;
  std::optional<int64_t> lastCheck_;
  std::string identity_;
  std::string source_;
  bool rulesValid_ = false;
  TTimeZoneRules rules_;
  std::map<int, bool> yearAgrees_;
  TDateTime agreedFrom_ = 0, agreedTo_ = 0;
};

// The process-wide service, made on first use.
TTimeZoneUtils& TimeZoneUtils();
