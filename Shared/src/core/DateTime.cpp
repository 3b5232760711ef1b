/*
 * Implements the day-count date-time: whole days since 1899-12-30 plus a fraction of a day,
 * converted to and from calendar parts, Unix time, German text and parsed text. Most readers first
 * turn the double into whole milliseconds through DateTimeToMSecs and split that with floor
 * division, so rounding and values before the epoch are handled the same way. DaysFromCivil and
 * CivilFromDays convert between calendar dates and days since 1970-01-01, and kUnixOffsetDays
 * shifts that count to the 1899 epoch.
 */
#include "core/DateTime.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "core/StrUtils.h"

namespace {
// Milliseconds per day as an integer, for exact division of DateTimeToMSecs results.
constexpr int64_t kMsDay = 86400000;


// Example: 1970-01-01 treats January as a month of 1969, giving era 4, yoe 369, doy 306 and doe
// 135080; 4*146097 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int y, int m, int d) {
  // Howard Hinnant's algorithm; days since 1970-01-01.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil for the same March-based eras; z counts days from 1970-01-01.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// 1899-12-30 is 25569 days before 1970-01-01.
constexpr int64_t kUnixOffsetDays = 25569;

// Writes only the last two digits, so Put2(out, 2024) gives "24".
void Put2(std::string& out, int v) {
  out += static_cast<char>('0' + (v / 10) % 10);
  out += static_cast<char>('0' + v % 10);
}
// Left-pads with zeros up to width; a longer number is kept whole, so PutN(out, 2024, 1) gives
// "2024".
void PutN(std::string& out, int v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) out.append(width - s.size(), '0');
  out += s;
}
}  // namespace

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

bool IsValidDate(int y, int m, int d) {
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

bool TryEncodeDate(int y, int m, int d, TDateTime& out) {
  if (!IsValidDate(y, m, d)) return false;
  // 1970-01-01 gives 0 + 25569 = 25569.0; the result is always a whole day.
  out = static_cast<double>(DaysFromCivil(y, m, d) + kUnixOffsetDays);
  return true;
}

bool TryEncodeTime(int h, int n, int s, int ms, TDateTime& out) {
  if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) return false;
  // Summed in milliseconds as a double before dividing: 12:00 gives 43200000 / 86400000 = 0.5.
  out = (((h * 60 + n) * 60 + s) * 1000.0 + ms) / kMSecsPerDay;
  return true;
}

TDateTime EncodeDate(int y, int m, int d) {
  TDateTime r;
  if (!TryEncodeDate(y, m, d, r)) throw std::invalid_argument("EncodeDate: invalid date");
  return r;
}

TDateTime EncodeTime(int h, int n, int s, int ms) {
  TDateTime r;
  if (!TryEncodeTime(h, n, s, ms, r)) throw std::invalid_argument("EncodeTime: invalid time");
  return r;
}

TDateTime EncodeDateTime(int y, int m, int d, int h, int n, int s, int ms) {
  return EncodeDate(y, m, d) + EncodeTime(h, n, s, ms);
}

int64_t DateTimeToMSecs(TDateTime dt) {
  // NaN and infinity count as the epoch, so every decoder gets a finite value.
  if (!std::isfinite(dt)) return 0;
  // Rounds to the nearest millisecond, which is why a value just under midnight decodes as the
  // next day.
  return std::llround(dt * kMSecsPerDay);
}

TDateTime MSecsToDateTime(int64_t ms) { return static_cast<double>(ms) / kMSecsPerDay; }

void DecodeDateTime(TDateTime dt, TDateParts& date, TTimeParts& time) {
  const int64_t total = DateTimeToMSecs(dt);
  int64_t days = total / kMsDay;
  int64_t ms = total % kMsDay;
  // Integer division truncates toward zero, so negative totals move down one day: -0.25 gives days
  // 0 and ms -21600000, then -1 and 64800000, which is 1899-12-29 18:00.
  if (ms < 0) {
    ms += kMsDay;
    --days;
  }
  CivilFromDays(days - kUnixOffsetDays, date.year, date.month, date.day);
  time.hour = static_cast<int>(ms / 3600000);
  time.minute = static_cast<int>(ms / 60000 % 60);
  time.second = static_cast<int>(ms / 1000 % 60);
  time.msec = static_cast<int>(ms % 1000);
}

TDateParts DecodeDate(TDateTime dt) {
  TDateParts d;
  TTimeParts t;
  DecodeDateTime(dt, d, t);
  return d;
}

TTimeParts DecodeTime(TDateTime dt) {
  TDateParts d;
  TTimeParts t;
  DecodeDateTime(dt, d, t);
  return t;
}

int DayOfWeek(TDateTime dt) {
  // 1899-12-30 was a Saturday.
  const int64_t days = static_cast<int64_t>(std::floor(DateOf(dt)));
  // Day 0, 1899-12-30, gives (0 + 6) % 7 = 6, returned as 7 for Saturday; the sign fix keeps days
  // before the epoch in 1..7.
  int r = static_cast<int>((days + 6) % 7);
  if (r < 0) r += 7;
  return r + 1;
}

TDateTime MondayOf(TDateTime dt) {
  const TDateTime d = DateOf(dt);
  // Steps back (DayOfWeek + 5) % 7 days: Monday (2) steps back 0, Sunday (1) steps back 6.
  return d - ((DayOfWeek(d) + 5) % 7);
}

TDateTime DateOf(TDateTime dt) {
  const int64_t total = DateTimeToMSecs(dt);
  int64_t days = total / kMsDay;
  // Floors instead of truncating, matching DecodeDateTime for values before the epoch.
  if (total % kMsDay < 0) --days;
  return static_cast<double>(days);
}

TDateTime TimeOf(TDateTime dt) {
  int64_t ms = DateTimeToMSecs(dt) % kMsDay;
  if (ms < 0) ms += kMsDay;
  return static_cast<double>(ms) / kMSecsPerDay;
}

// Moves the instant six hours earlier before taking the date, so 05:59 belongs to the previous
// calendar day and 06:00 to its own.
TDateTime TVDayOf(TDateTime dt) { return DateOf(MSecsToDateTime(DateTimeToMSecs(dt) - 6 * 3600000LL)); }

bool SameDateTime(TDateTime a, TDateTime b) { return DateTimeToMSecs(a) == DateTimeToMSecs(b); }

TDateTime UnixToDateTime(time_t t, int msec) {
  struct tm lt {};
  // Breaks t into local calendar fields, so the result follows the process time zone and its
  // daylight saving.
  localtime_r(&t, &lt);
  TDateTime d;
  // A year outside 1..9999 makes the date invalid, and 0 is returned.
  if (!TryEncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, d)) return 0;
  // A leap second, tm_sec 60, is held at 59 so the time stays within its minute.
  const int sec = lt.tm_sec > 59 ? 59 : lt.tm_sec;
  return d + (((lt.tm_hour * 60 + lt.tm_min) * 60 + sec) * 1000.0 + msec) / kMSecsPerDay;
}

time_t DateTimeToUnix(TDateTime dt) {
  TDateParts d;
  TTimeParts t;
  DecodeDateTime(dt, d, t);
  struct tm lt {};
  lt.tm_year = d.year - 1900;
  lt.tm_mon = d.month - 1;
  lt.tm_mday = d.day;
  lt.tm_hour = t.hour;
  lt.tm_min = t.minute;
  lt.tm_sec = t.second;
  // -1 lets mktime decide whether daylight saving applies; milliseconds are dropped.
  lt.tm_isdst = -1;
  return mktime(&lt);
}

TDateTime Now() {
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  // Splits the millisecond count into whole seconds for localtime_r and the remaining
  // milliseconds.
  return UnixToDateTime(static_cast<time_t>(ms / 1000), static_cast<int>(ms % 1000));
}

TDateTime Today() { return DateOf(Now()); }

namespace {
const char* const kLongDayNames[] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
const char* const kShortDayNames[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
const char* const kLongMonthNames[] = {"Januar", "Februar", "M\xC3\xA4rz", "April",   "Mai",      "Juni",
                                       "Juli",   "August",  "September",      "Oktober", "November", "Dezember"};
const char* const kShortMonthNames[] = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                        "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
// Indexes are 1-based; anything outside 1..count gives an empty string.
const char* Pick(const char* const* names, int count, int index) {
  return index >= 1 && index <= count ? names[index - 1] : "";
}
}  // namespace

const char* GermanLongDayName(int dayOfWeek) { return Pick(kLongDayNames, 7, dayOfWeek); }
const char* GermanShortDayName(int dayOfWeek) { return Pick(kShortDayNames, 7, dayOfWeek); }
const char* GermanLongMonthName(int month) { return Pick(kLongMonthNames, 12, month); }
const char* GermanShortMonthName(int month) { return Pick(kShortMonthNames, 12, month); }

std::string FormatLongDate(TDateTime dt) { return FormatDateTime("dddd, d. mmmm yyyy", dt); }

std::string FormatDateTime(std::string_view p, TDateTime dt) {
  TDateParts d;
  TTimeParts t;
  DecodeDateTime(dt, d, t);
  std::string out;
  out.reserve(p.size() + 8);
  size_t i = 0;
  // Counts how many characters from i match the letter, ignoring ASCII case through the 0x20 bit,
  // so "DD" and "dd" are alike.
  auto run = [&](char c) {
    size_t n = 0;
    while (i + n < p.size() && (p[i + n] | 0x20) == c) ++n;
    return n;
  };
  while (i < p.size()) {
    const char c = p[i];
    // Quoted text is copied without its quotes; an unclosed quote runs to the end of the pattern.
    if (c == '"' || c == '\'') {
      const size_t end = p.find(c, i + 1);
      const size_t stop = end == std::string_view::npos ? p.size() : end;
      out.append(p.substr(i + 1, stop - i - 1));
      i = stop == p.size() ? stop : stop + 1;
      continue;
    }
    const char lc = static_cast<char>(c | 0x20);
    size_t n = 0;
    switch (lc) {
      case 'd':
        n = run('d');
        if (n >= 4) out += GermanLongDayName(DayOfWeek(dt));
        else if (n == 3) out += GermanShortDayName(DayOfWeek(dt));
        else n >= 2 ? Put2(out, d.day) : PutN(out, d.day, 1);
        break;
      case 'm':
        n = run('m');
        if (n >= 4) out += GermanLongMonthName(d.month);
        else if (n == 3) out += GermanShortMonthName(d.month);
        else n >= 2 ? Put2(out, d.month) : PutN(out, d.month, 1);
        break;
      // One or two y give the year modulo 100; three or more give four digits, so "yyy" prints
      // like "yyyy".
      case 'y': n = run('y'); n >= 3 ? PutN(out, d.year, 4) : Put2(out, d.year % 100); break;
      case 'h': n = run('h'); n >= 2 ? Put2(out, t.hour) : PutN(out, t.hour, 1); break;
      case 'n': n = run('n'); n >= 2 ? Put2(out, t.minute) : PutN(out, t.minute, 1); break;
      case 's': n = run('s'); n >= 2 ? Put2(out, t.second) : PutN(out, t.second, 1); break;
      // zzz pads milliseconds to three digits; z and zz print them unpadded.
      case 'z': n = run('z'); n >= 3 ? PutN(out, t.msec, 3) : PutN(out, t.msec, 1); break;
      // Any other character, including bytes of UTF-8 text, is copied one at a time.
      default: out += c; n = 1; break;
    }
    // Skips the whole run, so "dddd" is read once as a long day name, not as four days.
    i += n;
  }
  return out;
}

std::string FormatDate(TDateTime dt) { return FormatDateTime("dd.mm.yyyy", dt); }
std::string FormatTime(TDateTime dt) { return FormatDateTime("hh:nn", dt); }
std::string FormatTimeDot(TDateTime dt) { return FormatDateTime("hh.nn", dt); }
std::string FormatTimeSeconds(TDateTime dt) { return FormatDateTime("hh:nn:ss", dt); }
std::string FormatDateTimeShort(TDateTime dt) { return FormatDateTime("dd.mm.yyyy hh:nn", dt); }
std::string FormatLogStamp(TDateTime dt) { return FormatDateTime("dd.mm.yyyy hh:nn:ss:zzz", dt); }
std::string FormatDayFolder(TDateTime dt) { return FormatDateTime("ddmmyyyy", dt); }

namespace {
bool ParseDateAt(std::string_view s, size_t& i, TDateTime& out) {
  int d, m, y;
  if (!ReadDigits(s, i, 2, d) || i >= s.size() || s[i++] != '.') return false;
  if (!ReadDigits(s, i, 2, m) || i >= s.size() || s[i++] != '.') return false;
  const size_t ys = i;
  // The year must span exactly four characters, measured by how far i moved.
  if (!ReadDigits(s, i, 4, y) || i - ys != 4) return false;
  return TryEncodeDate(y, m, d, out);
}
bool ParseTimeAt(std::string_view s, size_t& i, TDateTime& out) {
  int h, n, sec = 0;
  if (!ReadDigits(s, i, 2, h) || i >= s.size() || (s[i] != ':' && s[i] != '.')) return false;
  const char sep = s[i++];
  if (!ReadDigits(s, i, 2, n)) return false;
  // Seconds must use the same separator as the minutes, so "12:30.15" stops after the minutes and
  // the caller rejects the leftover text.
  if (i < s.size() && s[i] == sep) {
    ++i;
    if (!ReadDigits(s, i, 2, sec)) return false;
  }
  return TryEncodeTime(h, n, sec, 0, out);
}
}  // namespace

std::optional<TDateTime> ParseDate(std::string_view text) {
  text = TrimView(text);
  size_t i = 0;
  TDateTime d;
  // The whole trimmed text must be consumed; any trailing character rejects it.
  if (!ParseDateAt(text, i, d) || i != text.size()) return std::nullopt;
  return d;
}

std::optional<TDateTime> ParseTime(std::string_view text) {
  text = TrimView(text);
  size_t i = 0;
  TDateTime t;
  if (!ParseTimeAt(text, i, t) || i != text.size()) return std::nullopt;
  return t;
}

std::optional<TDateTime> ParseDateTime(std::string_view text) {
  text = TrimView(text);
  size_t i = 0;
  TDateTime d, t = 0;
  if (!ParseDateAt(text, i, d)) return std::nullopt;
  if (i < text.size()) {
    // At least one space must separate date and time; further spaces are skipped.
    if (text[i] != ' ') return std::nullopt;
    while (i < text.size() && text[i] == ' ') ++i;
    if (!ParseTimeAt(text, i, t)) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // A date alone gets time 0, midnight.
  return d + t;
}
