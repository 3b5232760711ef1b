// The real Quovix against the served demo data and a real SMTP server on
// loopback: "Quovix weiterempfehlen..." opens the window, the user fills it
// in like a user would (xdotool), and the mail arrives with the right
// headers and the wrapped body. Screenshots land in the build folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/DateTime.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "download/DataServerProcess.h"
#include "support/E2eSuite.h"
#include "support/SmtpPeer.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One bound for every wait in this file: a full minute, since the guide first loads data from the
// served demo set.
constexpr std::chrono::milliseconds kWait = 60s;

class RecommendationE2eTest : public TE2eTest {
 protected:
  static void SetUpTestSuite() {
    ::unsetenv("QT_QPA_PLATFORM");
    // A larger screen than the install test uses, so the guide and the recommendation window fit
    // side by side.
    StartDisplay("xdotool import", "1280x800x24");
    fs::create_directories(QUOVIX_SHOT_DIR);
  }
  void SetUp() override {
    if (!ready) GTEST_SKIP() << "Xvfb, xdotool or imagemagick missing";
    // Skipped, not failed, when the SMTP peer cannot run on this machine.
    if (!TSmtpPeer::Available()) GTEST_SKIP() << "python3-aiosmtpd missing";
    // The program is placed in dir/app; the demo data lives beside it in dir/daten.
    ASSERT_TRUE(MakeProgramFolder("qvx_recommend_e2e_", QUOVIX_EXE, "app", dir));
    app = (dir / "app").string();
    const std::string data = (dir / "daten").string(), exe = QUOVIX_DATASERVER_EXE;
    // A fixed seed of 5 with 2 channels and only today's day makes the generated data the same on
    // every run.
    ASSERT_EQ(RunToEnd({exe, "generate", "--out", data, "--channels", "2", "--days-before", "0", "--days-after", "0",
                        "--seed", "5", "--today", FormatDate(Now() - 0.25)}),
              0);
    ASSERT_EQ(RunToEnd({exe, "program-channels", "--data", data, "--program", app + "/Quovix", "--all"}), 0);
    // Written before the first start so the program reads these settings when it opens.
    WriteFileAtomic(app + "/Quovix.ini", "[TVGuide]\nDownloadBlock=1\n[MessageDialogs]\nShowConfirmAppClose=0\n");
    // Mails the peer receives are kept in dir/mails.
    ASSERT_TRUE(peer.Start(dir / "mails"));
    std::string base;
    // Port 0 leaves the choice of a free port to the system; base receives the address actually
    // served.
    ASSERT_TRUE(ServeFor({exe, "serve", "--root", data, "--port", "0", "--access-log", (dir / "access.log").string()},
                         app + "/Quovix", server, out, base));
    // Points the program at the served data and at the local SMTP peer.
    ASSERT_EQ(RunToEnd({exe, "service-config", "--program", app + "/Quovix", "--base-url", base, "--mail-server",
                        peer.Server()}),
              0);
  }
  // The mail server is stopped before the base teardown runs.
  void TearDown() override {
    peer.Stop();
    TE2eTest::TearDown();
  }
  std::string WindowOf(pid_t pid, const std::string& title) const {
    // The title is used as a regular expression and matches either alone or followed by " —
    // Quovix". A title with regex characters in it would be read as a pattern.
    return FirstLine(Sh("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" + title +
                        "( — Quovix)?$' 2>/dev/null"));
  }
  std::string AwaitWindow(pid_t pid, const std::string& title) const {
    std::string w;
    // Returns an empty string if no window appears within kWait. Callers check for that.
    WaitFor([&] { return !(w = WindowOf(pid, title)).empty(); }, kWait);
    return w;
  }
  static void Shot(const std::string& name) {
    Sh("import -window root " + std::string(QUOVIX_SHOT_DIR) + "/recommendation-" + name + ".png 2>/dev/null");
  }
  // Answers the start's question for today's data, then waits for the guide.
  std::string StartGuide(pid_t& guide) {
    guide = SpawnProgram({app + "/Quovix"});
    running.push_back(guide);
    // If no question comes, this wait runs the full 60 seconds before the main window is looked
    // for.
    const std::string question = AwaitWindow(guide, "TV Programmdaten Synchronisation");
    if (!question.empty())
      WaitFor([&] {
        // The click and the Return are sent again on every poll until the question window is gone.
        Sh("xdotool mousemove --window " + question + " 30 20 click 1 key Return");
        return WindowOf(guide, "TV Programmdaten Synchronisation").empty();
      }, kWait);
    return AwaitWindow(guide, "Quovix");
  }

  std::string app;
  TSmtpPeer peer;
};

TEST_F(RecommendationE2eTest, ProgramRecommendationArrivesAtTheMailServer) {
  pid_t guide = -1;
  const std::string main = StartGuide(guide);
  Shot("guide");
  ASSERT_FALSE(main.empty());
  // Alt+D opens the menu and q chooses the recommendation entry in it.
  Sh("xdotool windowfocus --sync " + main + " key --clearmodifiers alt+d");
  Sh("xdotool key --clearmodifiers q");
  Shot("menu");
  const std::string window = AwaitWindow(guide, "Programm weiterempfehlen");
  ASSERT_FALSE(window.empty());
  Sh("xdotool windowfocus --sync " + window);
  // The fields are filled in tab order: sender name, sender address, recipient.
  Sh("xdotool type --delay 10 'Anna Muster'");
  Sh("xdotool key Tab");
  Sh("xdotool type --delay 10 'anna@example.org'");
  Sh("xdotool key Tab");
  Sh("xdotool type --delay 10 'bob@example.org'");
  Shot("filled");
  // Alt+S sends the mail; the program confirms with an Information box.
  Sh("xdotool key --clearmodifiers alt+s");
  const std::string info = AwaitWindow(guide, "Information");
  ASSERT_FALSE(info.empty());
  Shot("sent");
  WaitFor([&] {
    // Return is sent again on every poll until the box closes.
    Sh("xdotool windowfocus --sync " + info + " key Return 2>/dev/null");
    return WindowOf(guide, "Information").empty();
  }, kWait);
  EXPECT_TRUE(WaitFor([&] { return WindowOf(guide, "Programm weiterempfehlen").empty(); }, kWait));

  // Exactly one mail must have arrived; a second send would show up as a size of 2.
  ASSERT_EQ(peer.Mails().size(), 1u);
  const std::string parsed = ParsedMail(peer.Mails()[0]);
  // ParsedMail's first line names the headers in order, separated by |. Then come the sender name,
  // sender address, recipient, subject, and the start of the body.
  EXPECT_TRUE(parsed.starts_with("Date|From|To|Subject|MIME-Version|Content-Type|Content-Transfer-Encoding\n"
                                 "Anna Muster\nanna@example.org\nbob@example.org\nIch empfehle dir Quovix! ;-)\n"
                                 "<Hier die eigene Nachricht eingeben - Beispiel:>\nHallo,\n"))
      << parsed;
  EXPECT_TRUE(parsed.ends_with("\nGrüße, \nAnna Muster\n")) << parsed;
  // The body must contain no signature separator line.
  EXPECT_EQ(parsed.find("\n-- \n"), std::string::npos);
  // Characters are counted as UTF-8 code points: every byte except the 10xxxxxx continuation bytes
  // counts. For example, "Grüße" is 7 bytes but 5 characters. Each body line must stay within 76
  // characters.
  for (const std::string& line : SplitLines(parsed.substr(parsed.find("<Hier")))) {
    size_t chars = 0;
    for (unsigned char c : line) chars += (c & 0xC0) != 0x80;
    EXPECT_LE(chars, 76u) << line;
  }
  // The check box was left clear: no sender is kept.
  std::string ini;
  TryReadWholeFile(app + "/Quovix.ini", ini);
  // The name typed in must not have been saved as the stored sender name.
  EXPECT_EQ(ini.find("OwnEmailSenderName=Anna"), std::string::npos) << ini;
}

}  // namespace
