/*
 * Checks the pure decision helpers behind the shell, each against a table of inputs. They cover
 * reading the command a second start leaves behind, splash progress and bar width, clock checks,
 * dialog text, window frame hit regions and restoring stored window bounds. Each failing row
 * streams its input, so the message names the row. Only the command test touches shared state: it
 * points XDG_RUNTIME_DIR at a fresh folder before opening the shared block and removes that folder
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "core/DateTime.h"
#include "instance/MemoryMappedFile.h"
#include "shell/ShellRules.h"
#include "support/TestHelpers.h"

// The switch is matched case-sensitively at the very start after a single '-' or '/'. A doubled
// dash, other casing, a missing prefix or a leading character all fail, while trailing text and
// further lines do not matter.
TEST(ShellRules, SecondStartCommand) {
  const struct {
    const char* text;
    bool bringToFront;
  } cases[] = {
      {"-bringtofront", true},
      {"/bringtofront", true},
      {"-bringtofront\r\n-other", true},
      {"-bringtofrontnow", true},  // only the position counts
      {"--bringtofront", false},
      {"-BringToFront", false},
      {"bringtofront", false},
      {"x-bringtofront", false},
      {"-", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsBringToFrontCommand(c.text), c.bringToFront) << c.text;
}

TEST(ShellRules, CommandIsTakenFromTheBlockOnce) {
  std::filesystem::path runtime;
  // The block is created below XDG_RUNTIME_DIR, so the variable is pointed at a private folder
  // first; the test then opens its own block and can delete it at the end.
  ASSERT_TRUE(MakeTestFolder("qvx_rules_", runtime));
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  {
    // The block lives in an inner scope so it is closed before remove_all deletes the folder that
    // holds it.
    TMemoryMappedFile block("QuovixMMF", 1000);
    block.WriteString("  \t ");
    // Blanks are trimmed before matching: whitespace alone yields None and leaves the block as it
    // is, while any other text is consumed whether it is understood or not.
    EXPECT_EQ(TakeInstanceCommand(block), TInstanceCommand::None);
    EXPECT_EQ(block.ReadString(), "  \t ");  // a blank block is not cleared
    block.WriteString("  /bringtofront \r\n");
    EXPECT_EQ(TakeInstanceCommand(block), TInstanceCommand::BringToFront);
    EXPECT_EQ(block.ReadString(), "");
    EXPECT_EQ(TakeInstanceCommand(block), TInstanceCommand::None);  // a repeated signal does nothing
    block.WriteString("--bringtofront");
    EXPECT_EQ(TakeInstanceCommand(block), TInstanceCommand::None);
    EXPECT_EQ(block.ReadString(), "");  // cleared although it was not understood
  }
  std::filesystem::remove_all(runtime);
}

// The rows fit 10 + 80 * done / total, truncated: 5 of 10 gives 50 and 1 of 3 gives 10 + 26 = 36.
// With a total of 0 the splash shows 100 whatever done says.
TEST(ShellRules, SplashBar) {
  const struct {
    int32_t total, done, percent;
  } polls[] = {{0, 0, 100}, {0, 7, 100}, {10, 0, 10}, {10, 5, 50}, {10, 10, 90}, {3, 1, 36}};
  for (const auto& p : polls) EXPECT_EQ(SplashPercentFromPoll(p.total, p.done), p.percent) << p.total << "/" << p.done;
  // On a 300-pixel bar, negative percentages give width 0, and values above 100 give the same 296
  // as 100.
  const struct {
    int percent, width;
  } bars[] = {{0, 0}, {-3, 0}, {1, 2}, {50, 149}, {100, 296}, {150, 296}};
  for (const auto& b : bars) EXPECT_EQ(SplashBarWidth(300, b.percent), b.width) << b.percent;
}

TEST(ShellRules, ClockChecks) {
  const TDateTime last = EncodeDateTime(2024, 5, 1, 12, 0);
  const TDateTime minute = 1.0 / 1440;
  EXPECT_FALSE(ClockCheckDue(0, last + 10000 * minute, last));  // 0 means never
  // The interval is in minutes: 4 minutes after the last check is not yet due for an interval of
  // 5, but 6 minutes is.
  EXPECT_FALSE(ClockCheckDue(5, last + 4 * minute, last));
  EXPECT_TRUE(ClockCheckDue(5, last + 6 * minute, last));
  const TDateTime second = 1.0 / 86400;
  // With once set, even a zero offset sets the clock. Otherwise it is set only when the absolute
  // offset exceeds diff seconds (10.2 and -10.5 against 10, but not 9.9), and a negative diff
  // never sets it.
  const struct {
    bool once;
    int32_t diff;
    double offsetSeconds;
    bool set;
  } cases[] = {
      {true, 0, 0, true},      {false, 0, 500, false},    {false, 10, 9.9, false},
      {false, 10, 10.2, true}, {false, 10, -10.5, true}, {false, -1, 100, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShouldSetSystemClock(c.once, c.diff, last + c.offsetSeconds * second, last), c.set)
        << c.once << " " << c.diff << " " << c.offsetSeconds;
  // An interval of 0 maps to the largest int32_t value; other values pass through unchanged.
  EXPECT_EQ(UpdateIntervalHours(0), 2147483647);
  EXPECT_EQ(UpdateIntervalHours(48), 48);
}

TEST(ShellRules, DialogTextAndLogLines) {
  // The text form frames title, message and button row with dashed lines, drops the '&'
  // accelerator markers and joins the buttons with three spaces.
  EXPECT_EQ(MessageDialogAsText("Bestätigen", "Soll das Programm wirklich beendet werden?", {"&Ja", "&Nein"}),
            "---------------------------\nBestätigen\n---------------------------\n"
            "Soll das Programm wirklich beendet werden?\n---------------------------\n"
            "Ja   Nein\n---------------------------\n");
  // Only the CR LF pair is removed; a lone LF and a trailing CR stay.
  EXPECT_EQ(RemoveCrLf("a\r\nb\nc\r"), "ab\nc\r");
}

// In a 200 by 100 window the border band is 5 pixels wide (0 to 4 and 196 to 199 hit, 5 and 195 do
// not). Near a corner the flag reaches further along the edge, so (2,11) and (11,2) still count as
// top-left. A window that cannot be resized only reports the caption as a move area.
TEST(ShellRules, FrameHitTest) {
  const int caption = 27;
  const struct {
    int x, y;
    bool resizable;
    unsigned hit;
  } cases[] = {
      {0, 50, true, fhLeft},          {4, 50, true, fhLeft},           {5, 50, true, fhNone},
      {196, 50, true, fhRight},       {195, 50, true, fhNone},         {100, 4, true, fhTop},
      {100, 5, true, fhMove},         {100, 96, true, fhBottom},       {0, 0, true, fhLeft | fhTop},
      {2, 11, true, fhLeft | fhTop},  {11, 2, true, fhLeft | fhTop},   {199, 99, true, fhRight | fhBottom},
      {199, 0, true, fhRight | fhTop}, {0, 50, false, fhNone},         {0, 10, false, fhMove},
      {100, 60, true, fhNone},        {-1, 50, true, fhNone},          {200, 50, true, fhNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FrameHitTest(200, 100, c.x, c.y, caption, c.resizable), c.hit) << c.x << "," << c.y;
}

TEST(ShellRules, StoredWindowBounds) {
  // All zeros centres the window and a size of -1 by -1 maximises it. Any other rectangle is
  // placed as stored, even with zero size.
  EXPECT_EQ(WindowRestoreKind({0, 0, 0, 0}), TRestoreKind::Centre);
  EXPECT_EQ(WindowRestoreKind({10, 20, -1, -1}), TRestoreKind::Maximise);
  EXPECT_EQ(WindowRestoreKind({10, 20, 0, 0}), TRestoreKind::Place);
  EXPECT_EQ(WindowRestoreKind({0, 0, 300, 200}), TRestoreKind::Place);
}
