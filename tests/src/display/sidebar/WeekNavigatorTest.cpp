// The week navigator's states, hints and click targets.
#include <gtest/gtest.h>

#include <optional>

#include "display/sidebar/WeekNavigator.h"

namespace {

struct WeekFixture : ::testing::Test {
  TDateTime today = EncodeDate(2026, 12, 16);  // a Wednesday
  int style = 0;
  // Clock and style read the fixture fields at each call, so tests change them afterwards.
  TWeekNavigator nav{[this] { return today; }, [this] { return style; }};
  std::optional<TDateTime> chosen;
  int raised = 0;

  void SetUp() override {
    nav.OnDateChosen = [this](TWeekNavigator&, TDateTime d) {
      chosen = d;
      ++raised;
    };
    nav.Build();
    nav.SetDate(today);
  }
  // Returns the date raised by OnDateChosen, or "-" when nothing was raised.
  std::string ClickTo(int button) {
    chosen.reset();
    nav.Click(button);
    return chosen ? FormatDate(*chosen) : "-";
  }
};

}  // namespace

TEST(WeekNavigatorDates, MondayAndLongDate) {
  // MondayOf drops the time of day and steps back to Monday, also across the year end: 1.1.2027 is
  // a Friday, giving 28.12.2026.
  EXPECT_EQ(FormatDate(MondayOf(EncodeDate(2026, 12, 16))), "14.12.2026");
  EXPECT_EQ(FormatDate(MondayOf(EncodeDate(2026, 12, 20))), "14.12.2026");  // Sunday
  EXPECT_EQ(FormatDate(MondayOf(EncodeDate(2026, 12, 14) + 0.9)), "14.12.2026");
  EXPECT_EQ(FormatDate(MondayOf(EncodeDate(2027, 1, 1))), "28.12.2026");
  EXPECT_EQ(FormatLongDate(EncodeDate(2026, 3, 1)), "Sonntag, 1. März 2026");
}

TEST_F(WeekFixture, ClickTargetsPerStyle) {
  // Buttons 0 and 8 are previous and next, and 1 to 7 are Monday to Sunday. Style 0 moves to the
  // same weekday one week away (16 ± 7). Style 2 moves one day. Style 1 moves to the Sunday before
  // or the Monday after the shown week.
  const struct {
    int style, button;
    const char* target;
  } cases[] = {
      {1, 0, "13.12.2026"}, {1, 8, "21.12.2026"},  // Wednesday, style 1: Sunday before, Monday after
      {0, 0, "09.12.2026"}, {0, 8, "23.12.2026"},
      {2, 0, "15.12.2026"}, {2, 8, "17.12.2026"},
      {0, 1, "14.12.2026"}, {0, 7, "20.12.2026"},
      {0, 3, "-"},  // the selected day raises nothing
  };
  for (const auto& c : cases) {
    style = c.style;
    nav.SetDate(today);
    EXPECT_EQ(ClickTo(c.button), c.target) << c.style << "/" << c.button;
  }
}

TEST_F(WeekFixture, OuterButtonsStartFromTheClickedDayAndDisabledDoesNothing) {
  nav.Click(5);  // Friday is marked, the date stays until the window sets it
  EXPECT_EQ(FormatDate(nav.Date()), "16.12.2026");
  EXPECT_TRUE(nav.Button(5).State & kNavSelected);
  EXPECT_FALSE(nav.Button(3).State & kNavSelected);
  style = 2;
  // Style 2 counts from the clicked Friday (18.12): 18 + 1 = 19.
  EXPECT_EQ(ClickTo(8), "19.12.2026");
  nav.Enabled = false;
  raised = 0;
  nav.Click(1);
  nav.Click(8);
  EXPECT_EQ(raised, 0);
}

TEST_F(WeekFixture, TodayImagesAndHints) {
  nav.SetDate(today + 1);  // Thursday selected, Wednesday is today
  // Names are DAY<n>_, then TODAY_ when the day is today, then SELECT or DEFAULT.
  EXPECT_EQ(nav.Button(3).ImageName(), "DAY3_TODAY_DEFAULT");
  EXPECT_EQ(nav.Button(4).ImageName(), "DAY4_SELECT");
  EXPECT_EQ(nav.Button(1).ImageName(), "DAY1_DEFAULT");
  EXPECT_EQ(nav.Button(0).ImageName(), "PRIOR_DEFAULT");
  EXPECT_EQ(nav.Button(8).ImageName(), "NEXT_DEFAULT");
  EXPECT_EQ(nav.Button(3).Hint(), "Heute\nMittwoch, 16. Dezember 2026");
  EXPECT_EQ(nav.Button(4).Hint(), "Donnerstag, 17. Dezember 2026");
  nav.SetDate(today);
  EXPECT_EQ(nav.Button(3).ImageName(), "DAY3_TODAY_SELECT");
  // Another week: no today image.
  nav.SetDate(today + 7);
  for (int n = 1; n <= 7; ++n) EXPECT_FALSE(nav.Button(n).State & kNavToday) << n;
  EXPECT_EQ(nav.Button(3).ImageName(), "DAY3_SELECT");
}

TEST_F(WeekFixture, ImageIndexTable) {
  TNavButton b;
  const struct {
    uint8_t state;
    int index;
  } cases[] = {{0, 0}, {kNavHover, 1}, {kNavSelected, 2}, {kNavToday, 3}, {kNavToday | kNavHover, 4},
               {kNavToday | kNavSelected, 5}, {kNavSelected | kNavHover, 2}};
  for (const auto& c : cases) {
    b.State = c.state;
    EXPECT_EQ(b.ImageIndex(), c.index) << int(c.state);
  }
}

TEST_F(WeekFixture, DayHintLines) {
  // Lines are keyed by "dl": setting the key again replaces the line, and blank text removes it.
  nav.SetDayHintLine("dl", "Daten vorhanden", today + 1);
  EXPECT_EQ(nav.Button(4).Hint(), "Donnerstag, 17. Dezember 2026\nDaten vorhanden");
  nav.SetDayHintLine("dl", "Daten fehlen", today + 1);
  EXPECT_EQ(nav.Button(4).Hint(), "Donnerstag, 17. Dezember 2026\nDaten fehlen");
  nav.SetDayHintLine("dl", "  ", today + 1);
  EXPECT_EQ(nav.Button(4).Hint(), "Donnerstag, 17. Dezember 2026");
  // Outside the shown week: ignored.
  nav.SetDayHintLine("dl", "x", today + 7);
  nav.SetDayHintLine("dl", "x", today - 3);
  for (int n = 1; n <= 7; ++n) EXPECT_EQ(nav.Button(n).Hint().find('x'), std::string::npos) << n;
}

TEST_F(WeekFixture, OuterHintsPerStyleAcrossMonthAndYear) {
  today = EncodeDate(2026, 12, 30);  // Wednesday; next week runs into January 2027
  style = 0;
  nav.SetDate(today);
  EXPECT_EQ(nav.Button(0).Hint(),
            "vorherige Woche\nZeitraum: Montag, 21. Dezember 2026 bis Sonntag, 27. Dezember 2026\n"
            "Tag: Mittwoch, 23. Dezember 2026");
  EXPECT_EQ(nav.Button(8).Hint(),
            "nächste Woche\nZeitraum: Montag, 4. Januar 2027 bis Sonntag, 10. Januar 2027\n"
            "Tag: Mittwoch, 6. Januar 2027");
  style = 1;
  // The style is read when the outer hints are built, so they must be refreshed after it changes.
  nav.RefreshOuterHints();
  EXPECT_EQ(nav.Button(0).Hint(),
            "vorherige Woche\nZeitraum: Montag, 21. Dezember 2026 bis Sonntag, 27. Dezember 2026\n"
            "Tag: Sonntag, 27. Dezember 2026");
  EXPECT_EQ(nav.Button(8).Hint(),
            "nächste Woche\nZeitraum: Montag, 4. Januar 2027 bis Sonntag, 10. Januar 2027\n"
            "Tag: Montag, 4. Januar 2027");
  style = 2;
  nav.SetDate(EncodeDate(2026, 12, 31));
  EXPECT_EQ(nav.Button(0).Hint(), "gestern\nMittwoch, 30. Dezember 2026");
  EXPECT_EQ(nav.Button(8).Hint(), "morgen\nFreitag, 1. Januar 2027");
  nav.SetDate(EncodeDate(2026, 3, 1));
  EXPECT_EQ(nav.Button(0).Hint(), "gestern\nSamstag, 28. Februar 2026");
}

TEST(WeekNavigatorStart, StartsOnTheDayItsClockCallsToday) {
  // At 01:05 on a Monday the TV day is still Sunday: the week shown is the one ending that Sunday.
  const TDateTime sunday = EncodeDate(2026, 12, 13);
  TWeekNavigator nav([&] { return sunday; }, [] { return 0; });
  nav.Build();
  // The clock's Sunday is selected and is the seventh button of the week starting Monday 7.12.
  EXPECT_EQ(nav.Date(), sunday);
  EXPECT_EQ(nav.WeekStart(), EncodeDate(2026, 12, 7));
  EXPECT_EQ(nav.Button(7).ImageName(), "DAY7_TODAY_SELECT");
}
