/*
 * Converts between UTC and local time, preferring the zone's POSIX rules and falling back to
 * localtime_r and mktime for any year where those rules and the C library disagree. Load reads the
 * rules, checks this year and next against localtime_r, and keeps the outcome in rulesValid_;
 * YearAgrees caches its verdict per year in yearAgrees_. Every public conversion takes lock_,
 * calls CheckZone (which reloads when the zone identity changed), then uses RulesApply to pick the
 * rule path or the system path. RulesApply keeps the last agreeing year as the range [agreedFrom_,
 * agreedTo_), so repeated conversions in one year skip the map lookup.
 */
#include "exacttime/TimeZoneUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "core/FileUtils.h"

namespace {
// Minimum gap, in boot-clock milliseconds, between two identity comparisons in CheckZone.
constexpr int64_t kZoneCheckMSecs = 5000;
constexpr size_t kMaxTzifBytes = 1 << 20;
// Years 1 to 9998 as a day count; outside, a value is left alone.
constexpr TDateTime kFirstDay = -693593.0;
constexpr TDateTime kLastDay = 2958100.0;

// Floors rather than truncates, so an instant 0.5 s before the epoch maps to second -1, the second
// that contains it.
int64_t ToUnixSeconds(TDateTime utc) { return static_cast<int64_t>(std::floor(DateTimeToUnixMSecs(utc) / 1000.0)); }

// Returns the offset in seconds east of UTC. INT32_MIN marks a failed conversion, because no real
// offset has that value.
int32_t SystemOffsetSeconds(int64_t unixSeconds) {
  const time_t t = static_cast<time_t>(unixSeconds);
  tm lt{};
  if (::localtime_r(&t, &lt) == nullptr) return INT32_MIN;
  return static_cast<int32_t>(lt.tm_gmtoff);
}

// Only the POSIX string in the TZif footer is used, not the file's explicit transitions. This is
// why each year is checked against the C library.
std::optional<TTimeZoneInformation> RulesFromFile(const std::string& path) {
  std::string data;
  if (!TryReadWholeFile(path, data, kMaxTzifBytes)) return std::nullopt;
  const auto footer = TzifFooter(data);
  if (!footer) return std::nullopt;
  return ParsePosixTZ(*footer);
}

// A relative name goes under a non-empty $TZDIR, else under /usr/share/zoneinfo, so
// "Europe/Berlin" becomes "/usr/share/zoneinfo/Europe/Berlin".
std::string ZoneFilePath(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  const char* dir = std::getenv("TZDIR");
  return std::string(dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo") + "/" + name;
}
}  // namespace

TTimeZoneUtils::TTimeZoneUtils(TMSecsClock bootClock) : bootClock_(bootClock ? std::move(bootClock) : BootMSecs) {
  std::lock_guard<std::mutex> guard(lock_);
  Load();
}

// An unset TZ means /etc/localtime and an empty TZ means UTC. Otherwise an existing file of that
// name wins over parsing the text, so TZ=UTC is first looked up as a zone file.
std::optional<TTimeZoneInformation> TTimeZoneUtils::LoadRules(const char* tz, std::string* source) {
  auto note = [&](const std::string& s) {
    if (source != nullptr) *source = s;
  };
  if (tz == nullptr) {
    note("/etc/localtime");
    return RulesFromFile("/etc/localtime");
  }
  std::string name(tz);
  if (name.empty()) {
    note("TZ=");
    return ParsePosixTZ("UTC0");
  }
  const bool fileOnly = name[0] == ':';
  if (fileOnly) name.erase(0, 1);
  const std::string path = ZoneFilePath(name);
  note("TZ=" + std::string(tz));
  if (FileExists(path)) return RulesFromFile(path);
  // With a leading ':' only a file is accepted; the text is never parsed as a POSIX string.
  if (fileOnly) return std::nullopt;
  return ParsePosixTZ(name);
}

// The identity changes when TZ, the link target of /etc/localtime, or that file's inode, size or
// modification time changes. Comparing it is cheap, and no rules are re-read.
std::string TTimeZoneUtils::ZoneIdentity() {
  std::string id = "TZ=";
  const char* tz = std::getenv("TZ");
  // A marker byte keeps an unset TZ distinct from an empty one.
  id += tz != nullptr ? std::string(tz) : std::string("\x01");
  char link[512];
  const ssize_t n = ::readlink("/etc/localtime", link, sizeof link - 1);
  id += '|';
  if (n > 0) id.append(link, static_cast<size_t>(n));
  struct stat st {};
  if (::stat("/etc/localtime", &st) == 0)
    id += "|" + std::to_string(st.st_ino) + "|" + std::to_string(st.st_size) + "|" +
          std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  return id;
}

// tzset runs first so that the localtime_r calls in the year checks see the current TZ. The year
// cache and the agreed range are cleared because they described the previous rules.
void TTimeZoneUtils::Load() {
  ::tzset();
  lastCheck_ = bootClock_();
  identity_ = ZoneIdentity();
  yearAgrees_.clear();
  agreedFrom_ = agreedTo_ = 0;
  const auto info = LoadRules(std::getenv("TZ"), &source_);
  rulesValid_ = info.has_value();
  if (info) {
    rules_ = TTimeZoneRules(*info);
    const int year = DecodeDate(UnixMSecsToDateTime(UtcNowMSecs())).year;
    // The rules are used only if they match the C library this year and next; otherwise every
    // conversion goes through the system path.
    rulesValid_ = YearAgrees(year) && YearAgrees(year + 1);
    if (rulesValid_) return;
  }
  // Only for the record: the standard offset and names in effect now.
  TTimeZoneInformation fallback;
  const time_t now = ::time(nullptr);
  tm lt{};
  ::localtime_r(&now, &lt);
  // tm_gmtoff is in seconds east and Bias is in minutes west, so +3600 becomes -60.
  fallback.Bias = static_cast<int32_t>(-lt.tm_gmtoff / 60);
  fallback.StandardName = tzname[0] != nullptr ? tzname[0] : "";
  fallback.DaylightName = tzname[1] != nullptr ? tzname[1] : "";
  // Rules that were read but disagree are still kept, so Information reports them.
  if (info) fallback = *info;
  rules_ = TTimeZoneRules(fallback);
}

// Years outside 1902 to 9000 never agree and go to the system path. The check samples each
// midnight UTC from 1 January through the next 1 January, then tests both sides of each rule
// transition.
bool TTimeZoneUtils::YearAgrees(int year) {
  if (year < 1902 || year > 9000) return false;
  if (const auto it = yearAgrees_.find(year); it != yearAgrees_.end()) return it->second;
  auto agrees = [&](TDateTime utc) {
    // The rules give the offset in minutes and the C library in seconds, hence the factor 60.
    return SystemOffsetSeconds(ToUnixSeconds(utc)) == rules_.OffsetAt(utc) * 60;
  };
  bool ok = true;
  const TDateTime first = EncodeDate(year, 1, 1);
  const TDateTime last = EncodeDate(year + 1, 1, 1);
  // A daily sample finds transitions the rules do not have; the instants at and
  // just before each rule transition find ones at another hour.
  for (TDateTime day = first; ok && day <= last; day += 1) ok = agrees(day);
  const TTimeZoneRules::TYear y = rules_.Year(year);
  if (ok && y.rules) {
    const auto& info = rules_.Information();
    // The transition dates are local wall times, so they are moved to UTC by adding the
    // minutes-west bias in force before each one. With Bias -60, StandardBias 0 and a 02:00 start,
    // the UTC instant is 01:00.
    const TDateTime daylightUtc = y.daylightStart + (info.Bias + info.StandardBias) * kOneMinute;
    const TDateTime standardUtc = y.standardStart + (info.Bias + info.DaylightBias) * kOneMinute;
    for (const TDateTime t : {daylightUtc, standardUtc})
      ok = ok && agrees(t + 0.5 * kOneSecond) && agrees(t - kOneSecond);
  }
  yearAgrees_[year] = ok;
  return ok;
}

bool TTimeZoneUtils::CheckZone() {
  const int64_t now = bootClock_();
  // Checks only when more than kZoneCheckMSecs have passed: with lastCheck_ at 10000, a now of
  // 15000 is skipped and 15001 checks.
  if (lastCheck_ && now - kZoneCheckMSecs <= *lastCheck_) return false;
  lastCheck_ = now;
  if (ZoneIdentity() == identity_) return false;
  Load();
  return true;
}

// Works in whole seconds through localtime_r and then adds back the millisecond remainder. For ms
// = -1500, seconds is -2 and the remainder is 500.
TDateTime TTimeZoneUtils::UtcToLocalSystem(TDateTime utc) {
  const int64_t ms = DateTimeToUnixMSecs(utc);
  const int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  const time_t t = static_cast<time_t>(seconds);
  tm lt{};
  if (::localtime_r(&t, &lt) == nullptr) return utc;
  TDateTime day;
  if (!TryEncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, day)) return utc;
  // A leap-second reading of 60 is clamped so the result stays inside its minute.
  const int sec = lt.tm_sec > 59 ? 59 : lt.tm_sec;
  return day + ((lt.tm_hour * 60 + lt.tm_min) * 60 + sec) * kOneSecond + static_cast<double>(ms - seconds * 1000) / kMSecsPerDay;
}

// mktime with tm_isdst -1 proposes an instant, which must read back as the wanted wall time. An
// instant that does not read back means the time falls in a gap.
TDateTime TTimeZoneUtils::LocalToUtcSystem(TDateTime local) {
  TDateParts d;
  TTimeParts t;
  DecodeDateTime(local, d, t);
  tm want{};
  want.tm_year = d.year - 1900;
  want.tm_mon = d.month - 1;
  want.tm_mday = d.day;
  want.tm_hour = t.hour;
  want.tm_min = t.minute;
  want.tm_sec = t.second;
  want.tm_isdst = -1;
  // An instant whose reading is the wanted one, or false.
  auto reads = [&want](time_t u, tm& back) {
    return ::localtime_r(&u, &back) != nullptr && back.tm_year == want.tm_year && back.tm_mon == want.tm_mon &&
           back.tm_mday == want.tm_mday && back.tm_hour == want.tm_hour && back.tm_min == want.tm_min &&
           back.tm_sec == want.tm_sec;
  };
  tm probe = want;
  const time_t first = ::mktime(&probe);
  tm back{};
  if (!reads(first, back)) return 0;  // skipped when the clock moved forward
  time_t best = first;
  bool daylight = back.tm_isdst > 0;
  // The other reading of a repeated hour lies where the offset within 6 h differs;
  // the daylight one is taken.
  for (const time_t around : {first - 6 * 3600, first + 6 * 3600}) {
    if (daylight) break;
    const int32_t offset = SystemOffsetSeconds(around);
    if (offset == INT32_MIN || offset == back.tm_gmtoff) continue;
    const time_t other = first + back.tm_gmtoff - offset;
    tm otherBack{};
    if (other != first && reads(other, otherBack) && otherBack.tm_isdst > 0) {
      best = other;
      daylight = true;
    }
  }
  // mktime works in whole seconds, so the milliseconds of the input are added back here.
  return UnixMSecsToDateTime(static_cast<int64_t>(best) * 1000 + t.msec);
}

bool TTimeZoneUtils::RulesApply(TDateTime x) {
  if (!rulesValid_) return false;
  if (x >= agreedFrom_ && x < agreedTo_) return true;
  const int year = DecodeDate(x).year;
  if (!YearAgrees(year)) return false;
  agreedFrom_ = EncodeDate(year, 1, 1);
  agreedTo_ = EncodeDate(year + 1, 1, 1);
  return true;
}

TDateTime TTimeZoneUtils::UtcToLocal(TDateTime utc) {
  // The negated test also returns a NaN unchanged.
  if (!(utc > kFirstDay && utc < kLastDay)) return utc;
  std::lock_guard<std::mutex> guard(lock_);
  CheckZone();
  if (RulesApply(utc)) return rules_.UtcToLocal(utc);
  return UtcToLocalSystem(utc);
}

TDateTime TTimeZoneUtils::LocalToUtc(TDateTime local) {
  // Out-of-range input gives 0 here, whereas UtcToLocal returns its input unchanged.
  if (!(local > kFirstDay && local < kLastDay)) return 0;
  std::lock_guard<std::mutex> guard(lock_);
  CheckZone();
  if (RulesApply(local)) return rules_.LocalToUtc(local);
  return LocalToUtcSystem(local);
}

TTimeZoneInformation TTimeZoneUtils::Information() {
  std::lock_guard<std::mutex> guard(lock_);
  CheckZone();
  return rules_.Information();
}

bool TTimeZoneUtils::UsesRules() {
  std::lock_guard<std::mutex> guard(lock_);
  CheckZone();
  return rulesValid_;
}

bool TTimeZoneUtils::RulesCover(TDateTime x) {
  if (!(x > kFirstDay && x < kLastDay)) return false;
  std::lock_guard<std::mutex> guard(lock_);
  CheckZone();
  return RulesApply(x);
}

// Source skips CheckZone and reports what the last Load recorded.
std::string TTimeZoneUtils::Source() {
  std::lock_guard<std::mutex> guard(lock_);
  return source_;
}

TTimeZoneUtils& TimeZoneUtils() {
  // A function-local static, so it is constructed once, on first call, even with concurrent
  // callers.
  static TTimeZoneUtils utils;
  return utils;
}
