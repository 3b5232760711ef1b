/*
 * Checks the format settings chosen by a separator character, and the date and number conversions
 * that use them, against fixed texts and against printf.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "xml/FormatSettings.h"

TEST(FormatSettings, AlternateChoices) {
  // A choice of ' ' gives the same separators as ','.
  struct Case { char choice; char dec; char thou; } cases[] = {{'.', '.', ','}, {',', ',', '.'}, {' ', ',', '.'}};
  for (const auto& c : cases) {
    TAlternateFormatSettings fs(c.choice);
    EXPECT_EQ(fs.decimalSeparator, c.dec);
    EXPECT_EQ(fs.thousandSeparator, c.thou);
    EXPECT_EQ(fs.shortDateFormat, "dd.MM.yyyy");
  }
  const TDateTime dt = EncodeDateTime(2024, 3, 4, 9, 7, 6);
  TAlternateFormatSettings fs('.');
  EXPECT_EQ(FormatDateTimeFS(fs.longDateFormat, dt, fs), "Montag, 4. M\xC3\xA4rz 2024");
  // Slashes print as the date separator. mm after dd is the month and after hh the minutes, and
  // quoted text is copied, so 4 March 2024 09:07:06 gives 04.03.24 09:07:06 h.
  EXPECT_EQ(FormatDateTimeFS("dd/mm/yy hh:mm:ss 'h'", dt, fs), "04.03.24 09:07:06 h");
  EXPECT_EQ(FloatToStrFS(1234.5, TAlternateFormatSettings(',')), "1234,5");
  EXPECT_EQ(TryStrToFloatFS("1234,5", TAlternateFormatSettings(',')), 1234.5);
  // Thousand separators are not accepted, so the grouped text fails instead of reading as 1234.5.
  EXPECT_EQ(TryStrToFloatFS("1.234,5", TAlternateFormatSettings(',')), std::nullopt);
}

TEST(FormatSettings, ParseDateTimeTable) {
  const TFormatSettings fs = XmlFormatSettings();
  // Two-digit years are put into a century, 24 as 2024 and 99 as 1999. Surrounding blanks are
  // allowed, but trailing text, impossible days or hours and other field orders all fail.
  struct Case { const char* text; double expected; } cases[] = {  // -1: not a date
      {"24.12.2023", EncodeDate(2023, 12, 24)},
      {"1.2.2024 6:05", EncodeDateTime(2024, 2, 1, 6, 5)},
      {" 01.02.2024 06:05:07 ", EncodeDateTime(2024, 2, 1, 6, 5, 7)},
      {"01.02.24", EncodeDate(2024, 2, 1)},
      {"01.02.99", EncodeDate(1999, 2, 1)},
      {"18:30", EncodeTime(18, 30, 0)},
      {"31.02.2024", -1}, {"2024-02-01", -1}, {"", -1}, {"01.02.2024 x", -1}, {"25:00", -1}, {"1.", -1},
  };
  for (const auto& c : cases) {
    auto r = TryStrToDateTimeFS(c.text, fs);
    if (c.expected < 0) {
      EXPECT_FALSE(r.has_value()) << c.text;
    } else {
      ASSERT_TRUE(r.has_value()) << c.text;
      EXPECT_TRUE(SameDateTime(*r, c.expected)) << c.text;
    }
  }
}

TEST(FormatSettings, FloatTextMatchesPrintf) {
  // Guide keys compare these texts, so every digit must stay as printf gives it.
  std::vector<double> values = {0.0, -0.0, 1.0, -1.5, 0.1, 1e-5, 1e-4, 123456789012345.0, 1234567890123456.0,
                                1e15, 1e16, 1e300, 5e-324, 46000.75, 46000.000011574074, 0.30000000000000004};
  std::mt19937_64 rng(15);
  std::uniform_real_distribution<double> days(30000.0, 60000.0);
  for (int i = 0; i < 2000; ++i) values.push_back(days(rng));
  // Random bit patterns read as doubles reach subnormals and huge exponents. Infinities and NaNs
  // are dropped because printf gives no number for them.
  for (int i = 0; i < 500; ++i) {
    const uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) values.push_back(d);
  }
  const TAlternateFormatSettings fs(',');
  for (const double v : values) {
    char buf[64];
    // %.15G keeps 15 significant digits and strips trailing zeros. So 123456789012345.0 stays in
    // full, while 1234567890123456.0 becomes 1.23456789012346E+15 and then 1,23456789012346E+15.
    std::snprintf(buf, sizeof buf, "%.15G", v);
    std::string expected(buf);
    for (char& c : expected)
      if (c == '.') c = ',';
    ASSERT_EQ(FloatToStrFS(v, fs), expected);
  }
}
