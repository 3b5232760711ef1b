// The guide program as a process, in its own X server, program folder and
// runtime folder. Waits poll with a bound; nothing sleeps blindly.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/E2eSuite.h"
#include "support/TestHelpers.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Top-level windows, topmost first (the order xwininfo lists them in).
std::vector<std::string> Stacking() {
  std::vector<std::string> ids;
  std::istringstream in(Sh("xwininfo -root -children 2>/dev/null"));
  std::string line;
  while (std::getline(in, line)) {
    const auto p = line.find("0x");
    if (p != std::string::npos && line.find('"') != std::string::npos) ids.push_back(line.substr(p, line.find(' ', p) - p));
  }
  return ids;
}

std::string Hex(const std::string& decimal) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", std::stoul(decimal));
  return buf;
}

class ShellE2eTest : public TE2eTest {
 protected:
  static void SetUpTestSuite() { StartDisplay("xdotool xwininfo xmessage", "1024x768x24"); }
  void SetUp() override {
    if (!ready) GTEST_SKIP() << "Xvfb, xdotool or x11-utils missing";
    ASSERT_TRUE(MakeProgramFolder("qvx_e2e_", QUOVIX_EXE, "prog", dir));
  }
  std::string Exe() const { return (dir / "prog" / "Quovix").string(); }
  pid_t StartGuide(std::vector<std::string> args = {}) {
    args.insert(args.begin(), Exe());
    const pid_t pid = Spawn(args);
    running.push_back(pid);
    return pid;
  }
  void Ended(pid_t pid) { running.erase(std::remove(running.begin(), running.end(), pid), running.end()); }
  // The visible window of a process with this exact title; empty until there is one.
  static std::string WindowOf(pid_t pid, const std::string& title) {
    return FirstLine(Sh("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" + title +
                         "( — Quovix)?$' 2>/dev/null"));
  }
  std::string AwaitWindow(pid_t pid, const std::string& title) {
    std::string w;
    WaitFor([&] { return !(w = WindowOf(pid, title)).empty(); });
    return w;
  }
  static bool Above(const std::string& a, const std::string& b) {
    const auto s = Stacking();
    const auto ia = std::find(s.begin(), s.end(), Hex(a)), ib = std::find(s.begin(), s.end(), Hex(b));
    return ia != s.end() && ib != s.end() && ia < ib;
  }
  void Shot(const char* name) {
    if (const char* d = std::getenv("QUOVIX_SHOTS_DIR")) Sh(std::string("import -window root ") + d + "/" + name);
  }

};
}  // namespace

TEST_F(ShellE2eTest, SecondStartEndsWithZeroAndBringsTheFirstWindowToTheFront) {
  const pid_t first = StartGuide();
  const std::string window = AwaitWindow(first, "Quovix");
  ASSERT_FALSE(window.empty());
  const pid_t cover = Spawn({"xmessage", "-geometry", "600x400+150+150", "Abdeckung"});
  running.push_back(cover);
  std::string coverWindow;
  // xmessage does not record its pid on its window; its name is unique here.
  ASSERT_TRUE(WaitFor(
      [&] { return !(coverWindow = FirstLine(Sh("xdotool search --onlyvisible --name '^xmessage$'"))).empty(); }));
  ASSERT_TRUE(WaitFor([&] { return Above(coverWindow, window); }));

  const auto started = std::chrono::steady_clock::now();
  const pid_t second = StartGuide();
  EXPECT_EQ(WaitExit(second), 0);
  Ended(second);
  // Its instance wait is 2000 ms; the bound only catches a second start that waits for
  // the first one to end, so it is wide enough for a machine busy with a build.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
  EXPECT_TRUE(WaitFor([&] { return Above(window, coverWindow); }));

  ::kill(first, SIGTERM);
  EXPECT_EQ(WaitExit(first), 0);
  Ended(first);
}

TEST_F(ShellE2eTest, MultistartInEitherSpellingRunsFurtherInstances) {
  const pid_t first = StartGuide();
  ASSERT_FALSE(AwaitWindow(first, "Quovix").empty());
  const pid_t dash = StartGuide({"-multistart"});
  const pid_t slash = StartGuide({"/MULTISTART"});
  EXPECT_FALSE(AwaitWindow(dash, "Quovix").empty());
  EXPECT_FALSE(AwaitWindow(slash, "Quovix").empty());
  for (pid_t p : {first, dash, slash}) {
    EXPECT_EQ(::waitpid(p, nullptr, WNOHANG), 0);  // all still running
    ::kill(p, SIGTERM);
    EXPECT_EQ(WaitExit(p), 0);
    Ended(p);
  }
}

TEST_F(ShellE2eTest, ProbeGetsTheExchangeMutexOnlyAfterTheGuideHasEnded) {
  const pid_t guide = StartGuide();
  ASSERT_FALSE(AwaitWindow(guide, "Quovix").empty());
  const pid_t tryNow = Spawn({QUOVIX_PROBE, "try"});
  EXPECT_EQ(WaitExit(tryNow), 1);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t probe = Spawn({QUOVIX_PROBE, "poll", "30000"}, out[1]);
  ::close(out[1]);
  running.push_back(probe);
  EXPECT_EQ(::waitpid(probe, nullptr, WNOHANG), 0);
  ::kill(guide, SIGTERM);
  EXPECT_EQ(WaitExit(guide), 0);
  Ended(guide);
  EXPECT_EQ(WaitExit(probe), 0);
  Ended(probe);
  char buf[64] = {};
  EXPECT_GT(::read(out[0], buf, sizeof buf - 1), 0);
  EXPECT_EQ(std::string(buf), "acquired\n");
  ::close(out[0]);
}

TEST_F(ShellE2eTest, ClosingWithTheBoxTickedStoresShowConfirmAppCloseOff) {
  const pid_t guide = StartGuide();
  const std::string window = AwaitWindow(guide, "Quovix");
  ASSERT_FALSE(window.empty());
  Sh("xdotool windowfocus --sync " + window + " key alt+F4");
  const std::string dialog = AwaitWindow(guide, "Bestätigen");
  ASSERT_FALSE(dialog.empty());
  Shot("e2e_confirm_dialog.png");
  // The default button has the focus: Tab, Tab reaches the check box.
  Sh("xdotool windowfocus --sync " + dialog + " key Tab Tab space");
  Shot("e2e_confirm_dialog_ticked.png");
  Sh("xdotool key alt+j");
  EXPECT_EQ(WaitExit(guide), 0);
  Ended(guide);
  std::ifstream ini(dir / "prog" / "Quovix.ini");
  std::stringstream text;
  text << ini.rdbuf();
  const std::string stored = text.str();
  const size_t section = stored.find("[MessageDialogs]");
  ASSERT_NE(section, std::string::npos) << stored;
  EXPECT_NE(stored.find("ShowConfirmAppClose=0", section), std::string::npos) << stored;
}
