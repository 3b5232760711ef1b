/*
 * Tests time-zone handling at three levels: parsing POSIX TZ strings into a bias-and-rules
 * structure and converting with it, reading the TZ string at the end of compiled zone data, and
 * TTimeZoneUtils, which is expected to use those rules where they match the C library and to defer
 * to it otherwise. Table cases give hand-checked conversions at the switch instants, and sweeps
 * compare every quarter hour of 2020 to 2030 with localtime_r. TScopedZone sets the zone for each
 * test; a local time that does not exist converts to 0.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "exacttime/ScopedZone.h"
#include "exacttime/TimeZoneInfo.h"
#include "exacttime/TimeZoneUtils.h"
#include "support/TestHelpers.h"

namespace {

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return EncodeDateTime(y, mo, d, h, mi, s); }

// Day is the week within the month, with 5 meaning the last; DayOfWeek 0 is Sunday; Hour may lie
// outside 0 to 23, as the tables use 26 and -1.
TSystemTime Rule(int month, int week, int dow, int hour, int minute = 0) {
  TSystemTime r;
  r.Month = static_cast<int16_t>(month);
  r.Day = static_cast<int16_t>(week);
  r.DayOfWeek = static_cast<int16_t>(dow);
  r.Hour = static_cast<int16_t>(hour);
  r.Minute = static_cast<int16_t>(minute);
  return r;
}

// Zero is printed as "0", since conversions return 0 for a local time that does not exist.
std::string Show(TDateTime dt) { return dt == 0 ? std::string("0") : FormatDateTime("yyyy-mm-dd hh:nn:ss", dt); }

struct TConversion {
  enum { ToLocal, ToUtc } direction;
  TDateTime in, out;
};

struct TZoneCase {
  const char* tz;
  int32_t bias, daylightBias;
  TSystemTime daylightDate, standardDate;
  std::vector<TConversion> conversions;
};

class TZoneRulesTable : public ::testing::TestWithParam<TZoneCase> {};

TEST_P(TZoneRulesTable, StringToStructureToConversions) {
  const TZoneCase& c = GetParam();
  const auto info = ParsePosixTZ(c.tz);
  ASSERT_TRUE(info.has_value()) << c.tz;
  // Biases are minutes added to local time to give UTC: Berlin, one hour east, has -60, and a
  // daylight bias of -60 puts clocks forward one hour.
  EXPECT_EQ(info->Bias, c.bias);
  EXPECT_EQ(info->StandardBias, 0);
  EXPECT_EQ(info->DaylightBias, c.daylightBias);
  EXPECT_EQ(info->DaylightDate, c.daylightDate);
  EXPECT_EQ(info->StandardDate, c.standardDate);
  const TTimeZoneRules rules(*info);
  for (const TConversion& v : c.conversions) {
    const TDateTime got = v.direction == TConversion::ToLocal ? rules.UtcToLocal(v.in) : rules.LocalToUtc(v.in);
    EXPECT_TRUE(SameDateTime(got, v.out))
        << c.tz << (v.direction == TConversion::ToLocal ? " UtcToLocal(" : " LocalToUtc(") << Show(v.in)
        << ") = " << Show(got) << ", expected " << Show(v.out);
  }
}

constexpr auto L = TConversion::ToLocal;
constexpr auto U = TConversion::ToUtc;

INSTANTIATE_TEST_SUITE_P(
    Zones, TZoneRulesTable,
    ::testing::Values(
        // Berlin; 2024 switches on 31 March and 27 October.
        TZoneCase{"CET-1CEST,M3.5.0,M10.5.0/3", -60, -60, Rule(3, 5, 0, 2), Rule(10, 5, 0, 3),
                  {{L, At(2024, 3, 31, 0, 59, 59), At(2024, 3, 31, 1, 59, 59)},
                   {L, At(2024, 3, 31, 1), At(2024, 3, 31, 3)},
                   {U, At(2024, 3, 31, 2, 30), 0},
                   {U, At(2024, 10, 27, 2, 30), At(2024, 10, 27, 0, 30)},
                   {U, At(2024, 10, 27, 3, 0), At(2024, 10, 27, 2, 0)},
                   {U, At(2024, 7, 1, 12), At(2024, 7, 1, 10)},
                   {U, At(2024, 1, 15, 12), At(2024, 1, 15, 11)},
                   {L, At(2024, 10, 27, 0, 59, 59), At(2024, 10, 27, 2, 59, 59)},
                   {L, At(2024, 10, 27, 1), At(2024, 10, 27, 2)}}},
        // Month 0: the bias alone, all year.
        TZoneCase{"JST-9", -540, 0, TSystemTime{}, TSystemTime{},
                  {{L, At(2024, 7, 1), At(2024, 7, 1, 9)}, {U, At(2024, 1, 1, 9), At(2024, 1, 1)}}},
        // Day 5 in February 2026, which has four Sundays: the fourth, the 22nd.
        TZoneCase{"XST3XDT,M2.5.0,M11.1.0", 180, -60, Rule(2, 5, 0, 2), Rule(11, 1, 0, 2),
                  {{L, At(2026, 2, 22, 4, 59), At(2026, 2, 22, 1, 59)},
                   {L, At(2026, 2, 22, 5), At(2026, 2, 22, 3)},
                   {U, At(2026, 2, 22, 2, 30), 0}}},
        // Southern: Sydney, daylight from October to April.
        TZoneCase{"AEST-10AEDT,M10.1.0,M4.1.0/3", -600, -60, Rule(10, 1, 0, 2), Rule(4, 1, 0, 3),
                  {{L, At(2024, 1, 15), At(2024, 1, 15, 11)},
                   {L, At(2024, 7, 1), At(2024, 7, 1, 10)},
                   {L, At(2024, 4, 6, 15, 59, 59), At(2024, 4, 7, 2, 59, 59)},
                   {L, At(2024, 4, 6, 16), At(2024, 4, 7, 2)},
                   {L, At(2024, 10, 5, 16), At(2024, 10, 6, 3)},
                   {U, At(2024, 10, 6, 2, 30), 0},
                   {U, At(2024, 4, 7, 2, 30), At(2024, 4, 6, 15, 30)},
                   {U, At(2024, 12, 24, 20), At(2024, 12, 24, 9)}}},
        // Negative daylight saving: Dublin's winter time is the "daylight" one.
        TZoneCase{"IST-1GMT0,M10.5.0,M3.5.0/1", -60, 60, Rule(10, 5, 0, 2), Rule(3, 5, 0, 1),
                  {{L, At(2024, 7, 1, 12), At(2024, 7, 1, 13)},
                   {L, At(2024, 1, 15, 12), At(2024, 1, 15, 12)},
                   {L, At(2024, 3, 31, 0, 59, 59), At(2024, 3, 31, 0, 59, 59)},
                   {L, At(2024, 3, 31, 1), At(2024, 3, 31, 2)},
                   {L, At(2024, 10, 27, 1), At(2024, 10, 27, 1)},
                   {U, At(2024, 3, 31, 1, 30), 0},
                   {U, At(2024, 10, 27, 1, 30), At(2024, 10, 27, 1, 30)},
                   {U, At(2024, 7, 1, 13), At(2024, 7, 1, 12)}}},
        // Hour past 24: Jerusalem starts on the Friday after the fourth Thursday.
        TZoneCase{"IST-2IDT,M3.4.4/26,M10.5.0", -120, -60, Rule(3, 4, 4, 26), Rule(10, 5, 0, 2),
                  {{L, At(2024, 3, 28, 23, 59, 59), At(2024, 3, 29, 1, 59, 59)},
                   {L, At(2024, 3, 29), At(2024, 3, 29, 3)},
                   {U, At(2024, 3, 29, 2, 30), 0}}},
        // Negative hour: Nuuk switches at 22:00 on the Saturday.
        TZoneCase{"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", 120, -60, Rule(3, 5, 0, -1), Rule(10, 5, 0, 0),
                  {{L, At(2024, 3, 31, 0, 59, 59), At(2024, 3, 30, 22, 59, 59)},
                   {L, At(2024, 3, 31, 1), At(2024, 3, 31, 0)}}},
        // Quarter-hour offsets: Chatham.
        TZoneCase{"<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45", -765, -60, Rule(9, 5, 0, 2, 45),
                  Rule(4, 1, 0, 3, 45),
                  {{L, At(2024, 7, 1), At(2024, 7, 1, 12, 45)},
                   {L, At(2024, 1, 1), At(2024, 1, 1, 13, 45)},
                   {U, At(2024, 9, 29, 3), 0}}}));

// TransitionDate gives a rule's local switch time in a year, or 0 when a field is out of range;
// hour 24 rolls over, so the first Saturday of March 2024, the 2nd, at 24:00 is 3 March 00:00.
TEST(TransitionDate, YearlyAndOneTimeRules) {
  struct {
    TSystemTime rule;
    int year;
    TDateTime expected;
  } cases[] = {
      {Rule(3, 5, 0, 2), 2024, At(2024, 3, 31, 2)},
      {Rule(2, 5, 0, 0), 2026, At(2026, 2, 22)},  // four Sundays: the fourth
      {Rule(2, 4, 0, 0), 2026, At(2026, 2, 22)},
      {Rule(2, 1, 0, 0), 2026, At(2026, 2, 1)},
      {Rule(3, 1, 6, 24), 2024, At(2024, 3, 3)},  // first Saturday 24:00
      {Rule(0, 5, 0, 2), 2024, 0},                // month 0
      {Rule(3, 6, 0, 2), 2024, 0},                // no day 6
      {Rule(3, 0, 0, 2), 2024, 0},
      {Rule(3, 1, 7, 2), 2024, 0},                // no weekday 7
      {Rule(13, 1, 0, 2), 2024, 0},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(SameDateTime(TransitionDate(c.rule, c.year), c.expected))
        << c.rule.Month << "." << c.rule.Day << "." << c.rule.DayOfWeek << " " << c.year << ": "
        << Show(TransitionDate(c.rule, c.year));
  // With a Year set, the rule is a single date: Day is the day of the month, it applies only in
  // that year, and an impossible date gives 0.
  TSystemTime once = Rule(4, 12, 0, 3);
  once.Year = 2025;
  EXPECT_TRUE(SameDateTime(TransitionDate(once, 2025), At(2025, 4, 12, 3)));
  EXPECT_EQ(TransitionDate(once, 2026), 0);
  once.Day = 31;  // 31 April
  EXPECT_EQ(TransitionDate(once, 2025), 0);
}

TEST(ParsePosixTZ, RejectsWhatHasNoFormInTheStructure) {
  // Each string lacks or misforms something: a name shorter than three letters, a missing offset
  // or rule, J or day-number rules, an out-of-range month, week, weekday or hour, an offset with
  // seconds or beyond range, a broken angle-bracket name, or trailing text.
  for (const char* bad :
       {"", "C", "CE-1", "CET", "CET-", "CET-1CEST", "CET-1CEST,M3.5.0", "CET-1CEST,J60,J300", "CET-1CEST,60,300",
        "CET-1CEST,M13.5.0,M10.5.0", "CET-1CEST,M3.6.0,M10.5.0", "CET-1CEST,M3.5.7,M10.5.0",
        "CET-1CEST,M3.5.0/168,M10.5.0", "CET-1:00:30", "CET-25", "CET-1:60", "<+0530", "<+05 30>-5:30", "CET-1x",
        "CET-1CEST,M3.5.0,M10.5.0,", "CET-1CEST-2:00:15,M3.5.0,M10.5.0"})
    EXPECT_FALSE(ParsePosixTZ(bad).has_value()) << '"' << bad << '"';
  // Every cut and every changed byte of valid strings parses or is refused.
  for (std::string good : {"CET-1CEST,M3.5.0,M10.5.0/3", "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45"}) {
    // Results are discarded here; the loops pass as long as every call returns.
    for (size_t n = 0; n <= good.size(); ++n) (void)ParsePosixTZ(good.substr(0, n));
    for (size_t i = 0; i < good.size(); ++i)
      for (const char c : {'\0', '-', '9', '<', ',', 'M', '/', ':', '\xff'}) {
        std::string s = good;
        s[i] = c;
        (void)ParsePosixTZ(s);
      }
  }
  const auto st = ParsePosixTZ("<+0530>-5:30");
  ASSERT_TRUE(st.has_value());
  // Angle brackets allow a name with a sign and digits; offset -5:30 gives a bias of -330 minutes.
  EXPECT_EQ(st->Bias, -330);
  EXPECT_EQ(st->StandardName, "+0530");
  const auto dst = ParsePosixTZ("EST5EDT4,M3.2.0/2:00:00,M11.1.0/2:00:00");
  ASSERT_TRUE(dst.has_value());
  // Transition times with zero seconds are accepted, and an explicit daylight offset of 4 against
  // standard 5 still gives a daylight bias of -60.
  EXPECT_EQ(dst->DaylightBias, -60);
}

TEST(TzifFooter, ReadsTheLastLineOfVersionTwoData) {
  std::string berlin;
  // Reads the installed zone file, so this test needs the system zoneinfo database.
  ASSERT_TRUE(TryReadWholeFile("/usr/share/zoneinfo/Europe/Berlin", berlin));
  EXPECT_EQ(TzifFooter(berlin), std::optional<std::string>("CET-1CEST,M3.5.0,M10.5.0/3"));
  // A minimal header is the magic plus a version digit, padded with zeros; the footer sought is
  // the line after it, ended by a newline.
  const std::string header = "TZif2" + std::string(40, '\0');
  for (const std::string& bad :
       {std::string(), std::string("TZif"), "TZif1" + std::string(40, '\0') + "\nCET-1\n",
        header + "\nCET-1",                      // no closing newline
        header + "\n\n",                         // empty footer
        header + "\nCET\x01-1\n", "XXXX2" + std::string(40, '\0') + "\nCET-1\n"})
    EXPECT_FALSE(TzifFooter(bad).has_value());
  EXPECT_EQ(TzifFooter(header + "\nCET-1\n"), std::optional<std::string>("CET-1"));
}

// Converts with the C library under the current TZ into the same TDateTime form as the code under
// test, so the two can be compared.
TDateTime SystemLocal(int64_t unixSeconds) {
  const time_t t = static_cast<time_t>(unixSeconds);
  tm lt{};
  localtime_r(&t, &lt);
  return At(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
}

class TZoneSweep : public ::testing::TestWithParam<const char*> {};

TEST_P(TZoneSweep, EveryQuarterHourEqualsTheCLibrary) {
  TScopedZone zone(GetParam());
  TTimeZoneUtils utils;
  const int64_t from = DateTimeToUnixMSecs(At(2020, 1, 1)) / 1000;
  const int64_t to = DateTimeToUnixMSecs(At(2031, 1, 1)) / 1000;
  int failures = 0;
  int repeated = 0;
  // Steps 900 s from 2020 to the end of 2030 and stops after five failures to keep the report
  // short.
  for (int64_t t = from; t < to && failures < 5; t += 900) {
    const TDateTime utc = UnixMSecsToDateTime(t * 1000);
    const TDateTime local = utils.UtcToLocal(utc);
    if (!SameDateTime(local, SystemLocal(t))) {
      ++failures;
      ADD_FAILURE() << GetParam() << ": UtcToLocal(" << Show(utc) << ") = " << Show(local) << ", C library "
                    << Show(SystemLocal(t));
      continue;
    }
    const TDateTime back = utils.LocalToUtc(local);
    // A round-trip mismatch is allowed only for a reading the clock shows twice.
    if (SameDateTime(back, utc)) continue;
    // The other instant with the same reading, if the clock went back over it.
    bool twice = false;
    // Looks 30 and 60 minutes either side for another instant with the same local reading.
    for (const int64_t other : {t - 3600, t + 3600, t - 1800, t + 1800})
      twice = twice || SameDateTime(SystemLocal(other), local);
    if (twice) {
      ++repeated;
      continue;
    }
    ++failures;
    ADD_FAILURE() << GetParam() << ": LocalToUtc(" << Show(local) << ") = " << Show(back) << ", expected "
                  << Show(utc);
  }
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(utils.UsesRules());
  EXPECT_TRUE(utils.RulesCover(At(2026, 6, 1)));
  // In 2022 Chile moved the September change by a week against its rules.
  EXPECT_EQ(utils.RulesCover(At(2022, 6, 1)), std::string(GetParam()) != "America/Santiago");
  const bool hasDaylight = std::string(GetParam()) != "Asia/Tokyo";
  // Every zone but Tokyo must have shown at least one repeated reading in the sweep, and Tokyo
  // none.
  EXPECT_EQ(repeated > 0, hasDaylight);
}

INSTANTIATE_TEST_SUITE_P(Zones, TZoneSweep,
                         ::testing::Values("Europe/Berlin", "Australia/Sydney", "Europe/Dublin", "America/Santiago",
                                           "Asia/Jerusalem", "America/St_Johns", "Pacific/Chatham", "Asia/Tokyo"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '/') c = '_';
                           return name;
                         });

TEST(TimeZoneUtils, UsesTheRulesWhereTheyAgreeWithTheCLibrary) {
  TScopedZone zone("Europe/Berlin");
  TTimeZoneUtils utils;
  EXPECT_TRUE(utils.UsesRules());
  EXPECT_EQ(utils.Information().StandardName, "CET");
  EXPECT_EQ(utils.Information().DaylightDate, Rule(3, 5, 0, 2));
  // A skipped local time gives 0, and a repeated one gives the daylight reading.
  EXPECT_TRUE(SameDateTime(utils.LocalToUtc(At(2024, 3, 31, 2, 30)), 0));
  EXPECT_TRUE(SameDateTime(utils.LocalToUtc(At(2024, 10, 27, 2, 30)), At(2024, 10, 27, 0, 30)));
}

TEST(TimeZoneUtils, AZoneWithExplicitFutureTransitionsGoesThroughTheCLibrary) {
  std::filesystem::path dir;
  ASSERT_TRUE(MakeTestFolder("quovix-tz-", dir));
  // Daylight saving this year; from the middle of next year a fixed offset that
  // the footer alone describes.
  const int year = DecodeDate(Now()).year;
  // The source is compiled with zic into the temporary folder used as TZDIR, so the test needs zic
  // on the path.
  const std::string source = "Rule T 2000 max - Mar lastSun 1:00u 1:00 S\n"
                             "Rule T 2000 max - Oct lastSun 1:00u 0 -\n"
                             "Zone Test/Future 1:00 T CE%sT " +
                             std::to_string(year + 1) + " Jun 1\n\t\t\t2:00 - XST\n";
  { std::ofstream(dir / "future.zi") << source; }
  const std::string cmd = "zic -d '" + dir.string() + "' '" + (dir / "future.zi").string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  {
    TScopedZone zone("Test/Future", dir.string());
    TTimeZoneUtils utils;
    EXPECT_FALSE(utils.UsesRules());
    for (int month = 1; month <= 12; ++month) {
      const TDateTime utc = At(year, month, 15, 12);
      const int64_t t = DateTimeToUnixMSecs(utc) / 1000;
      EXPECT_TRUE(SameDateTime(utils.UtcToLocal(utc), SystemLocal(t))) << month;
      EXPECT_TRUE(SameDateTime(utils.LocalToUtc(SystemLocal(t)), utc)) << month;
    }
    // Stepping back from 31 March by DayOfWeek minus one days reaches the Sunday the rule switches
    // on; local 02:30 there is skipped and gives 0.
    EXPECT_EQ(utils.LocalToUtc(At(year, 3, 31, 2, 30) - (DayOfWeek(At(year, 3, 31)) - 1)), 0);
    // The hour that repeats in October takes the daylight reading.
    const TDateTime october = At(year, 10, 31) - (DayOfWeek(At(year, 10, 31)) - 1);
    // The change is at 01:00 UTC: the repeated 02:30 maps to 00:30 UTC, the daylight reading, and
    // 03:30 is already at UTC+1.
    EXPECT_TRUE(SameDateTime(utils.LocalToUtc(october + 2.5 * kOneHour), october + 0.5 * kOneHour));
    EXPECT_TRUE(SameDateTime(utils.LocalToUtc(october + 3.5 * kOneHour), october + 2.5 * kOneHour));
  }
  std::filesystem::remove_all(dir);
}

TEST(TimeZoneUtils, NoticesAZoneChangeAtMostEveryFiveSeconds) {
  TScopedZone zone("Europe/Berlin");
  int64_t boot = 100000;
  TTimeZoneUtils utils([&boot] { return boot; });
  const TDateTime utc = At(2024, 7, 1);
  EXPECT_TRUE(SameDateTime(utils.UtcToLocal(utc), At(2024, 7, 1, 2)));
  ::setenv("TZ", "Asia/Tokyo", 1);
  boot += 4000;
  // Only 4000 ms have passed, so the old Berlin zone still applies.
  EXPECT_TRUE(SameDateTime(utils.UtcToLocal(utc), At(2024, 7, 1, 2)));
  boot += 1001;
  // At 5001 ms the TZ change is seen, and the new zone and its source are reported.
  EXPECT_TRUE(SameDateTime(utils.UtcToLocal(utc), At(2024, 7, 1, 9)));
  EXPECT_EQ(utils.Information().StandardName, "JST");
  EXPECT_EQ(utils.Source(), "TZ=Asia/Tokyo");
}

TEST(TimeZoneUtils, LeavesValuesOutsideTheCalendarAlone) {
  TScopedZone zone("Europe/Berlin");
  TTimeZoneUtils utils;
  // Values outside the calendar pass through UtcToLocal unchanged, NaN included, while LocalToUtc
  // returns 0 for them.
  EXPECT_EQ(utils.UtcToLocal(1e300), 1e300);
  EXPECT_TRUE(std::isnan(utils.UtcToLocal(std::nan(""))));
  EXPECT_EQ(utils.LocalToUtc(-1e9), 0);
  EXPECT_EQ(utils.LocalToUtc(std::nan("")), 0);
}

}  // namespace
