/*
 * Checks how TTVGuideDayLayout turns one TV day of telecasts into rows, cells and entry
 * rectangles, using a text measurer that makes every character 6 px wide so all geometry can be
 * worked out by hand. A TV day runs from 06:00 to 06:00 of the next date and is cut into four
 * blocks of six hours, each with three two-hour lines. Only lines that contain telecasts become
 * rows, plus an optional daily tip row. The filter decides which channels and rows are built, the
 * metrics set minimum heights, and TTVGuideRowEngine holds the row heights and tops used for hit
 * tests and scrolling. Build must run again after any change to data, filter or metrics, and the
 * tests also show that it reuses earlier measurements.
 */
#include <gtest/gtest.h>

#include "display/DisplayTestData.h"
#include "display/FixedTextMeasurer.h"
#include "display/views/TVGuideDayLayout.h"
#include "display/views/TVGuidePanning.h"

namespace {

// Tests change days, filter or metrics and then call Build again, which lays out TestDay from
// scratch each time.
struct LayoutFixture : ::testing::Test {
  TDaysChannels days;
  TTVGuideFilter filter;
  TFixedTextMeasurer measurer;
  TTVGuideLayoutMetrics metrics;
  TTVGuideDayLayout layout;
  // Block is counted from 1 and line from 0.
  void Build() { layout.Build(&days, TestDay(), filter, measurer, metrics); }
  // Titles of the telecasts in the row of block b (1..4), line k, channel column 1.
  std::vector<std::string> TitlesIn(int channel, int block, int line) {
    std::vector<std::string> out;
    for (auto* t : layout.ChannelAt(channel).Blocks[block - 1].Lines[line].Telecasts) out.push_back(t->Titel());
    return out;
  }
};

}  // namespace

// 05:59 of the test date belongs to the previous TV day and 06:00 of the next date to the
// following one, while 00:00 to 05:59 of the next date fill block 4.
TEST_F(LayoutFixture, TelecastsGoToTheirTvDayAndLine) {
  TChannel* c = AddChannel(days, "ARD");
  ShowChannels(filter, {"ARD"});
  AddTelecast(*c, 0, 5, 59, "early");      // before this TV day
  AddTelecast(*c, 0, 6, 0, "six");
  AddTelecast(*c, 0, 7, 59, "seven59");
  AddTelecast(*c, 0, 8, 0, "eight");       // the 08:00 line, not the 06:00 one
  AddTelecast(*c, 0, 23, 30, "late");
  AddTelecast(*c, 1, 0, 0, "midnight");
  AddTelecast(*c, 1, 5, 59, "next0559");   // block 4 of this day
  AddTelecast(*c, 1, 6, 0, "next0600");    // the next TV day
  AddTelecast(*c, -1, 23, 0, "yesterday");
  Build();
  ASSERT_EQ(layout.ChannelCount(), 1);
  EXPECT_EQ(TitlesIn(0, 1, 0), (std::vector<std::string>{"six", "seven59"}));
  EXPECT_EQ(TitlesIn(0, 1, 1), (std::vector<std::string>{"eight"}));
  EXPECT_EQ(TitlesIn(0, 3, 2), (std::vector<std::string>{"late"}));
  EXPECT_EQ(TitlesIn(0, 4, 0), (std::vector<std::string>{"midnight"}));
  EXPECT_EQ(TitlesIn(0, 4, 2), (std::vector<std::string>{"next0559"}));
  // Rows only where telecasts are: 06, 08, 22, 00, 04.
  std::vector<std::pair<int, int>> rows;
  // Each row records its block and line, both counted from 0 here.
  for (int i = 0; i < layout.RowCount(); ++i) rows.emplace_back(layout.Row(i).BlockIndex, layout.Row(i).LineIndex);
  EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {2, 2}, {3, 0}, {3, 2}}));
  // For these rows the clock image index equals the line's start hour divided by two: 6 / 2 = 3, 0
  // / 2 = 0, 4 / 2 = 2.
  EXPECT_EQ(layout.Row(0).ClockImageIndex, 3);
  EXPECT_EQ(layout.Row(3).ClockImageIndex, 0);
  EXPECT_EQ(layout.Row(4).ClockImageIndex, 2);
  EXPECT_FALSE(layout.HasDailyTipRow());
}

// Channel columns follow the order of ShownChannels, not the order the channels were added.
TEST_F(LayoutFixture, ShownRowsTipRowAndTipValues) {
  TChannel* a = AddChannel(days, "ARD");
  TChannel* z = AddChannel(days, "ZDF");
  ShowChannels(filter, {"ZDF", "ARD"});
  // A tip value of "" or "0" is not a tip; of two tips on one channel the later telecast wins.
  AddTelecast(*a, 0, 9, 0, "a")->SetTipp("");     // empty: no tip
  AddTelecast(*a, 0, 13, 0, "b")->SetTipp("0");   // "0": no tip
  AddTelecast(*z, 0, 20, 15, "c")->SetTipp("1");
  AddTelecast(*z, 0, 21, 0, "d")->SetTipp("Tipp"); // a later tip replaces an earlier one
  Build();
  ASSERT_EQ(layout.ChannelCount(), 2);
  EXPECT_EQ(layout.ChannelAt(0).Channel->Name(), "ZDF");  // ShownChannels order
  EXPECT_EQ(layout.ChannelAt(0).TipTeleCasting->Titel(), "d");
  EXPECT_EQ(layout.ChannelAt(1).TipTeleCasting, nullptr);
  ASSERT_TRUE(layout.HasDailyTipRow());
  // The tip row counts as a row of its own, ahead of the 08, 12 and 20 lines.
  EXPECT_EQ(layout.RowCount(), 4);  // tip, 08, 12, 20

  // In ShownRows 0 stands for the tip row and 1 to 4 for the blocks, so "1;3" drops the tip row
  // and the 12:00 line of block 2.
  filter.ShownRows = ParseRowSet("1;3");  // no tip row, no block 2
  Build();
  EXPECT_FALSE(layout.HasDailyTipRow());
  EXPECT_EQ(layout.RowCount(), 2);
  EXPECT_EQ(layout.FirstRowOfBlock(3), 1);
  EXPECT_EQ(layout.FirstRowOfBlock(2), -1);
}

TEST_F(LayoutFixture, NoTipMeansNoTipRowAndEmptyChannelsCanBeHidden) {
  TChannel* a = AddChannel(days, "ARD");
  AddChannel(days, "ZDF");
  AddChannel(days, "RTL");  // not shown at all
  ShowChannels(filter, {"ARD", "ZDF"});
  AddTelecast(*a, 0, 9, 0, "a");
  Build();
  EXPECT_FALSE(layout.HasDailyTipRow());
  EXPECT_EQ(layout.ChannelCount(), 2);
  // HideEmptyChannels drops ZDF because it has no telecast; RTL never appears, since it is not in
  // ShownChannels.
  filter.HideEmptyChannels = true;
  Build();
  EXPECT_EQ(layout.ChannelCount(), 1);
  // The category is compared trimmed and ignoring case, so " krimi " is excluded by "Krimi". ARD
  // then has nothing left and is hidden too.
  filter.ExcludedCategories().Add("Krimi");
  a->Telecasts().Items(0)->SetKategorie(" krimi ");
  Build();
  EXPECT_EQ(layout.ChannelCount(), 0);
  // With no channels left there are no rows, yet the day still counts as not empty because it has
  // data.
  EXPECT_FALSE(layout.IsEmptyDay());
  EXPECT_EQ(layout.RowCount(), 0);
}

// The day is empty both without any days list and with a day list that holds no channels.
TEST_F(LayoutFixture, EmptyDayWithoutListsOrChannels) {
  layout.Build(nullptr, TestDay(), filter, measurer, metrics);
  EXPECT_TRUE(layout.IsEmptyDay());
  days.AddDay(std::make_unique<TChannelsList>());
  Build();
  EXPECT_TRUE(layout.IsEmptyDay());
}

// Title width: two words of 8 characters and a space give 8 * 6 + 6 + 8 * 6 = 102, so the title
// ends at 45 + 102 = 147 and takes two lines of 13 px, from 3 to 29.
TEST_F(LayoutFixture, EntryGeometryAndRowHeights) {
  TChannel* c = AddChannel(days, "ARD");
  ShowChannels(filter, {"ARD"});
  // 3 words of 8 characters: 8*6 + 6 + 8*6 = 102 fits 135; the third wraps.
  TTeleCasting* t = AddTelecast(*c, 0, 20, 15, "Aaaaaaaa Bbbbbbbb Cccccccc");
  t->SetKategorie("spielfilme");
  t->SetHdtv(true);
  t->SetUt("Teil 1");
  Build();
  ASSERT_EQ(layout.RowCount(), 1);
  const auto& e = layout.Row(0).Cells[0].Entries.at(0);
  // The time text "20.15" has 5 characters: 5 * 6 = 30, from x = 5 to 35, one line high.
  EXPECT_EQ(e.TimeText, "20.15");
  EXPECT_EQ(e.TimeRect, (TDisplayRect{5, 3, 35, 16}));
  EXPECT_EQ(e.Category, TCategoryIcon::Movie);
  // The category icon sits under the time, 16 px square from y = 16.
  EXPECT_EQ(e.CategoryRect, (TDisplayRect{5, 16, 21, 32}));
  EXPECT_EQ(e.TitleRect, (TDisplayRect{45, 3, 147, 29}));
  // 147 + 3 + 22 = 172 <= 180: beside the widest title line.
  ASSERT_EQ(e.FormatIcons.size(), 1u);
  EXPECT_EQ(e.FormatIcons[0].first, 4);
  // The HDTV icon, 22 by 11, starts 3 px after the title's right edge: 147 + 3 = 150.
  EXPECT_EQ(e.FormatIcons[0].second, (TDisplayRect{150, 3, 172, 14}));
  // The subtitle starts 3 px below the title: 29 + 3 = 32.
  EXPECT_EQ(e.SubtitleRect, (TDisplayRect{45, 32, 75, 45}));
  EXPECT_EQ(e.Bottom, 45);
  // The row height is the entry's bottom plus a 3 px margin.
  EXPECT_EQ(layout.Rows().Height(0), 48);  // 45 + 3
}

// When the icons do not fit beside the title, they go on a line of their own below it, each 22 px
// wide with a 3 px gap: 45..67, then 70..92.
TEST_F(LayoutFixture, FormatIconsWrapBelowTheTitle) {
  TChannel* c = AddChannel(days, "ARD");
  ShowChannels(filter, {"ARD"});
  // 20 characters: 120 px wide; 45 + 120 + 3 = 168, an icon of 22 ends at 190 > 180.
  TTeleCasting* t = AddTelecast(*c, 0, 20, 15, "Aaaaaaaaaaaaaaaaaaaa");
  t->SetSw(true);
  t->SetStereo(true);
  Build();
  const auto& e = layout.Row(0).Cells[0].Entries.at(0);
  ASSERT_EQ(e.FormatIcons.size(), 2u);
  EXPECT_EQ(e.FormatIcons[0], (std::pair<int, TDisplayRect>{0, {45, 16, 67, 27}}));
  EXPECT_EQ(e.FormatIcons[1], (std::pair<int, TDisplayRect>{5, {70, 16, 92, 27}}));
  EXPECT_EQ(e.Bottom, 27);
  // An over-long word overflows the title width instead of breaking.
  AddTelecast(*c, 0, 20, 45, std::string(30, 'X'));
  Build();
  EXPECT_EQ(layout.Row(0).Cells[0].Entries.at(1).TitleRect.Width(), 180);
}

TEST_F(LayoutFixture, RowHeightsAndClockMinimum) {
  TChannel* a = AddChannel(days, "ARD");
  TChannel* z = AddChannel(days, "ZDF");
  ShowChannels(filter, {"ARD", "ZDF"});
  AddTelecast(*a, 0, 6, 0, "x");
  AddTelecast(*z, 0, 6, 0, "y");
  AddTelecast(*z, 0, 7, 0, "w");
  AddTelecast(*a, 0, 10, 0, "short");
  metrics.ClockImageHeight = 40;
  Build();
  // ZDF's cell: two entries of 16 each; clock minimum 44; plus 3.
  EXPECT_EQ(layout.Row(0).Cells[1].Height, 32);
  // The clock minimum of 40 + 4 = 44 is above ZDF's 32, so the row becomes 44 + 3 = 47.
  EXPECT_EQ(layout.Rows().Height(0), 47);
  metrics.ClockImageHeight = 0;
  Build();
  // Without a clock image the tallest cell decides: 32 + 3 = 35 for row 0 and 16 + 3 = 19 for the
  // 10:00 row, which starts where row 0 ends.
  EXPECT_EQ(layout.Rows().Height(0), 35);
  EXPECT_EQ(layout.Rows().Height(1), 19);
  EXPECT_EQ(layout.Rows().Top(1), 35);
}

// Columns count the time column as 0, so ARD is 1 and ZDF is 2.
TEST_F(LayoutFixture, HitTestFindsTitlesOnlyInsideTheirRectangles) {
  TChannel* a = AddChannel(days, "ARD");
  TChannel* z = AddChannel(days, "ZDF");
  ShowChannels(filter, {"ARD", "ZDF"});
  AddTelecast(*a, 0, 6, 0, "first");
  TTeleCasting* second = AddTelecast(*z, 0, 6, 30, "second");
  Build();
  const int left = kTimeColumnWidth + kChannelColumnWidth;  // ZDF column
  const TTVGuideHit onTitle = layout.HitTest({left + 50, 8});
  EXPECT_EQ(onTitle.Telecast, second);
  EXPECT_EQ(onTitle.Column, 2);
  // "second" is 6 * 6 = 36 px wide, so its title runs from left + 45 to left + 81.
  EXPECT_EQ(onTitle.TitleRect, (TDisplayRect{left + 45, 3, left + 81, 16}));
  // A point exactly on the left edge of the title is not inside it.
  EXPECT_EQ(layout.HitTest({left + 45, 8}).Telecast, nullptr);  // on the edge
  // A point on the time part still reports the entry but no telecast, since only the title
  // rectangle hits.
  EXPECT_EQ(layout.HitTest({left + 20, 8}).Entry, 0);           // on the time, not the title
  EXPECT_EQ(layout.HitTest({left + 20, 8}).Telecast, nullptr);
  EXPECT_EQ(layout.HitTest({10, 8}).Column, 0);
  // Points below the last row report row -1, and points right of the last column report column -1.
  EXPECT_EQ(layout.HitTest({left + 50, 500}).Row, -1);
  EXPECT_EQ(layout.HitTest({left + 184 + 50, 8}).Column, -1);
}

TEST_F(LayoutFixture, MovingAColumnMovesItsCells) {
  TChannel* a = AddChannel(days, "ARD");
  TChannel* z = AddChannel(days, "ZDF");
  ShowChannels(filter, {"ARD", "ZDF"});
  AddTelecast(*a, 0, 6, 0, "a");
  TTeleCasting* zt = AddTelecast(*z, 0, 6, 0, "z");
  Build();
  // Moving column 2 to 1 swaps the channels and moves their cells in every row, so ZDF's telecast
  // is now in cell 0.
  layout.MoveColumn(2, 1);
  EXPECT_EQ(layout.ChannelAt(0).Channel, z);
  EXPECT_EQ(layout.Row(0).Cells[0].Entries[0].Telecast, zt);
}

// The heights 10, 0, 20 and 5 give the tops 0, 10, 10 and 30, for a total of 35. The zero-height
// row 1 is never hit: y = 10 already falls in row 2. Any y outside 0..34 gives -1.
TEST(RowEngine, BinarySearchAndVisibleRange) {
  TTVGuideRowEngine rows;
  for (int h : {10, 0, 20, 5}) rows.Add(h);
  EXPECT_EQ(rows.TotalHeight(), 35);
  struct Case { int y, row; } cases[] = {{-1, -1}, {0, 0}, {9, 0}, {10, 2}, {29, 2}, {30, 3}, {34, 3}, {35, -1}};
  for (const auto& c : cases) EXPECT_EQ(rows.RowAt(c.y), c.row) << c.y;
  // RowsIn returns the first and last row touching the range; past the end, first is greater than
  // last, which means no row.
  EXPECT_EQ(rows.RowsIn(5, 12), (std::pair<int, int>{0, 2}));
  EXPECT_EQ(rows.RowsIn(30, 100), (std::pair<int, int>{3, 3}));
  EXPECT_EQ(rows.RowsIn(40, 50).first > rows.RowsIn(40, 50).second, true);
  // Changing one height moves the later tops: 1 + 0 + 20 = 21.
  rows.SetHeight(0, 1);
  EXPECT_EQ(rows.Top(3), 21);
}

// Greying of ended telecasts, the running marker and the colour conversions. With TodayOnly,
// "today" is the TV day from 06:00 unless DayIsMidnightTillMidnight is set.
TEST(EntryLooks, GreyingRunningAndColours) {
  TTVGuideViewSettings s;
  s.FinishedTelecastingGrayed = true;
  s.FinishedTelecastingGrayedTodayOnly = true;
  // Stored colours are 0x00BBGGRR, so 0x0000FF is pure red.
  s.FinishedTelecastingColor = 0x808080;
  s.ColorForCurrentTele = 0x0000FF;  // red as $00BBGGRR
  TChannel channel;
  const TDateTime day = TestDay();
  TTeleCasting* ended = AddTelecast(channel, 0, 20, 0, "ended", 30);
  TTeleCasting* running = AddTelecast(channel, 0, 21, 0, "running", 60);
  TTeleCasting* yesterday = AddTelecast(channel, -1, 20, 0, "yesterday", 30);
  TTeleCasting* night = AddTelecast(channel, 1, 1, 0, "night", 30);
  struct Case {
    const char* what;
    TTeleCasting* t;
    TDateTime now;
    bool todayOnly;
    bool midnightDay;
    bool greyed;
  } cases[] = {
      {"ended today", ended, day + EncodeTime(21, 30, 0), true, false, true},
      {"running is not greyed", running, day + EncodeTime(21, 30, 0), true, false, false},
      {"yesterday with today only", yesterday, day + EncodeTime(21, 30, 0), true, false, false},
      {"yesterday without today only", yesterday, day + EncodeTime(21, 30, 0), false, false, true},
      // At 03:00 the TV day is still the shown date: 20:00 of it counts as today.
      {"after midnight, TV day", ended, day + 1 + EncodeTime(3, 0, 0), true, false, true},
      {"after midnight, calendar day", ended, day + 1 + EncodeTime(3, 0, 0), true, true, false},
      {"night telecast ended", night, day + 1 + EncodeTime(3, 0, 0), true, false, true},
  };
  // At 03:00 of the next date the TV day is still the test day, so the telecast that ended at
  // 20:30 greys; counted by calendar day it is yesterday's and stays ungreyed.
  for (const auto& c : cases) {
    s.FinishedTelecastingGrayedTodayOnly = c.todayOnly;
    s.DayIsMidnightTillMidnight = c.midnightDay;
    EXPECT_EQ(IsTelecastGreyed(*c.t, c.now, s), c.greyed) << c.what;
  }
  s.DayIsMidnightTillMidnight = false;
  const TDateTime now = day + EncodeTime(21, 30, 0);
  // The running telecast takes the current colour for its title only; its other text keeps the
  // normal black.
  const auto runningLook = EntryLook(*running, now, s);
  EXPECT_TRUE(runningLook.Running);
  EXPECT_EQ(runningLook.TitleColor, DisplayRGB(255, 0, 0));
  EXPECT_EQ(runningLook.TextColor, DisplayRGB(0, 0, 0));
  const auto endedLook = EntryLook(*ended, now, s);
  EXPECT_EQ(endedLook.TitleColor, DisplayRGB(128, 128, 128));
  EXPECT_EQ(endedLook.TextColor, DisplayRGB(128, 128, 128));
  s.FinishedTelecastingGrayed = false;
  EXPECT_EQ(EntryLook(*ended, now, s).TitleColor, DisplayRGB(0, 0, 0));  // EntryTextColor without greying
  EXPECT_EQ(EntryLook(*night, now, s).TitleColor, DisplayRGB(0, 0, 0));
  // With UseNativeColorForCurrentTele off, the running title drops the red and stays black.
  s.UseNativeColorForCurrentTele = false;
  EXPECT_EQ(EntryLook(*running, now, s).TitleColor, DisplayRGB(0, 0, 0));
  EXPECT_EQ(RowColor(0), DisplayRGB(223, 223, 226));
  EXPECT_EQ(RowColor(1), DisplayRGB(255, 255, 255));
  EXPECT_EQ(ColorFromStored(static_cast<int32_t>(0xFF000011u)), DisplayRGB(109, 109, 109));
  // 0x00CBB7FF read as 00BBGGRR gives red FF, green B7 and blue CB, that is (255, 183, 203).
  EXPECT_EQ(ColorFromStored(0x00CBB7FF), DisplayRGB(255, 183, 203));
}

// The caching measurer stores what it measured, so a second Build with the same texts makes no new
// call to the inner measurer.
TEST(CachingMeasurer, RepeatedLayoutMeasuresNothingAgain) {
  TDaysChannels days;
  TTVGuideFilter filter;
  TFixedTextMeasurer inner;
  TCachingTextMeasurer cached(inner);
  TChannel* c = AddChannel(days, "ARD");
  ShowChannels(filter, {"ARD"});
  for (int h = 6; h < 24; ++h) AddTelecast(*c, 0, h, 0, "Nachrichten " + std::to_string(h));
  TTVGuideDayLayout layout;
  layout.Build(&days, TestDay(), filter, cached, {});
  const int first = inner.calls;
  EXPECT_GT(first, 0);
  // Same days, filter and texts as the first Build: the count of inner calls must not change.
  layout.Build(&days, TestDay(), filter, cached, {});
  EXPECT_EQ(inner.calls, first);
}

// The layout keeps earlier entry measurements and only measures a telecast again when its contents
// change: "Kurz" gives 4 * 6 = 24, and the new 20-character title gives 120.
TEST(EntryCache, ChangedTelecastsAreMeasuredAgain) {
  TDaysChannels days;
  TTVGuideFilter filter;
  TFixedTextMeasurer measurer;
  TChannel* c = AddChannel(days, "ARD");
  ShowChannels(filter, {"ARD"});
  TTeleCasting* t = AddTelecast(*c, 0, 20, 15, "Kurz");
  TTVGuideDayLayout layout;
  layout.Build(&days, TestDay(), filter, measurer, {});
  EXPECT_EQ(layout.Row(0).Cells[0].Entries[0].TitleRect.Width(), 24);
  const int calls = measurer.calls;
  layout.Build(&days, TestDay(), filter, measurer, {});
  EXPECT_EQ(measurer.calls, calls);  // unchanged: nothing measured
  t->SetTitel("Viel laengerer Titel");
  t->SetHdtv(true);
  layout.Build(&days, TestDay(), filter, measurer, {});
  const TTVGuideEntryLayout e = layout.Row(0).Cells[0].Entries[0];
  EXPECT_EQ(e.TitleRect.Width(), 120);
  EXPECT_EQ(e.FormatIcons.size(), 1u);
  // A second entry in the same cell is shifted, not measured at the top.
  AddTelecast(*c, 0, 20, 45, "Kurz");
  // The second entry reuses its own measurement and is placed 3 px below the bottom of the first.
  layout.Build(&days, TestDay(), filter, measurer, {});
  EXPECT_EQ(layout.Row(0).Cells[0].Entries[1].TitleRect.Top, e.Bottom + 3);
}

// ContentTopOfTime returns the y at which a time of day shows: with a column, the top of the entry
// running then in that line; without one, the line's top. A time in a line without a row goes to
// the next row that follows in the TV day.
TEST_F(LayoutFixture, JumpToATimeFindsItsLineAndTheEntryRunningThen) {
  TChannel* a = AddChannel(days, "ARD");
  TChannel* z = AddChannel(days, "ZDF");
  ShowChannels(filter, {"ARD", "ZDF"});
  AddTelecast(*a, 0, 8, 0, "a0800");
  AddTelecast(*a, 0, 20, 0, "a2000");
  AddTelecast(*a, 0, 20, 15, "a2015");
  AddTelecast(*a, 0, 21, 45, "a2145");
  AddTelecast(*z, 0, 20, 30, "z2030");
  AddTelecast(*z, 1, 1, 0, "z0100");
  Build();
  // Rows: 08-10, 20-22, 00-02 (of the next date).
  ASSERT_EQ(layout.RowCount(), 3);
  const auto& evening = layout.Row(1).Cells;
  ASSERT_EQ(evening[0].Entries.size(), 3u);
  const int row1 = layout.Rows().Top(1);
  struct TCase {
    int hour, minute, column, expected;
  };
  for (const TCase& c : std::initializer_list<TCase>{
           {20, 15, 0, row1 + evening[0].Entries[1].Top},  // the telecast starting then
           {21, 0, 0, row1 + evening[0].Entries[1].Top},   // the one still running
           {22, 0, 0, layout.Rows().Top(2)},               // 22-24 has no row: the next line, from its top
           {20, 10, 1, row1 + evening[1].Entries[0].Top},  // nothing started yet in that column: its first
           {20, 15, -1, row1},                             // no column: the line's top
           {5, 0, 0, layout.Rows().Top(2)},                // 04-06 belongs to the end of the TV day: the last row
           {6, 0, 0, layout.Rows().Top(0)},                // 06-08 has no row: 08-10 follows
           {1, 30, 1, layout.Rows().Top(2) + layout.Row(2).Cells[1].Entries[0].Top},
       })
    EXPECT_EQ(layout.ContentTopOfTime(EncodeTime(c.hour, c.minute, 0), c.column), c.expected)
        << c.hour << ":" << c.minute << " column " << c.column;
  // The entry checked above is not at the top of its cell, so those cases really test the entry
  // offset rather than only the row top.
  EXPECT_GT(evening[0].Entries[1].Top, 0);
  // A full date-time counts by its time of day.
  EXPECT_EQ(layout.ContentTopOfTime(TestDay() + EncodeTime(21, 45, 0), 0), row1 + evening[0].Entries[2].Top);
  // Without any days there are no rows to jump to, so every time gives -1.
  layout.Build(nullptr, TestDay(), filter, measurer, metrics);
  EXPECT_EQ(layout.ContentTopOfTime(EncodeTime(20, 0, 0), 0), -1);
}
