/*
 * Checks wildcard masks against their grammar: "*" and "?", sets with ranges and "!" negation, and
 * case folding for ASCII letters only. An unclosed set throws in strict syntax and is a literal
 * "[" otherwise, and the time spent stays linear even with many stars. TMaskSearch and
 * TLstMaskSearch add stars around keywords and search a list of them. A random run compares
 * Literal-syntax matching with a small recursive reference.
 */
#include "search/MaskSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

// "[-a]" shows that a leading "-" is a member; "ß" does not fold to "ss", and "Ä" and "ä" differ.
TEST(WildcardMask, Grammar) {
  struct Case {
    const char* mask;
    const char* text;
    bool match;
  } cases[] = {
      {"abc", "abc", true},         {"abc", "ABC", true},        {"ABC", "abc", true},
      {"abc", "abcd", false},       {"a*c", "ac", true},         {"a*c", "abbbc", true},
      {"a*c", "abcb", false},       {"a?c", "abc", true},        {"a?c", "ac", false},
      {"*", "", true},              {"", "", true},              {"", "x", false},
      {"[a-c]x", "bx", true},       {"[a-c]x", "Bx", true},      {"[A-C]x", "bx", true},
      {"[a-c]x", "dx", false},      {"[!a-c]x", "dx", true},     {"[!a-c]x", "ax", false},
      {"[xyz]", "y", true},         {"[-a]", "-", true},         {"*[0-9]", "Folge 7", true},
      {"ä*", "äpfel", true},        {"ä*", "Äpfel", false},      {"?pfel", "äpfel", true},
      {"ß", "ss", false},           {"*a*b*c*", "xaybzc", true}, {"*a*b*c*", "xaybz", false},
      {"Tom & Jerry", "tom & jerry", true},
  };
  for (const auto& c : cases) EXPECT_EQ(TWildcardMask(c.mask).Matches(c.text), c.match) << c.mask << " / " << c.text;
}

TEST(WildcardMask, UnclosedSetRaisesWhenStrictAndIsLiteralOtherwise) {
  EXPECT_THROW(TWildcardMask("ab[cd"), EMaskError);
  EXPECT_THROW(TMaskSearch("["), EMaskError);
  const TWildcardMask literal("ab[cd*", TMaskSyntax::Literal);
  EXPECT_TRUE(literal.Matches("AB[CDE"));
  EXPECT_FALSE(literal.Matches("abc"));
}

TEST(WildcardMask, ManyStarsOnALongTextStayLinear) {
  // A backtracking matcher needs exponential time here.
  const std::string text(20000, 'a');
  // The mask ends in "b", which the text lacks, so a backtracking matcher would try every split of
  // the a's among the stars.
  const TWildcardMask mask("*a*a*a*a*a*a*a*a*a*a*a*a*b");
  EXPECT_FALSE(mask.Matches(text));
}

// A trailing star is added unless one is there; a leading one is added only when the keyword
// starts with neither "?" nor "*". So "?rimi" stays anchored, and "?atort" matches "Tatort: Tod"
// but not "Der Tatort". An empty keyword stays empty.
TEST(MaskSearch, StarsAddedAroundTheKeyword) {
  struct Case {
    const char* keyword;
    const char* mask;
  } cases[] = {{"krimi", "*krimi*"}, {"krimi*", "*krimi*"}, {"?rimi", "?rimi*"}, {"*krimi", "*krimi*"},
               {"", ""},             {" b", "* b*"}};
  for (const auto& c : cases) EXPECT_EQ(TMaskSearch::MaskTextOf(c.keyword), c.mask) << c.keyword;
  EXPECT_TRUE(TMaskSearch("?atort").Matches("Tatort: Tod"));
  EXPECT_FALSE(TMaskSearch("?atort").Matches("Der Tatort"));
}

TEST(MaskSearch, ListBuildsFromNonBlankItemsAndFindsTheFirstMatch) {
  TLstMaskSearch list;
  // Blank items are dropped and the others kept untrimmed, so indices count only the kept ones:
  // "a" is 0, " b" is 1, "krimi" is 2.
  list.Build({"a", "   ", " b", "krimi"});
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.FirstMatch("Der Krimi"), 2);
  EXPECT_EQ(list.FirstMatch("xb"), -1);  // " b" needs its blank
  EXPECT_EQ(list.FirstMatch("x b"), 1);
  EXPECT_THROW(list.Build({"ok", "[bad"}), EMaskError);
}

namespace {

// A slow, obviously right matcher over ASCII for the random comparison below.
bool Reference(const std::string& m, size_t mi, const std::string& t, size_t ti) {
  if (mi == m.size()) return ti == t.size();
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  // A star either matches nothing or takes one more text character and stays.
  if (m[mi] == '*') return Reference(m, mi + 1, t, ti) || (ti < t.size() && Reference(m, mi, t, ti + 1));
  if (ti == t.size()) return false;
  if (m[mi] == '?') return Reference(m, mi + 1, t, ti + 1);
  if (m[mi] == '[') {
    const size_t close = m.find(']', mi + 1);
    // An unclosed "[" stands for a literal "[", as in Literal syntax.
    if (close == std::string::npos) return lower(t[ti]) == '[' && Reference(m, mi + 1, t, ti + 1);
    size_t j = mi + 1;
    const bool negated = j < close && m[j] == '!';
    if (negated) ++j;
    bool in = false;
    for (; j < close; ++j) {
      char lo = m[j], hi = m[j];
      // A range needs a character after "-" before the closing bracket; otherwise "-" is a plain
      // member, so "[-a]" and "[a-]" both hold "-".
      if (j + 2 < close + 1 && j + 2 <= close && m[j + 1] == '-' && j + 2 < close) {
        hi = m[j + 2];
        j += 2;
      }
      // Comparing the character as given, lowered and raised makes sets case-insensitive for
      // ASCII, so "[a-c]" matches "B".
      const char c = t[ti], cl = lower(c), cu = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
      in = in || (c >= lo && c <= hi) || (cl >= lo && cl <= hi) || (cu >= lo && cu <= hi);
    }
    // An empty set "[]" matches nothing, and "[!]" matches any one character.
    return in != negated && Reference(m, close + 1, t, ti + 1);
  }
  return lower(m[mi]) == lower(t[ti]) && Reference(m, mi + 1, t, ti + 1);
}

}  // namespace

TEST(WildcardMask, RandomMasksAgreeWithAPlainReference) {
  // Fixed seed: the same cases on every run.
  std::mt19937 random(1234);
  // The mask alphabet holds every set token, so ranges, negation and unclosed brackets all come
  // up; lengths stay small enough for the exponential reference.
  const std::string maskChars = "ab*?[]!-A", textChars = "abAB-[";
  auto pick = [&random](const std::string& from, int maxLength) {
    std::string s(std::uniform_int_distribution<int>(0, maxLength)(random), ' ');
    for (char& c : s) c = from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
    return s;
  };
  for (int i = 0; i < 3000; ++i) {
    const std::string mask = pick(maskChars, 7), text = pick(textChars, 8);
    // Literal syntax keeps unclosed sets from throwing, the same rule the reference follows.
    const TWildcardMask m(mask, TMaskSyntax::Literal);
    ASSERT_EQ(m.Matches(text), Reference(mask, 0, text, 0)) << "mask '" << mask << "' text '" << text << "'";
  }
}
