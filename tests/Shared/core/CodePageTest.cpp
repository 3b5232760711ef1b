/*
 * Checks the conversions between the Windows-1252 code page and UTF-8. The tests cover a round
 * trip of every byte, a table of known characters in both directions, replacement of unmappable or
 * malformed UTF-8, and encoding of single code points.
 */
#include <gtest/gtest.h>

#include "core/CodePage.h"

TEST(CodePage, AllBytesRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Win1252ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  // Each of the 256 bytes must come back unchanged after the trip through UTF-8.
  EXPECT_EQ(Utf8ToWin1252(utf8), all);
}

TEST(CodePage, KnownCharacters) {
  struct Case { std::string cp1252, utf8; } cases[] = {
      {"\xE4\xF6\xFC\xDF\xC4", "äöüßÄ"},
      {"\x80", "€"},
      {"\x84Hallo\x93", "„Hallo“"},
      {"\x96", "–"},
      {"\x9F", "Ÿ"},
      {"abc", "abc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Win1252ToUtf8(c.cp1252), c.utf8);
    EXPECT_EQ(Utf8ToWin1252(c.utf8), c.cp1252);
  }
}

TEST(CodePage, UnmappableAndInvalidBecomeReplacement) {
  EXPECT_EQ(Utf8ToWin1252("a\xE2\x82\xAC" "b"), "a\x80" "b");  // € is mappable
  EXPECT_EQ(Utf8ToWin1252("Ω€"), "?\x80");
  EXPECT_EQ(Utf8ToWin1252("😀x"), "?x");
  EXPECT_EQ(Utf8ToWin1252("\xC3"), "?");              // truncated
  EXPECT_EQ(Utf8ToWin1252("\xC0\xAF"), "??");         // overlong
  // The second argument replaces the default '?', and each byte of this malformed sequence gets
  // one replacement.
  EXPECT_EQ(Utf8ToWin1252("\xED\xA0\x80", '_'), "___");  // surrogate
  EXPECT_FALSE(IsValidUtf8("\xFF"));
}

TEST(CodePage, EncodeUtf8Table) {
  struct Case { char32_t cp; std::string utf8; } cases[] = {
      {U'A', "A"},           {0xE4, "\xC3\xA4"},          {0x20AC, "\xE2\x82\xAC"},
      {0x1F600, "\xF0\x9F\x98\x80"}, {0xD800, "\xEF\xBF\xBD"}, {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    // Four bytes are the most one code point needs, and EncodeUtf8 returns how many bytes it
    // wrote. Both invalid code points give the same three-byte sequence.
    char buf[4];
    EXPECT_EQ(std::string(buf, EncodeUtf8(c.cp, buf)), c.utf8) << static_cast<uint32_t>(c.cp);
    std::string appended = "x";
    AppendUtf8(appended, c.cp);
    EXPECT_EQ(appended, "x" + c.utf8);
  }
}
