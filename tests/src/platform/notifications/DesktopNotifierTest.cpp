// Runs inside dbus-run-session: the notifier talks to a fake notification
// service on that private bus, never to the desktop's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/notifications/DesktopNotifier.h"
#include "support/LineChild.h"

namespace {

// The fake notification service with its flags.
class TFakeService : public TLineChild {
 public:
  // TLineChild gets the FAKE_NOTIFICATIONS program and these flags; the tests compare its Line()
  // with what the fake prints: "ready" first, then one tab-separated "Notify" line for each call.
  explicit TFakeService(std::vector<std::string> flags) : TLineChild(FAKE_NOTIFICATIONS, std::move(flags)) {}
};

// Runs the event loop of the test until `done` or a bound.
template <class F>
bool Spin(F done) {
  // The bound is twenty seconds on the steady clock, so a change of the wall clock neither cuts it
  // short nor stretches it; false on timeout lets callers ASSERT on the result.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // Each pass handles pending events for at most 50 ms; this is how D-Bus replies and signals
    // reach the notifier between two checks of done.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

class DesktopNotifier : public ::testing::Test {
 protected:
  // One QCoreApplication serves the whole suite; argc and argv are static because QCoreApplication
  // needs them to stay valid for as long as it lives.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_notifications";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }
  void SetUp() override {
    // An empty SessionBus() means there is no private bus, so the bus tests are skipped rather
    // than failed.
    if (SessionBus().empty()) GTEST_SKIP() << "runs under dbus-run-session";
  }
};

// Escaping happens only when markup is true; non-ASCII text such as "Größe" passes unchanged
// either way.
TEST(DesktopNotifierText, BodyIsEscapedOnlyWhereTheServiceReadsMarkup) {
  struct Case {
    std::string body;
    bool markup;
    std::string shown;
  } cases[] = {
      {"Tom & Jerry <live>", true, "Tom &amp; Jerry &lt;live&gt;"},
      {"Tom & Jerry <live>", false, "Tom & Jerry <live>"},
      {"Größe", true, "Größe"},
  };
  for (const auto& c : cases) EXPECT_EQ(TDesktopNotifier::BodyText(c.body, c.markup), c.shown) << c.body;
}

// No fake owns the notification name here, so Available() is false and Notify returns false.
TEST_F(DesktopNotifier, WithoutAServiceNothingIsSent) {
  TDesktopNotifier notifier(SessionBus());
  EXPECT_FALSE(notifier.Available());
  EXPECT_FALSE(notifier.Notify("a", "b", "c", [] {}));
}

TEST_F(DesktopNotifier, SendsSummaryBodyAndActionAndRunsTheActionWhenPicked) {
  TFakeService fake({"--markup", "--invoke"});
  ASSERT_EQ(fake.Line(), "ready");
  TDesktopNotifier notifier(SessionBus());
  ASSERT_TRUE(notifier.Available());
  int picked = 0;
  ASSERT_TRUE(notifier.Notify("Erinnerung: Tatort", "20:15 Uhr auf Nordwelle & Co", "Zum TV-Programm",
                              [&] { ++picked; }));
  // The fake announced body markup, so "&" arrives as "&amp;"; the action list is the "default"
  // key and its label, joined by "|" by the fake.
  EXPECT_EQ(fake.Line(), "Notify\tQuovix\tErinnerung: Tatort\t20:15 Uhr auf Nordwelle &amp; Co\tdefault|Zum TV-Programm");
  // With --invoke the fake emits ActionInvoked and then NotificationClosed with reason 2 on its
  // next loop turn, so the callback runs only while Spin processes events.
  ASSERT_TRUE(Spin([&] { return picked == 1; }));
  EXPECT_TRUE(Spin([&] { return notifier.Open() == 0; }));
}

TEST_F(DesktopNotifier, PlainServiceGetsPlainTextAndTheActionWaitsForTheUser) {
  TFakeService fake({});
  ASSERT_EQ(fake.Line(), "ready");
  TDesktopNotifier notifier(SessionBus());
  int picked = 0;
  ASSERT_TRUE(notifier.Notify("Erinnerung", "Tom & Jerry", "Zum TV-Programm", [&] { ++picked; }));
  EXPECT_EQ(fake.Line(), "Notify\tQuovix\tErinnerung\tTom & Jerry\tdefault|Zum TV-Programm");
  // Without --invoke nothing closes the notification: one stays open and the callback never runs.
  ASSERT_TRUE(Spin([&] { return notifier.Open() == 1; }));
  EXPECT_EQ(picked, 0);
}

}  // namespace
