#pragma once
// Date-time as a day count since 30 December 1899 in local time; the fraction is
// the time of day. Only non-negative values (from 1899-12-30 on) are expected.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

using TDateTime = double;

constexpr double kMSecsPerDay = 86400000.0;
constexpr double kOneHour = 1.0 / 24.0;
constexpr double kOneMinute = 1.0 / 1440.0;
constexpr double kOneSecond = 1.0 / 86400.0;
// A TV day runs from 06:00 to 06:00 of the next day.
constexpr double kTVDayStart = 6.0 / 24.0;

struct TDateParts { int year = 1899, month = 12, day = 30; };
struct TTimeParts { int hour = 0, minute = 0, second = 0, msec = 0; };

bool IsValidDate(int year, int month, int day);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Throws std::invalid_argument for an impossible date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second = 0, int msec = 0);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);

// Rounded to the millisecond, so 0.99999999 of a day is 00:00 of the next day.
void DecodeDateTime(TDateTime dt, TDateParts& date, TTimeParts& time);
TDateParts DecodeDate(TDateTime dt);
TTimeParts DecodeTime(TDateTime dt);
int DayOfWeek(TDateTime dt);  // 1 = Sunday ... 7 = Saturday
// Monday of the week that holds the date (weeks begin on Monday).
TDateTime MondayOf(TDateTime dt);

TDateTime DateOf(TDateTime dt);  // the whole day (after millisecond rounding)
TDateTime TimeOf(TDateTime dt);
// The calendar day on which the TV day holding `dt` starts (before 06:00 counts
// to the previous day).
TDateTime TVDayOf(TDateTime dt);
// Same instant to the millisecond.
bool SameDateTime(TDateTime a, TDateTime b);
// Whole milliseconds since the epoch of the day count; the exact integer form.
int64_t DateTimeToMSecs(TDateTime dt);
TDateTime MSecsToDateTime(int64_t ms);

TDateTime Now();
TDateTime Today();
// Local time conversions.
TDateTime UnixToDateTime(time_t t, int msec = 0);
time_t DateTimeToUnix(TDateTime dt);

// Fixed formats, never the process locale.
std::string FormatDate(TDateTime dt);          // dd.mm.yyyy
std::string FormatTime(TDateTime dt);          // hh:nn
std::string FormatTimeDot(TDateTime dt);       // hh.nn
std::string FormatTimeSeconds(TDateTime dt);   // hh:nn:ss
std::string FormatDateTimeShort(TDateTime dt); // dd.mm.yyyy hh:nn
std::string FormatLogStamp(TDateTime dt);      // dd.mm.yyyy hh:nn:ss:zzz
std::string FormatDayFolder(TDateTime dt);     // ddmmyyyy
// Pattern letters: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz (ddd,
// dddd, mmm, mmmm: the German names below), text in double or single quotes
// taken literally; other characters copied.
std::string FormatDateTime(std::string_view pattern, TDateTime dt);

// "dddd, d. mmmm yyyy", e.g. "Montag, 4. März 2024".
std::string FormatLongDate(TDateTime dt);
// Fixed German names, never the process locale: day of week 1 = Sonntag ...
// 7 = Samstag, month 1 = Januar; "" outside the range.
const char* GermanLongDayName(int dayOfWeek);
const char* GermanShortDayName(int dayOfWeek);
const char* GermanLongMonthName(int month);
const char* GermanShortMonthName(int month);

// dd.mm.yyyy (day and month may have one digit); std::nullopt when invalid.
std::optional<TDateTime> ParseDate(std::string_view text);
// hh:nn or hh:nn:ss (also with "." as separator).
std::optional<TDateTime> ParseTime(std::string_view text);
// "dd.mm.yyyy hh:nn[:ss]" or a date alone.
std::optional<TDateTime> ParseDateTime(std::string_view text);
