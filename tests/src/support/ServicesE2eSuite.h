/*
 * Fixture for the services end-to-end tests: the suite shares one private X display, and each test
 * calls SetUpWith to build its own world. SetUpWith copies the program into a test folder,
 * generates one day of demo data for two channels, turns all of them on in the copy, writes its
 * settings, starts the SMTP peer and then the data server on a free port, and only then writes the
 * service configuration, because the base URL and mail server exist only once both are running.
 * Tests then use StartGuide, the xdotool window lookups, Shot and AccessLog. TearDown stops the
 * peer before the base class ends the program instances and the server and removes the folder.
 */
#pragma once
// The real Quovix against the served demo data, whose data server also answers
// the notification services, and a real SMTP server on loopback; driven with
// xdotool like a user. Screenshots land in the build folder (services-*.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "core/FileUtils.h"
#include "download/DataServerProcess.h"
#include "support/E2eSuite.h"
#include "support/SmtpPeer.h"

using namespace std::chrono_literals;

// Limit for window and dialog waits, three times the 20-second default of WaitFor, since the real
// program starts on a cold virtual display.
inline constexpr std::chrono::milliseconds kWait = 60s;

class TServicesE2eTest : public TE2eTest {
 protected:
  static void SetUpTestSuite() {
    ::unsetenv("QT_QPA_PLATFORM");
    // Both tools must be on PATH: xdotool drives the windows, and ImageMagick's import takes the
    // screenshots in Shot.
    StartDisplay("xdotool import", "1280x800x24");
    std::filesystem::create_directories(QUOVIX_SHOT_DIR);
  }
  // `serveArgs`: the data server's service options.
  void SetUpWith(const std::vector<std::string>& serveArgs, const std::string& ini) {
    if (!ready) GTEST_SKIP() << "Xvfb, xdotool or imagemagick missing";
    if (!TSmtpPeer::Available()) GTEST_SKIP() << "python3-aiosmtpd missing";
    ASSERT_TRUE(MakeProgramFolder("qvx_services_e2e_", QUOVIX_EXE, "app", dir));
    app = (dir / "app").string();
    const std::string data = (dir / "daten").string(), exe = QUOVIX_DATASERVER_EXE;
    // The date is taken six hours before now, so a test running shortly after midnight still
    // generates the broadcast day that is on air, which runs from 06:00 to 06:00 the next day.
    ASSERT_EQ(RunToEnd({exe, "generate", "--out", data, "--channels", "2", "--days-before", "0", "--days-after", "0",
                        "--seed", "5", "--today", FormatDate(Now() - 0.25)}),
              0);
    ASSERT_EQ(RunToEnd({exe, "program-channels", "--data", data, "--program", app + "/Quovix", "--all"}), 0);
    // Written before the first start; the test's own `ini` is appended after these two sections.
    WriteFileAtomic(app + "/Quovix.ini",
                    "[TVGuide]\nDownloadBlock=1\n[MessageDialogs]\nShowConfirmAppClose=0\n" + ini);
    ASSERT_TRUE(peer.Start(dir / "mails"));
    std::string base;
    std::vector<std::string> args{exe, "serve", "--root", data, "--port", "0", "--access-log",
                                  (dir / "access.log").string()};
    args.insert(args.end(), serveArgs.begin(), serveArgs.end());
    // Port 0 makes the server pick a free port; ServeFor fills `base` with the address it reports.
    ASSERT_TRUE(ServeFor(args, app + "/Quovix", server, out, base));
    ASSERT_EQ(RunToEnd({exe, "service-config", "--program", app + "/Quovix", "--base-url", base, "--mail-server",
                        peer.Server()}),
              0);
  }
  void TearDown() override {
    peer.Stop();
    TE2eTest::TearDown();
  }
  std::string WindowOf(pid_t pid, const std::string& title) const {
    // The pattern matches the bare title or the title followed by " — Quovix". Only the first
    // window id found is kept, and the result is empty when nothing matches.
    return FirstLine(Sh("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" + title +
                        "( — Quovix)?$' 2>/dev/null"));
  }
  std::string AwaitWindow(pid_t pid, const std::string& title) const {
    std::string w;
    // The lookup result is assigned inside the lambda, so the last id found is returned, or an
    // empty string after kWait.
    WaitFor([&] { return !(w = WindowOf(pid, title)).empty(); }, kWait);
    return w;
  }
  static void Shot(const std::string& name) {
    Sh("import -window root " + std::string(QUOVIX_SHOT_DIR) + "/services-" + name + ".png 2>/dev/null");
  }
  // Answers the start's question for today's data, then waits for the guide.
  std::string StartGuide(pid_t& guide) {
    guide = SpawnProgram({app + "/Quovix"});
    running.push_back(guide);
    const std::string question = AwaitWindow(guide, "TV Programmdaten Synchronisation");
    if (!question.empty())
      WaitFor([&] {
        // Clicks inside the question and presses Return, repeating every poll until the dialog is
        // gone. If the question never showed within kWait, this step is skipped and the guide
        // window is awaited directly.
        Sh("xdotool mousemove --window " + question + " 30 20 click 1 key Return");
        return WindowOf(guide, "TV Programmdaten Synchronisation").empty();
      }, kWait);
    return AwaitWindow(guide, "Quovix");
  }

  std::string AccessLog() const {
    std::string text;
    // The success flag is ignored; the log is only there when the server was started with
    // --access-log.
    TryReadWholeFile((dir / "access.log").string(), text);
    return text;
  }

  std::string app;
  TSmtpPeer peer;
};

