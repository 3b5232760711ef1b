/*
 * Table tests for the string helpers: number and boolean parsing, bounded digit reading, trimming,
 * ASCII-only case folding, and the path and split functions.
 */
#include <gtest/gtest.h>

#include "core/StrUtils.h"

// Leading blanks pass but trailing ones fail. $ and 0x mark hex, and $FFFFFFFF wraps to -1, while
// a decimal value past INT32_MAX gives the default.
TEST(StrUtils, StrToIntDefTable) {
  struct Case { const char* text; int32_t expected; } cases[] = {
      {"42", 42}, {"-17", -17}, {"+5", 5}, {"  12", 12}, {"$1F", 31}, {"0x1f", 31}, {"0XFF", 255},
      {"-$10", -16}, {"$FFFFFFFF", -1}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"2147483648", -99}, {"12 ", -99}, {"", -99}, {"abc", -99}, {"$", -99}, {"0x", -99},
      {"1.5", -99}, {"$1G", -99}, {"--1", -99},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToIntDef(c.text, -99), c.expected) << '"' << c.text << '"';
}

// Any number parses, nonzero as true (-1, 2, 1.5) and 0.0 as false. The only words are True and
// False in any case, so yes and wahr give no value.
TEST(StrUtils, StrToBoolTable) {
  struct Case { const char* text; int expected; } cases[] = {  // -1: default
      {"1", 1}, {"0", 0}, {"-1", 1}, {"2", 1}, {"True", 1}, {"true", 1}, {"TRUE", 1},
      {"False", 0}, {"fAlSe", 0}, {"yes", -1}, {"", -1}, {"0.0", 0}, {"1.5", 1}, {"wahr", -1},
  };
  for (const auto& c : cases) {
    auto r = TryStrToBool(c.text);
    if (c.expected < 0) {
      EXPECT_FALSE(r.has_value()) << c.text;
    } else {
      EXPECT_EQ(r, std::optional<bool>(c.expected == 1)) << c.text;
    }
  }
}

// ReadDigits takes at most maxDigits digits from pos and moves pos past them. With no digit it
// fails, sets value to 0 and leaves pos as it was, as for .5 or a start at the end.
TEST(StrUtils, ReadDigitsTable) {
  struct Case { const char* text; size_t from; int maxDigits; bool ok; int value; size_t pos; } cases[] = {
      {"12.05", 0, 2, true, 12, 2},   {"12.05", 3, 2, true, 5, 5},  {"2024x", 0, 4, true, 2024, 4},
      {"20245", 0, 4, true, 2024, 4}, {"7", 0, 2, true, 7, 1},      {".5", 0, 2, false, 0, 0},
      {"", 0, 2, false, 0, 0},        {"12", 2, 2, false, 0, 2},    {"-1", 0, 2, false, 0, 0},
  };
  for (const auto& c : cases) {
    size_t pos = c.from;
    int value = -1;
    EXPECT_EQ(ReadDigits(c.text, pos, c.maxDigits, value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(pos, c.pos) << c.text;
  }
}

// Control bytes such as \x01 are trimmed along with blanks.
TEST(StrUtils, TrimRemovesControlCharactersAndBlanks) {
  EXPECT_EQ(Trim(" \t\r\n x y \x01"), "x y");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim("\xE4 "), "\xE4");  // high bytes are not blanks
}

TEST(StrUtils, CaseFoldsAsciiOnly) {
  EXPECT_TRUE(SameText("KaKa", "kAkA"));
  EXPECT_FALSE(SameText("Ä", "ä"));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_GT(CompareText("abcd", "ABC"), 0);
  EXPECT_EQ(AsciiUpperCase("straße"), "STRAßE");
  EXPECT_TRUE(StartsText("mru", "MRU0"));
  EXPECT_EQ(FindText("Der Tatort", "TATORT"), 4u);
}

// ChangeFileExt replaces only an extension in the last path part, so the dot in b.c is kept.
// SplitString keeps empty fields, even a trailing one.
TEST(StrUtils, PathsAndSplits) {
  EXPECT_EQ(ChangeFileExt("/a/b.c/tvchannels.dat", ".old"), "/a/b.c/tvchannels.old");
  EXPECT_EQ(ChangeFileExt("/a/b.c/Quovix", ".ini"), "/a/b.c/Quovix.ini");
  EXPECT_EQ(ExtractFilePath("/a/b/c.txt"), "/a/b/");
  EXPECT_EQ(ExtractFileName("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(SplitString("a;;b;", ';'), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(ReplaceAll("a;b;c", ";", "\r\n"), "a\r\nb\r\nc");
}
