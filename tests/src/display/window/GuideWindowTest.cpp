/*
 * Checks the guide window's pure rules without any widgets. These are the caption and date-label
 * texts for a day, the search mask and when the text filter applies, the time section's control
 * states and time-edit parsing, the block chosen for jump-to-now, the date span of each
 * quick-navigation range, the side-bar width, the grey-image pixel rule and the shopping history.
 * Each test feeds a table of cases through one free function and prints the input when a case
 * fails.
 */
#include <gtest/gtest.h>

#include "display/window/TVGuideWindowRules.h"

namespace {
// D gives midnight of the day, so it compares exactly with the day values that MacroDateRange and
// the caption rules return.
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }
}  // namespace

TEST(GuideWindowCaption, WeeksAcrossMonthAndYearTurns) {
  // Weeks run Monday through Sunday, and a Sunday or a Monday lands in the same week. The month is
  // written once when both ends share it and at each end when the week crosses a month or year
  // turn.
  struct Case { TDateTime date; const char* week; } cases[] = {
      {D(2026, 12, 13), "(Woche vom 7. - 13. Dezember)"},          // Sunday ends its week
      {D(2026, 12, 7), "(Woche vom 7. - 13. Dezember)"},           // Monday starts it
      {D(2026, 12, 2), "(Woche vom 30. November - 6. Dezember)"},  // month turn
      {D(2027, 1, 1), "(Woche vom 28. Dezember - 3. Januar)"},     // year turn
      {D(2024, 2, 29), "(Woche vom 26. Februar - 3. März)"},       // leap day
  };
  for (const auto& c : cases) EXPECT_EQ(WeekCaptionText(c.date), c.week) << FormatDate(c.date);
  // The full caption is the name, " - ", then the week text of the shown day.
  EXPECT_EQ(GuideWindowCaption("Quovix", D(2026, 12, 13)), "Quovix - (Woche vom 7. - 13. Dezember)");
  EXPECT_EQ(VersionCaptionText("1.2.3.0"), "[Version 1.2.3.0]");
}

TEST(GuideWindowCaption, DateLabelNamesTodayOnly) {
  // Today carries a time of day, so the "Heute - " prefix depends on the date alone. Any other
  // day, earlier or later, gets only the weekday and date.
  const TDateTime today = D(2026, 12, 13) + EncodeTime(21, 5, 0);
  EXPECT_EQ(DateLabelText(D(2026, 12, 13), today), "Heute - Sonntag, 13. Dezember 2026");
  EXPECT_EQ(DateLabelText(D(2026, 12, 14), today), "Montag, 14. Dezember 2026");
  EXPECT_EQ(DateLabelText(D(2027, 1, 1), today), "Freitag, 1. Januar 2027");
}

TEST(GuideWindowSearch, MaskAndActiveRule) {
  // Input is trimmed, its leading and trailing stars are dropped and the rest is wrapped in stars.
  // A lone star stays a star, blank input gives an empty mask, and inner stars or brackets pass
  // through unchanged.
  struct Case { const char* in; const char* mask; } cases[] = {
      {"Tatort", "*Tatort*"}, {"  Tatort ", "*Tatort*"}, {"*Tatort", "*Tatort*"}, {"Tatort*", "*Tatort*"},
      {"*", "*"}, {"", ""}, {"   ", ""}, {"[", "*[*"}, {"a*b", "*a*b*"}};
  for (const auto& c : cases) EXPECT_EQ(SearchMaskOf(c.in), c.mask) << c.in;
  // The filter is active only when its section is open and the mask is not empty; blank text never
  // filters.
  EXPECT_TRUE(TextFilterActiveFor(true, "Tatort"));
  EXPECT_FALSE(TextFilterActiveFor(false, "Tatort"));  // collapsed section
  EXPECT_FALSE(TextFilterActiveFor(true, "  "));
}

TEST(GuideWindowTimeSection, ControlStates) {
  // With the range off, only the time blocks work. The To box needs the From box, and the To edit
  // needs both boxes. The caption is "von" whenever To is checked, range or not.
  struct Case { TTimeSectionInput in; TTimeSectionStates out; } cases[] = {
      // range, from, to -> fromBox, toBox, fromEdit, toEdit, blocks, caption
      {{true, false, false}, {true, false, false, false, false, "um"}},
      {{true, true, false}, {true, true, true, false, false, "um"}},
      {{true, true, true}, {true, true, true, true, false, "von"}},
      {{true, false, true}, {true, false, false, false, false, "von"}},
      {{false, true, true}, {false, false, false, false, true, "von"}},
      {{false, false, false}, {false, false, false, false, true, "um"}},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeSectionStates(c.in), c.out) << c.in.Range << c.in.FromChecked << c.in.ToChecked;
  // ChooseRange always turns the range on, but it checks From only when To was not already
  // checked.
  const TTimeSectionInput chosen = ChooseRange({false, false, false});
  EXPECT_TRUE(chosen.Range);
  EXPECT_TRUE(chosen.FromChecked);
  EXPECT_FALSE(ChooseRange({false, false, true}).FromChecked);
}

TEST(GuideWindowTimeSection, TimeEditsAreValidated) {
  // A blank position counts as a zero digit, so "2 : 5" reads as 20:05 and "  :  " as 00:00. Hours
  // over 23, minutes over 59, a missing colon, letters and empty text all give no value.
  struct Case { const char* text; int minutes; } cases[] = {
      {"20:15", 20 * 60 + 15}, {"  :  ", 0}, {"2 : 5", 20 * 60 + 5}, {"23:59", 23 * 60 + 59}, {"00:00", 0},
      {"24:00", -1}, {"12:60", -1}, {"99:99", -1}, {"1215", -1}, {"ab:cd", -1}, {"", -1}};
  for (const auto& c : cases) {
    const auto t = ParseTimeEditText(c.text);
    if (c.minutes < 0) {
      EXPECT_FALSE(t.has_value()) << c.text;
    } else {
      ASSERT_TRUE(t.has_value()) << c.text;
      // The result is a day fraction, so it is scaled by 1440 minutes and rounded. For example,
      // 20:15 is 0.84375 and gives 1215.
      EXPECT_EQ(static_cast<int>(*t * 1440 + 0.5), c.minutes) << c.text;
    }
  }
}

TEST(GuideWindowJumpToNow, FirstBlockHoldingTheTime) {
  // Blocks 1 to 4 run from 6, 12, 18 and 0 o'clock. A time on a boundary goes to the earlier block
  // (12:00 gives 1, 18:00 gives 2), while 6:00 gives 1 and midnight gives 4.
  struct Case { int h, m, block; } cases[] = {
      {6, 0, 1}, {11, 59, 1}, {12, 0, 1}, {12, 1, 2}, {18, 0, 2}, {18, 1, 3}, {23, 59, 3}, {0, 0, 4},
      {0, 1, 4}, {5, 59, 4}, {6, 0, 1}};
  for (const auto& c : cases) EXPECT_EQ(JumpToNowBlock(EncodeTime(c.h, c.m, 0)), c.block) << c.h << ":" << c.m;
}

TEST(GuideWindowMacros, DateRanges) {
  // The Sunday evening ends its week. The Wednesday morning sits in a week that crosses the year
  // turn. The time of day never moves the range.
  const TDateTime sunday = D(2026, 12, 13) + EncodeTime(22, 0, 0);
  const TDateTime wednesday = D(2026, 12, 30) + EncodeTime(7, 0, 0);
  // NextThreeDays includes today, so a Wednesday gives Wednesday through Friday.
  struct Case { TMacroRange r; TDateTime today, first, last; } cases[] = {
      {TMacroRange::Today, sunday, D(2026, 12, 13), D(2026, 12, 13)},
      {TMacroRange::Tomorrow, sunday, D(2026, 12, 14), D(2026, 12, 14)},
      {TMacroRange::NextThreeDays, wednesday, D(2026, 12, 30), D(2027, 1, 1)},
      {TMacroRange::ThisWeek, sunday, D(2026, 12, 7), D(2026, 12, 13)},
      {TMacroRange::NextWeek, sunday, D(2026, 12, 14), D(2026, 12, 20)},
      {TMacroRange::ThisWeek, wednesday, D(2026, 12, 28), D(2027, 1, 3)},
      {TMacroRange::NextWeek, wednesday, D(2027, 1, 4), D(2027, 1, 10)},
  };
  for (const auto& c : cases) {
    const auto [first, last] = MacroDateRange(c.r, c.today);
    EXPECT_EQ(first, c.first) << static_cast<int>(c.r);
    EXPECT_EQ(last, c.last) << static_cast<int>(c.r);
  }
}

TEST(GuideWindowInspector, WidthWithAndWithoutScrollBar) {
  // Content up to the available height means no scroll bar and a width of 157 (for 500 and for
  // 600). At 601 the bar appears and the width is 174. A third argument of 0 instead of 6 gives
  // 168, so it adds one for one.
  EXPECT_EQ(InspectorBarWidth(500, 600, 6), 157);
  EXPECT_EQ(InspectorBarWidth(600, 600, 6), 157);
  EXPECT_EQ(InspectorBarWidth(601, 600, 6), 174);
  EXPECT_EQ(InspectorBarWidth(601, 600, 0), 168);
}

TEST(GuideWindowGreyImage, PixelRule) {
  // For any colour but magenta, d = 765 − (R+G+B), v = d/5 and the grey is 255 − v, capped at 240.
  // Black gives 255 − 153 = 102, red gives 255 − 102 = 153, and white would be 255 but is capped
  // to 240.
  struct Case { TRgb in, out; } cases[] = {
      {{255, 0, 255}, {255, 0, 255}},  // magenta is the transparent colour
      {{0, 0, 0}, {102, 102, 102}},    // d 765, v 153
      {{255, 255, 255}, {240, 240, 240}},
      {{250, 250, 250}, {240, 240, 240}},  // v 3: too light, 240
      {{180, 180, 180}, {210, 210, 210}},  // d 225, v 45
      {{255, 0, 0}, {153, 153, 153}},      // d 510, v 102
  };
  for (const auto& c : cases) EXPECT_EQ(GreyPixel(c.in), c.out) << int(c.in.R) << "," << int(c.in.G) << "," << int(c.in.B);
}

TEST(GuideWindowShopping, HistoryKeepsTenNewestFirst) {
  using V = std::vector<std::string>;
  V ten;
  // The list runs t9 down to t0, so t0 is the oldest entry and the first one cut.
  for (int i = 9; i >= 0; --i) ten.push_back("t" + std::to_string(i));  // t9 newest
  struct Case {
    V before;
    std::string text;
    V after;
  } cases[] = {
      {{}, "  Tatort ", {"Tatort"}},
      {{"a", "b"}, "   ", {"a", "b"}},                    // blank: unchanged
      {{"a", "Tatort", "b"}, "tatort", {"tatort", "a", "b"}},  // an equal entry moves up
      {ten, "neu", {"neu", "t9", "t8", "t7", "t6", "t5", "t4", "t3", "t2", "t1"}},  // t0, the oldest, goes
  };
  for (const auto& c : cases) EXPECT_EQ(ShoppingHistoryWith(c.before, c.text, kShoppingHistorySize), c.after) << c.text;
}
