// The guide program with reminders, in its own X server and program folder.
// Waits poll with a bound; nothing sleeps blindly.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/FileUtils.h"
#include "reminders/ReminderListFile.h"
#include "reminders/ReminderTestData.h"
#include "support/E2eSuite.h"
#include "support/TestHelpers.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Python's own XML parser: the captions of the reminders, or "ERROR ...".
std::string ParsedCaptions(const std::string& file) {
  // Python reads the list independently of the program's own parser. It prints the captions joined
  // by commas followed by a newline, so an empty list gives "\n". On any failure, Python's error
  // text followed by ERROR is returned instead, which can never equal an expected caption line.
  return Sh("python3 -c \"import sys,xml.etree.ElementTree as E; r=E.parse(sys.argv[1]).getroot(); "
            "assert r.tag=='REMINDERLIST'; print(','.join(n.findtext('CAPTION') for n in r.findall('REMINDERNODE')))\" " +
            file + " 2>&1 || echo ERROR");
}

class ReminderE2eTest : public TE2eTest {
 protected:
  // Python is needed both for ParsedCaptions and for the fake notification service.
  static void SetUpTestSuite() { StartDisplay("xdotool python3", "1024x768x24"); }
  void SetUp() override {
    if (!ready) GTEST_SKIP() << "Xvfb, xdotool or python3 missing";
    // The executable, its reminder list and its log all live in dir/prog.
    ASSERT_TRUE(MakeProgramFolder("qvx_rem_e2e_", QUOVIX_EXE, "prog", dir));
  }
  std::string Exe() const { return (dir / "prog" / "Quovix").string(); }
  std::string List() const { return (dir / "prog" / "Remindlist.xml").string(); }
  std::string LogText() const {
    std::string text;
    // An empty string while no log has been written yet.
    TryReadWholeFile((dir / "prog" / "Quovix.log").string(), text);
    return text;
  }
  pid_t StartGuide() {
    // Started with -log so the tests can follow what it did in Quovix.log.
    const pid_t pid = Spawn({Exe(), "-log"});
    running.push_back(pid);
    return pid;
  }
  int Stop(pid_t pid, int signal) {
    ::kill(pid, signal);
    const int code = WaitExit(pid);
    // Removed from running so the fixture does not wait for it a second time.
    running.erase(std::remove(running.begin(), running.end(), pid), running.end());
    return code;
  }
  static std::string WindowOf(pid_t pid, const std::string& title) {
    return FirstLine(Sh("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" + title +
                        "( — Quovix)?$' 2>/dev/null"));
  }
  std::string AwaitWindow(pid_t pid, const std::string& title) {
    std::string w;
    // Uses WaitFor's default bound. The result is empty if the window never appears.
    WaitFor([&] { return !(w = WindowOf(pid, title)).empty(); });
    return w;
  }
  void Shot(const std::string& name) {
    Sh("import -window root /tmp/rem-" + name + ".png 2>/dev/null");
    // A second copy goes to QUOVIX_SHOTS_DIR only when that variable is set.
    if (const char* d = std::getenv("QUOVIX_SHOTS_DIR")) Sh("import -window root " + std::string(d) + "/" + name + ".png");
  }

};

TEST_F(ReminderE2eTest, DirectoryInPlaceOfTheListIsSetAsideAndKept) {
  // A directory stands where the list file should be, holding a file that must not be lost.
  fs::create_directory(List());
  std::ofstream(List() + "/inhalt") << "bleibt";
  const pid_t guide = StartGuide();
  const std::string warning = AwaitWindow(guide, "Warnung");
  ASSERT_FALSE(warning.empty());
  Shot("bad-list");
  // By the time the warning shows, the directory has been renamed to Remindlist.xml.bad with its
  // content inside.
  EXPECT_TRUE(FileExists(List() + ".bad/inhalt"));
  Sh("xdotool windowfocus --sync " + warning + " key Return 2>/dev/null");
  ASSERT_TRUE(WaitFor([&] { return WindowOf(guide, "Warnung").empty(); }));
  EXPECT_EQ(Stop(guide, SIGTERM), 0);
  EXPECT_EQ(ReadWholeFile(List() + ".bad/inhalt"), "bleibt");
  // A fresh, empty list was written in its place.
  EXPECT_EQ(ParsedCaptions(List()), "\n");
  EXPECT_NE(LogText().find("set aside as " + List() + ".bad"), std::string::npos);
}

TEST_F(ReminderE2eTest, DueReminderSlidesInAndLeadsToTheGuideAndSurvivesAKill) {
  const TDateTime now = Now();
  TOrvanoReminderList list;
  // Due 4 seconds from now, for a programme starting 5 minutes from now.
  auto due = MakeNote("Tagesschau", now + 4 * kOneSecond, 1);
  due->StartTime = now + 5 * kOneMinute;
  due->Text = "Sie wollten an folgende Sendung erinnert werden:<br>heute auf Das Erste<br><br>"
              "<a href=\"title\"><b>Tagesschau</b></a>";
  list.Add(std::move(due));
  // Due much later, so it must stay in the file throughout the test.
  list.Add(MakeNote("Spätfilm", now + 1.0, 1, "A2"));
  WriteFileAtomic(List(), ReminderListFileText(list));

  const pid_t guide = StartGuide();
  const std::string window = AwaitWindow(guide, "Tagesschau");
  ASSERT_FALSE(window.empty());
  // Settled at the bottom right of the screen.
  std::string geometry;
  // Polled until the window's right and bottom edges touch the screen's. For example, a 300x100
  // window counts as settled only once it is at X=724, Y=668. A window still sliding in fails the
  // check.
  ASSERT_TRUE(WaitFor([&] {
    geometry = Sh("xdotool getwindowgeometry --shell " + window);
    int x = -1, y = -1, w = 0, h = 0;
    std::istringstream in(geometry);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("X=", 0) == 0) x = std::stoi(line.substr(2));
      if (line.rfind("Y=", 0) == 0) y = std::stoi(line.substr(2));
      if (line.rfind("WIDTH=", 0) == 0) w = std::stoi(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) h = std::stoi(line.substr(7));
    }
    return x + w == 1024 && y + h == 768;
  })) << geometry;
  Shot("notification");
  // The popped reminder is gone from the file at once.
  ASSERT_TRUE(WaitFor([&] { return ParsedCaptions(List()) == "Spätfilm\n"; }));

  // Alt+Z on the reminder leads to the guide, and the log records that.
  Sh("xdotool windowfocus --sync " + window + " key --clearmodifiers alt+z");
  ASSERT_TRUE(WaitFor([&] { return LogText().find("Erinnerung: zum TV-Programm ARD") != std::string::npos; }));
  EXPECT_TRUE(WaitFor([&] { return WindowOf(guide, "Tagesschau").empty(); }));

  // SIGKILL gives no chance to save on exit. The list must still hold only Spätfilm, so the due
  // note was removed from the file when it popped, and the restart below must not bring it back.
  Stop(guide, SIGKILL);
  EXPECT_EQ(ParsedCaptions(List()), "Spätfilm\n");
  const pid_t again = StartGuide();
  ASSERT_FALSE(AwaitWindow(again, "Quovix").empty());
  EXPECT_EQ(Stop(again, SIGTERM), 0);
  EXPECT_EQ(ParsedCaptions(List()), "Spätfilm\n");
}
TEST_F(ReminderE2eTest, DueReminderReachesTheDesktopServiceWhoseActionLeadsToTheGuide) {
  if (Sh("command -v dbus-daemon").empty()) GTEST_SKIP() << "dbus-daemon missing";
  // A private session bus with the fake notification service, which picks the
  // action of every notification it gets.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Option --print-address=1 makes the bus print its address on descriptor 1, which is handed the
  // pipe's write end.
  const pid_t bus = Spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, fds[1]);
  ::close(fds[1]);
  running.push_back(bus);
  std::string address;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') address += c;
  ::close(fds[0]);
  ASSERT_FALSE(address.empty());
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  const std::string notes = (dir / "notes.txt").string();
  const int notesFd = ::open(notes.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The fake service writes "ready" once it serves, then one line per notification, into
  // notes.txt.
  const pid_t fake = Spawn({FAKE_NOTIFICATIONS, "--invoke"}, notesFd);
  ::close(notesFd);
  running.push_back(fake);
  ASSERT_TRUE(WaitFor([&] { return ReadWholeFile(notes) == "ready\n"; }));

  const TDateTime now = Now();
  TOrvanoReminderList list;
  // Due once the program is surely up (a reminder due before it would be a missed one).
  auto due = MakeNote("Tagesschau", now + 10 * kOneSecond, 1);
  due->StartTime = now + 5 * kOneMinute;
  const TDateTime start = due->StartTime;
  list.Add(std::move(due));
  WriteFileAtomic(List(), ReminderListFileText(list));
  const pid_t guide = StartGuide();
  // Without a click in the program: the desktop's action led to the guide.
  ASSERT_TRUE(WaitFor([&] { return LogText().find("Erinnerung: zum TV-Programm ARD") != std::string::npos; }, 40s))
      << ReadWholeFile(notes) << LogText();
  // The expected line is tab-separated: the method, the application name, the title, the body with
  // the start date, time and channel, and the action list.
  EXPECT_EQ(ReadWholeFile(notes), "ready\nNotify\tQuovix\tTagesschau\tBeginn am " + FormatDate(start) + " um " +
                                      FormatTime(start) + " Uhr auf Das Erste\tdefault|Zum TV-Programm\n");
  // The program's own window of that reminder closes with it.
  EXPECT_TRUE(WaitFor([&] { return WindowOf(guide, "Tagesschau").empty(); }));
  Shot("desktop-notification-action");
  EXPECT_EQ(Stop(guide, SIGTERM), 0);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
}  // namespace
