// scripts/install and its uninstall against a temporary home, and a start of
// the installed guide from its launcher in a private X server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "core/FileUtils.h"
#include "support/E2eSuite.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class InstallE2eTest : public TE2eTest {
 protected:
  // Runs once for the suite. Unsetting QT_QPA_PLATFORM makes the spawned guide pick Qt's default
  // platform plugin, which here is the private X display, instead of any platform the environment
  // forced.
  static void SetUpTestSuite() {
    ::unsetenv("QT_QPA_PLATFORM");
    // The tools named are the ones this file shells out to: xdotool finds windows and
    // ImageMagick's import takes screenshots. The screen is 1024x768 at 24-bit depth, so
    // screenshots have a fixed size.
    StartDisplay("xdotool import", "1024x768x24");
    fs::create_directories(QUOVIX_SHOT_DIR);
  }
  void SetUp() override {
    // ready is false when the display could not be started, so every test is skipped rather than
    // failed.
    if (!ready) GTEST_SKIP() << "Xvfb, xdotool or imagemagick missing";
    // Each test gets a fresh folder in dir. The home and runtime folders below live inside it, so
    // the script never touches the real home.
    ASSERT_TRUE(MakeTestFolder("qvx_install_e2e_", dir));
    home = dir / "home";
    fs::create_directories(home);
    fs::create_directories(dir / "rt");
    // owner_all is mode 0700, which the XDG base directory rules require of a runtime folder
    // before programs will use it.
    fs::permissions(dir / "rt", fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (dir / "rt").c_str(), 1);
    // The install location the script is expected to choose under this HOME when it is given no
    // folder. The file lists below are taken relative to it.
    prefix = home / ".local";
  }

  // scripts/install with `args`, as the user of the temporary home; its exit code.
  int Script(const std::string& args) const {
    // Each path is wrapped in single quotes. The script's combined output goes to install.out so a
    // failing assertion can print it. The trailing echo $? prints only the exit status.
    const std::string command = "HOME='" + home.string() + "' QUOVIX_BUILD_DIR='" QUOVIX_BINARY_DIR
                                "' QUOVIX_SKIP_BUILD=1 bash '" QUOVIX_SOURCE_DIR "/scripts/install' " +
                                args + " >'" + (dir / "install.out").string() + "' 2>&1; echo $?";
    // atoi turns the printed status back into a number. For example, "0\n" becomes 0.
    return std::atoi(Sh(command).c_str());
  }
  // Lists every entry below root relative to it, marking directories with a trailing slash. For
  // example, prefix/bin becomes "bin/" and prefix/bin/quovix becomes "bin/quovix". A missing root
  // gives an empty list, and iteration errors land in ec instead of throwing.
  std::vector<std::string> FilesUnder(const fs::path& root) const {
    std::vector<std::string> files;
    std::error_code ec;
    if (!fs::exists(root, ec)) return files;
    for (const auto& e : fs::recursive_directory_iterator(root, ec))
      files.push_back(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
    // Sorting makes the result comparable with literal lists in byte order. That is why "128x128"
    // comes before "16x16", since '2' sorts before '6'.
    std::sort(files.begin(), files.end());
    return files;
  }

  fs::path home, prefix;
};

TEST_F(InstallE2eTest, InstallValidatesStartsFromTheLauncherAndUninstallsWhatItWrote) {
  ASSERT_EQ(Script(""), 0) << Sh("cat '" + (dir / "install.out").string() + "'");
  // The exact tree a plain install must leave, directories included, so any extra or missing entry
  // fails the comparison.
  const std::vector<std::string> written = {
      "bin/",
      "bin/quovix",
      "lib/",
      "lib/quovix/",
      "lib/quovix/.installed-files",
      "lib/quovix/.installed-folders",
      "lib/quovix/Quovix",
      "lib/quovix/reminder.wav",
      "share/",
      "share/applications/",
      "share/applications/quovix.desktop",
      "share/icons/",
      "share/icons/hicolor/",
      "share/icons/hicolor/128x128/",
      "share/icons/hicolor/128x128/apps/",
      "share/icons/hicolor/128x128/apps/quovix.png",
      "share/icons/hicolor/16x16/",
      "share/icons/hicolor/16x16/apps/",
      "share/icons/hicolor/16x16/apps/quovix.png",
      "share/icons/hicolor/32x32/",
      "share/icons/hicolor/32x32/apps/",
      "share/icons/hicolor/32x32/apps/quovix.png",
      "share/icons/hicolor/48x48/",
      "share/icons/hicolor/48x48/apps/",
      "share/icons/hicolor/48x48/apps/quovix.png",
      "share/icons/hicolor/64x64/",
      "share/icons/hicolor/64x64/apps/",
      "share/icons/hicolor/64x64/apps/quovix.png",
      "share/metainfo/",
      "share/metainfo/org.quovix.Quovix.metainfo.xml",
  };
  EXPECT_EQ(FilesUnder(prefix), written);
  std::string entry;
  ASSERT_TRUE(TryReadWholeFile((prefix / "share/applications/quovix.desktop").string(), entry));
  // The menu entry must start the launcher by its absolute, double-quoted path inside this prefix.
  EXPECT_NE(entry.find("Exec=\"" + (prefix / "bin/quovix").string() + "\"\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Categories=AudioVideo;TV;\n"), std::string::npos) << entry;

  // Both validators pass.
  if (Sh("command -v desktop-file-validate >/dev/null && command -v appstreamcli >/dev/null && echo da") != "da\n")
    GTEST_SKIP() << "desktop-file-validate or appstreamcli missing (scripts/install-deps)";
  // Only the validator's exit status is compared; its output is discarded.
  EXPECT_EQ(Sh("desktop-file-validate '" + (prefix / "share/applications/quovix.desktop").string() +
               "' >/dev/null 2>&1; echo $?"),
            "0\n");
  EXPECT_EQ(Sh("appstreamcli validate --no-net '" +
               (prefix / "share/metainfo/org.quovix.Quovix.metainfo.xml").string() + "' >/dev/null 2>&1; echo $?"),
            "0\n");

  // The launcher starts the guide from the program folder; its window carries
  // the class the menu entry names.
  const pid_t guide = Spawn({(prefix / "bin/quovix").string()});
  ASSERT_GT(guide, 0);
  // Recorded in running while it lives; the list is cleared once the guide has been waited for
  // below.
  running.push_back(guide);
  std::string window;
  // The anchored class pattern accepts only windows whose class is exactly Quovix and which belong
  // to this process, polled for up to 30 seconds.
  ASSERT_TRUE(WaitFor([&] {
    window = FirstLine(Sh("xdotool search --all --onlyvisible --pid " + std::to_string(guide) +
                          " --class '^Quovix$' 2>/dev/null"));
    return !window.empty();
  }, 30s));
  // Its first windows are painted (the splash, then the guide or its question).
  EXPECT_TRUE(WaitFor([&] {
    // The mean gray level of the whole screen lies between 0 and 1. Above 0.1 means something
    // brighter than a nearly black screen has been painted.
    return std::atof(Sh("import -window root -colorspace gray -format '%[fx:mean]' info: 2>/dev/null").c_str()) > 0.1;
  }, 30s));
  // Not asserted: the wait only gives the main window or the synchronisation question a chance to
  // appear before the screenshot, whichever one shows.
  WaitFor([&] { return !Sh("xdotool search --all --onlyvisible --pid " + std::to_string(guide) +
                           " --name '^(Quovix|TV Programmdaten Synchronisation)$' 2>/dev/null").empty(); }, 30s);
  Sh(std::string("import -window root ") + QUOVIX_SHOT_DIR + "/install-started.png");
  ::kill(guide, SIGTERM);
  // Exit code 0 after SIGTERM means the guide ended normally on the signal.
  EXPECT_EQ(WaitExit(guide, 30s), 0);
  // The guide has already been reaped, so it is dropped from running.
  running.clear();
  // It kept its settings beside the program.
  EXPECT_TRUE(fs::exists(prefix / "lib/quovix/Quovix.ini"));

  // Uninstall removes what the install wrote and keeps what the guide wrote.
  std::vector<std::string> kept;
  // Everything in the program folder except the four entries the install wrote counts as written
  // by the guide, such as Quovix.ini, and must survive the uninstall.
  for (const std::string& f : FilesUnder(prefix / "lib/quovix"))
    if (f != "Quovix" && f != "reminder.wav" && f != ".installed-files" && f != ".installed-folders")
      kept.push_back("lib/quovix/" + f);
  ASSERT_EQ(Script("--uninstall"), 0) << Sh("cat '" + (dir / "install.out").string() + "'");
  // lib/ and lib/quovix/ stay because the guide's files are still in them.
  std::vector<std::string> left = {"lib/", "lib/quovix/"};
  left.insert(left.end(), kept.begin(), kept.end());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(FilesUnder(prefix), left);

  // Without a run in between nothing at all is left.
  fs::remove_all(prefix);
  // This time the prefix is passed explicitly. Install followed directly by uninstall must remove
  // the whole prefix, .local itself included, but must leave home in place.
  ASSERT_EQ(Script(prefix.string()), 0);
  ASSERT_EQ(Script("--uninstall " + prefix.string()), 0);
  EXPECT_FALSE(fs::exists(prefix));
  EXPECT_TRUE(fs::exists(home));
}

}  // namespace
