/*
 * Supplies format settings (the user's defaults, a fixed set for stored XML and a German-style
 * alternate) and uses them to turn dates, times and floats into text and back. FormatDateTimeFS
 * expands pattern letters. DateTimeToStrFS builds on it, and FloatToStrFS builds on to_chars.
 * TryStrToDateTimeFS tries a date and then a time, through scanners that move the position only
 * when they succeed.
 */
#include "xml/FormatSettings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/StrUtils.h"

namespace {

void AppendNumber(std::string& out, int value, int digits) {
  char buf[16];
  // Zero-pads to at least `digits` places and never cuts: 7 with 2 gives "07", but 2024 with 2
  // stays "2024".
  std::snprintf(buf, sizeof buf, "%0*d", digits, value);
  out += buf;
}

}  // namespace

TFormatSettings UserFormatSettings() { return TFormatSettings{}; }

TFormatSettings XmlFormatSettings() {
  // Fixed separators and patterns that do not depend on UserFormatSettings. The "mm" in "hh:mm"
  // reads as minutes because it follows an hour.
  TFormatSettings fs;
  fs.decimalSeparator = '.';
  fs.dateSeparator = '.';
  fs.timeSeparator = ':';
  fs.shortDateFormat = "dd.mm.yyyy";
  fs.shortTimeFormat = "hh:mm";
  fs.longTimeFormat = "hh:mm:ss";
  return fs;
}

TAlternateFormatSettings::TAlternateFormatSettings(char decimalChoice) : TFormatSettings(UserFormatSettings()) {
  shortDateFormat = "dd.MM.yyyy";
  longDateFormat = "dddd, d. MMMM yyyy";
  shortTimeFormat = "hh:mm";
  longTimeFormat = "hh:mm:ss";
  dateSeparator = '.';
  timeSeparator = ':';
  // Any other decimalChoice keeps the user's decimal and thousand separators.
  if (decimalChoice == '.') {
    decimalSeparator = '.';
    thousandSeparator = ',';
  } else if (decimalChoice == ',') {
    decimalSeparator = ',';
    thousandSeparator = '.';
  }
}

std::string FormatDateTimeFS(std::string_view pattern, TDateTime dt, const TFormatSettings& fs) {
  TDateParts d;
  TTimeParts t;
  DecodeDateTime(dt, d, t);
  std::string out;
  bool afterHour = false;
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    // Quoted text is copied without its quotes. An unterminated quote copies the rest of the
    // pattern and ends the loop, since i then passes the end.
    if (c == '"' || c == '\'') {
      const size_t end = pattern.find(c, i + 1);
      const size_t stop = end == std::string_view::npos ? pattern.size() : end;
      out.append(pattern.substr(i + 1, stop - i - 1));
      i = stop + 1;
      continue;
    }
    // Runs are grouped without regard to case, so "MM" and "mm" are the same run.
    size_t run = 1;
    while (i + run < pattern.size() && AsciiLower(pattern[i + run]) == AsciiLower(c)) ++run;
    switch (AsciiLower(c)) {
      case 'd':
        if (run >= 4) out += GermanLongDayName(DayOfWeek(dt));
        else if (run == 3) out += GermanShortDayName(DayOfWeek(dt));
        else AppendNumber(out, d.day, static_cast<int>(run));
        afterHour = false;
        break;
      case 'm':
        // "m" or "mm" right after an hour run means minutes. In "hh:mm" the ':' branch leaves
        // afterHour set, so 14:05 gives "14:05", not the month.
        if (afterHour && run <= 2) {
          AppendNumber(out, t.minute, static_cast<int>(run));
        } else if (run >= 4) {
          out += GermanLongMonthName(d.month);
        } else if (run == 3) {
          out += GermanShortMonthName(d.month);
        } else {
          AppendNumber(out, d.month, static_cast<int>(run));
        }
        afterHour = false;
        break;
      case 'y':
        // One or two letters give the last two digits of the year; three or more give four digits.
        if (run <= 2) AppendNumber(out, d.year % 100, 2);
        else AppendNumber(out, d.year, 4);
        afterHour = false;
        break;
      case 'h':
        AppendNumber(out, t.hour, run >= 2 ? 2 : 1);
        afterHour = true;
        break;
      case 'n':
        AppendNumber(out, t.minute, run >= 2 ? 2 : 1);
        afterHour = false;
        break;
      case 's':
        AppendNumber(out, t.second, run >= 2 ? 2 : 1);
        afterHour = false;
        break;
      case 'z':
        AppendNumber(out, t.msec, run >= 3 ? 3 : 1);
        afterHour = false;
        break;
      case '/':
        // Only "/" and ":" become the settings' separators; a "." in a pattern is copied as
        // literal text.
        out.append(run, fs.dateSeparator);
        break;
      case ':':
        out.append(run, fs.timeSeparator);
        break;
      default:
        out.append(pattern.substr(i, run));
        break;
    }
    i += run;
  }
  return out;
}

std::string DateTimeToStrFS(TDateTime dt, const TFormatSettings& fs) {
  std::string out = FormatDateTimeFS(fs.shortDateFormat, dt, fs);
  const TTimeParts t = DecodeTime(dt);
  // Exact midnight gives the date alone. Any nonzero part, even milliseconds, adds the long time,
  // whose pattern may not show that part.
  if (t.hour != 0 || t.minute != 0 || t.second != 0 || t.msec != 0) {
    out += ' ';
    out += FormatDateTimeFS(fs.longTimeFormat, dt, fs);
  }
  return out;
}

std::string FloatToStrFS(double value, const TFormatSettings& fs) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
  // The same digits as printf's "%.15G", without its format parsing: the
  // guide keys every telecast's start this way.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string out(buf, r.ptr);
  for (char& c : out) {
    // Example: 0.1 gives "0.1", or "0,1" with a comma separator; 1e20 comes out of to_chars as
    // "1e+20" and is written "1E+20".
    if (c == '.') c = fs.decimalSeparator;
    else if (c == 'e') c = 'E';
  }
  return out;
}

std::optional<double> TryStrToFloatFS(std::string_view text, const TFormatSettings& fs) {
  text = TrimView(text);
  std::string plain(text);
  for (char& c : plain) {
    // With a comma separator a '.' rejects the text rather than being skipped, so "1.234,5" fails.
    // With a '.' separator the first branch takes it.
    if (c == fs.decimalSeparator) c = '.';
    else if (c == '.') return std::nullopt;
  }
  return TryStrToFloat(plain);
}

namespace {

// ReadDigits that also tells how many digits it read.
bool ScanNumber(std::string_view s, size_t& pos, int maxDigits, int& value, int& digits) {
  const size_t start = pos;
  const bool any = ReadDigits(s, pos, maxDigits, value);
  digits = static_cast<int>(pos - start);
  return any;
}

void SkipBlanks(std::string_view s, size_t& pos) {
  while (pos < s.size() && s[pos] == ' ') ++pos;
}

// Order of day, month and year as the short date format gives them.
std::vector<char> DateOrder(std::string_view format) {
  std::vector<char> order;
  for (char c : format) {
    const char l = AsciiLower(c);
    if ((l == 'd' || l == 'm' || l == 'y') && (order.empty() || order.back() != l)) order.push_back(l);
  }
  // Letters repeated in a row count once. Any result other than three letters falls back to day,
  // month, year.
  if (order.size() != 3) order = {'d', 'm', 'y'};
  return order;
}

bool ScanDate(std::string_view s, size_t& pos, const TFormatSettings& fs, TDateTime& out) {
  int values[3] = {0, 0, 0};
  int digitCounts[3] = {0, 0, 0};
  int count = 0;
  size_t p = pos;
  for (; count < 3; ++count) {
    if (count > 0) {
      // A missing separator ends the date after the numbers read so far; fewer than two numbers
      // fail.
      if (p >= s.size() || s[p] != fs.dateSeparator) break;
      ++p;
    }
    if (!ScanNumber(s, p, 4, values[count], digitCounts[count])) return false;
  }
  if (count < 2) return false;
  const std::vector<char> order = DateOrder(fs.shortDateFormat);
  int day = 0, month = 0, year = 0;
  bool yearGiven = count == 3;
  int yearDigits = 4;
  if (count == 3) {
    for (int i = 0; i < 3; ++i) {
      if (order[i] == 'd') day = values[i];
      else if (order[i] == 'm') month = values[i];
      else { year = values[i]; yearDigits = digitCounts[i]; }
    }
  } else {
    // Two numbers: day and month in their order, the year left out.
    int k = 0;
    for (char o : order) {
      if (o == 'y') continue;
      (o == 'd' ? day : month) = values[k++];
    }
  }
  // With only two numbers the current year is used. A year of one or two digits lands in
  // 1950..2049: 24 becomes 2024 and 85 becomes 1985.
  if (!yearGiven) year = DecodeDate(Now()).year;
  else if (yearDigits <= 2) year += year < 50 ? 2000 : 1900;
  if (!TryEncodeDate(year, month, day, out)) return false;
  // pos moves only on success, so after a failed date the caller can rescan the text from its
  // start as a time.
  pos = p;
  return true;
}

bool ScanTime(std::string_view s, size_t& pos, const TFormatSettings& fs, TDateTime& out) {
  size_t p = pos;
  int h = 0, n = 0, sec = 0, ms = 0, digits = 0;
  if (!ScanNumber(s, p, 2, h, digits)) return false;
  if (p >= s.size() || s[p] != fs.timeSeparator) return false;
  ++p;
  if (!ScanNumber(s, p, 2, n, digits)) return false;
  if (p < s.size() && s[p] == fs.timeSeparator) {
    ++p;
    if (!ScanNumber(s, p, 2, sec, digits)) return false;
    if (p < s.size() && s[p] == fs.decimalSeparator) {
      ++p;
      if (!ScanNumber(s, p, 3, ms, digits)) return false;
    }
  }
  if (!TryEncodeTime(h, n, sec, ms, out)) return false;
  pos = p;
  return true;
}

}  // namespace

std::optional<TDateTime> TryStrToDateTimeFS(std::string_view text, const TFormatSettings& fs) {
  const std::string_view s = TrimView(text);
  size_t pos = 0;
  TDateTime date = 0, time = 0;
  if (ScanDate(s, pos, fs, date)) {
    SkipBlanks(s, pos);
    if (pos < s.size()) {
      if (!ScanTime(s, pos, fs, time)) return std::nullopt;
    }
  } else {
    // Without a date the text must be a time alone, and the result then holds only the time part,
    // since the date stays 0.
    pos = 0;
    if (!ScanTime(s, pos, fs, time)) return std::nullopt;
  }
  SkipBlanks(s, pos);
  // Anything left after the trailing blanks, such as text after the time, fails the whole parse.
  if (pos != s.size()) return std::nullopt;
  return date + time;
}
