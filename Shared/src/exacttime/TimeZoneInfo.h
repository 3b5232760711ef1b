#pragma once
// Time-zone information as yearly or one-time transition rules, and the
// conversions between UTC and local time that follow from it. The rules come from
// a POSIX TZ string (the $TZ value or the footer line of a TZif file).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/DateTime.h"

// A transition rule. Year 0: a yearly rule where day 1..4 is the first to fourth
// DayOfWeek (0 = Sunday) of Month and day 5 the last one. Another year: a
// one-time transition at that date. Month 0: no transition. Hour may lie outside
// 0..23 (TZ rules such as "/26" or "/-1"); it is added as a duration.
struct TSystemTime {
  int16_t Year = 0;
  int16_t Month = 0;
  int16_t DayOfWeek = 0;
  int16_t Day = 0;
  int16_t Hour = 0;
  int16_t Minute = 0;
  int16_t Second = 0;
  int16_t Milliseconds = 0;
  bool operator==(const TSystemTime&) const = default;
};

// Minutes; UTC = local time + Bias (+ StandardBias or DaylightBias).
struct TTimeZoneInformation {
  int32_t Bias = 0;
  std::string StandardName;  // at most 31 characters
  TSystemTime StandardDate;  // into standard time, read on the daylight clock
  int32_t StandardBias = 0;
  std::string DaylightName;
  TSystemTime DaylightDate;  // into daylight time, read on the standard clock
  int32_t DaylightBias = 0;
  bool operator==(const TTimeZoneInformation&) const = default;
};

// The date and time of a rule's transition in `year`; 0 when there is none.
TDateTime TransitionDate(const TSystemTime& rule, int year);

// Parses "std offset [dst [offset] [,start[/time],end[/time]]]" with Mm.w.d dates.
// Julian-day dates (Jn, n) and offsets with seconds have no form in the structure
// and give std::nullopt, like every malformed string.
std::optional<TTimeZoneInformation> ParsePosixTZ(std::string_view tz);

// The footer line of TZif data (version 2 or later); std::nullopt for anything
// that is not such data or has an empty footer.
std::optional<std::string> TzifFooter(std::string_view data);

// UTC instants as whole milliseconds since 1970-01-01; date-times in UTC are the
// same day count as local ones.
inline int64_t DateTimeToUnixMSecs(TDateTime dt) { return DateTimeToMSecs(dt) - 25569LL * 86400000LL; }
inline TDateTime UnixMSecsToDateTime(int64_t ms) { return MSecsToDateTime(ms + 25569LL * 86400000LL); }

// The conversions for one structure, exactly by its rules; no system calls.
class TTimeZoneRules {
 public:
  TTimeZoneRules() = default;
  explicit TTimeZoneRules(const TTimeZoneInformation& info) : info_(info) {}
  const TTimeZoneInformation& Information() const { return info_; }

  TDateTime UtcToLocal(TDateTime utc) const;
  // 0 for a local time in the spring gap; the daylight offset in the repeated hour.
  TDateTime LocalToUtc(TDateTime local) const;
  // Minutes east of UTC in effect at the UTC instant.
  int32_t OffsetAt(TDateTime utc) const;

  struct TYear {
    bool rules = false;
    TDateTime daylightStart = 0, standardStart = 0;  // local readings
  };
  // The transitions of `year` (cached for the last year asked).
  TYear Year(int year) const;

 private:
  int YearOf(TDateTime x) const;

  TTimeZoneInformation info_;
  mutable int cachedYear_ = 0;
  mutable TYear cached_;
  mutable TDateTime yearFrom_ = 0, yearTo_ = 0;
};
