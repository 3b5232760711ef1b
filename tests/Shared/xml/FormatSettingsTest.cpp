#include <gtest/gtest.h>

#include "FormatSettings.h"

TEST(FormatSettings, AlternateChoices) {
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
  EXPECT_EQ(FormatDateTimeFS("dd/mm/yy hh:mm:ss 'h'", dt, fs), "04.03.24 09:07:06 h");
  EXPECT_EQ(FloatToStrFS(1234.5, TAlternateFormatSettings(',')), "1234,5");
  EXPECT_EQ(TryStrToFloatFS("1234,5", TAlternateFormatSettings(',')), 1234.5);
  EXPECT_EQ(TryStrToFloatFS("1.234,5", TAlternateFormatSettings(',')), std::nullopt);
}

TEST(FormatSettings, ParseDateTimeTable) {
  const TFormatSettings fs = XmlFormatSettings();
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
