/*
 * Checks the filtering and panning rules the TV guide views apply: whether a time falls in a
 * two-hour slot, how row sets are written and parsed, how TTVGuideFilter matches a telecast by
 * category, time range and text mask, how Assign copies a filter, and how TTVGuidePanning turns
 * mouse moves into scroll offsets. The filter's text match uses a mask that only exists after
 * PrepareMask and disappears again with ReleaseMask, so SearchText must be prepared again after
 * each change. Panning is a state machine: MouseDown records a start, MouseMove activates it and
 * returns offsets, and releasing the button ends it.
 */
#include <gtest/gtest.h>

#include "display/DisplayTestData.h"
#include "display/views/TVGuideFilter.h"
#include "display/views/TVGuidePanning.h"

namespace {

// A time on the shared test day; the optional seconds allow the one-second boundary cases.
TDateTime At(int h, int m, int s = 0) { return TestDay() + EncodeTime(h, m, s); }

}  // namespace

// The cases show the slot shifted back by one second: 05:59:59 already counts for 06:00 to 08:00,
// while 07:59:59 belongs to the next slot.
TEST(InTimeSlot, StartBelongsToTheSlotAndEndToTheNext) {
  const TDateTime six = 6.0 / 24, eight = 8.0 / 24;
  struct Case { TDateTime t; bool in; } cases[] = {
      {At(6, 0), true}, {At(7, 59, 58), true}, {At(7, 59, 59), false}, {At(8, 0), false},
      {At(5, 59, 59), true}, {At(5, 59, 58), false}};
  for (const auto& c : cases) EXPECT_EQ(InTimeSlot(c.t, six, eight), c.in) << FormatTimeSeconds(c.t);
  // An end of 1.0 is midnight. 23:59 is still inside 18:00 to 24:00, but 00:00 of the same date is
  // not.
  EXPECT_TRUE(InTimeSlot(At(23, 59), 18.0 / 24, 1.0));
  EXPECT_FALSE(InTimeSlot(At(0, 0), 18.0 / 24, 1.0));
}

// Each row number is one digit. Parsing keeps every digit and ignores any other character, so "3
// und 1" gives rows 1 and 3, "0x4" equals "4;0", and "40" gives rows 0 and 4. Formatting always
// lists the rows in ascending order, joined with ";".
TEST(RowSets, FormatAndParse) {
  EXPECT_EQ(FormatRowSet(kAllRows), "0;1;2;3;4");
  EXPECT_EQ(FormatRowSet(0), "");
  EXPECT_EQ(FormatRowSet(ParseRowSet("3 und 1")), "1;3");
  EXPECT_EQ(ParseRowSet("4;0"), ParseRowSet("0x4"));
  EXPECT_EQ(FormatRowSet(ParseRowSet("40")), "0;4");
}

// Without UseTimeTo only the start minute itself matches. A TimeTo of 0 with UseTimeTo means
// midnight and covers the rest of the day. A TimeTo earlier than TimeFrom wraps past midnight, and
// its end minute still matches.
TEST(TVGuideFilter, TimeRanges) {
  TChannel channel;
  TTVGuideFilter f;
  f.TimeRangeActive = true;
  struct Case {
    const char* what;
    TDateTime from, to;
    bool useTo;
    int h, m;
    bool match;
  } cases[] = {
      {"only from: its minute", EncodeTime(20, 0, 0), 0, false, 20, 0, true},
      {"only from: the next minute", EncodeTime(20, 0, 0), 0, false, 20, 1, false},
      {"from to", EncodeTime(20, 0, 0), EncodeTime(22, 0, 0), true, 22, 0, true},
      {"from to, after", EncodeTime(20, 0, 0), EncodeTime(22, 0, 0), true, 22, 1, false},
      {"to midnight: rest of the day", EncodeTime(20, 0, 0), 0, true, 23, 59, true},
      {"to midnight: not before", EncodeTime(20, 0, 0), 0, true, 19, 58, false},
      {"across midnight: evening", EncodeTime(22, 0, 0), EncodeTime(2, 0, 0), true, 23, 0, true},
      {"across midnight: night", EncodeTime(22, 0, 0), EncodeTime(2, 0, 0), true, 1, 30, true},
      {"across midnight: its end minute", EncodeTime(22, 0, 0), EncodeTime(2, 0, 0), true, 2, 0, true},
      {"across midnight: day", EncodeTime(22, 0, 0), EncodeTime(2, 0, 0), true, 12, 0, false},
  };
  for (const auto& c : cases) {
    f.TimeFrom = TestDay() + c.from;  // only the time of day counts
    f.TimeTo = c.to;
    f.UseTimeTo = c.useTo;
    EXPECT_EQ(f.Matches(*AddTelecast(channel, 0, c.h, c.m, "x")), c.match) << c.what;
  }
}

// A trailing "*" is added unless the text ends in "?", so "tatort" matches a title that starts
// with it, ignoring case, while "Tod" needs a leading "*". The description search also finds the
// subtitle, the director behind "Regie: ", the actor text behind "Mit" and the Char field. An
// empty text matches everything.
TEST(TVGuideFilter, MatchesInOrderCategoryTimeMask) {
  TChannel channel;
  TTVGuideFilter f;
  TTeleCasting* t = AddTelecast(channel, 0, 20, 15, "Tatort: Tod am See");
  t->SetKategorie("Krimi ");
  t->SetUt("Folge 7");
  t->SetReg("Anna Berg");
  t->Actors().Add(std::make_unique<TTeleCastingActor>("Kommissar", "Max Roth"));
  t->SetChar("Spannung");
  f.TextFilterActive = true;
  struct Case {
    const char* text;
    bool inDescription;
    bool match;
  } cases[] = {
      {"tatort", false, true},  // trailing star only: the text starts the title
      {"Tod", false, false},    {"*Tod", false, true},   {"Tatort?", false, false},  // ends in "?": no star added
      {"Folge", false, false},  {"Folge", true, true},   {"Mit Max", true, true},
      {"*Regie: Anna", true, true}, {"Spann", true, true}, {"Tat[", false, false},
      {"", false, true},  // an empty text filters nothing
  };
  for (const auto& c : cases) {
    f.SearchText = c.text;
    f.SearchInDescription = c.inDescription;
    // The mask is rebuilt for each case, because SearchText and SearchInDescription are only read
    // when it is prepared.
    f.PrepareMask();  // an unclosed "[" never raises here
    EXPECT_EQ(f.Matches(*t), c.match) << c.text;
  }
  f.SearchText = "tatort";
  f.PrepareMask();
  // The excluded category is compared ignoring case and the stored "Krimi " trailing space, and it
  // rejects the telecast even though its title matches.
  f.ExcludedCategories().Add("KRIMI");
  EXPECT_FALSE(f.Matches(*t));  // category first, before a matching title
  f.ExcludedCategories().Clear();
  // Without UseTimeTo a range of 06:00 matches only that minute, so the 20:15 telecast is
  // rejected.
  f.TimeRangeActive = true;
  f.TimeFrom = EncodeTime(6, 0, 0);
  EXPECT_FALSE(f.Matches(*t));
  // After ReleaseMask no text test applies, so even "nothing" lets the telecast pass.
  f.ReleaseMask();
  f.TimeRangeActive = false;
  f.SearchText = "nothing";
  EXPECT_TRUE(f.Matches(*t));  // without a prepared mask every telecast passes
}

TEST(TVGuideFilter, AssignCopiesFieldsAndRebuildsTheMask) {
  TTVGuideFilter a, b;
  a.TextFilterActive = true;
  a.SearchText = "Tat";
  a.ShownRows = ParseRowSet("1;2");
  a.ShownChannels().Add("ARD");
  a.ExcludedCategories().Add("Sport");
  a.PrepareMask();
  // Assign builds its own mask from the copied text instead of sharing a's pointer. The copied
  // lists find their entries ignoring case.
  b.Assign(a);
  ASSERT_NE(b.Mask(), nullptr);
  EXPECT_NE(b.Mask(), a.Mask());
  EXPECT_TRUE(b.Mask()->Matches("tatort"));
  EXPECT_EQ(b.ShownRows, a.ShownRows);
  EXPECT_TRUE(b.ShownChannels().Contains("ard"));
  EXPECT_TRUE(b.ExcludedCategories().Contains("SPORT"));
}

// Panning button 2 is the middle button; a press with any other button records nothing, so later
// moves return no offset.
TEST(Panning, StartMoveInvertAndEnd) {
  TTVGuideViewSettings s;
  s.PanningButton = 2;
  s.PanningStepWidth = 2;
  TTVGuidePanning p;
  p.MouseDown(TPanButton::Left, {10, 10}, s);  // not the panning button
  EXPECT_FALSE(p.MouseMove({20, 20}, true, {0, 0}, s));
  p.MouseDown(TPanButton::Middle, {10, 10}, s);
  EXPECT_FALSE(p.MouseMove({10, 10}, true, {0, 0}, s));  // same point: nothing yet
  EXPECT_FALSE(p.Active());
  // Worked offset: the mouse moved by (5, -3) from the start, times a step width of 2 gives (10,
  // -6), and the passed offset (-100, -50) becomes (-90, -56). The first move with an actual
  // change starts panning.
  auto offset = p.MouseMove({15, 7}, true, {-100, -50}, s);
  ASSERT_TRUE(offset);
  EXPECT_TRUE(p.Active());
  EXPECT_TRUE(p.StartedNow());
  EXPECT_EQ(offset->X, -90);
  EXPECT_EQ(offset->Y, -56);
  // The next move is taken from the previous point: +1 in x times 2 is 2, inverted to -2, so -90
  // becomes -92; y did not move.
  s.PanningInvertAxisX = true;
  offset = p.MouseMove({16, 7}, true, {-90, -56}, s);
  EXPECT_EQ(offset->X, -92);
  EXPECT_EQ(offset->Y, -56);
  // A move without the button held ends panning, and End afterwards reports nothing further to
  // finish.
  EXPECT_FALSE(p.MouseMove({17, 7}, false, {0, 0}, s));  // button no longer held
  EXPECT_FALSE(p.Active());
  EXPECT_FALSE(p.End());
  // With panning disabled even the right button records no start point.
  s.PanningEnabled = false;
  p.MouseDown(TPanButton::Middle, {1, 1}, s);
  EXPECT_FALSE(p.HasStart());
  // A drop on column 0, the time column, is moved to column 1; other columns keep their position.
  EXPECT_EQ(ColumnDropPosition(0), 1);
  EXPECT_EQ(ColumnDropPosition(3), 3);
}
