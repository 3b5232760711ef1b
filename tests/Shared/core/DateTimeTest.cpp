/*
 * Checks the date and time helpers. Days are counted from 30 December 1899, with the time as a
 * fraction of a day. The tests also cover decoding with millisecond rounding, the TV day that
 * starts at six, fixed German formats and names, parsing, and Unix time converted in local time.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/DateTime.h"

TEST(DateTime, EncodeMatchesDayCount) {
  // Day 0 is 1899-12-30, so 1900-01-01 is day 2, and six hours make a quarter day.
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
  EXPECT_EQ(EncodeDate(2026, 12, 13), 46369.0);
  EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0), 0.25);
  // Impossible dates and times throw. 2024 is a leap year, so its 29 February is accepted.
  EXPECT_THROW(EncodeDate(2023, 2, 29), std::invalid_argument);
  EXPECT_THROW(EncodeTime(24, 0, 0), std::invalid_argument);
  EXPECT_NO_THROW(EncodeDate(2024, 2, 29));
}

TEST(DateTime, DecodeRoundsToMillisecond) {
  TDateParts d;
  TTimeParts t;
  DecodeDateTime(EncodeDateTime(2026, 12, 13, 23, 59, 59, 999), d, t);
  EXPECT_EQ(d.day, 13);
  EXPECT_EQ(t.msec, 999);
  // Just below midnight by floating error counts as midnight of the next day.
  DecodeDateTime(EncodeDate(2026, 12, 14) - 1e-11, d, t);
  EXPECT_EQ(d.day, 14);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(DateOf(EncodeDate(2026, 12, 14) - 1e-11), EncodeDate(2026, 12, 14));
}

TEST(DateTime, TVDayStartsAtSix) {
  const TDateTime day = EncodeDate(2026, 12, 13);
  struct Case { int h, n; TDateTime expected; } cases[] = {
      {6, 0, day}, {5, 59, day - 1}, {0, 0, day - 1}, {23, 59, day}, {12, 0, day}};
  // Times before 06:00 belong to the previous TV day: 05:59 on the 13th gives the 12th, while
  // 06:00 gives the 13th.
  for (const auto& c : cases) EXPECT_EQ(TVDayOf(day + EncodeTime(c.h, c.n, 0)), c.expected) << c.h << ":" << c.n;
}

TEST(DateTime, FixedFormats) {
  const TDateTime dt = EncodeDateTime(2026, 3, 7, 9, 5, 4, 32);
  EXPECT_EQ(FormatDate(dt), "07.03.2026");
  EXPECT_EQ(FormatTime(dt), "09:05");
  EXPECT_EQ(FormatTimeDot(dt), "09.05");
  EXPECT_EQ(FormatLogStamp(dt), "07.03.2026 09:05:04:032");
  EXPECT_EQ(FormatDayFolder(dt), "07032026");
  // Text in single quotes is copied as it stands, and single pattern letters give numbers without
  // leading zeros.
  EXPECT_EQ(FormatDateTime("d.m.yy 'Uhr' h", dt), "7.3.26 Uhr 9");
  // DayOfWeek counts Sunday as 1.
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 13)), 1);  // a Sunday
}

TEST(DateTime, ParseTable) {
  struct Case { const char* text; bool ok; TDateTime expected; } cases[] = {
      {"13.12.2026", true, EncodeDate(2026, 12, 13)},
      {" 1.2.2026 ", true, EncodeDate(2026, 2, 1)},
      {"13.12.2026 20:15", true, EncodeDateTime(2026, 12, 13, 20, 15)},
      {"13.12.2026 20:15:30", true, EncodeDateTime(2026, 12, 13, 20, 15, 30)},
      {"31.02.2026", false, 0}, {"13.12.26", false, 0}, {"", false, 0},
      {"13.12.2026x", false, 0}, {"13.12.2026 25:00", false, 0}, {"aa.bb.cccc", false, 0},
  };
  for (const auto& c : cases) {
    auto r = ParseDateTime(c.text);
    EXPECT_EQ(r.has_value(), c.ok) << c.text;
    // Only successful parses are compared, since a wrong success or failure is already reported on
    // the line above.
    if (r && c.ok) {
      EXPECT_TRUE(SameDateTime(*r, c.expected)) << c.text;
    }
  }
  EXPECT_TRUE(SameDateTime(*ParseTime("20.15"), EncodeTime(20, 15, 0)));
}

TEST(DateTime, UnixConversionIsLocalTime) {
  // Setting TZ and calling tzset makes the expected local time independent of the machine's own
  // zone.
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  // 2026-07-01 10:00 UTC is 12:00 summer time in Berlin.
  const TDateTime dt = UnixToDateTime(1782900000);
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn", dt), "01.07.2026 12:00");
  EXPECT_EQ(DateTimeToUnix(dt), 1782900000);
  unsetenv("TZ");
  tzset();
}

TEST(DateTimeGermanNames, LongDatesUseFixedGermanNamesWhateverTheLocale) {
  const struct {
    TDateTime date;
    const char* text;
  } cases[] = {
      {EncodeDate(2024, 3, 4), "Montag, 4. M\xC3\xA4rz 2024"},
      {EncodeDate(2026, 12, 13), "Sonntag, 13. Dezember 2026"},
      {EncodeDate(2025, 1, 11), "Samstag, 11. Januar 2025"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatLongDate(c.date), c.text);
  EXPECT_EQ(FormatDateTime("ddd dd.mmm", EncodeDate(2025, 3, 10)), "Mo 10.Mrz");
  // Out-of-range indexes give an empty string instead of failing.
  EXPECT_STREQ(GermanLongMonthName(13), "");
  EXPECT_STREQ(GermanShortDayName(0), "");
}
