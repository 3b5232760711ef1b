// The shopping search of the real Quovix in its own X server, against the
// served demo pages. The desktop's opener ("xdg-open") is a script on PATH
// that records the address it is given; the test then fetches that address
// from the data server as a browser would.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>

#include "core/DateTime.h"
#include "core/FileUtils.h"
#include "download/DataServerProcess.h"
#include "support/E2eSuite.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kWait = 30s;

class ShoppingE2eTest : public TE2eTest {
 protected:
  static void SetUpTestSuite() {
    ::unsetenv("QT_QPA_PLATFORM");
    StartDisplay("xdotool import", "1024x768x24");
    fs::create_directories(QUOVIX_SHOT_DIR);
  }

  void SetUp() override {
    if (!ready) GTEST_SKIP() << "Xvfb, xdotool or imagemagick missing";
    ASSERT_TRUE(MakeProgramFolder("qvx_shop_e2e_", QUOVIX_EXE, "app", dir));
    app = (dir / "app").string();
    const std::string data = (dir / "daten").string(), exe = TDataServerProcess::kExe;
    ASSERT_EQ(RunToEnd({exe, "generate", "--out", data, "--channels", "2", "--days-before", "0", "--days-after", "0",
                        "--seed", "5", "--today", FormatDate(TVDayOf(Now()))}),
              0);
    ASSERT_EQ(RunToEnd({exe, "program-channels", "--data", data, "--program", app + "/Quovix", "--all"}), 0);
    ASSERT_TRUE(ServeFor({exe, "serve", "--root", data, "--port", "0", "--access-log", (dir / "access.log").string()},
                         app + "/Quovix", server, out, base));
    // An earlier search in the history, in the settings file's code page.
    WriteFileAtomic(app + "/Quovix.ini", "[MessageDialogs]\nShowConfirmAppClose=0\n[Shopping]\nMRU0=Gr\xF6\xDF" "e\n");
    // The recording opener comes first on PATH.
    fs::create_directories(dir / "bin");
    WriteFileAtomic((dir / "bin/xdg-open").string(), "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" +
                                                         (dir / "opened.txt").string() + "\"\n");
    fs::permissions(dir / "bin/xdg-open", fs::perms::owner_all);
    path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", ((dir / "bin").string() + ":" + path).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", path.c_str(), 1);
    if (guide > 0) running.push_back(guide);
    TE2eTest::TearDown();
  }

  std::string WindowNamed(const std::string& title) const {
    return FirstLine(Sh("xdotool search --all --onlyvisible --pid " + std::to_string(guide) + " --name '^" + title +
                        "$' 2>/dev/null"));
  }
  // The guide window: the widest visible window titled "Quovix...".
  std::string GuideWindow() const {
    const std::string ids = Sh("xdotool search --all --onlyvisible --pid " + std::to_string(guide) +
                               " --name '^Quovix' 2>/dev/null");
    std::istringstream in(ids);
    for (std::string id; std::getline(in, id);) {
      const std::string g = Sh("xdotool getwindowgeometry --shell " + id);
      const size_t w = g.find("WIDTH=");
      if (w != std::string::npos && std::atoi(g.c_str() + w + 6) >= 700) return id;
    }
    return {};
  }
  // Starts the guide; on the first start it asks for today's data, and the
  // question is answered with OK before the window counts as ready.
  void StartGuide(bool asks) {
    guide = SpawnProgram({app + "/Quovix"});
    ASSERT_GT(guide, 0);
    bool asked = false;
    ASSERT_TRUE(WaitFor([&] {
      const std::string question = WindowNamed("TV Programmdaten Synchronisation");
      if (!question.empty()) {
        asked = true;
        Sh("xdotool mousemove --window " + question + " 30 20 click 1 key Return");
        return false;
      }
      mainWindow = GuideWindow();
      return asked == asks && !mainWindow.empty();
    }, kWait));
  }
  void StopGuide() {
    Sh("xdotool windowfocus --sync " + mainWindow + " key --clearmodifiers ctrl+b");
    EXPECT_EQ(WaitExit(guide, kWait), 0);
    guide = -1;
  }
  // Ctrl+Alt+S in the guide window: the window "Shopping".
  std::string OpenShopping() {
    std::string w;
    WaitFor([&] {
      if (!(w = WindowNamed("Shopping")).empty()) return true;
      Sh("xdotool windowfocus --sync " + mainWindow + " key --clearmodifiers ctrl+alt+s");
      return !(w = WindowNamed("Shopping")).empty();
    }, kWait);
    return w;
  }
  void Keys(const std::string& window, const std::string& keys) const {
    Sh("xdotool windowfocus --sync " + window + " key --clearmodifiers " + keys);
  }
  std::vector<std::string> Opened() const {
    std::vector<std::string> lines;
    std::string text;
    if (!TryReadWholeFile((dir / "opened.txt").string(), text)) return lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Answers an information message (the one-time browser hint) with Return.
  void AnswerHint() {
    WaitFor([&] {
      const std::string info = WindowNamed("Information");
      if (info.empty()) return !Opened().empty();
      Keys(info, "Return");
      return false;
    }, kWait);
  }
  void Shot(const std::string& name) const {
    Sh(std::string("import -window root ") + QUOVIX_SHOT_DIR + "/shopping-" + name + ".png");
  }
  std::string Ini() const {
    std::string text;
    TryReadWholeFile(app + "/Quovix.ini", text);
    return text;
  }
  // The page a browser would show for the address.
  std::string Page(const std::string& address) const {
    const std::string rest = address.substr(base.size() - 1);
    httplib::Client client(base.substr(0, base.size() - 1));
    const auto res = client.Get(rest);
    return res && res->status == 200 ? res->body : std::string();
  }

  std::string app, base, path, mainWindow;
  pid_t guide = -1;
};

TEST_F(ShoppingE2eTest, MenuOpensTheWindowSearchesReachTheShopPageAndTheHistoryStays) {
  StartGuide(true);
  const std::string shopping = OpenShopping();
  ASSERT_FALSE(shopping.empty());
  Shot("window");

  // The first shop (eBay): the text is added as "q", encoded. (Typed in ASCII:
  // xdotool's typing of other letters is not reliable.)
  Sh("xdotool windowfocus --sync " + shopping + " type --delay 30 'Tatort & #1'");
  Keys(shopping, "Return");
  AnswerHint();
  ASSERT_TRUE(WaitFor([&] { return Opened().size() == 1; }, kWait));
  const std::string ebay = base + "seiten/einkauf.html?shop=ebay&q=Tatort%20%26%20%231";
  EXPECT_EQ(Opened()[0], ebay);
  EXPECT_NE(Page(ebay).find("Einkaufssuche"), std::string::npos);
  EXPECT_TRUE(WaitFor([&] { return AccessLogGets((dir / "access.log").string(), "/seiten/einkauf.html").size() == 1; },
                      kWait));
  EXPECT_NE(Ini().find("ShowCheckForJavaScriptShopping=0"), std::string::npos) << Ini();

  // The next shop (the price comparison) takes the results per page as well.
  Keys(shopping, "ctrl+Next Return");
  ASSERT_TRUE(WaitFor([&] { return Opened().size() == 2; }, kWait));
  EXPECT_EQ(Opened()[1], base + "seiten/einkauf.html?shop=preisvergleich&anzahl=10&q=Tatort%20%26%20%231");
  Shot("searched");
  // Newest first, the earlier one kept.
  EXPECT_NE(Ini().find("MRU0=Tatort & #1"), std::string::npos) << Ini();
  EXPECT_NE(Ini().find("MRU1=Gr\xF6\xDF" "e"), std::string::npos) << Ini();

  // Escape hides the window.
  Keys(shopping, "Escape");
  ASSERT_TRUE(WaitFor([&] { return WindowNamed("Shopping").empty(); }, kWait));
  StopGuide();

  // After a restart the box offers both texts: the second Down picks the older
  // one, whose letters go out as UTF-8.
  StartGuide(false);
  const std::string again = OpenShopping();
  ASSERT_FALSE(again.empty());
  Keys(again, "Down Down Return");
  ASSERT_TRUE(WaitFor([&] { return Opened().size() == 3; }, kWait));
  EXPECT_EQ(Opened()[2], base + "seiten/einkauf.html?shop=ebay&q=Gr%C3%B6%C3%9Fe");
  Shot("restarted");
  StopGuide();
}

}  // namespace
