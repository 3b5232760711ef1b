/*
 * Checks Format's printf-style conversions over a braced list of mixed arguments, including an
 * optional decimal separator. It also checks that malformed patterns, or arguments that do not fit
 * their conversion, throw EFormatError.
 */
#include <gtest/gtest.h>

#include "core/Format.h"

TEST(Format, Conversions) {
  EXPECT_EQ(Format("%s (%s, Zeile %d)", {"Fehler", "UnitX", 126}), "Fehler (UnitX, Zeile 126)");
  EXPECT_EQ(Format("%d%%", {50}), "50%");
  EXPECT_EQ(Format("%x/%X/%.4x", {255, 255, 10}), "ff/FF/000a");
  EXPECT_EQ(Format("%.1f", {2.25}), "2.2");
  EXPECT_EQ(Format("%f", {1}), "1.00");
  EXPECT_EQ(Format("%.2f", {3.14159}, ','), "3,14");
  EXPECT_EQ(Format("[%5s|%-5s|%3d|%.3d]", {"ab", "cd", 7, -7}), "[   ab|cd   |  7|-007]");
  EXPECT_EQ(Format("%.3s", {"abcdef"}), "abc");
  EXPECT_EQ(Format("kein Muster", {}), "kein Muster");
  // 1e300 has no fraction to drop, so all 301 digits must appear.
  EXPECT_EQ(Format("%.0f", {1e300}).size(), 301u);
}

TEST(Format, BadPatternsThrow) {
  for (const char* p : {"%", "%d %d", "%q", "%5"}) EXPECT_THROW(Format(p, {1}), EFormatError) << p;
  EXPECT_THROW(Format("%d", {"text"}), EFormatError);
  EXPECT_THROW(Format("%s", {5}), EFormatError);
}
