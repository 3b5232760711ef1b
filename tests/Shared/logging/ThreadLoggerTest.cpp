/*
 * Tests TThreadLogger, which takes lines from any thread and hands them through a dispatcher to a
 * TLoggingRichEdit writer and an optional display callback on the thread that drains the
 * dispatcher. Cases cover how debug and switches set mode and outputs, which texts are dropped,
 * ordering across workers, FlushAndStop and destruction with a hand-over still pending, queue
 * overflow and a throwing display. Process arguments are emptied before and after each test so one
 * case's switches never leak into another.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/FileUtils.h"
#include "core/MainThread.h"
#include "core/StrUtils.h"
#include "logging/CmdParams.h"
#include "logging/TestDir.h"
#include "logging/ThreadLogger.h"

namespace {
// Text of each list line without its time stamp.
std::vector<std::string> Messages(const TLogging& log) {
  std::vector<std::string> out;
  const TLogMessageList l = log.CopyOfList();
  // Offset 26 skips the time stamp and " - " in front of every list text.
  for (int i = 0; i < l.Count(); ++i) out.push_back(l.Text(i).substr(26));
  return out;
}

// Lets a test wait until the worker has handed something over.
class TWatchedDispatcher : public TQueuedDispatcher {
 public:
  // Posts first and counts afterwards under its own lock, so a waiter only returns once the
  // hand-over is already queued.
  void Post(std::function<void()> fn) override {
    TQueuedDispatcher::Post(std::move(fn));
    std::lock_guard<std::mutex> g(lock_);
    ++posts_;
    cv_.notify_all();
  }
  // Gives false after ten seconds without n posts, so the test fails instead of hanging.
  bool WaitForPosts(int n) {
    std::unique_lock<std::mutex> g(lock_);
    return cv_.wait_for(g, std::chrono::seconds(10), [&] { return posts_ >= n; });
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  int posts_ = 0;
};
}  // namespace

class ThreadLoggerTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    SetProcessArguments(std::vector<std::string>{});
  }
  void TearDown() override {
    SetProcessArguments(std::vector<std::string>{});
    TempDirTest::TearDown();
  }
};

// Outside debug the default is lmWarnings to the file, and debug gives lmAll and adds the list.
// -nolog still wins and output switches only add. Each writer is the current logger while it
// lives.
TEST_F(ThreadLoggerTest, ModeAndOutputsFromDebugAndSwitches) {
  const struct {
    bool debug;
    std::vector<std::string> args;
    TLogMode mode;
    TLogOutputs outputs;
  } cases[] = {
      {false, {}, lmWarnings, loFile},
      {true, {}, lmAll, loList | loFile},
      {false, {"-nolog", "-logall"}, lmNone, loFile},
      {true, {"/NOLOG"}, lmNone, loList | loFile},
      {false, {"-logall"}, lmAll, loFile},
      {false, {"-log", "-logwarnings"}, lmWarnings, loFile},
      {true, {"-logtofile", "-logtodebugoutput"}, lmAll, loList | loFile | loDebugOutput},
  };
  TQueuedDispatcher d;
  for (const auto& c : cases) {
    SetProcessArguments(c.args);
    TThreadLogger tl(c.debug, d, {}, Path("q.log"));
    EXPECT_EQ(tl.Writer().Mode(), c.mode) << JoinStrings(c.args, " ");
    EXPECT_EQ(tl.Writer().Outputs(), c.outputs) << JoinStrings(c.args, " ");
    EXPECT_EQ(&TLogging::CurrentLogger(), &tl.Writer());
  }
  EXPECT_NE(TLogging::CurrentLogger().Mode(), lmAll);  // the writers are gone
}

// Texts of only blanks or control characters are dropped. Any other text, even two non-ASCII bytes
// alone, is queued exactly as given with its blanks.
TEST_F(ThreadLoggerTest, BlankTextsAreDroppedOthersQueuedUntrimmed) {
  const struct {
    const char* text;
    bool queued;
  } cases[] = {{"", false},          {" ", false},         {"\t\r\n ", false},       {"\x01\x1f", false},
               {" x ", true},        {"\xC2\xA0", true},   {"-", true},              {"  zwei  ", true}};
  TQueuedDispatcher d;
  TThreadLogger tl(true, d, {}, Path("q.log"));
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    tl.Add(c.text, llInfo);
    if (c.queued) expected.push_back(c.text);
  }
  tl.FlushAndStop();  // writes here, without the dispatcher
  EXPECT_EQ(Messages(tl.Writer()), expected);
}

// Three workers add 50 warnings each. The test thread drains until the callback has seen all 150,
// which must run on the test thread. The callback clears the list so no line is seen twice.
TEST_F(ThreadLoggerTest, LinesFromWorkersReachTheDisplayOnTheOwnerThread) {
  TQueuedDispatcher d;
  std::vector<std::string> shown;
  std::thread::id shownOn;
  TThreadLogger tl(
      true, d,
      [&](TLoggingRichEdit& w) {
        shownOn = std::this_thread::get_id();
        for (const auto& m : Messages(w)) shown.push_back(m);
        w.ClearList();
      },
      Path("q.log"));
  std::vector<std::thread> workers;
  for (int t = 0; t < 3; ++t)
    workers.emplace_back([&tl, t] {
      for (int i = 0; i < 50; ++i) tl.Add("w" + std::to_string(t) + "-" + std::to_string(i), llWarning);
    });
  for (auto& w : workers) w.join();
  // The round limit keeps a lost hand-over from hanging the test.
  for (int rounds = 0; shown.size() < 150 && rounds < 10000; ++rounds) d.WaitAndDrain(1000);
  ASSERT_EQ(shown.size(), 150u);
  EXPECT_EQ(shownOn, std::this_thread::get_id());
  // Each worker's lines keep their order.
  std::vector<int> next(3, 0);
  for (const auto& s : shown) {
    // The digit after 'w' is the worker number.
    const int t = s[1] - '0';
    EXPECT_EQ(s, "w" + std::to_string(t) + "-" + std::to_string(next[t]++));
  }
  tl.FlushAndStop();
}

// With the first hand-over posted but not yet run, FlushAndStop still writes both lines and the
// display runs twice. A later Add is only counted as dropped, and draining the old hand-over
// changes nothing.
TEST_F(ThreadLoggerTest, FlushAndStopWithAHandOverPendingNeitherHangsNorRepeats) {
  TWatchedDispatcher d;
  int displayed = 0;
  auto tl = std::make_unique<TThreadLogger>(true, d, [&](TLoggingRichEdit&) { ++displayed; }, Path("q.log"));
  tl->Add("eins", llInfo);
  ASSERT_TRUE(d.WaitForPosts(1));  // handed over; the owner has not run it
  tl->Add("zwei", llError);
  tl->FlushAndStop();
  EXPECT_EQ(Messages(tl->Writer()), (std::vector<std::string>{"eins", "zwei"}));
  EXPECT_EQ(displayed, 2);
  tl->Add("danach", llInfo);
  EXPECT_EQ(tl->Dropped(), 1u);
  EXPECT_EQ(d.Drain(), 1u);  // the stale hand-over does nothing
  EXPECT_EQ(displayed, 2);
}

// The destructor writes the pending line itself, so the hand-over drained afterwards must not call
// the display again.
TEST_F(ThreadLoggerTest, AHandOverRunAfterTheLoggerIsGoneDoesNothing) {
  TWatchedDispatcher d;
  int displayed = 0;
  auto tl = std::make_unique<TThreadLogger>(true, d, [&](TLoggingRichEdit&) { ++displayed; }, Path("q.log"));
  tl->Add("eins", llInfo);
  ASSERT_TRUE(d.WaitForPosts(1));
  tl.reset();
  EXPECT_EQ(displayed, 1);  // written by the destructor
  EXPECT_EQ(d.Drain(), 1u);
  EXPECT_EQ(displayed, 1);
}

// Room for 3 keeps z3 to z5. On flush a warning saying how many were dropped comes first.
TEST_F(ThreadLoggerTest, FullQueueDropsTheOldestAndSaysSo) {
  TQueuedDispatcher d;
  TThreadLogger tl(true, d, {}, Path("q.log"), 3);
  for (int i = 1; i <= 5; ++i) tl.Add("z" + std::to_string(i), llInfo);  // nothing drains
  tl.FlushAndStop();
  EXPECT_EQ(Messages(tl.Writer()), (std::vector<std::string>{"2 Protokollzeilen verworfen", "z3", "z4", "z5"}));
  EXPECT_EQ(tl.Writer().CopyOfList().Level(0), llWarning);
}

// The exception from the first display call is caught, so the next call still happens and both
// lines reach the list.
TEST_F(ThreadLoggerTest, AFailingDisplayDoesNotStopTheLog) {
  TQueuedDispatcher d;
  int calls = 0;
  TThreadLogger tl(
      true, d,
      [&](TLoggingRichEdit&) {
        if (++calls == 1) throw std::runtime_error("Fenster weg");
      },
      Path("q.log"));
  tl.Add("eins", llInfo);
  tl.Add("zwei", llInfo);
  tl.FlushAndStop();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Messages(tl.Writer()).size(), 2u);
}

// Outside debug the file output is on, and -logall lets the warning through. Leaving the block
// flushes without draining the dispatcher, so the file holds exactly one line.
TEST_F(ThreadLoggerTest, WritesTheFileOutsideDebugWithLogall) {
  SetProcessArguments(std::vector<std::string>{"-logall"});
  TQueuedDispatcher d;
  const std::string file = Path("Quovix.log");
  {
    TThreadLogger tl(false, d, {}, file);
    tl.Add("Warnung aus dem Update", llWarning);
  }  // the destructor flushes
  const auto lines = SplitLines(ReadWholeFile(file));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Warnung: ") && lines[0].ends_with(" - Warnung aus dem Update")) << lines[0];
}
