// Runs inside dbus-run-session: the clock setter talks to a fake timedated on
// that private bus, never to the system's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "exacttime/FakeSntpServer.h"
#include "platform/clocksetter/TimedatedClockSetter.h"
#include "support/LineChild.h"

namespace {

// The fake timedated, "--fail" to refuse every call.
class TFakeTimedated : public TLineChild {
 public:
  // Starts the fake service as a child process, passing --fail when calls are to be refused; each
  // test waits for its first output line, ready, before calling it.
  explicit TFakeTimedated(bool fail)
      : TLineChild(FAKE_TIMEDATED, fail ? std::vector<std::string>{"--fail"} : std::vector<std::string>{}) {}
};

class ClockSetter : public ::testing::Test {
 protected:
  // QCoreApplication is made once for the whole suite, and argc and argv are static because Qt
  // keeps references to them for the application's lifetime.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_clocksetter";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }
  void SetUp() override {
    // When SessionBus gives an empty string the tests are skipped rather than failed, so they run
    // only under dbus-run-session.
    if (SessionBus().empty()) GTEST_SKIP() << "runs under dbus-run-session";
  }
};

TEST_F(ClockSetter, SetsTheTimeNonInteractively) {
  TFakeTimedated fake(false);
  ASSERT_EQ(fake.Line(), "ready");
  TTimedatedClockSetter setter(SessionBus());
  std::string error;
  EXPECT_TRUE(setter.SetTime(1780315200123456LL, false, error)) << error;
  EXPECT_EQ(fake.Line(), "SetTime 1780315200123456 0 0 0");
  // Passing true changes the last two numbers the fake reports from 0 0 to 1 1.
  EXPECT_TRUE(setter.SetTime(1780315200000000LL, true, error)) << error;
  EXPECT_EQ(fake.Line(), "SetTime 1780315200000000 0 1 1");
}

TEST_F(ClockSetter, AnErrorReplyIsAFailureWithItsReason) {
  TFakeTimedated fake(true);
  ASSERT_EQ(fake.Line(), "ready");
  TTimedatedClockSetter setter(SessionBus());
  std::string error;
  EXPECT_FALSE(setter.SetTime(1780315200000000LL, false, error));
  EXPECT_EQ(fake.Line(), "SetTime 1780315200000000 0 0 0");
  // The error text joins the D-Bus error name and its message with a colon and a space.
  EXPECT_EQ(error, "org.freedesktop.timedate1.AutomaticTimeSyncEnabled: Automatic time synchronization is enabled");
}

// The automatic set never waits: the answer comes through the event loop.
TEST_F(ClockSetter, SetLaterReturnsAtOnceAndAnswersThroughTheEventLoop) {
  for (const bool fail : {false, true}) {
    TFakeTimedated fake(fail);
    ASSERT_EQ(fake.Line(), "ready");
    TTimedatedClockSetter setter(SessionBus());
    int answers = 0;
    bool ok = !fail;
    std::string error = "unset";
    QEventLoop loop;
    // SetTimeLater sends the call and returns; the callback runs later from the event loop, with
    // an error text that is empty on success.
    setter.SetTimeLater(1780315200000000LL, [&](bool k, const std::string& e) {
      ++answers;
      ok = k;
      error = e;
      loop.quit();
    });
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(fake.Line(), "SetTime 1780315200000000 0 0 0");
    // Until the answer comes (bounded by the call's own time-out).
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (answers == 0) loop.exec();
    ASSERT_EQ(answers, 1);
    EXPECT_EQ(ok, !fail);
    EXPECT_EQ(error.empty(), !fail) << error;
  }
  // Gone before its answer: nothing is called.
  TFakeTimedated fake(false);
  ASSERT_EQ(fake.Line(), "ready");
  int answers = 0;
  {
    TTimedatedClockSetter setter(SessionBus());
    // The setter is destroyed at the end of this block, before the reply arrives, and its callback
    // must not run after that.
    setter.SetTimeLater(1, [&](bool, const std::string&) { ++answers; });
  }
  EXPECT_EQ(fake.Line(), "SetTime 1 0 0 0");
  // Twenty passes of up to 10 ms each give a late reply about 200 ms to arrive.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(answers, 0);
}

TEST_F(ClockSetter, NoServiceIsAFailure) {
  // No fake is started here, so the bus reports the service as unknown.
  TTimedatedClockSetter setter(SessionBus());
  std::string error;
  EXPECT_FALSE(setter.SetTime(1, false, error));
  EXPECT_NE(error.find("ServiceUnknown"), std::string::npos) << error;
}

// TExactTime gets the time from the fake SNTP server on localhost and hands it to the setter,
// returning scSet on success and scFailed, with the service's reason logged, on refusal.
TEST_F(ClockSetter, SetSystemClockGivesTwoOrOneWithTheReasonLogged) {
  const int64_t server = 1780315200000LL;
  TFakeSntpServer sntp([&](const uint8_t* req, size_t) { return std::vector<TFakeReply>{{MakeSntpReply(req, server)}}; });
  for (const bool fail : {false, true}) {
    TFakeTimedated fake(fail);
    ASSERT_EQ(fake.Line(), "ready");
    TTimedatedClockSetter setter(SessionBus());
    std::vector<std::string> logged;
    TExactTimeOptions o;
    o.clockSetter = &setter;
    o.host1 = o.host2 = "127.0.0.1";
    o.port = sntp.Port();
    // Fixed clocks and an identity local-time conversion make the value sent to the setter exactly
    // server * 1000.
    o.bootClock = [] { return int64_t(1000); };
    o.utcClock = [server] { return server; };
    o.utcToLocal = [](TDateTime x) { return x; };
    o.log = [&](const std::string& text, int) { logged.push_back(text); };
    TExactTime exact(o);
    if (!fail) {
      EXPECT_EQ(exact.SetSystemClock(), scSet);
      EXPECT_EQ(fake.Line(), "SetTime " + std::to_string(server * 1000) + " 0 0 0");
      // A successful set logs nothing.
      EXPECT_TRUE(logged.empty());
    } else {
      EXPECT_EQ(exact.SetSystemClock(), scFailed);
      EXPECT_EQ(fake.Line(), "SetTime " + std::to_string(server * 1000) + " 0 0 0");
      ASSERT_FALSE(logged.empty());
      EXPECT_NE(logged.back().find("Automatic time synchronization is enabled"), std::string::npos);
    }
  }
}

}  // namespace
