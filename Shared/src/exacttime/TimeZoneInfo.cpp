/*
 * Parses POSIX TZ strings into a TTimeZoneInformation and converts between UTC and local time by
 * its rules. TTzReader walks the string one token at a time. ParsePosixTZ reads the standard name
 * and offset, then optionally a daylight name, offset and two Mm.w.d rules, and rejects anything
 * the structure cannot hold. TransitionDate turns a rule into a local date-time for one year, and
 * TTimeZoneRules uses it through a one-year cache shared by OffsetAt, UtcToLocal and LocalToUtc.
 * TzifFooter extracts the TZ string stored on the last line of TZif data.
 */
#include "exacttime/TimeZoneInfo.h"

#include <cctype>

namespace {

// "Reaching" a boundary includes the last 0.1 ms before it, so a value computed
// in days does not miss a transition by a rounding error.
constexpr double kEpsilon = 0.1 / kMSecsPerDay;

// Example: a value 0.05 ms before the boundary already counts as reached.
bool Reached(TDateTime x, TDateTime boundary) { return x >= boundary - kEpsilon; }

class TTzReader {
 public:
  explicit TTzReader(std::string_view s) : s_(s) {}
  bool AtEnd() const { return pos_ >= s_.size(); }
  char Peek() const { return AtEnd() ? '\0' : s_[pos_]; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }

  // "<...>" with letters, digits, "+" and "-", or three or more letters.
  bool Name(std::string& out) {
    out.clear();
    if (Take('<')) {
      while (!AtEnd() && Peek() != '>') {
        const char c = Peek();
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-') return false;
        out += c;
        ++pos_;
      }
      if (!Take('>')) return false;
      // Quoted names may have 1 to 31 characters, bare ones 3 to 31 letters; a bare name stops at
      // the first non-letter, such as the offset's sign or digit.
      return out.size() >= 1 && out.size() <= 31;
    }
    while (std::isalpha(static_cast<unsigned char>(Peek()))) out += s_[pos_++];
    return out.size() >= 3 && out.size() <= 31;
  }

  // [+-]hh[:mm[:ss]] in seconds, hours at most maxHours.
  bool Time(int32_t maxHours, int32_t& seconds) {
    // Hours take up to three digits, minutes and seconds exactly two, each at most 59. Example:
    // "-05:30" gives sign -1, parts {5, 30, 0} and -19800.
    int sign = 1;
    if (Take('-')) sign = -1;
    else Take('+');
    int32_t parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
      if (i > 0 && !Take(':')) break;
      int digits = 0;
      int32_t v = 0;
      while (std::isdigit(static_cast<unsigned char>(Peek())) && digits < 3) {
        v = v * 10 + (s_[pos_++] - '0');
        ++digits;
      }
      if (digits == 0 || (i > 0 && (digits != 2 || v > 59))) return false;
      parts[i] = v;
    }
    // maxHours is 24 for offsets and 167 for rule times.
    if (parts[0] > maxHours) return false;
    seconds = sign * (parts[0] * 3600 + parts[1] * 60 + parts[2]);
    return true;
  }

  // Reads up to three digits; false when none were read or the value lies outside lo..hi.
  bool Number(int lo, int hi, int& out) {
    int digits = 0;
    out = 0;
    while (std::isdigit(static_cast<unsigned char>(Peek())) && digits < 3) {
      out = out * 10 + (s_[pos_++] - '0');
      ++digits;
    }
    return digits > 0 && out >= lo && out <= hi;
  }

  // Mm.w.d[/time]; Julian forms are not representable.
  bool Rule(TSystemTime& rule) {
    if (!Take('M')) return false;
    int month = 0, week = 0, day = 0;
    if (!Number(1, 12, month) || !Take('.') || !Number(1, 5, week) || !Take('.') || !Number(0, 6, day)) return false;
    // The transition time defaults to 02:00 when no "/time" follows.
    int32_t at = 2 * 3600;
    if (Take('/') && !Time(167, at)) return false;
    rule = TSystemTime{};
    rule.Month = static_cast<int16_t>(month);
    // Day holds the week 1..5, as the yearly form of TSystemTime expects.
    rule.Day = static_cast<int16_t>(week);
    rule.DayOfWeek = static_cast<int16_t>(day);
    // A negative time splits into negative parts: -5400 s gives Hour -1 and Minute -30, which
    // TransitionDate adds back as -1.5 h.
    rule.Hour = static_cast<int16_t>(at / 3600);
    rule.Minute = static_cast<int16_t>(at % 3600 / 60);
    rule.Second = static_cast<int16_t>(at % 60);
    return true;
  }

 private:
  std::string_view s_;
  size_t pos_ = 0;
};

}  // namespace

TDateTime TransitionDate(const TSystemTime& rule, int year) {
  // Month 0 means no transition; out-of-range months or years also give 0.
  if (rule.Month == 0) return 0;
  if (rule.Month < 1 || rule.Month > 12 || year < 1 || year > 9998) return 0;
  int day = 0;
  if (rule.Year == 0) {
    const int wanted = rule.DayOfWeek;
    if (wanted < 0 || wanted > 6) return 0;
    if (rule.Day >= 1 && rule.Day <= 4) {
      // DayOfWeek minus one matches the rule's 0 = Sunday. Example: October 2024 starts on a
      // Tuesday (w = 2); the first Sunday is day 1 + 5 = 6, and week 2 gives day 13.
      const int w = DayOfWeek(EncodeDate(year, rule.Month, 1)) - 1;
      day = 1 + ((wanted - w) % 7 + 7) % 7 + 7 * (rule.Day - 1);
    } else if (rule.Day == 5) {
      const int last = DaysInMonth(year, rule.Month);
      // Steps back from the month's last day to the wanted weekday: in March 2024 the 31st is a
      // Sunday, so the last Sunday is day 31.
      const int w = DayOfWeek(EncodeDate(year, rule.Month, last)) - 1;
      day = last - ((w - wanted) % 7 + 7) % 7;
    } else {
      return 0;
    }
  } else {
    // A one-time rule applies only in its own year and on a valid date.
    if (rule.Year != year || !IsValidDate(year, rule.Month, rule.Day)) return 0;
    day = rule.Day;
  }
  return EncodeDate(year, rule.Month, day) + rule.Hour * kOneHour + rule.Minute * kOneMinute +
         rule.Second * kOneSecond + rule.Milliseconds / kMSecsPerDay;
}

std::optional<TTimeZoneInformation> ParsePosixTZ(std::string_view tz) {
  TTzReader r(tz);
  TTimeZoneInformation info;
  int32_t stdOffset = 0;
  // An offset with seconds cannot be stored in whole minutes. POSIX offsets count west, so "EST5"
  // gives Bias 300, matching UTC = local + Bias.
  if (!r.Name(info.StandardName) || !r.Time(24, stdOffset) || stdOffset % 60 != 0) return std::nullopt;
  info.Bias = stdOffset / 60;
  if (r.AtEnd()) return info;
  if (!r.Name(info.DaylightName)) return std::nullopt;
  // Without an explicit daylight offset, daylight time is one hour ahead of standard time.
  int32_t dstOffset = stdOffset - 3600;
  const char c = r.Peek();
  if ((c == '+' || c == '-' || std::isdigit(static_cast<unsigned char>(c))) && !r.Time(24, dstOffset))
    return std::nullopt;
  if (dstOffset % 60 != 0) return std::nullopt;
  // Example: "CET-1CEST,..." gives Bias -60 and the default dstOffset -7200, so DaylightBias is
  // -120 - (-60) = -60.
  info.DaylightBias = dstOffset / 60 - info.Bias;
  // Without rules the C library falls back to rules of its own: not expressible here.
  if (!r.Take(',') || !r.Rule(info.DaylightDate) || !r.Take(',') || !r.Rule(info.StandardDate) || !r.AtEnd())
    return std::nullopt;
  return info;
}

std::optional<std::string> TzifFooter(std::string_view data) {
  // The data must start with the TZif magic, be version 2 or later and end with a newline.
  if (data.size() < 46 || data.substr(0, 4) != "TZif" || data[4] < '2' || data.back() != '\n') return std::nullopt;
  // Searches from before the final newline, so the footer is the text between the last two
  // newlines.
  const size_t start = data.rfind('\n', data.size() - 2);
  if (start == std::string_view::npos) return std::nullopt;
  std::string footer(data.substr(start + 1, data.size() - start - 2));
  if (footer.empty() || footer.size() > 255) return std::nullopt;
  // Only printable ASCII is accepted.
  for (const char c : footer)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) return std::nullopt;
  return footer;
}

TTimeZoneRules::TYear TTimeZoneRules::Year(int year) const {
  // Const calls update cached_ and the year range through mutable members.
  if (year == cachedYear_) return cached_;
  TYear y;
  if (info_.DaylightDate.Month != 0 && info_.StandardDate.Month != 0) {
    y.daylightStart = TransitionDate(info_.DaylightDate, year);
    y.standardStart = TransitionDate(info_.StandardDate, year);
    // rules stays false when either transition is missing in that year; the zone then keeps Bias
    // alone.
    y.rules = y.daylightStart != 0 && y.standardStart != 0;
  }
  cachedYear_ = year;
  cached_ = y;
  // yearFrom_..yearTo_ spans the cached year so YearOf can skip DecodeDate for instants inside it;
  // both stay 0 outside years 1 to 9998.
  yearFrom_ = yearTo_ = 0;
  if (year >= 1 && year < 9999) {
    yearFrom_ = EncodeDate(year, 1, 1);
    yearTo_ = EncodeDate(year + 1, 1, 1);
  }
  return y;
}

int TTimeZoneRules::YearOf(TDateTime x) const {
  if (x >= yearFrom_ && x < yearTo_) return cachedYear_;
  return DecodeDate(x).year;
}

int32_t TTimeZoneRules::OffsetAt(TDateTime x) const {
  const TYear y = Year(YearOf(x));
  if (!y.rules) return -info_.Bias;
  const int32_t s = info_.Bias + info_.StandardBias;
  const int32_t d = info_.Bias + info_.DaylightBias;
  // DaylightDate is read on the standard clock and StandardDate on the daylight clock, so each is
  // moved to UTC with the offset in force just before it. Example, CET 2024: 31 Mar 02:00 with s =
  // -60 is 01:00 UTC, and 27 Oct 03:00 with d = -120 is also 01:00 UTC.
  const TDateTime daylightUtc = y.daylightStart + s * kOneMinute;
  const TDateTime standardUtc = y.standardStart + d * kOneMinute;
  if (daylightUtc < standardUtc) return Reached(x, daylightUtc) && !Reached(x, standardUtc) ? -d : -s;
  // Daylight start after standard start within the year: daylight is everything outside the
  // standard interval.
  return Reached(x, standardUtc) && !Reached(x, daylightUtc) ? -s : -d;
}

TDateTime TTimeZoneRules::UtcToLocal(TDateTime utc) const { return utc + OffsetAt(utc) * kOneMinute; }

TDateTime TTimeZoneRules::LocalToUtc(TDateTime x) const {
  const TYear y = Year(YearOf(x));
  if (!y.rules) return x + info_.Bias * kOneMinute;
  const int32_t s = info_.Bias + info_.StandardBias;
  const int32_t d = info_.Bias + info_.DaylightBias;
  // shift is the daylight saving in minutes: 60 for CET, from -60 - (-120).
  const int32_t shift = s - d;
  const TDateTime td = y.daylightStart, ts = y.standardStart;
  const TDateTime shiftDays = shift * kOneMinute;
  auto within = [&](TDateTime from, TDateTime to) { return Reached(x, from) && !Reached(x, to); };
  if (shift > 0) {
    // Spring gap: CET local 02:30 on 31 Mar 2024 lies in [02:00, 03:00), does not exist, and gives
    // 0.
    if (within(td, td + shiftDays)) return 0;
    // Repeated hour: local 02:30 on 27 Oct 2024 lies in [02:00, 03:00) before standard start and
    // takes the daylight offset, giving 00:30 UTC.
    if (within(ts - shiftDays, ts)) return x + d * kOneMinute;
  } else if (shift < 0) {
    if (within(ts, ts - shiftDays)) return 0;
    if (within(td + shiftDays, td)) return x + d * kOneMinute;
  }
  // As in OffsetAt, when daylight starts later in the year than standard, daylight time is
  // everything outside [ts, td).
  const bool daylight = td < ts ? within(td, ts) : (!Reached(x, ts) || Reached(x, td));
  return x + (daylight ? d : s) * kOneMinute;
}
