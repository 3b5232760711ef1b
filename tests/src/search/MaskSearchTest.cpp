#include "MaskSearch.h"

#include <gtest/gtest.h>

#include <string>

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
  const TWildcardMask mask("*a*a*a*a*a*a*a*a*a*a*a*a*b");
  EXPECT_FALSE(mask.Matches(text));
}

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
  list.Build({"a", "   ", " b", "krimi"});
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.FirstMatch("Der Krimi"), 2);
  EXPECT_EQ(list.FirstMatch("xb"), -1);  // " b" needs its blank
  EXPECT_EQ(list.FirstMatch("x b"), 1);
  EXPECT_THROW(list.Build({"ok", "[bad"}), EMaskError);
}
