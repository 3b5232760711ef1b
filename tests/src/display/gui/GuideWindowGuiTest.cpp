// The guide window offscreen: coalesced refresh of arriving channels, the
// captions, the validated time edits, the search text, the view switch and
// the settings written on close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <fstream>
#include <sstream>

#include "DisplayTestData.h"
#include "FormTVGuide.h"
#include "IniFileMediaManager.h"
#include "TVGuide.h"
#include "TVGuideDisplayNavigator.h"
#include "TVGuideDisplayStandard.h"
#include "TestHelpers.h"

namespace {

// The offscreen platform is set before the first construction, so tests need no display; later
// calls return the same instance.
QApplication& App() {
  static int argc = 1;
  static char name[] = "test_guidewindow_gui";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Never destroyed: images and fonts held in statics outlive it otherwise.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// For n = 3 it gives ch0, ch1, ch2, the ids the window and Channel() use.
std::vector<std::string> Ids(int n) {
  std::vector<std::string> ids;
  for (int i = 0; i < n; ++i) ids.push_back("ch" + std::to_string(i));
  return ids;
}

// Two telecasts on the test day, added out of time order: an evening one at 20:15 for 90 minutes
// whose title contains the id, then a morning one at 09:00 for 60 minutes.
std::unique_ptr<TChannel> Channel(const std::string& id) {
  auto c = std::make_unique<TChannel>();
  c->SetName(id);
  AddTelecast(*c, 0, 20, 15, "Tatort " + id, 90);
  AddTelecast(*c, 0, 9, 0, "Morgenmagazin", 60);
  return c;
}

struct TGuideWindowTest : ::testing::Test {
  std::filesystem::path dir;
  // The clock is fixed at 21:00 on the test day, and the version is fixed too, so captions and the
  // today label never depend on the real time.
  TTVGuideWindowHooks Hooks() {
    TTVGuideWindowHooks h;
    h.Now = [] { return TestDay() + EncodeTime(21, 0, 0); };
    h.Version = "1.2.3.0";
    return h;
  }
  // Each test gets a fresh folder with an ini-backed media manager in it; TearDown frees the
  // manager before it removes the folder.
  void SetUp() override {
    App();
    ASSERT_TRUE(MakeTestFolder("quovix-guidewindow-", dir));
    CreateIniFileMediaManager((dir / "Quovix.ini").string());
  }
  void TearDown() override {
    FreeIniFileMediaManager();
    std::filesystem::remove_all(dir);
  }
  // Reads the whole ini back, so tests can check what the window stored.
  std::string Ini() {
    std::ifstream in(dir / "Quovix.ini");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

}  // namespace

// AddChannel only schedules a refresh, so fifty arrivals must cost a single refresh once posted
// events are delivered.
TEST_F(TGuideWindowTest, FiftyArrivingChannelsCostOneRefresh) {
  TfrmTVGuide window(Hooks());
  TTVGuide guide("t", Ids(50));
  window.ShowGuide(guide, TestDay());
  const int before = window.RefreshCount();
  for (const std::string& id : Ids(50)) {
    guide.AddLoadedChannel(Channel(id));
    window.AddChannel(guide, 0, id);
  }
  EXPECT_EQ(window.RefreshCount(), before);  // nothing until the event loop turns
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(window.RefreshCount(), before + 1);
  EXPECT_EQ(window.ProgrammeView()->Layout().ChannelCount(), 50);
  // A channel of another day guide changes nothing.
  TTVGuide other("o", Ids(1));
  // An arrival from another guide object is ignored even though the id matches. FlushRefresh
  // forces out any pending refresh, so a stray one would show in the count.
  window.AddChannel(other, 0, "ch0");
  window.FlushRefresh();
  EXPECT_EQ(window.RefreshCount(), before + 1);
}

TEST_F(TGuideWindowTest, CaptionAndDateLabel) {
  TfrmTVGuide window(Hooks());
  TTVGuide guide("t", Ids(1));
  window.ShowGuide(guide, TestDay());
  // The caption names the week of the shown day. The label starts with the today prefix only while
  // the shown day equals the hook clock's day.
  EXPECT_EQ(window.CaptionText().toStdString(), "Quovix - (Woche vom 14. - 20. Dezember)");
  EXPECT_EQ(window.DateLabelText().toStdString(), "Heute - Montag, 14. Dezember 2026");
  window.ShowGuide(guide, TestDay() + 1);
  EXPECT_EQ(window.DateLabelText().toStdString(), "Dienstag, 15. Dezember 2026");
  EXPECT_EQ(window.windowTitle().toStdString(), "Quovix");
}

TEST_F(TGuideWindowTest, InvalidTimeKeepsTheLastValidOneAndBracketIsNoError) {
  TfrmTVGuide window(Hooks());
  TTVGuide guide("t", Ids(1));
  guide.AddLoadedChannel(Channel("ch0"));
  window.ShowGuide(guide, TestDay());
  auto* from = window.findChild<QLineEdit*>("edtTimeFrom");
  ASSERT_NE(from, nullptr);
  // A valid time is applied. An out-of-range one leaves the previous value in the filter and tints
  // the edit with the error colour.
  from->setText("20:15");
  window.ApplyTimeFilter();
  EXPECT_NEAR(window.ProgrammeView()->Filter().TimeFrom, EncodeTime(20, 15, 0), 1e-9);
  from->setText("27:99");
  window.ApplyTimeFilter();
  EXPECT_NEAR(window.ProgrammeView()->Filter().TimeFrom, EncodeTime(20, 15, 0), 1e-9);
  EXPECT_TRUE(from->styleSheet().contains("255,210,210"));

  auto* search = window.findChild<QLineEdit*>("edtSearchTelecastingName");
  ASSERT_NE(search, nullptr);
  // Setting the search text applies it at once, wrapped in wildcards. An opening bracket is stored
  // as typed, with no pattern check.
  search->setText("[");
  EXPECT_EQ(window.ProgrammeView()->Filter().SearchText, "*[*");
  search->setText("Tatort");
  EXPECT_EQ(window.ProgrammeView()->Filter().SearchText, "*Tatort*");
  // The one loaded channel has a telecast matching the search, so it stays in the layout.
  EXPECT_EQ(window.ProgrammeView()->Layout().ChannelCount(), 1);
}

TEST_F(TGuideWindowTest, ViewSwitchCarriesTheFilterAndClosingStoresTheSettings) {
  {
    // close() writes the settings; the scope ends this window before the ini is read back and a
    // new window is built from it.
    TfrmTVGuide window(Hooks());
    TTVGuide guide("t", Ids(2));
    guide.AddLoadedChannel(Channel("ch0"));
    window.ShowGuide(guide, TestDay());
    window.findChild<QLineEdit*>("edtSearchTelecastingName")->setText("Tatort");
    // Only ch0 was loaded, but the navigator gets the same search text and shown channels that the
    // standard view had.
    window.SwitchView(true);
    EXPECT_TRUE(window.NavigatorShown());
    EXPECT_EQ(window.NavigatorView()->Filter().SearchText, "*Tatort*");
    EXPECT_TRUE(window.NavigatorView()->Filter().ShownChannels().Contains("ch0"));
    window.show();
    window.close();
  }
  const std::string ini = Ini();
  EXPECT_NE(ini.find("ShowProgramNavigator=1"), std::string::npos) << ini;
  EXPECT_NE(ini.find("WindowRect="), std::string::npos) << ini;
  // A new window opens on the navigator page.
  TfrmTVGuide again(Hooks());
  EXPECT_TRUE(again.NavigatorShown());
}
