/*
 * Checks the cool hint's layout rules as plain functions: the text width chosen by detail length,
 * the window width against the button row, button positions, button states around a programme's
 * start and end, and keeping the hint inside the screen. WithDetail builds a programme with a
 * fixed title and genre, so only the detail texts vary between cases.
 */
#include <gtest/gtest.h>

#include "display/hint/TVGuideCoolHintLayout.h"

namespace {

// The programme view's values: text widths 135 and 284.
constexpr int kMin = 135, kMax = 284;

// Title and genre stay fixed, so only ut2 and hinweis change the counted character total from case
// to case.
std::unique_ptr<TTeleCasting> WithDetail(std::string ut2, std::string hinweis = {}) {
  auto t = std::make_unique<TTeleCasting>();
  t->SetTitel("Tatort");
  t->SetChar("Krimi");
  t->SetUt2(std::move(ut2));
  t->SetHinweis(std::move(hinweis));
  return t;
}

}  // namespace

TEST(CoolHintWidth, ByDetailLengthInCharacters) {
  // The table pins the steps: up to 160 characters give 145, 161 to 600 give 290, and 601 or more
  // give 403. The pairs 160/161 and 600/601 sit on each side of a step.
  struct Case { std::string ut2; int width; } cases[] = {
      {"", 145},
      {std::string(145, 'a'), 145},
      {std::string(160, 'a'), 145},
      {std::string(161, 'a'), 290},
      {std::string(600, 'a'), 290},
      {std::string(601, 'a'), 403},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HintTextWidth(*WithDetail(c.ut2), kMin, kMax, 999), c.width) << c.ut2.size();
  // 160 umlauts are 320 bytes but 160 characters: still the narrow width.
  std::string umlauts;
  for (int i = 0; i < 160; ++i) umlauts += "ä";
  EXPECT_EQ(HintTextWidth(*WithDetail(umlauts), kMin, kMax, 999), 145);
  // One ASCII character more makes 161 characters, which crosses into 290.
  EXPECT_EQ(HintTextWidth(*WithDetail(umlauts + "x"), kMin, kMax, 999), 290);
  // The four texts count together.
  EXPECT_EQ(HintTextWidth(*WithDetail(std::string(100, 'a'), std::string(61, 'b')), kMin, kMax, 999), 290);
}

TEST(CoolHintWidth, WithoutDetailsTitlePlus26ButAtLeastTheButtonRow) {
  TTeleCasting t;
  t.SetTitel("Nachrichten");
  // Guards the premise that a programme with only a title takes the no-detail path.
  ASSERT_TRUE(t.IsWithoutDetails());
  const THintButtons buttons = DefaultHintButtons();
  EXPECT_EQ(HintButtonRowWidth(buttons), 190);
  // Title width 80 plus 26 gives 106.
  EXPECT_EQ(HintTextWidth(t, kMin, kMax, 80), 106);
  // The window takes the larger of the text and the button row. Here max(106, 190) is 190, while
  // title width 200 gives 226, which is wider than the row.
  EXPECT_EQ(HintWindowWidth(t, kMin, kMax, 80, buttons), 190);
  EXPECT_EQ(HintWindowWidth(t, kMin, kMax, 200, buttons), 226);
  EXPECT_EQ(HintWindowWidth(*WithDetail(""), kMin, kMax, 0, buttons), 190);  // short texts get the row's width
  EXPECT_EQ(HintWindowWidth(*WithDetail(std::string(601, 'a')), kMin, kMax, 0, buttons), 403);
}

TEST(CoolHintButtons, Positions) {
  THintButtons b = DefaultHintButtons();
  // With the text area at 3 and 190 wide, the left group starts at 5 and steps by 18 (5, 23, 41).
  // The right group counts in from the right edge: 170, 152, then a wider gap to 122 and 104.
  PlaceHintButtons(b, 3, 190);
  EXPECT_EQ(b[hbRecommend].Left, 5);
  EXPECT_EQ(b[hbReminder].Left, 23);
  EXPECT_EQ(b[hbFavourite].Left, 41);
  EXPECT_EQ(b[hbShopping].Left, 170);
  EXPECT_EQ(b[hbAmazon].Left, 152);
  EXPECT_EQ(b[hbEbay].Left, 122);
  EXPECT_EQ(b[hbResearch].Left, 104);
  // With a picture the text area moves right and the left group with it.
  PlaceHintButtons(b, 3 + 126, 316);
  // Moving the text area right by 126 and widening it to 316 shifts the left group by 126 (5 to
  // 131) and puts the rightmost button at 316 minus 20.
  EXPECT_EQ(b[hbRecommend].Left, 131);
  EXPECT_EQ(b[hbShopping].Left, 296);
  // A hidden button leaves no gap.
  b[hbReminder].Visible = false;
  PlaceHintButtons(b, 3, 190);
  // With Reminder hidden, Favourite takes Reminder's slot at 23.
  EXPECT_EQ(b[hbFavourite].Left, 23);
}

TEST(CoolHintButtons, ReminderAndRecommendStates) {
  const TDateTime start = EncodeDateTime(2026, 12, 13, 20, 15), end = EncodeDateTime(2026, 12, 13, 21, 45);
  // A step of 1.0/1440 before start still allows a reminder. At start itself it is refused as
  // already running, and at end as already over.
  EXPECT_EQ(ReminderButtonState(start - 1.0 / 1440, start, end), (THintButtonState{true, "An Sendung erinnern..."}));
  EXPECT_EQ(ReminderButtonState(start, start, end),
            (THintButtonState{false, "An Sendung erinnern nicht möglich: Sendung läuft bereits."}));
  EXPECT_EQ(ReminderButtonState(end, start, end),
            (THintButtonState{false, "An Sendung erinnern nicht möglich: Sendung bereits beendet."}));
  EXPECT_EQ(RecommendButtonState(start - 1, start, end),
            (THintButtonState{true, "Sendung per E-Mail empfehlen..."}));
  // Recommend follows the same split: allowed before start, refused as running inside the
  // broadcast, and refused as over after end.
  EXPECT_EQ(RecommendButtonState(start + 0.01, start, end),
            (THintButtonState{false, "Sendung per E-Mail empfehlen nicht möglich: Sendung läuft bereits."}));
  EXPECT_EQ(RecommendButtonState(end + 1, start, end),
            (THintButtonState{false, "Sendung per E-Mail empfehlen nicht möglich: Sendung bereits beendet."}));
}

TEST(CoolHintPlacement, StaysInsideTheAvailableArea) {
  const THintRect screen{0, 0, 1280, 770};
  // 1100 + 300 passes 1280, so Left becomes 980. -50 is pulled to 0, and 700 + 200 passes 770, so
  // Top becomes 570. A rect larger than the area is cut down to the area itself.
  struct Case { THintRect in, out; } cases[] = {
      {{100, 100, 300, 200}, {100, 100, 300, 200}},
      {{1100, 100, 300, 200}, {980, 100, 300, 200}},
      {{-50, 700, 300, 200}, {0, 570, 300, 200}},
      {{10, 10, 2000, 900}, {0, 0, 1280, 770}},
  };
  for (const auto& c : cases) EXPECT_EQ(KeepHintInside(c.in, screen), c.out) << c.in.Left << "," << c.in.Top;
}
