// The search in the real Quovix, in its own X server against the served demo
// data, driven with xdotool like a user. What is checked is what the user or
// the program folder sees: windows by their titles, the program's log, the
// macro file. Screenshots land in the build folder (screenshots/search-*.png).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>

#include "download/DataServerProcess.h"
#include "guidedata/ChannelDayPath.h"
#include "support/E2eSuite.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kWait = 30s;

class SearchE2eTest : public TE2eTest {
 protected:
  static void SetUpTestSuite() {
    ::unsetenv("QT_QPA_PLATFORM");
    StartDisplay("xdotool import", "1280x800x24");
    fs::create_directories(QUOVIX_SHOT_DIR);
  }

  void SetUp() override {
    if (!ready) GTEST_SKIP() << "Xvfb, xdotool or imagemagick missing";
    ASSERT_TRUE(MakeProgramFolder("qvx_search_e2e_", QUOVIX_EXE, "app", dir));
    data = (dir / "daten").string();
    app = (dir / "app").string();
    today = TVDayOf(Now());
    const std::string exe = TDataServerProcess::kExe;
    ASSERT_EQ(RunToEnd({exe, "generate", "--out", data, "--channels", std::to_string(channels), "--days-before", "0",
                        "--days-after", "1",
                        "--seed", "5", "--today", FormatDate(today)}),
              0);
    ASSERT_EQ(RunToEnd({exe, "program-channels", "--data", data, "--program", app + "/Quovix", "--all"}), 0);
    WriteFileAtomic(app + "/Quovix.ini", "[TVGuide]\nDownloadBlock=1\n[MessageDialogs]\nShowConfirmAppClose=0\n" + iniExtra);
    // A title of today made of letters and blanks only, to type.
    const std::string xml = (dir / "listing.xml").string();
    ASSERT_EQ(RunToEnd({exe, "export-xmltv", data, "--out", xml}), 0);
    std::string text;
    ASSERT_TRUE(TryReadWholeFile(xml, text));
    const std::regex titleRe("<title[^>]*>([A-Za-z ]{6,})</title>");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, titleRe));
    title = m[1];
    std::vector<std::string> args{exe, "serve", "--root", data, "--port", "0", "--access-log",
                                  (dir / "access.log").string()};
    std::string base;
    ASSERT_TRUE(ServeFor(args, app + "/Quovix", server, out, base));
  }
  void TearDown() override {
    if (guide > 0) running.push_back(guide);
    TE2eTest::TearDown();
  }

  std::string Window(const std::string& name) const {
    return FirstLine(Sh("xdotool search --all --onlyvisible --pid " + std::to_string(guide) + " --name '^" + name +
                        "$' 2>/dev/null"));
  }
  std::string WaitWindow(const std::string& name) const {
    std::string w;
    WaitFor([&] { return !(w = Window(name)).empty(); }, kWait);
    return w;
  }
  void StartGuide(bool askPeriod) {
    guide = SpawnProgram({app + "/Quovix", "-log"});
    ASSERT_GT(guide, 0);
    if (askPeriod) {
      const std::string w = WaitWindow("TV Programmdaten Synchronisation");
      ASSERT_FALSE(w.empty());
      ASSERT_TRUE(WaitFor([&] {
        Sh("xdotool mousemove --window " + w + " 30 20 click 1 key Return");
        return Window("TV Programmdaten Synchronisation").empty();
      }, kWait));
    }
    ASSERT_TRUE(WaitFor([&] { return !(main = Window("Quovix")).empty(); }, kWait));
    ASSERT_TRUE(WaitFor([&] { return FolderHoldsFileWith(ChannelDayFolder(app + "/tvdata", today), ".dat"); }, kWait));
  }
  std::string Log() const {
    std::string text;
    TryReadWholeFile(app + "/Quovix.log", text);
    return text;
  }
  // The counts of the finished runs in the log, in order.
  std::vector<int> Runs(const char* how = "beendet") const {
    std::vector<int> counts;
    const std::string log = Log();
    const std::regex re(std::string("Suche ") + how + ": ([0-9]+) Sendungen gefunden");
    for (std::sregex_iterator it(log.begin(), log.end(), re), end; it != end; ++it) counts.push_back(std::stoi((*it)[1]));
    return counts;
  }
  void Keys(const std::string& window, const std::string& keys) const {
    Sh("xdotool windowactivate --sync " + window + " 2>/dev/null; xdotool windowfocus --sync " + window +
       " key --clearmodifiers " + keys);
  }
  void Type(const std::string& window, const std::string& text) const {
    Sh("xdotool windowfocus --sync " + window + " type --delay 15 '" + text + "'");
  }
  void Shot(const std::string& name) const {
    Sh(std::string("import -window root ") + QUOVIX_SHOT_DIR + "/search-" + name + ".png");
  }

  // The hits of the command-line search over the same folder.
  size_t CommandLineHits(const std::string& text) const {
    const std::string lines = Sh(std::string(QUOVIX_SEARCH_EXE) + " --program " + app + " '" + text + "' | wc -l");
    return static_cast<size_t>(std::stoul(lines.empty() ? "0" : lines));
  }

  int channels = 4;
  std::string iniExtra;
  std::string data, app, title, main;
  TDateTime today = 0;
  pid_t guide = -1;
};

// Enough channels that a search for every telecast of today is still running
// when the window closes; closing stops it without a question.
class SearchCancelE2eTest : public SearchE2eTest {
 protected:
  SearchCancelE2eTest() {
    channels = 400;
    iniExtra = "ShowConfirmCancelTVGuideSearchOnClose=0\n";
  }
};

TEST_F(SearchE2eTest, SearchOpenHitBadMaskMacroOverRestartAndMenu) {
  ASSERT_NO_FATAL_FAILURE(StartGuide(true));

  // Ctrl+S opens the window; a title of today is found.
  Keys(main, "ctrl+s");
  const std::string sw = WaitWindow("TV Programm - Suche");
  ASSERT_FALSE(sw.empty());
  Type(sw, title);
  Keys(sw, "Return");
  ASSERT_TRUE(WaitFor([&] { return Runs().size() == 1; }, kWait)) << Log();
  EXPECT_GE(Runs()[0], 1) << title;
  Shot("results");

  // The first hit, opened with Return in the result list, shows its day and channel in the grid.
  Keys(sw, "Tab Tab Tab Tab Tab Down Return");
  // (The log is written in Windows-1252: only its ASCII part is looked for.)
  ASSERT_TRUE(WaitFor([&] { return Log().find("Suchtreffer ge") != std::string::npos; }, kWait)) << Log();
  Shot("jump");

  // An unclosed "[": a German error, and the program goes on.
  Keys(main, "ctrl+s");
  ASSERT_EQ(WaitWindow("TV Programm - Suche"), sw);
  Keys(sw, "ctrl+a BackSpace");
  Type(sw, "[");
  Keys(sw, "Return");
  ASSERT_TRUE(WaitFor([&] { return Log().find("Suche abgebrochen: Der Suchbegriff") != std::string::npos; }, kWait))
      << Log();
  std::string error;
  ASSERT_TRUE(WaitFor([&] { return !(error = Window("Fehler")).empty(); }, kWait));
  Shot("bad-mask");
  Keys(error, "Return");
  ASSERT_TRUE(WaitFor([&] { return Window("Fehler").empty(); }, kWait));

  // The title again, kept as a macro.
  Keys(sw, "ctrl+a BackSpace");
  Type(sw, title);
  Keys(sw, "Return");
  ASSERT_TRUE(WaitFor([&] { return Runs().size() == 2; }, kWait)) << Log();
  Keys(sw, "Tab Tab Tab Tab Tab Tab Tab Tab space");
  const std::string nameDialog = WaitWindow("Name für Suchmakro");
  ASSERT_FALSE(nameDialog.empty());
  Keys(nameDialog, "ctrl+a BackSpace");
  Type(nameDialog, "Mein Makro");
  Keys(nameDialog, "Return");
  const std::string macros = app + "/data/searchmacros.dat";
  ASSERT_TRUE(WaitFor([&] {
    std::string text;
    return TryReadWholeFile(macros, text) && text.find("<NAME>Mein Makro</NAME>") != std::string::npos;
  }, kWait));

  // Over a restart: the macro runs from "Suchen" > "Heute durchsuchen nach...".
  Keys(main, "ctrl+b");
  ASSERT_GE(WaitExit(guide), 0);
  guide = -1;
  ASSERT_NO_FATAL_FAILURE(StartGuide(false));
  Keys(main, "alt+s h Return");
  ASSERT_TRUE(WaitFor([&] { return Runs().size() == 3; }, kWait)) << Log();
  EXPECT_EQ(Runs()[2], Runs()[0]);
  Shot("macro-menu");
}

TEST_F(SearchCancelE2eTest, ClosingTheWindowStopsTheRunningSearch) {
  ASSERT_NO_FATAL_FAILURE(StartGuide(true));
  const std::string folder = ChannelDayFolder(app + "/tvdata", today);
  ASSERT_TRUE(WaitFor([&] {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(folder)) n += e.path().extension() == ".dat";
    return n == static_cast<size_t>(channels);
  }, kWait));
  const size_t all = CommandLineHits("*");
  ASSERT_GT(all, 1000u);

  // Every telecast of today; Escape closes the window while the list fills.
  Keys(main, "ctrl+s");
  const std::string sw = WaitWindow("TV Programm - Suche");
  ASSERT_FALSE(sw.empty());
  Type(sw, "*");
  Keys(sw, "Return Escape");
  ASSERT_TRUE(WaitFor([&] { return Runs("gestoppt").size() == 1; }, kWait)) << Log();
  EXPECT_LT(static_cast<size_t>(Runs("gestoppt")[0]), all);
  EXPECT_TRUE(Runs().empty()) << Log();

  // The program goes on: the window again, and a search whose list holds its
  // own hits only.
  Keys(main, "ctrl+s");
  const std::string again = WaitWindow("TV Programm - Suche");
  ASSERT_FALSE(again.empty());
  Shot("stopped");
  Keys(again, "ctrl+a BackSpace");
  Type(again, title);
  Keys(again, "Return");
  ASSERT_TRUE(WaitFor([&] { return Runs().size() == 1; }, kWait)) << Log();
  EXPECT_EQ(static_cast<size_t>(Runs()[0]), CommandLineHits(title));
  EXPECT_EQ(::kill(guide, 0), 0);
  Shot("after-stop");
}

}  // namespace
