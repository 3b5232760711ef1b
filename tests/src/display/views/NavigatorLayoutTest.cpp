// The navigator's rows, texts, heights, collapsing and jumps, measured with the
// fixed-advance measurer.
#include <gtest/gtest.h>

#include "display/DisplayTestData.h"
#include "display/FixedTextMeasurer.h"
#include "display/views/TVGuideNavigatorLayout.h"

namespace {

using Kind = TTVGuideNavigatorRowKind;

// Holds the data, filter, measurer and layout that each test fills. The tests call Build again
// after every change to the data or the filter. Build lays out the test day at the given width,
// 600 px by default.
struct NavFixture : ::testing::Test {
  TDaysChannels days;
  TTVGuideFilter filter;
  TFixedTextMeasurer measurer;
  TTVGuideNavigatorLayout layout;

  void Build(int width = 600) { layout.Build(&days, TestDay(), filter, measurer, width); }
  // "B3" for a block row, "20:15 ARD,ZDF" for a time row.
  std::vector<std::string> Outline() const {
    std::vector<std::string> out;
    for (int i = 0; i < layout.RowCount(); ++i) {
      const auto& r = layout.Row(i);
      if (r.Kind == Kind::Block) {
        out.push_back("B" + std::to_string(r.Block));
        continue;
      }
      std::string s = FormatTime(r.Start) + " ";
      // Entries are listed in layout order, so the outline also checks how the entries of one row
      // are sorted.
      for (size_t e = 0; e < r.Entries.size(); ++e) s += (e ? "," : "") + r.Entries[e].Telecast->Sender();
      out.push_back(s);
    }
    return out;
  }
};

}  // namespace

// ZDF is added to the data before ARD, and the two 20:15 telecasts are added after the 20:16 one.
// The shared minute still gives a single row with ZDF first, following the channel order in the
// data rather than the filter's order. Only blocks that hold rows get a block row, so block 2 has
// none here. The next day's 01:00 telecast comes last, in block 4.
TEST_F(NavFixture, SharedMinuteOneRowInAnyChannelOrderNightLast) {
  TChannel* zdf = AddChannel(days, "ZDF");
  TChannel* ard = AddChannel(days, "ARD");
  AddTelecast(*zdf, 0, 20, 16, "Später");
  AddTelecast(*zdf, 0, 20, 15, "Film");
  AddTelecast(*ard, 1, 1, 0, "Nachtfilm");
  AddTelecast(*ard, 0, 20, 15, "Tagesschau");
  AddTelecast(*ard, 0, 9, 0, "Morgen");
  AddTelecast(*ard, 1, 6, 0, "Nächster Tag");   // outside the TV day
  AddTelecast(*ard, 0, 5, 59, "Vortag");        // outside the TV day
  ShowChannels(filter, {"ARD", "ZDF"});
  Build();
  const std::vector<std::string> expected = {"B1", "09:00 ARD", "B3", "20:15 ZDF,ARD", "20:16 ZDF", "B4", "01:00 ARD"};
  EXPECT_EQ(Outline(), expected);
}

TEST_F(NavFixture, HiddenChannelsAndRowsLeaveNoTrace) {
  TChannel* ard = AddChannel(days, "ARD");
  TChannel* zdf = AddChannel(days, "ZDF");
  AddTelecast(*ard, 0, 13, 0, "Mittag");
  AddTelecast(*zdf, 0, 20, 0, "Abend");
  ShowChannels(filter, {"ARD", "ZDF"});
  // Clears bit 2 of the row set, which hides block 2 and with it the 13:00 ARD row, leaving no
  // empty block row behind.
  filter.ShownRows = static_cast<TRowSet>(kAllRows & ~(1u << 2));
  Build();
  EXPECT_EQ(Outline(), (std::vector<std::string>{"B3", "20:00 ZDF"}));
  filter.ShownRows = kAllRows;
  // With only ARD shown, ZDF's 20:00 row and its block disappear completely.
  filter.ShownChannels().Clear();
  ShowChannels(filter, {"ARD"});
  Build();
  EXPECT_EQ(Outline(), (std::vector<std::string>{"B2", "13:00 ARD"}));
}

TEST_F(NavFixture, Texts) {
  TChannel* kaka = AddChannel(days, "KAKA");
  kaka->SetDisplayName("KAKA");
  TTeleCasting* t = AddTelecast(*kaka, 0, 20, 15, "Krimi", 90);
  t->SetFolge(" 3 ");
  t->SetUt(" Der Fall ");
  t->SetChar("Spannend");
  t->SetArchivText("Aus dem Archiv");
  EXPECT_EQ(NavigatorChannelCaption(kaka, *t), "KABEL1");
  // The episode text is trimmed and appended as "(3. Teil)".
  EXPECT_EQ(NavigatorTitleText(*t), "Krimi (3. Teil)");
  // 90 minutes from 20:15 ends at 21:45, written with a dot.
  EXPECT_EQ(NavigatorInfoText(*t), "90 Min. bis 21.45");
  // Subtitle and character text are trimmed and joined by a separator character, and the archive
  // text follows on a new line. Without a subtitle only the character text starts the first line.
  EXPECT_EQ(NavigatorDescriptionText(*t), "Der Fall \xC2\xB7 Spannend\nAus dem Archiv");
  t->SetUt("");
  EXPECT_EQ(NavigatorDescriptionText(*t), "Spannend\nAus dem Archiv");
  t->SetDauerMin(0);
  // The info text's parts drop out independently. A zero duration leaves only the end time, a zero
  // end time leaves only the duration, and with both zero the text is empty.
  EXPECT_EQ(NavigatorInfoText(*t), "bis 21.45");
  t->SetEndZeit(0);
  EXPECT_EQ(NavigatorInfoText(*t), "");
  t->SetDauerMin(45);
  EXPECT_EQ(NavigatorInfoText(*t), "45 Min.");
  TChannel* blank = AddChannel(days, "ID7");
  blank->SetDisplayName("");
  // An empty display name falls back to the channel's name.
  EXPECT_EQ(NavigatorChannelCaption(blank, *t), "ID7");
  const char* captions[] = {"Tipp", "Vormittag", "Nachmittag", "Abend", "Nacht"};
  // Block indices 0 to 4 map to the five captions in order, with 0 being the tip block.
  for (int b = 0; b <= 4; ++b) EXPECT_STREQ(NavigatorBlockCaption(b), captions[b]);
}

TEST_F(NavFixture, EntryGeometryAndRowHeights) {
  TChannel* ard = AddChannel(days, "ARD");
  TTeleCasting* a = AddTelecast(*ard, 0, 20, 15, "Titel", 90);  // 5 chars x 6 = 30
  a->SetUt("eins zwei drei");                                    // wraps in 30 px: 3 lines
  TChannel* zdf = AddChannel(days, "ZDF");
  // A zero duration and a zero end time give an empty info text, so this entry gets no info rect
  // content.
  AddTelecast(*zdf, 0, 20, 15, "X", 0)->SetEndZeit(0);
  ShowChannels(filter, {"ARD", "ZDF"});
  // A width of 175 leaves exactly the 30 px the title needs from its 145 px start. "eins zwei"
  // would take 54 px, so the subtitle wraps one word per line, giving three lines.
  Build(145 + 30);
  ASSERT_EQ(layout.RowCount(), 2);
  EXPECT_EQ(layout.Rows().Height(0), kNavigatorBlockRowExpanded);
  const auto& row = layout.Row(1);
  ASSERT_EQ(row.Entries.size(), 2u);
  const auto& e = row.Entries[0];
  const int h = TFixedTextMeasurer::kLineHeight;
  // Entry rects are relative to their row and start after a 3 px top padding.
  EXPECT_EQ(e.ChannelRect, (TDisplayRect{10, 3, 110, 3 + h}));
  EXPECT_EQ(e.TimeRect, (TDisplayRect{100, 3, 145, 3 + h}));
  EXPECT_EQ(e.TitleRect, (TDisplayRect{145, 3, 175, 3 + h}));
  // The info text starts 3 px right of the title's right edge: 175 + 3.
  EXPECT_EQ(e.InfoRect.Left, 178);
  ASSERT_EQ(e.DescriptionRects.size(), 1u);
  EXPECT_EQ(e.DescriptionRects[0], (TDisplayRect{145, 3 + h, 175, 3 + h + 3 * h}));
  // 3 px of padding, one title line and three description lines give 3 + 4h.
  EXPECT_EQ(e.Bottom, 3 + 4 * h);
  // The second entry starts at the first's bottom; no info, no description.
  const auto& f = row.Entries[1];
  EXPECT_EQ(f.Top, e.Bottom);
  EXPECT_TRUE(f.Info.empty());
  // The second entry has its own 3 px of padding and only a title line.
  EXPECT_EQ(f.Bottom, e.Bottom + 3 + h);
  // The row height adds 3 px of bottom padding after the last entry.
  EXPECT_EQ(layout.Rows().Height(1), f.Bottom + 3);
}

TEST_F(NavFixture, CollapsedBlockHidesRowsAndStaysCollapsedNextDay) {
  TChannel* ard = AddChannel(days, "ARD");
  // The day-1 telecasts lie outside this TV day and only appear when the next day is built.
  for (int h : {9, 19, 20, 21}) AddTelecast(*ard, 0, h, 0, "S");
  AddTelecast(*ard, 1, 9, 0, "S");  // the next day's morning
  AddTelecast(*ard, 1, 20, 0, "S");
  ShowChannels(filter, {"ARD"});
  Build();
  const int abend = layout.BlockRowOf(3);
  ASSERT_EQ(abend, 2);
  const int total = layout.Rows().TotalHeight();
  // Collapsing also removes block 3 from filter.ExpandedBlocks, and that set is what the next
  // day's build reads.
  layout.SetExpanded(abend, false, filter);
  EXPECT_FALSE(RowSetHas(filter.ExpandedBlocks, 3));
  EXPECT_EQ(layout.Rows().Height(abend), kNavigatorBlockRowCollapsed);
  // The time rows after the block row are kept with zero height, so row indices do not shift.
  for (int r = abend + 1; r < layout.RowCount(); ++r) EXPECT_EQ(layout.Rows().Height(r), 0);
  EXPECT_LT(layout.Rows().TotalHeight(), total);
  // A point below the collapsed block row hits nothing; inside it hits the block row.
  EXPECT_EQ(layout.HitTest({50, layout.Rows().Top(abend) + 5}).Row, abend);
  // Everything after the collapsed block row is zero high, so a point 1 px below its bottom falls
  // on no row.
  EXPECT_EQ(layout.HitTest({50, layout.Rows().Bottom(abend) + 1}).Row, -1);
  // A hidden time row maps to its block row, the nearest row still on screen.
  EXPECT_EQ(layout.VisibleRowOf(abend + 2), abend);

  // The next day's build takes the collapsed state from the filter, so block 3 stays collapsed
  // there. Block 1 keeps its expanded state.
  layout.Build(&days, TestDay() + 1, filter, measurer, 600);
  const int next = layout.BlockRowOf(3);
  ASSERT_GE(next, 0);
  EXPECT_FALSE(layout.IsExpanded(next));
  EXPECT_EQ(layout.Rows().Height(next + 1), 0);
  EXPECT_TRUE(layout.IsExpanded(layout.BlockRowOf(1)));
  layout.SetExpanded(next, true, filter);
  EXPECT_TRUE(RowSetHas(filter.ExpandedBlocks, 3));
  EXPECT_GT(layout.Rows().Height(next + 1), 0);
}

TEST_F(NavFixture, JumpToTimeInTVDayOrder) {
  TChannel* ard = AddChannel(days, "ARD");
  struct {
    int day, h, m;
  } starts[] = {{0, 6, 0}, {0, 12, 0}, {0, 20, 15}, {0, 23, 30}, {1, 0, 30}, {1, 2, 0}, {1, 5, 0}};
  for (const auto& s : starts) AddTelecast(*ard, s.day, s.h, s.m, "S");
  ShowChannels(filter, {"ARD"});
  Build();
  auto startOf = [this](int row) { return row < 0 ? std::string("-") : FormatTime(layout.Row(row).Start); };
  const struct {
    int h, m;
    const char* row;
  } cases[] = {
      {1, 0, "00:30"},   // in "Nacht", not at the top
      {5, 59, "-"},      // after the last row: the view stays
      {6, 0, "06:00"},   {5, 0, "-"},       {23, 59, "23:30"},
      {20, 15, "20:15"}, {13, 0, "12:00"},  {0, 0, "23:30"},
  };
  // Each time resolves to the row starting at or before it, with hours after midnight counted at
  // the end of the TV day. So 00:00 gives 23:30, 01:00 gives 00:30 and 13:00 gives 12:00. The two
  // early-morning cases give -1, shown as "-".
  for (const auto& c : cases) EXPECT_EQ(startOf(layout.RowForTime(EncodeTime(c.h, c.m, 0))), c.row) << c.h << ":" << c.m;
  // Before the first row: the first row itself.
  days.Day(0)->Clear();
  // After the day is cleared, ARD is added again so the new telecasts have a channel.
  ard = AddChannel(days, "ARD");
  AddTelecast(*ard, 0, 8, 0, "S");
  AddTelecast(*ard, 0, 9, 0, "S");
  Build();
  EXPECT_EQ(startOf(layout.RowForTime(EncodeTime(7, 0, 0))), "08:00");
  EXPECT_EQ(layout.BlockRowOf(1), 0);
  // Without night telecasts block 4 has no block row, and the first row is block 1's.
  EXPECT_EQ(layout.BlockRowOf(4), -1);
}

TEST_F(NavFixture, HitTestFindsTitleOnly) {
  TChannel* ard = AddChannel(days, "ARD");
  AddTelecast(*ard, 0, 20, 15, "Titel");
  TTeleCasting* b = AddTelecast(*ard, 0, 20, 15, "Zweiter");
  ShowChannels(filter, {"ARD"});
  Build();
  // Entry rects are relative to the row, so the probe point adds the row's top in content
  // coordinates.
  const int top = layout.Rows().Top(1);
  const auto& e = layout.Row(1).Entries[1];
  const TTVGuideHit hit = layout.HitTest({e.TitleRect.Left + 2, top + e.TitleRect.Top + 2});
  EXPECT_EQ(hit.Row, 1);
  EXPECT_EQ(hit.Entry, 1);
  EXPECT_EQ(hit.Telecast, b);
  // The returned title rect is translated by the row's top into content coordinates.
  EXPECT_EQ(hit.TitleRect, e.TitleRect.Translated(0, top));
  EXPECT_EQ(layout.HitTest({50, top + e.TitleRect.Top + 2}).Telecast, nullptr);  // on the channel name
  // Only the title's own rect counts: a point past its right edge hits no telecast.
  EXPECT_EQ(layout.HitTest({e.TitleRect.Right + 5, top + e.TitleRect.Top + 2}).Telecast, nullptr);
}

TEST_F(NavFixture, EmptyDay) {
  Build();
  // With no channels the day counts as empty. One channel without telecasts is not empty, yet it
  // yields no rows and no jump target.
  EXPECT_TRUE(layout.IsEmptyDay());
  AddChannel(days, "ARD");
  Build();
  EXPECT_FALSE(layout.IsEmptyDay());
  EXPECT_EQ(layout.RowCount(), 0);
  EXPECT_EQ(layout.RowForTime(EncodeTime(20, 0, 0)), -1);
}
