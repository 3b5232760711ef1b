/*
 * Tests TLogging and its helpers: level names, which modes accept which levels, the message list,
 * the exact file line format, where lines go for each output set, how lines owed to an unwritable
 * file are kept and written later, trimming of a large file, exception logging, logging from many
 * threads and the process-wide current logger. A fixed clock makes every time stamp the same. File
 * tests run in the fresh folder TempDirTest provides. TLoggingRichEdit is checked against a fake
 * control, and TLstLogger is tested as a bounded queue.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "logging/Logging.h"
#include "logging/TestDir.h"

namespace fs = std::filesystem;

namespace {
// 05.03.2024 07:08:09:045
TDateTime FixedTime() { return EncodeDateTime(2024, 3, 5, 7, 8, 9, 45); }

// Gives "<missing>" when the file cannot be read, so expectations tell an absent file from an
// empty one.
std::string Read(const std::string& path) {
  std::string s;
  return TryReadWholeFile(path, s) ? s : std::string("<missing>");
}

// Writes exactly size bytes of 'x' with a newline at indexes 99, 199, and so on.
void WriteFiller(const std::string& path, size_t size) {
  std::string data(size, 'x');
  for (size_t i = 99; i < size; i += 100) data[i] = '\n';
  std::ofstream(path, std::ios::binary) << data;
}
}  // namespace

// Levels 0 to 3 have names padded to seven characters. Every other value gives "", and a file line
// for it then starts with the colon.
TEST(LogLevelName, NamesAreSevenCharactersOrEmpty) {
  const struct {
    TLogLevel level;
    const char* name;
  } cases[] = {{0, "Info   "}, {1, "Warnung"}, {2, "Fehler "}, {3, "Assert "}, {4, ""}, {7, ""}, {255, ""}};
  for (const auto& c : cases) EXPECT_EQ(LogLevelName(c.level), c.name) << int(c.level);
}

// Mode 0 accepts nothing, mode 1 every level, mode 2 levels 1 to 3, and modes 3 and 9 nothing.
// LogOutputFromNumber maps 0, 1 and 2 to one output each, and 3 to no output.
TEST(LogModeAccepts, ModesAndLevels) {
  const struct {
    TLogMode mode;
    TLogLevel level;
    bool accepted;
  } cases[] = {{0, 0, false}, {0, 2, false}, {1, 0, true},  {1, 3, true},  {1, 7, true},  {2, 0, false},
               {2, 1, true},  {2, 3, true},  {2, 4, false}, {3, 1, false}, {9, 2, false}};
  for (const auto& c : cases)
    EXPECT_EQ(LogModeAccepts(c.mode, c.level), c.accepted) << int(c.mode) << "/" << int(c.level);
  EXPECT_EQ(LogOutputFromNumber(0), loDebugOutput);
  EXPECT_EQ(LogOutputFromNumber(1), loFile);
  EXPECT_EQ(LogOutputFromNumber(2), loList);
  EXPECT_EQ(LogOutputFromNumber(3), 0);
}

// Levels are stored as given, and Delete shifts later entries down. After deleting entry 0 the
// empty text sits at index 0 and index 2 is out of range.
TEST(LogMessageList, EntriesAndBadIndexes) {
  TLogMessageList l;
  l.Add("eins", 1);
  l.Add("", 3);
  l.Add("zwölf", 12);
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Text(0), "eins");
  EXPECT_EQ(l.Level(1), 3);
  EXPECT_EQ(l.Text(2), "zwölf");
  EXPECT_EQ(l.Level(2), 12);  // kept whole, not cut to one digit
  l.Delete(0);
  EXPECT_EQ(l.Text(0), "");
  EXPECT_THROW(l.Text(2), std::out_of_range);
  EXPECT_THROW(l.Level(-1), std::out_of_range);
  EXPECT_THROW(l.Delete(5), std::out_of_range);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
}

class LoggingFileTest : public TempDirTest {};

// A file line is level name, ": ", time stamp, " - ", text and CRLF. With only loFile nothing
// stays in the list.
TEST_F(LoggingFileTest, FileLinesAreExactWindows1252WithCrLf) {
  const std::string file = Path("Quovix.log");
  TLogging log(lmAll, file, loFile, false);
  log.SetClock(FixedTime);
  log.Log("Start", llInfo);
  log.Log("text", llWarning);
  log.Log("Größe 100%", llError);
  log.Log("kaputt", llAssert);
  log.Log("sieben", 7);
  EXPECT_EQ(Read(file),
            "Info   : 05.03.2024 07:08:09:045 - Start\r\n"
            "Warnung: 05.03.2024 07:08:09:045 - text\r\n"
            "Fehler : 05.03.2024 07:08:09:045 - Gr\xF6\xDF" "e 100%\r\n"
            "Assert : 05.03.2024 07:08:09:045 - kaputt\r\n"
            ": 05.03.2024 07:08:09:045 - sieben\r\n");
  EXPECT_EQ(log.ListCount(), 0);
}

// Mode 5 accepts no level, so like lmNone it never creates the file even with the list enabled.
TEST_F(LoggingFileTest, ModeDecidesWhatIsWritten) {
  const struct {
    TLogMode mode;
    const char* expected;
  } cases[] = {{lmNone, "<missing>"},
               {lmAll, "Info   : 05.03.2024 07:08:09:045 - i\r\nWarnung: 05.03.2024 07:08:09:045 - w\r\n"},
               {lmWarnings, "Warnung: 05.03.2024 07:08:09:045 - w\r\n"},
               {5, "<missing>"}};
  for (const auto& c : cases) {
    const std::string file = Path("mode" + std::to_string(c.mode) + ".log");
    TLogging log(c.mode, file, loFile | loList, false);
    log.SetClock(FixedTime);
    log.Log("i", llInfo);
    log.Log("w", llWarning);
    EXPECT_EQ(Read(file), c.expected) << int(c.mode);
  }
}

// With no output set, lines still go to the list. loDebugOutput writes level name, ": ", text and
// "\n" to stderr without a time stamp. List entries hold time stamp and text but no level name.
TEST_F(LoggingFileTest, OutputsDecideWhereLinesGo) {
  const struct {
    TLogOutputs outputs;
    bool file;
    int listed;
    const char* stderrText;
  } cases[] = {{0, false, 2, ""},
               {loList, false, 2, ""},
               {loFile, true, 0, ""},
               {loDebugOutput, false, 0, "Info   : eins\nFehler : zwei\n"},
               {loFile | loList, true, 2, ""},
               {loFile | loList | loDebugOutput, true, 2, "Info   : eins\nFehler : zwei\n"}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string file = Path("out" + std::to_string(n++) + ".log");
    TLogging log(lmAll, file, c.outputs, false);
    log.SetClock(FixedTime);
    ::testing::internal::CaptureStderr();
    log.Log("eins", llInfo);
    log.Log("zwei", llError);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.stderrText) << int(c.outputs);
    // Each line once in the file, also when it is listed too.
    EXPECT_EQ(Read(file), c.file ? "Info   : 05.03.2024 07:08:09:045 - eins\r\n"
                                   "Fehler : 05.03.2024 07:08:09:045 - zwei\r\n"
                                 : "<missing>")
        << int(c.outputs);
    const TLogMessageList list = log.CopyOfList();
    ASSERT_EQ(list.Count(), c.listed) << int(c.outputs);
    if (c.listed) {
      EXPECT_EQ(list.Text(1), "05.03.2024 07:08:09:045 - zwei");
      EXPECT_EQ(list.Level(1), llError);
    }
  }
}

// A directory with the log's name makes opening it for writing fail, so both lines are kept in the
// list. The first write that succeeds puts them in order before the new line, empties the list and
// drops nothing.
TEST_F(LoggingFileTest, UnwritableFileKeepsLinesUntilTheyCanBeWritten) {
  const std::string file = Path("Quovix.log");
  fs::create_directory(file);  // opening it for writing fails
  TLogging log(lmAll, file, loFile, false);
  log.SetClock(FixedTime);
  log.Log("eins", llInfo);
  log.Log("zwei", llWarning);
  ASSERT_EQ(log.ListCount(), 2);
  fs::remove(file);
  log.Log("drei", llError);
  EXPECT_EQ(Read(file),
            "Info   : 05.03.2024 07:08:09:045 - eins\r\n"
            "Warnung: 05.03.2024 07:08:09:045 - zwei\r\n"
            "Fehler : 05.03.2024 07:08:09:045 - drei\r\n");
  EXPECT_EQ(log.ListCount(), 0);
  EXPECT_EQ(log.DroppedLines(), 0u);
}

// 8000 lines of about 100 bytes owe roughly 800 KB. The owed lines are held to 400 KB by dropping
// the oldest and counting them, while the newest stays last. Once writable, the file also stays
// within 400 KB and ends with that newest owed line and the new one.
TEST_F(LoggingFileTest, OwedLinesAreBoundedAndTheNewestSurvive) {
  const std::string file = Path("Quovix.log");
  fs::create_directory(file);
  TLogging log(lmAll, file, loFile, false);
  log.SetClock(FixedTime);
  const std::string pad(70, 'p');
  const int lines = 8000;  // about 800 KB owed
  for (int i = 0; i < lines; ++i) log.Log(pad + std::to_string(i), llInfo);
  EXPECT_GT(log.DroppedLines(), 0u);
  const TLogMessageList owed = log.CopyOfList();
  size_t bytes = 0;
  for (int i = 0; i < owed.Count(); ++i) bytes += owed.Text(i).size();
  EXPECT_LE(bytes, 400u * 1024);
  EXPECT_EQ(owed.Text(owed.Count() - 1), "05.03.2024 07:08:09:045 - " + pad + std::to_string(lines - 1));
  fs::remove(file);
  log.Log("danach", llInfo);
  const std::string content = Read(file);
  EXPECT_LE(content.size(), 400u * 1024);
  EXPECT_TRUE(content.ends_with(pad + std::to_string(lines - 1) + "\r\nInfo   : 05.03.2024 07:08:09:045 - danach\r\n"));
}

// The limit is checked after appending: a file over 409600 bytes is cut to its last 204800, and
// one at exactly 409600 is left alone. Example: 409560 bytes plus the 41-byte line is 409601, so
// the file becomes 204800 bytes.
TEST_F(LoggingFileTest, TrimKeepsTheLast200KBOnlyAbove400KB) {
  const std::string line = "Warnung: 05.03.2024 07:08:09:045 - text\r\n";
  const struct {
    long long sizeBefore;
    long long sizeAfter;
  } cases[] = {
      {409601, 204800},                                          // over the limit before the line
      {409600 - static_cast<long long>(line.size()), 409600},   // exactly at the limit afterwards: left alone
      {409601 - static_cast<long long>(line.size()), 204800},   // one byte over afterwards
      {0, static_cast<long long>(line.size())},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string file = Path("trim" + std::to_string(n++) + ".log");
    if (c.sizeBefore) WriteFiller(file, static_cast<size_t>(c.sizeBefore));
    const std::string before = Read(file);
    TLogging log(lmAll, file, loFile, false);
    log.SetClock(FixedTime);
    log.Log("text", llWarning);
    const std::string after = Read(file);
    EXPECT_EQ(static_cast<long long>(after.size()), c.sizeAfter) << c.sizeBefore;
    const std::string whole = (c.sizeBefore ? before : std::string()) + line;
    // Whatever the size, the file must be the tail of the old content followed by the new line.
    EXPECT_EQ(after, whole.substr(whole.size() - after.size())) << c.sizeBefore;
  }
}

// The entry is the class name, ": ", what() and, when given, the context in parentheses, logged at
// llError. Standard classes keep their std:: prefix.
TEST_F(LoggingFileTest, LogExceptionNamesTheClass) {
  TLogging log(lmAll, Path("x.log"), loList, false);
  log.SetClock(FixedTime);
  log.LogException(std::runtime_error("kaputt"), "Laden");
  log.LogException(EFileError("fehlt 50%"));
  const TLogMessageList l = log.CopyOfList();
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Text(0), "05.03.2024 07:08:09:045 - std::runtime_error: kaputt (Laden)");
  EXPECT_EQ(l.Level(0), llError);
  EXPECT_EQ(l.Text(1), "05.03.2024 07:08:09:045 - EFileError: fehlt 50%");
}

// The last constructor argument true makes this logger the current one, so LogCurrent reaches it.
// Each of the 800 lines from four threads must arrive whole, with " - Faden " at offset 32, right
// after the 9-byte level part and 23-byte time stamp.
TEST_F(LoggingFileTest, LoggingFromManyThreadsGivesWholeLines) {
  const std::string file = Path("Quovix.log");
  TLogging log(lmAll, file, loFile, true);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) TLogging::LogCurrent("Faden " + std::to_string(t) + " Zeile " + std::to_string(i), llInfo);
    });
  for (auto& t : threads) t.join();
  const auto lines = SplitLines(Read(file));
  ASSERT_EQ(lines.size(), 800u);
  for (const auto& l : lines) EXPECT_TRUE(l.starts_with("Info   : ") && l.find(" - Faden ") == 32) << l;
}

// Without a registered logger, CurrentLogger gives an inactive lmNone logger whose file is the
// program path with ".log". A logger built with the default last argument replaces it while it
// lives, and one built with false never does.
TEST(CurrentLogger, RegistrationFollowsLifetime) {
  TLogging& inactive = TLogging::CurrentLogger();
  EXPECT_EQ(inactive.Mode(), lmNone);
  EXPECT_EQ(inactive.FileName(), ChangeFileExt(ProgramFilePath(), ".log"));
  {
    TLogging a(lmAll, "/tmp/a.log", loList);
    EXPECT_EQ(&TLogging::CurrentLogger(), &a);
    {
      TLogging quiet(lmAll, "/tmp/b.log", loList, false);
      EXPECT_EQ(&TLogging::CurrentLogger(), &a);
    }
    EXPECT_EQ(&TLogging::CurrentLogger(), &a);  // freeing another logger leaves it
    TLogging::LogCurrent("über current", llInfo);
    EXPECT_EQ(a.ListCount(), 1);
  }
  EXPECT_EQ(&TLogging::CurrentLogger(), &inactive);  // made once, reused
}

// Eight threads asking at once must all get the same logger object.
TEST(CurrentLogger, FirstUseFromManyThreadsMakesOneLogger) {
  std::vector<std::thread> threads;
  std::vector<TLogging*> seen(8);
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &TLogging::CurrentLogger(); });
  for (auto& t : threads) t.join();
  for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}

namespace {
// Records each appended line with its colour and counts scroll requests, standing in for a rich
// edit control.
struct TFakeRichEdit : IRichEditLog {
  std::vector<std::pair<std::string, TLogColor>> lines;
  int scrolls = 0;
  void AppendLine(std::string_view text, TLogColor color) override { lines.emplace_back(std::string(text), color); }
  void ScrollToCaret() override { ++scrolls; }
};
}  // namespace

// Info is grey, warnings dark red, errors and asserts red, and unknown levels black. All chosen
// lines are appended before a single scroll. The level set filters which entries are shown.
TEST(LoggingRichEdit, ShowsChosenLevelsInTheirColours) {
  TLoggingRichEdit log(lmAll, "/tmp/unused.log", loList, false);
  log.SetClock(FixedTime);
  log.Log("i", llInfo);
  log.Log("w", llWarning);
  log.Log("e", llError);
  log.Log("a", llAssert);
  log.Log("s", 7);
  TFakeRichEdit all;
  log.ShowInRichEdit(all, AllLogLevels());
  const std::vector<std::pair<std::string, TLogColor>> expected = {
      {"05.03.2024 07:08:09:045 - i", {128, 128, 128}}, {"05.03.2024 07:08:09:045 - w", {128, 0, 0}},
      {"05.03.2024 07:08:09:045 - e", {255, 0, 0}},     {"05.03.2024 07:08:09:045 - a", {255, 0, 0}},
      {"05.03.2024 07:08:09:045 - s", {0, 0, 0}}};
  EXPECT_EQ(all.lines, expected);
  EXPECT_EQ(all.scrolls, 1);
  EXPECT_EQ(log.ListCount(), 5);  // showing leaves the list alone

  TFakeRichEdit some;
  TLogLevelSet levels;
  levels.set(llWarning).set(llAssert);
  log.ShowInRichEdit(some, levels);
  ASSERT_EQ(some.lines.size(), 2u);
  EXPECT_EQ(some.lines[1].first, "05.03.2024 07:08:09:045 - a");
  log.ClearList();
  EXPECT_EQ(log.ListCount(), 0);
}

// With room for 3, five adds all report success while z1 and z2 are dropped; z3's level is 3 % 4 =
// 3. After Close, Add returns false and counts its line as dropped, but lines already queued can
// still be popped.
TEST(LstLogger, FullQueueDropsTheOldestAndClosedRefuses) {
  TLstLogger q(3);
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(q.Add("z" + std::to_string(i), static_cast<TLogLevel>(i % 4)));
  EXPECT_EQ(q.Dropped(), 2u);
  std::string text;
  TLogLevel level = 0;
  ASSERT_TRUE(q.Pop(text, level));
  EXPECT_EQ(text, "z3");
  EXPECT_EQ(level, 3);
  q.Close();
  EXPECT_FALSE(q.Add("spät", 0));
  EXPECT_EQ(q.Dropped(), 3u);
  EXPECT_EQ(q.Count(), 2);  // what was queued can still be taken
}
