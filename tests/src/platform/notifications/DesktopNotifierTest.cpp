// Runs inside dbus-run-session: the notifier talks to a fake notification
// service on that private bus, never to the desktop's.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/notifications/DesktopNotifier.h"

extern char** environ;

namespace {

// The fake service as a child whose stdout we read line by line.
class TFakeService {
 public:
  explicit TFakeService(std::vector<std::string> flags) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string program = FAKE_NOTIFICATIONS;
    std::vector<char*> argv{program.data()};
    for (auto& f : flags) argv.push_back(f.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = ::fdopen(fds[0], "r");
  }
  ~TFakeService() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ != nullptr) std::fclose(out_);
  }
  std::string Line() {
    char buf[1024];
    if (out_ == nullptr || std::fgets(buf, sizeof buf, out_) == nullptr) return {};
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

std::string SessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address != nullptr ? address : "";
}

// Runs the event loop of the test until `done` or a bound.
template <class F>
bool Spin(F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

class DesktopNotifier : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_notifications";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }
  void SetUp() override {
    if (SessionBus().empty()) GTEST_SKIP() << "runs under dbus-run-session";
  }
};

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
  EXPECT_EQ(fake.Line(), "Notify\tQuovix\tErinnerung: Tatort\t20:15 Uhr auf Nordwelle &amp; Co\tdefault|Zum TV-Programm");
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
  ASSERT_TRUE(Spin([&] { return notifier.Open() == 1; }));
  EXPECT_EQ(picked, 0);
}

}  // namespace
