// The guide window offscreen: coalesced refresh of arriving channels, the
// captions, the validated time edits, the search text, the view switch, the
// side bar's sections (channel tree, category boxes) and the settings written
// on close, column moves, the timers and the hint's search buttons.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <fstream>
#include <set>
#include <sstream>

#include "core/StrUtils.h"
#include "display/DisplayTestData.h"
#include "display/hint/FormTVGuideCoolHintTeleCasting.h"
#include "display/sidebar/ChannelTreeView.h"
#include "display/sidebar/InspectorBar.h"
#include "display/sidebar/WeekNavigatorWidget.h"
#include "display/views/TVGuideDisplayNavigator.h"
#include "display/views/TVGuideDisplayStandard.h"
#include "display/views/TVGuideMenus.h"
#include "display/window/FormTVGuide.h"
#include "display/window/FormTVGuideShell.h"
#include "download/FormOrvanoTVGuideDownloadManagerProgress.h"
#include "guidedata/TVGuide.h"
#include "shell/serviceconfig/OrvanoDat.h"
#include "shell/settings/IniFileMediaManager.h"
#include "support/QtTestApp.h"
#include "support/TestHelpers.h"

namespace {

// The IDs ch0 … ch(n-1) match the channel names made by Channel and the tree records in
// ChannelData.
std::vector<std::string> Ids(int n) {
  std::vector<std::string> ids;
  for (int i = 0; i < n; ++i) ids.push_back("ch" + std::to_string(i));
  return ids;
}

// Each channel gets an evening crime telecast whose title carries the channel ID, plus a morning
// news item. The tests rely on Telecasts().Items(0) being the evening one.
std::unique_ptr<TChannel> Channel(const std::string& id) {
  auto c = std::make_unique<TChannel>();
  c->SetName(id);
  AddTelecast(*c, 0, 20, 15, "Tatort " + id, 90)->SetKategorie("Krimi");
  AddTelecast(*c, 0, 9, 0, "Morgenmagazin", 60)->SetKategorie("Nachrichten");
  return c;
}

// The user's channel tree: category 1 with ch0..ch3, category 2 with ch4.
std::unique_ptr<TTVGuideChannelData> ChannelData() {
  auto data = std::make_unique<TTVGuideChannelData>();
  // Each added category is expanded, and its channels are active with ID equal to name. Category
  // IDs are what SelectedCategory and the hooks report.
  auto add = [&](int32_t id, const std::string& name, std::vector<std::string> channels) {
    TRecTVGuideChannelCategory* c = data->Root().Add();
    c->ID = id;
    c->NAME = name;
    c->EXPANDED = true;
    for (const std::string& ch : channels) {
      TRecTVGuideChannel* r = c->channels.Add();
      r->ID = ch;
      r->NAME = ch;
      r->ACTIVE = true;
    }
  };
  add(1, "Vollprogramme", {"ch0", "ch1", "ch2", "ch3"});
  add(2, "Sport", {"ch4"});
  return data;
}

// Shown gives the channel IDs the programme view's filter shows, in column order.
std::vector<std::string> Shown(TfrmTVGuide& w) { return w.ProgrammeView()->Filter().ShownChannels().Strings(); }

struct TGuideWindowTest : ::testing::Test {
  std::filesystem::path dir;
  TTVGuideWindowHooks Hooks() {
    TTVGuideWindowHooks h;
    // A fixed clock at 21:00 on TestDay makes "today" labels, the 22:30 telecast counting as
    // later, and the shared clock all deterministic.
    h.Now = [] { return TestDay() + EncodeTime(21, 0, 0); };
    // The version string feeds the window's version caption.
    h.Version = "1.2.3.0";
    return h;
  }
  void SetUp() override {
    QtApp();
    // Each test gets a fresh folder and ini file, so settings written when one window closes are
    // read only by later windows of the same test.
    ASSERT_TRUE(MakeTestFolder("quovix-guidewindow-", dir));
    CreateIniFileMediaManager((dir / "Quovix.ini").string());
  }
  void TearDown() override {
    // The manager is freed before the folder is removed so no open settings object still points
    // into it.
    FreeIniFileMediaManager();
    std::filesystem::remove_all(dir);
  }
  // Ini returns the whole settings file as text for substring checks on stored keys.
  std::string Ini() {
    std::ifstream in(dir / "Quovix.ini");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

}  // namespace

TEST_F(TGuideWindowTest, FiftyArrivingChannelsCostOneRefresh) {
  TfrmTVGuide window(Hooks());
  TTVGuide guide("t", Ids(50));
  window.ShowGuide(guide, TestDay());
  // The count is read after ShowGuide, so only refreshes caused by the arriving channels are
  // measured.
  const int before = window.RefreshCount();
  for (const std::string& id : Ids(50)) {
    guide.AddLoadedChannel(Channel(id));
    window.AddChannel(guide, 0, id);
  }
  // AddChannel only queues the refresh, so fifty arrivals are folded into one.
  EXPECT_EQ(window.RefreshCount(), before);  // nothing until the event loop turns
  // Posted events are delivered and then processed so the queued refresh runs exactly once.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(window.RefreshCount(), before + 1);
  EXPECT_EQ(window.ProgrammeView()->Layout().ChannelCount(), 50);
  // A channel of another day guide changes nothing.
  TTVGuide other("o", Ids(1));
  // AddChannel checks that the guide is the shown one. A channel of another guide queues nothing,
  // and FlushRefresh then runs nothing.
  window.AddChannel(other, 0, "ch0");
  window.FlushRefresh();
  EXPECT_EQ(window.RefreshCount(), before + 1);
}

TEST_F(TGuideWindowTest, CaptionAndDateLabel) {
  TfrmTVGuide window(Hooks());
  TTVGuide guide("t", Ids(1));
  window.ShowGuide(guide, TestDay());
  // The test clock's day is TestDay and the caption shows a week starting on it, so TestDay is a
  // Monday and its week runs to TestDay + 6.
  EXPECT_EQ(window.CaptionText().toStdString(), "Quovix - (Woche vom 14. - 20. Dezember)");
  EXPECT_EQ(window.DateLabelText().toStdString(), "Heute - Montag, 14. Dezember 2026");
  window.ShowGuide(guide, TestDay() + 1);
  EXPECT_EQ(window.DateLabelText().toStdString(), "Dienstag, 15. Dezember 2026");
  // The week text lives in CaptionText; the window title itself stays the bare name.
  EXPECT_EQ(window.windowTitle().toStdString(), "Quovix");
}

TEST_F(TGuideWindowTest, InvalidTimeKeepsTheLastValidOneAndBracketIsNoError) {
  TfrmTVGuide window(Hooks());
  TTVGuide guide("t", Ids(1));
  guide.AddLoadedChannel(Channel("ch0"));
  window.ShowGuide(guide, TestDay());
  auto* from = window.findChild<QLineEdit*>("edtTimeFrom");
  ASSERT_NE(from, nullptr);
  from->setText("20:15");
  window.ApplyTimeFilter();
  // TimeFrom is a day fraction held as a double, hence the tolerance.
  EXPECT_NEAR(window.ProgrammeView()->Filter().TimeFrom, EncodeTime(20, 15, 0), 1e-9);
  // "27:99" fails to parse. The filter keeps 20:15, and the edit's style sheet gets the error
  // colour checked below.
  from->setText("27:99");
  window.ApplyTimeFilter();
  EXPECT_NEAR(window.ProgrammeView()->Filter().TimeFrom, EncodeTime(20, 15, 0), 1e-9);
  EXPECT_TRUE(from->styleSheet().contains("255,210,210"));

  auto* search = window.findChild<QLineEdit*>("edtSearchTelecastingName");
  ASSERT_NE(search, nullptr);
  // Setting the text alone updates the filter, with no apply call. A lone bracket is only wrapped
  // in stars and raises no pattern error.
  search->setText("[");
  EXPECT_EQ(window.ProgrammeView()->Filter().SearchText, "*[*");
  search->setText("Tatort");
  EXPECT_EQ(window.ProgrammeView()->Filter().SearchText, "*Tatort*");
  // The one loaded channel has a matching title, so it stays in the layout.
  EXPECT_EQ(window.ProgrammeView()->Layout().ChannelCount(), 1);
}

TEST_F(TGuideWindowTest, ViewSwitchCarriesTheFilterAndClosingStoresTheSettings) {
  {
    TfrmTVGuide window(Hooks());
    TTVGuide guide("t", Ids(2));
    guide.AddLoadedChannel(Channel("ch0"));
    window.ShowGuide(guide, TestDay());
    window.findChild<QLineEdit*>("edtSearchTelecastingName")->setText("Tatort");
    // SwitchView(true) shows the navigator and copies the programme view's filter, search text and
    // shown channels included.
    window.SwitchView(true);
    EXPECT_TRUE(window.NavigatorShown());
    EXPECT_EQ(window.NavigatorView()->Filter().SearchText, "*Tatort*");
    EXPECT_TRUE(window.NavigatorView()->Filter().ShownChannels().Contains("ch0"));
    // The window is shown and then closed so its close handling runs and writes
    // ShowProgramNavigator and WindowRect.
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

TEST_F(TGuideWindowTest, SideBarSectionsInOrderAndTheirOpenStateSurvivesAClose) {
  const char* titles[] = {"Schnellnavigation", "Suche", "Sender", "Kategorien", "Uhrzeiten"};
  // Each pattern is stored on close and read back by the next window.
  for (const std::vector<bool>& open : {std::vector<bool>{false, true, false, true, true},
                                        std::vector<bool>{true, false, true, false, false}}) {
    {
      TfrmTVGuide window(Hooks());
      const auto& sections = window.InspectorBar()->Sections();
      ASSERT_EQ(sections.size(), 5u);
      for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sections[i]->Title->text().trimmed().toStdString(), titles[i]);
        // The sections come in TSection order, and each panel is the one SectionPanel returns for
        // that index.
        EXPECT_EQ(sections[i]->Panel, window.SectionPanel(static_cast<TfrmTVGuide::TSection>(i)));
        // A title click toggles its section.
        if (sections[i]->Open != open[i]) sections[i]->Title->click();
        EXPECT_EQ(sections[i]->Open, open[i]);
      }
      // Showing a day opens the sections as stored, so the clicks hold.
      TTVGuide guide("t", Ids(1));
      window.ShowGuide(guide, TestDay());
      for (int i = 0; i < 5; ++i) EXPECT_EQ(sections[i]->Open, open[i]) << i;
      window.show();
      window.close();
    }
    // Read back from the file (keys at their default are left out of it).
    EXPECT_NE(Ini().find("WindowRect="), std::string::npos);
    FreeIniFileMediaManager();
    // The manager is created again so the values are read back from the file on disk, not from
    // memory.
    CreateIniFileMediaManager((dir / "Quovix.ini").string());
    const TIniFileSectionTVGuide& s = IniFileMediaManager().TVGuide();
    const bool stored[] = {s.OpenInspectorBarQuickNav(), s.OpenInspectorBarSearch(), s.OpenInspectorBarChannels(),
                           s.OpenInspectorBarCategories(), s.OpenInspectorBarTimeBlocks()};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(stored[i], open[i]) << i;
    // No view switch happened in this test, so the stored flag stays off.
    EXPECT_FALSE(s.ShowProgramNavigator());
    TfrmTVGuide again(Hooks());
    // A new window opens each section as stored, before any day is shown.
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(again.InspectorBar()->IsOpen(again.SectionPanel(static_cast<TfrmTVGuide::TSection>(i))), open[i]) << i;
  }
}

TEST_F(TGuideWindowTest, CategoryBoxesFilterTheView) {
  TfrmTVGuide window(Hooks());
  TTVGuide guide("t", Ids(2));
  guide.AddLoadedChannel(Channel("ch0"));
  guide.AddLoadedChannel(Channel("ch1"));
  window.ShowGuide(guide, TestDay());
  window.findChild<QLineEdit*>("edtSearchTelecastingName")->setText("Tatort");
  const auto& boxes = window.CategoryBoxes()->Boxes();
  ASSERT_EQ(boxes.size(), 3u);  // "Alle auswählen", Krimi, Nachrichten
  EXPECT_EQ(boxes[0]->text().toStdString(), "Alle auswählen");
  // Once categories are known, the categories section has a nonzero content height.
  EXPECT_GT(window.InspectorBar()->Sections()[TfrmTVGuide::secCategories]->ContentHeight, 0);
  // Each step clicks one box. A category box toggles that category, and "Alle auswählen" excludes
  // or includes every category and mirrors whether all are on.
  struct {
    int box;
    std::vector<std::string> excluded;
    bool allChecked;
  } steps[] = {
      {1, {"Krimi"}, false},                  // one category off
      {1, {}, true},                          // on again
      {0, {"Krimi", "Nachrichten"}, false},   // "Alle auswählen" off
      {0, {}, true},                          // and on
  };
  for (const auto& step : steps) {
    boxes[step.box]->click();
    EXPECT_EQ(window.ProgrammeView()->Filter().ExcludedCategories().Strings(), step.excluded);
    EXPECT_EQ(boxes[0]->isChecked(), step.allChecked);
  }
  // A category change starts without the old search text.
  EXPECT_TRUE(window.findChild<QLineEdit*>("edtSearchTelecastingName")->text().isEmpty());
  // The Krimi box is clicked once more, so only that category is excluded for the two checks
  // below.
  boxes[1]->click();  // Krimi off: the evening crime is filtered, the morning news stays
  // Day 0's Items(0) is ch0, whose Items(0) is the evening crime telecast and Items(1) the news.
  const TChannel& ch0 = *guide.Days().Day(0)->Items(0);
  EXPECT_FALSE(window.ProgrammeView()->Filter().Matches(*ch0.Telecasts().Items(0)));
  EXPECT_TRUE(window.ProgrammeView()->Filter().Matches(*ch0.Telecasts().Items(1)));
}

TEST_F(TGuideWindowTest, ChannelTreeDecidesTheColumnsAndAColumnMoveReordersIt) {
  auto data = ChannelData();
  std::vector<std::tuple<int32_t, std::string, std::string>> moves;
  std::vector<int32_t> promoted;
  TTVGuideWindowHooks hooks = Hooks();
  // With editable channel data the window shows the tree's selected category. Category 1's four
  // channels become the columns, and ch4 stays hidden.
  hooks.EditableChannelData = [&] { return data.get(); };
  hooks.MoveChannel = [&](int32_t c, const std::string& id, const std::string& before) { moves.emplace_back(c, id, before); };
  hooks.CategorySelected = [&](int32_t c) { promoted.push_back(c); };
  TfrmTVGuide window(hooks);
  TTVGuide guide("t", Ids(5));
  for (const std::string& id : Ids(5)) guide.AddLoadedChannel(Channel(id));
  window.ShowGuide(guide, TestDay());
  EXPECT_EQ(window.SelectedCategory(), 1);
  EXPECT_EQ(Shown(window), (std::vector<std::string>{"ch0", "ch1", "ch2", "ch3"}));
  EXPECT_EQ(window.ProgrammeView()->Layout().ChannelCount(), 4);

  // The view reports "ch3 now stands before ch1"; the handler and the tree follow.
  TTVGuideDisplayStandard* view = window.ProgrammeView();
  auto channel = [&](const std::string& id) { return guide.Days().Day(0)->Items(std::stoi(id.substr(2))); };
  // The view reports "ch3 now before ch1". The hook gets category 1, the moved ID and the
  // neighbour's ID, and the shown order becomes ch0, ch3, ch1, ch2.
  window.ChannelColumnMoved(view, channel("ch3"), channel("ch1"));
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0], std::make_tuple(1, std::string("ch3"), std::string("ch1")));
  EXPECT_EQ(Shown(window), (std::vector<std::string>{"ch0", "ch3", "ch1", "ch2"}));
  // Moved to the end: no neighbour.
  window.ChannelColumnMoved(view, channel("ch0"), nullptr);
  EXPECT_EQ(moves.back(), std::make_tuple(1, std::string("ch0"), std::string()));
  EXPECT_EQ(Shown(window), (std::vector<std::string>{"ch3", "ch1", "ch2", "ch0"}));
  // Another view's report changes nothing.
  TTVGuideDisplayStandard stranger;
  window.ChannelColumnMoved(&stranger, channel("ch1"), nullptr);
  EXPECT_EQ(moves.size(), 2u);

  // Choosing the other category shows its channels and tells the handler.
  window.ChannelTree()->SelectCategory(2);
  EXPECT_EQ(window.SelectedCategory(), 2);
  EXPECT_EQ(promoted, std::vector<int32_t>{2});
  EXPECT_EQ(Shown(window), std::vector<std::string>{"ch4"});
}

TEST_F(TGuideWindowTest, SelectingAChannelScrollsItsColumnToTheFront) {
  auto data = ChannelData();
  // Category 1 then holds ch0–ch3 and ch5–ch11. ch4 stays in category 2, so ch5 is column 4.
  for (int i = 5; i < 12; ++i) {  // more columns than the view is wide
    TRecTVGuideChannel* r = data->FindCategory(1)->channels.Add();
    r->ID = r->NAME = "ch" + std::to_string(i);
    r->ACTIVE = true;
  }
  TTVGuideWindowHooks hooks = Hooks();
  hooks.EditableChannelData = [&] { return data.get(); };
  TfrmTVGuide window(hooks);
  // The window must be shown for the view to get a real width and so a horizontal scroll range.
  window.show();
  TTVGuide guide("t", Ids(12));
  for (const std::string& id : Ids(12)) guide.AddLoadedChannel(Channel(id));
  window.ShowGuide(guide, TestDay());
  QScrollBar* bar = window.ProgrammeView()->horizontalScrollBar();
  ASSERT_GT(bar->maximum(), 184);
  // ChannelSelected puts the column's left edge at column × 184, cut to the scroll maximum. ch1
  // gives 184, ch5 gives 736 and ch0 gives 0.
  for (auto [id, offset] : {std::pair{"ch1", 184}, {"ch5", 4 * 184}, {"ch0", 0}}) {
    window.ChannelSelected(id);
    EXPECT_EQ(bar->value(), std::min(offset, bar->maximum())) << id;
  }
  // A click on a channel in the tree does the same.
  TTVGuideInspectorBarTreeChannels* tree = window.ChannelTree();
  const QModelIndex ch1 = tree->FindChannel(1, "ch1");
  ASSERT_TRUE(ch1.isValid());
  const QRect r = tree->visualRect(ch1);
  // A real mouse click on the channel's row goes through the tree's own handling. It must select
  // ch1 and scroll the same way as ChannelSelected.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 10, r.center().y()));
  EXPECT_EQ(tree->CurrentChannelId(), "ch1");
  EXPECT_EQ(bar->value(), std::min(184, bar->maximum()));
}

TEST_F(TGuideWindowTest, ProgressPanelAndDayHintsFromTheHandler) {
  TTVGuideLoadProgress progress{"Programmdaten werden geladen... (1 / 4)", 4, 1};
  TTVGuideWindowHooks hooks = Hooks();
  // LoadProgress ignores its argument here and always returns the shared progress, so changing
  // Position alters the next tick.
  hooks.LoadProgress = [&](int32_t) { return progress; };
  hooks.DayHint = [](TDateTime day) {
    return day == TestDay() ? std::string("TV-Programm wird geladen (25%)") : std::string();
  };
  TfrmTVGuide window(hooks);
  TTVGuide guide("t", Ids(1));
  window.ShowGuide(guide, TestDay());
  // Each tick shows the panel while Position is below Max (1 of 4) and hides it once Position
  // reaches Max.
  window.LoadProgressTick();
  EXPECT_FALSE(window.ProgressPanel()->isHidden());
  const TWeekNavigator& nav = window.WeekNavigator()->Navigator();
  // Button 1 is TestDay, and only that day's hook text is added to its hint. Button 2, the next
  // day, gets none.
  EXPECT_NE(nav.Button(1).Hint().find("TV-Programm wird geladen (25%)"), std::string::npos) << nav.Button(1).Hint();
  EXPECT_EQ(nav.Button(2).Hint().find("geladen"), std::string::npos);
  progress.Position = 4;
  window.LoadProgressTick();
  EXPECT_TRUE(window.ProgressPanel()->isHidden());
}

TEST_F(TGuideWindowTest, WeekNavigatorAndCalendarChooseTheDateThroughTheHandler) {
  std::vector<TDateTime> chosen;
  TfrmTVGuide* self = nullptr;
  TTVGuideWindowHooks hooks = Hooks();
  hooks.SelectDate = [&](TTVGuideDateControl c) {
    EXPECT_EQ(c, TTVGuideDateControl::Calendar);
    // The hook reads CalendarDate, so the navigator sets the calendar's date before calling
    // SelectDate.
    chosen.push_back(self->CalendarDate());
  };
  hooks.DayHasData = [](TDateTime day) { return day == TestDay() + 1; };
  TfrmTVGuide window(hooks);
  self = &window;
  TTVGuide guide("t", Ids(1));
  window.ShowGuide(guide, TestDay());
  // Buttons 1–7 are the week's days from Monday, so button 3 is TestDay + 2.
  window.WeekNavigator()->Navigator().Click(3);  // Wednesday
  // Button 8 moves one week on from the day just chosen: TestDay + 2 + 7 = TestDay + 9.
  window.WeekNavigator()->Navigator().Click(8);  // next week
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0], TestDay() + 2);
  EXPECT_EQ(chosen[1], TestDay() + 9);  // a week on from the day just chosen
  // While data loads the navigator does nothing.
  window.EnableDateNavigation(false);
  // With date navigation disabled, a click neither changes the date nor calls the hook.
  window.WeekNavigator()->Navigator().Click(5);
  EXPECT_EQ(chosen.size(), 2u);
  window.EnableDateNavigation(true);
  // The calendar marks the days with data.
  window.SetCalendarVisible(true);
  // DayHasData is true only for TestDay + 1, so only that day gets the marking colour; the day
  // after does not.
  EXPECT_EQ(window.Calendar()->dateTextFormat(QDate(2026, 12, 15)).foreground().color(), QColor(224, 35, 64));
  EXPECT_NE(window.Calendar()->dateTextFormat(QDate(2026, 12, 16)).foreground().color(), QColor(224, 35, 64));
}

TEST_F(TGuideWindowTest, ShoppingComboKeepsTenEntriesNewestFirst) {
  std::vector<std::pair<std::string, int>> searches;
  TTVGuideWindowHooks hooks = Hooks();
  hooks.ShopSearch = [&](const std::string& text, int mode) { searches.emplace_back(text, mode); };
  {
    TfrmTVGuide window(hooks);
    QComboBox* combo = window.ShoppingCombo();
    for (int i = 0; i < 12; ++i) {
      // Twelve searches are run, each padded with spaces. The hook and the combo both get the
      // trimmed text.
      combo->setCurrentText(QString("  Suche %1 ").arg(i));
      window.RunShoppingSearch();
    }
    combo->setCurrentText("   ");
    window.RunShoppingSearch();  // blank: nothing
    // The blank search reached no hook, so the count stays at twelve.
    ASSERT_EQ(searches.size(), 12u);
    EXPECT_EQ(searches.back(), std::make_pair(std::string("Suche 11"), kShopModeShopping));
    ASSERT_EQ(combo->count(), 10);
    EXPECT_EQ(combo->itemText(0).toStdString(), "Suche 11");
    // Only the ten newest are kept, newest first: Suche 11 down to Suche 2, with Suche 0 and Suche
    // 1 dropped.
    EXPECT_EQ(combo->itemText(9).toStdString(), "Suche 2");
  }
  // The next window starts with the stored history.
  TfrmTVGuide again(hooks);
  ASSERT_EQ(again.ShoppingCombo()->count(), 10);
  EXPECT_EQ(again.ShoppingCombo()->itemText(0).toStdString(), "Suche 11");
}

TEST_F(TGuideWindowTest, HintSearchButtonsOpenTheirMenusAndRunTheChosenSearch) {
  std::vector<std::pair<std::string, int>> shop;
  std::vector<std::pair<int, std::string>> research;
  TTVGuideWindowHooks hooks = Hooks();
  hooks.ShopSearch = [&](const std::string& text, int mode) { shop.emplace_back(text, mode); };
  hooks.ResearchNames = {"Lexikon", "Filmarchiv"};
  hooks.Research = [&](int index, const std::string& text) { research.emplace_back(index, text); };
  TfrmTVGuide window(hooks);
  TTVGuide guide("t", Ids(1));
  guide.AddLoadedChannel(Channel("ch0"));
  window.ShowGuide(guide, TestDay());
  TfrmTVGuideCoolHintTeleCasting* hint = window.Hint();
  const TTeleCasting& t = *guide.Days().Day(0)->Items(0)->Telecasts().Items(0);
  struct {
    THintButtonIndex button;
    int mode;
  } cases[] = {{hbEbay, kShopModeEbay}, {hbAmazon, kShopModeAmazon}, {hbResearch, -1}};
  for (const auto& c : cases) {
    // The hint is shown again for each case because a button click hides it.
    hint->ShowAt(t, TestDay(), QPoint(100, 100));
    ASSERT_TRUE(hint->Button(c.button)->Enabled()) << c.button;
    hint->Button(c.button)->OnClick();
    EXPECT_FALSE(hint->isVisible());
    QCoreApplication::processEvents();  // the action runs after the click's handling
    auto menus = window.findChildren<QMenu*>();
    QMenu* open = nullptr;
    // The menu that opened is found as the visible menu parented to the window.
    for (QMenu* m : menus)
      if (m->isVisible() && m->parentWidget() == &window) open = m;
    ASSERT_NE(open, nullptr) << c.button;
    QMenu* target = open;
    if (c.mode < 0) {
      // There is one entry per ResearchNames item. The second, "Filmarchiv", holds the search
      // items, and triggering one calls Research with index 1.
      ASSERT_EQ(open->actions().size(), 2);
      EXPECT_EQ(open->actions()[1]->text().toStdString(), "In Filmarchiv suchen nach...");
      target = open->actions()[1]->menu();
    }
    ASSERT_FALSE(target->actions().isEmpty());
    // Each search menu's first item is the telecast's title; triggering it passes that title to
    // the hook.
    EXPECT_EQ(target->actions()[0]->text().toStdString(), "Tatort ch0");
    target->actions()[0]->trigger();
    // The open menu is closed so the next round finds only its own menu visible.
    open->close();
  }
  EXPECT_EQ(shop, (std::vector<std::pair<std::string, int>>{{"Tatort ch0", kShopModeEbay}, {"Tatort ch0", kShopModeAmazon}}));
  EXPECT_EQ(research, (std::vector<std::pair<int, std::string>>{{1, "Tatort ch0"}}));
}

TEST_F(TGuideWindowTest, FavouriteAndRecommendationAreOfferedOnlyWhereSomethingTakesThem) {
  for (const bool wired : {false, true}) {
    std::vector<std::string> taken;
    TTVGuideWindowHooks hooks = Hooks();
    // Without the hooks, the window offers both actions disabled in the context menu and on the
    // hint.
    if (wired) {
      hooks.AddFavourite = [&](const TTeleCasting& t) { taken.push_back("Favorit: " + t.Titel()); };
      hooks.RecommendTelecast = [&](const TTeleCasting& t) { taken.push_back("Empfehlung: " + t.Titel()); };
    }
    TfrmTVGuide window(hooks);
    TTVGuide guide("t", Ids(1));
    auto channel = Channel("ch0");
    TTeleCasting* later = AddTelecast(*channel, 0, 22, 30, "Spätfilm", 90);  // after the window's 21:00
    guide.AddLoadedChannel(std::move(channel));
    window.ShowGuide(guide, TestDay());

    TTVGuideMenuContext context;
    context.Telecast = later;
    context.Now = TestDay() + EncodeTime(21, 0, 0);
    // The menu is built with the window's ViewParameter, so whether an item is enabled follows the
    // hooks that are set.
    for (const TTVGuideMenuItem& item : BuildContextMenu(context, TTVGuideViewSettings{}, window.ViewParameter())) {
      if (item.Action != TTVGuideMenuAction::Favourite && item.Action != TTVGuideMenuAction::Recommend) continue;
      EXPECT_EQ(item.Enabled, wired) << item.Caption;
      // RunSharedTelecastAction runs each item. The menu lists the recommendation before the
      // favourite, which sets the order in taken.
      if (wired) RunSharedTelecastAction(window.ViewParameter(), nullptr, item, *later, {}, TestDay());
    }
    TfrmTVGuideCoolHintTeleCasting* hint = window.Hint();
    hint->ShowAt(*later, TestDay(), QPoint(100, 100));
    EXPECT_EQ(hint->Button(hbFavourite)->Enabled(), wired);
    EXPECT_EQ(hint->Button(hbRecommend)->Enabled(), wired);
    hint->hide();
    if (wired) {
      EXPECT_EQ(taken, (std::vector<std::string>{"Empfehlung: Spätfilm", "Favorit: Spätfilm"}));
    }
  }
}

TEST_F(TGuideWindowTest, ProgramRecommendationFromTheFileMenuAndTheToolBarLink) {
  for (const bool enabled : {false, true}) {
    int opened = 0;
    TTVGuideWindowHooks hooks = Hooks();
    // The flag drives both the File menu item and the tool-bar link, for visibility and for
    // enabling.
    hooks.RecommendationEnabled = enabled;
    hooks.RecommendProgram = [&] { ++opened; };
    TfrmTVGuide window(hooks);
    window.show();
    QAction* item = nullptr;
    for (QAction* a : window.MainMenu()->actions())
      if (a->text() == "&Datei")
        for (QAction* f : a->menu()->actions())
          if (f->text() == "&Quovix weiterempfehlen...") item = f;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->isVisible(), enabled);
    EXPECT_EQ(item->isEnabled(), enabled);  // a hidden action is disabled as well
    ASSERT_NE(window.RecommendLink(), nullptr);
    EXPECT_EQ(window.RecommendLink()->isVisible(), enabled);
    EXPECT_NE(window.RecommendLink()->text().indexOf("Ich will Leute einladen..."), -1);
    if (!enabled) continue;
    item->trigger();
    // The link is activated directly by signal. Together with the menu trigger, RecommendProgram
    // must run twice.
    emit window.RecommendLink()->linkActivated("#");
    EXPECT_EQ(opened, 2);
  }
}

TEST_F(TGuideWindowTest, LinksMenuWithSeparatorsAndTheCalendarItem) {
  std::vector<std::string> opened;
  std::vector<bool> documents;
  TTVGuideWindowHooks hooks = Hooks();
  // The "-" entry becomes a separator, and an ampersand in a caption is doubled so the menu shows
  // it literally.
  hooks.Links = {{"Start", "http://127.0.0.1/start.html"}, {"-", ""}, {"A & B", "http://127.0.0.1/ab.html"}};
  hooks.OpenLink = [&](const std::string& a) { opened.push_back(a); };
  hooks.OpenDocument = [&](bool licence) { documents.push_back(licence); };
  TfrmTVGuide window(hooks);
  auto menu = [&](const QString& title) -> QMenu* {
    for (QAction* a : window.MainMenu()->actions())
      if (a->text() == title) return a->menu();
    return nullptr;
  };
  QMenu* www = menu("&WWW");
  ASSERT_NE(www, nullptr);
  const auto items = www->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[2]->text().toStdString(), "A && B");  // shown with a plain "&"
  // Triggering an item passes its address to OpenLink; the separator is skipped.
  items[0]->trigger();
  items[2]->trigger();
  EXPECT_EQ(opened, (std::vector<std::string>{"http://127.0.0.1/start.html", "http://127.0.0.1/ab.html"}));

  for (QAction* a : menu("&Hilfe")->actions()) {
    // The licence item calls OpenDocument with true and the privacy item with false, giving the
    // order checked below.
    if (a->text() == "&Lizenzvereinbarung" || a->text() == "&Datenschutz") a->trigger();
    // Items without their subsystem are shown disabled.
    if (a->text() == "&Index...") {
      // No HelpAvailable hook is set here, so the help index stays disabled.
      EXPECT_FALSE(a->isEnabled());
    }
  }
  EXPECT_EQ(documents, (std::vector<bool>{true, false}));

  QAction* calendar = nullptr;
  for (QAction* a : menu("&Ansicht")->actions())
    if (a->text() == "&Kalender anzeigen") calendar = a;
  ASSERT_NE(calendar, nullptr);
  // The window must be shown for the calendar's visibility to change. The checkable item then
  // toggles it on and off.
  window.show();
  for (bool shown : {true, false}) {
    calendar->trigger();
    EXPECT_EQ(window.Calendar()->isVisible(), shown);
    EXPECT_EQ(calendar->isChecked(), shown);
  }
}

namespace {

// Saves a window's picture when QUOVIX_SHOTS_DIR names a folder.
void Shot(QWidget& w, const char* name) {
  // Shot does nothing when the variable is unset or empty, so shots never affect test results.
  const char* dir = std::getenv("QUOVIX_SHOTS_DIR");
  if (dir == nullptr || *dir == 0) return;
  w.grab().save(QString::fromLocal8Bit(dir) + "/" + name);
}

// A telecast every hour of the TV day, so the programme view scrolls both ways.
std::unique_ptr<TChannel> FullDayChannel(const std::string& id) {
  auto c = std::make_unique<TChannel>();
  c->SetName(id);
  // Hours 6 to 29 map to day offset h/24 and hour h%24. This gives 48 half-hour telecasts from
  // 6:00 until 6:00 the next morning.
  for (int h = 6; h < 30; ++h)
    for (int m : {0, 30}) AddTelecast(*c, h / 24, h % 24, m, id + " " + std::to_string(h % 24), 30)->SetKategorie("Show");
  return c;
}

// ChannelData with ch5..ch11 added to category 1; category 2 (ch4) closed.
std::unique_ptr<TTVGuideChannelData> WideChannelData() {
  auto data = ChannelData();
  for (int i = 5; i < 12; ++i) {
    TRecTVGuideChannel* r = data->FindCategory(1)->channels.Add();
    r->ID = r->NAME = "ch" + std::to_string(i);
    r->ACTIVE = true;
  }
  // Category 2 starts closed, so selecting ch4 must open it in the tree.
  data->FindCategory(2)->EXPANDED = false;
  return data;
}

}  // namespace

TEST_F(TGuideWindowTest, SelectAndJumpBringsTheChannelColumnAndTheTimeToTheFront) {
  auto data = WideChannelData();
  std::vector<int32_t> promoted;
  TTVGuideWindowHooks hooks = Hooks();
  hooks.EditableChannelData = [&] { return data.get(); };
  hooks.CategorySelected = [&](int32_t c) { promoted.push_back(c); };
  TfrmTVGuide window(hooks);
  // A fixed window size gives the view nonzero scroll ranges both ways.
  window.resize(1000, 600);
  window.show();
  TTVGuide guide("t", Ids(12));
  for (const std::string& id : Ids(12)) guide.AddLoadedChannel(FullDayChannel(id));
  window.ShowGuide(guide, TestDay());
  TTVGuideDisplayStandard* view = window.ProgrammeView();
  TTVGuideInspectorBarTreeChannels* tree = window.ChannelTree();
  QScrollBar* across = view->horizontalScrollBar();
  QScrollBar* down = view->verticalScrollBar();
  ASSERT_GT(across->maximum(), 184);
  ASSERT_GT(down->maximum(), 0);
  struct TCase {
    const char* id;
    int hour;
    int32_t category;
    int column;  // in the category's column order
  };
  bool someBetween = false;  // a jump that is neither the top nor the bottom
  // Columns follow the category's order: ch0–ch3 first, then ch5 onwards. ch4 is column 0 of
  // category 2.
  for (const TCase& c : std::initializer_list<TCase>{
           {"ch5", 7, 1, 4},   // ch0..ch3 come first in category 1
           {"ch1", 23, 1, 1},
           {"ch4", 2, 2, 0},   // another category: it opens and is shown
           {"CH2", 12, 1, 2},  // IDs compare without case
       }) {
    // Each jump targets half past the hour on TestDay in that channel's column.
    window.SelectChannelAndJump(c.id, TestDay() + EncodeTime(c.hour, 30, 0));
    EXPECT_EQ(window.SelectedCategory(), c.category) << c.id;
    EXPECT_TRUE(SameText(tree->CurrentChannelId(), c.id)) << c.id;
    // The tree's current row must map back to the same record as the channel that was looked up.
    EXPECT_TRUE(SameText(data->FindChannel(c.id)->ID, tree->Model().ChannelAt(tree->currentIndex())->ID)) << c.id;
    EXPECT_TRUE(tree->isExpanded(tree->Model().IndexOfCategory(c.category))) << c.id;
    ASSERT_TRUE(SameText(view->Layout().ChannelAt(c.column).Channel->Name(), c.id)) << c.id;
    // The horizontal offset is column × 184 and the vertical one is the content top of that time
    // in that column, both cut to the scroll maximum.
    EXPECT_EQ(across->value(), std::min(c.column * 184, across->maximum())) << c.id;
    const int top = view->Layout().ContentTopOfTime(EncodeTime(c.hour, 30, 0), c.column);
    EXPECT_EQ(down->value(), std::min(top, down->maximum())) << c.id;
    // At least one jump must land strictly inside the vertical range, so the check does not pass
    // only through clamping.
    someBetween = someBetween || (down->value() > 0 && down->value() < down->maximum());
    if (std::string(c.id) == "ch5") Shot(window, "guide_select_jump.png");
  }
  EXPECT_TRUE(someBetween);
  // Only the category changes call the hook: ch4 switches to category 2 and "CH2" back to category
  // 1. ch5 and ch1 were already in the selected category.
  EXPECT_EQ(promoted, (std::vector<int32_t>{2, 1}));
  EXPECT_TRUE(data->FindCategory(2)->EXPANDED);  // the opened category stays open

  // Without a time only the column comes to the front.
  down->setValue(0);
  // SelectChannel has no time, so it scrolls across and leaves the vertical position alone.
  window.SelectChannel("ch3");
  EXPECT_EQ(across->value(), std::min(3 * 184, across->maximum()));
  EXPECT_EQ(down->value(), 0);
  // A channel the tree does not know changes nothing.
  window.SelectChannelAndJump("unknown", EncodeTime(20, 0, 0));
  EXPECT_EQ(tree->CurrentChannelId(), "ch3");
  EXPECT_EQ(down->value(), 0);

  // On the navigator page the navigator jumps to the time.
  window.SwitchView(true);
  QScrollBar* navDown = window.NavigatorView()->verticalScrollBar();
  navDown->setValue(0);
  // On the navigator page the jump must give the same position as the navigator's own JumpToTime.
  window.SelectChannelAndJump("ch1", EncodeTime(22, 0, 0));
  const int jumped = navDown->value();
  EXPECT_GT(jumped, 0);
  navDown->setValue(0);
  window.NavigatorView()->JumpToTime(EncodeTime(22, 0, 0));
  EXPECT_EQ(navDown->value(), jumped);
}

TEST_F(TGuideWindowTest, SelectAndJumpWaitsForTheChannelsDataOfThatDay) {
  auto data = WideChannelData();
  TTVGuideWindowHooks hooks = Hooks();
  hooks.EditableChannelData = [&] { return data.get(); };
  TfrmTVGuide window(hooks);
  window.resize(1000, 600);
  window.show();
  TTVGuide guide("t", Ids(12));
  for (const std::string& id : Ids(12))
    if (id != "ch9") guide.AddLoadedChannel(FullDayChannel(id));
  window.ShowGuide(guide, TestDay());
  QScrollBar* across = window.ProgrammeView()->horizontalScrollBar();
  QScrollBar* down = window.ProgrammeView()->verticalScrollBar();
  across->setValue(0);
  // ch9 has not loaded, so its column is missing. The request is kept and does not scroll.
  window.SelectChannelAndJump("ch9", EncodeTime(8, 0, 0));
  EXPECT_EQ(across->value(), 0);  // its column is not there yet
  guide.AddLoadedChannel(FullDayChannel("ch9"));
  // Once ch9 arrives and the refresh runs, its column exists and the pending jump is carried out
  // across and down.
  window.AddChannel(guide, 1, "ch9");
  window.FlushRefresh();
  const int column = 8;  // ch0..ch3, ch5..ch8 before it
  ASSERT_EQ(window.ProgrammeView()->Layout().ChannelAt(column).Channel->Name(), "ch9");
  EXPECT_EQ(across->value(), std::min(column * 184, across->maximum()));
  EXPECT_EQ(down->value(), std::min(window.ProgrammeView()->Layout().ContentTopOfTime(EncodeTime(8, 0, 0), column),
                                    down->maximum()));

  // A selection left waiting is dropped when another day is shown.
  TTVGuide next("n", Ids(12));
  for (const std::string& id : Ids(12))
    if (id != "ch10") next.AddLoadedChannel(FullDayChannel(id));
  // ch10 is missing on this day, so the jump requested next is left waiting.
  window.ShowGuide(next, TestDay() + 1);
  window.SelectChannelAndJump("ch10", EncodeTime(8, 0, 0));
  TTVGuide other("o", Ids(12));
  for (const std::string& id : Ids(12)) other.AddLoadedChannel(FullDayChannel(id));
  // Showing another day drops the waiting request, even though ch10 exists there, so refreshing
  // scrolls nothing.
  window.ShowGuide(other, TestDay() + 2);
  across->setValue(0);
  window.FlushRefresh();
  window.RefreshView();
  EXPECT_EQ(across->value(), 0);
}

TEST_F(TGuideWindowTest, RemovedShownChannelsLeaveBothViews) {
  for (bool withTree : {true, false}) {
    SCOPED_TRACE(withTree ? "with the channel tree" : "without it");
    auto data = ChannelData();
    TTVGuideWindowHooks hooks = Hooks();
    if (withTree) hooks.EditableChannelData = [&] { return data.get(); };
    TfrmTVGuide window(hooks);
    TTVGuide guide("t", Ids(4));
    for (const std::string& id : Ids(3)) guide.AddLoadedChannel(Channel(id));
    window.ShowGuide(guide, TestDay());
    ASSERT_EQ(window.ProgrammeView()->Layout().ChannelCount(), 3);
    // IDs are matched without case, and an unknown ID is ignored. The programme and navigator
    // filters both lose the channels.
    window.RemoveShownChannels({"ch1", "CH3", "nowhere"});
    EXPECT_EQ(Shown(window), (std::vector<std::string>{"ch0", "ch2"}));
    EXPECT_EQ(window.NavigatorView()->Filter().ShownChannels().Strings(), (std::vector<std::string>{"ch0", "ch2"}));
    window.FlushRefresh();
    ASSERT_EQ(window.ProgrammeView()->Layout().ChannelCount(), 2);
    EXPECT_EQ(window.ProgrammeView()->Layout().ChannelAt(1).Channel->Name(), "ch2");
    // A channel arriving later does not bring them back.
    guide.AddLoadedChannel(Channel("ch3"));
    window.AddChannel(guide, 1, "ch3");
    window.FlushRefresh();
    EXPECT_EQ(window.ProgrammeView()->Layout().ChannelCount(), 2);
    window.SwitchView(true);
    EXPECT_EQ(window.NavigatorView()->Filter().ShownChannels().Strings(), (std::vector<std::string>{"ch0", "ch2"}));
    window.SwitchView(false);  // the next round starts on the programme page
  }
}

namespace {

// MenuItem searches the items of the top-level menu with the given title and one level of
// submenus. It returns null when nothing matches.
QAction* MenuItem(TfrmTVGuide& window, const QString& menuTitle, const QString& text) {
  for (QAction* m : window.MainMenu()->actions()) {
    if (m->text() != menuTitle || m->menu() == nullptr) continue;
    for (QAction* a : m->menu()->actions()) {
      if (a->text() == text) return a;
      if (a->menu() != nullptr)
        for (QAction* s : a->menu()->actions())
          if (s->text() == text) return s;
    }
  }
  return nullptr;
}

}  // namespace

// In the real window the navigator keeps its collapsed blocks from day to day,
// and its empty day offers the download.
TEST_F(TGuideWindowTest, NavigatorBlocksStayCollapsedOnTheNextDayAndItsEmptyDayDownloads) {
  int downloads = 0;
  TTVGuideWindowHooks hooks = Hooks();
  hooks.UpdateProgrammeData = [&] { ++downloads; };
  TfrmTVGuide window(hooks);
  TTVGuide guide("t", Ids(1));
  guide.AddLoadedChannel(Channel("ch0"));
  // The view is switched before the day is shown, so the navigator receives the day directly.
  window.SwitchView(true);
  window.ShowGuide(guide, TestDay());
  TTVGuideDisplayNavigator* nav = window.NavigatorView();
  // The window must wire both navigator callbacks, or block state and empty-day clicks would go
  // nowhere.
  ASSERT_NE(nav->OnBlocksToggled, nullptr);
  ASSERT_NE(nav->OnEmptyViewClick, nullptr);
  const int evening = nav->Layout().BlockRowOf(3);
  ASSERT_GE(evening, 0);
  // Block 3's row is collapsed on the first day. Showing the next day must keep block 3 collapsed
  // and block 1 expanded.
  nav->SetBlockExpanded(evening, false);
  TTVGuide next("n", Ids(1));
  auto tomorrow = std::make_unique<TChannel>();
  tomorrow->SetName("ch0");
  AddTelecast(*tomorrow, 1, 20, 15, "Tatort morgen", 90);
  AddTelecast(*tomorrow, 1, 9, 0, "Morgenmagazin", 60);
  next.AddLoadedChannel(std::move(tomorrow));
  window.ShowGuide(next, TestDay() + 1);
  EXPECT_FALSE(RowSetHas(nav->Filter().ExpandedBlocks, 3));
  ASSERT_GE(nav->Layout().BlockRowOf(3), 0);
  ASSERT_GE(nav->Layout().BlockRowOf(1), 0);
  EXPECT_FALSE(nav->Layout().IsExpanded(nav->Layout().BlockRowOf(3)));
  EXPECT_TRUE(nav->Layout().IsExpanded(nav->Layout().BlockRowOf(1)));
  window.resize(900, 650);
  window.show();
  Shot(window, "navigator_next_day_evening_collapsed.png");
  // Invoking the navigator's empty-view callback reaches UpdateProgrammeData exactly once.
  nav->OnEmptyViewClick(nav);
  EXPECT_EQ(downloads, 1);
}

// "Drucken" waits for the day: all channels for the whole day, the selected
// group's channels for the group.
TEST_F(TGuideWindowTest, PrintEntriesWaitForTheDayToLoad) {
  auto channels = ChannelData();
  TTVGuideWindowHooks hooks = Hooks();
  hooks.ChannelData = [&]() -> const TTVGuideChannelData* { return channels.get(); };
  // The stored selected category is set before the window is created, so the window starts on
  // category 2, whose only channel is ch4.
  IniFileMediaManager().TVGuide().SetSelectedChannelCategory(2);
  TfrmTVGuide window(hooks);
  QAction* all = MenuItem(window, "&Datei", "&Alle Sender ausdrucken...");
  QAction* group = MenuItem(window, "&Datei", "&Sender aus der markierten Sendergruppe drucken...");
  ASSERT_NE(all, nullptr);
  ASSERT_NE(group, nullptr);
  // With no day shown, printing all channels is disabled.
  EXPECT_FALSE(all->isEnabled());  // no day yet
  TTVGuide guide("t", Ids(5));
  guide.SetLoading(true);
  window.ShowGuide(guide, TestDay());
  // Each progress tick re-evaluates both print items from what has loaded and whether the guide is
  // still loading.
  window.LoadProgressTick();
  EXPECT_FALSE(all->isEnabled());
  EXPECT_FALSE(group->isEnabled());
  guide.AddLoadedChannel(Channel("ch4"));  // the group "Sport" is there, the day is not
  window.LoadProgressTick();
  EXPECT_FALSE(all->isEnabled());
  EXPECT_TRUE(group->isEnabled());
  for (const std::string& id : Ids(4)) guide.AddLoadedChannel(Channel(id));
  // With all five channels loaded and loading finished, the whole day can be printed.
  guide.SetLoading(false);
  window.LoadProgressTick();
  EXPECT_TRUE(all->isEnabled());
  EXPECT_EQ(all->shortcut(), QKeySequence("Ctrl+Alt+P"));
}

TEST_F(TGuideWindowTest, ChannelCommandsAreTwoAndIndexOpensTheHelp) {
  std::vector<std::string> ran;
  TTVGuideWindowHooks hooks = Hooks();
  hooks.EditChannels = [&] { ran.push_back("Senderliste aktualisieren"); };
  hooks.ShowOptions = [&](int page) { ran.push_back("Einstellungen " + std::to_string(page)); };
  hooks.ShowHelp = [&] { ran.push_back("Hilfe"); };
  hooks.HelpAvailable = [] { return true; };
  TfrmTVGuide window(hooks);
  for (const char* text : {"&Neue Sender hinzufügen...", "&Senderauswahl bearbeiten..."}) {
    // "Neue Sender hinzufügen" calls EditChannels. "Senderauswahl bearbeiten" opens options page
    // 7, as the expected list shows.
    QAction* a = MenuItem(window, "&Datei", QString::fromUtf8(text));
    ASSERT_NE(a, nullptr) << text;
    a->trigger();
  }
  QAction* index = MenuItem(window, "&Hilfe", "&Index...");
  ASSERT_NE(index, nullptr);
  // The index is enabled here only because HelpAvailable returns true; triggering it calls
  // ShowHelp.
  EXPECT_TRUE(index->isEnabled());
  index->trigger();
  EXPECT_EQ(ran, (std::vector<std::string>{"Senderliste aktualisieren", "Einstellungen 7", "Hilfe"}));
}

// One clock for the window, both views and the hint.
TEST_F(TGuideWindowTest, ViewsAndHintTakeTheWindowsClock) {
  const TDateTime at = TestDay() + EncodeTime(5, 4, 3);
  TTVGuideWindowHooks hooks = Hooks();
  // The clock is set to 5:04:03, away from the default 21:00, so each part must really call this
  // hook.
  hooks.Now = [at] { return at; };
  TfrmTVGuide window(hooks);
  EXPECT_EQ(window.ProgrammeView()->ClockNow(), at);
  EXPECT_EQ(window.NavigatorView()->ClockNow(), at);
  EXPECT_EQ(window.Hint()->Now(), at);
}

// The load progress shows below the views; the window keeps its size.
TEST_F(TGuideWindowTest, LoadProgressNeverWidensTheWindow) {
  // A long text and a wide range (1 of 40) are used to test whether the panel could force a wider
  // layout.
  TTVGuideLoadProgress progress{"Programmdaten werden geladen... (1 / 40) für eine lange Sendergruppe", 40, 1};
  TTVGuideWindowHooks hooks = Hooks();
  hooks.LoadProgress = [&](int32_t) { return progress; };
  TfrmTVGuide window(hooks);
  window.resize(842, 600);
  window.show();
  TTVGuide guide("t", Ids(1));
  window.ShowGuide(guide, TestDay());
  // Pending layout events are processed before the size is taken, so the comparison starts from a
  // settled window.
  QCoreApplication::processEvents();
  const QSize before = window.size();
  window.LoadProgressTick();
  QCoreApplication::processEvents();
  ASSERT_FALSE(window.ProgressPanel()->isHidden());
  Shot(window, "window_load_progress_same_size.png");
  EXPECT_EQ(window.size(), before);
  // The window's minimum width hint must not exceed its current width either, so the panel cannot
  // widen it later.
  EXPECT_LE(window.minimumSizeHint().width(), before.width());
}

TEST_F(TGuideWindowTest, HintButtonsTellWhatTheyDoAndItsTitleOpensTheMenuWithoutDetails) {
  TTVGuideWindowHooks hooks = Hooks();
  hooks.ShopSearch = [](const std::string&, int) {};
  hooks.ResearchNames = {"Filmarchiv"};
  hooks.Research = [](int, const std::string&) {};
  TfrmTVGuide window(hooks);
  TTVGuide guide("t", Ids(1));
  guide.AddLoadedChannel(Channel("ch0"));
  window.show();
  window.ShowGuide(guide, TestDay());
  TfrmTVGuideCoolHintTeleCasting* hint = window.Hint();
  // The hint keeps tooltips showing even when it is not the active window.
  EXPECT_TRUE(hint->testAttribute(Qt::WA_AlwaysShowToolTips));
  EXPECT_EQ(hint->Button(hbEbay)->toolTip().toStdString(), "Bei eBay suchen nach...");
  EXPECT_EQ(hint->Button(hbResearch)->toolTip().toStdString(), "In Filmdatenbanken suchen...");
  EXPECT_EQ(hint->Button(hbShopping)->toolTip().toStdString(), "Shoppingsuche nach...");
  const TTeleCasting& t = *guide.Days().Day(0)->Items(0)->Telecasts().Items(0);
  hint->ShowAt(t, TestDay(), QPoint(100, 100));
  ASSERT_NE(hint->OnTitleMouseDown, nullptr);
  const QPoint title = hint->TextArea().topLeft() + QPoint(2, 2);
  // A press on the hint's title area opens the programme view's context menu. "Details anzeigen"
  // is left out because the details are already showing.
  QTest::mousePress(hint, Qt::LeftButton, Qt::NoModifier, title);
  QMenu* menu = window.ProgrammeView()->ContextPopup();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  QStringList captions;
  for (QAction* a : menu->actions()) captions << a->text();
  EXPECT_FALSE(captions.isEmpty());
  EXPECT_FALSE(captions.contains("Details anzeigen")) << captions.join("|").toStdString();
  menu->close();
}

TEST_F(TGuideWindowTest, HomeAndEndGoToTheFirstAndLastRowOfTheDay) {
  TfrmTVGuide window(Hooks());
  TTVGuide guide("t", Ids(1));
  auto c = Channel("ch0");
  // Eighteen more half-hour telecasts from 6:30 to 23:30 in a low window make the day scroll
  // vertically.
  for (int h = 6; h < 24; ++h) AddTelecast(*c, 0, h, 30, "Stunde " + std::to_string(h), 30);
  guide.AddLoadedChannel(std::move(c));
  window.resize(700, 300);
  window.show();
  window.ShowGuide(guide, TestDay());
  TTVGuideDisplayStandard* view = window.ProgrammeView();
  QScrollBar* bar = view->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // Starting mid-way proves that End and Home move to the extremes rather than staying put.
  bar->setValue(bar->maximum() / 2);
  QTest::keyClick(view, Qt::Key_End);
  EXPECT_EQ(bar->value(), bar->maximum());
  QTest::keyClick(view, Qt::Key_Home);
  EXPECT_EQ(bar->value(), bar->minimum());
}

namespace {

// Hands the picture over at once, as a picture already loaded or cached would come.
class TNoPictures : public IPictureFetcher {
 public:
  // TNoPictures reports failure at once and returns no transfer, so a hint built on it never shows
  // a picture.
  std::unique_ptr<IPictureTransfer> Start(const std::string&, std::function<void(bool, std::string)> done) override {
    done(false, {});
    return nullptr;
  }
};

class TInstantPictures : public IPictureFetcher {
 public:
  std::unique_ptr<IPictureTransfer> Start(const std::string&, std::function<void(bool, std::string)> done) override {
    // TInstantPictures encodes a 20×20 bitmap and calls done before Start returns. The hint
    // therefore gets its picture during ShowAt itself.
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    done(true, bytes.toStdString());
    return nullptr;
  }
};

}  // namespace

// A picture that is there at once must not cut the text to the last hint's height.
TEST_F(TGuideWindowTest, HintWithAPictureAtHandShowsTheWholeText) {
  TTeleCasting brief;
  brief.SetTitel("Kurz");
  brief.SetBild("bild.bmp");
  TTeleCasting full;
  full.SetTitel("Lang");
  full.SetBild("bild.bmp");
  std::string text;
  for (int i = 0; i < 30; ++i) text += "Ein langer Satz über die Sendung, damit der Text viele Zeilen braucht. ";
  full.SetUt2(text);
  TNoPictures none;
  // The picture-less hint shows the full text, and its height is the reference the picture hint
  // must reach.
  TfrmTVGuideCoolHintTeleCasting plain(none, {}, 0, false, "http://127.0.0.1/");
  plain.SetMinTextWidth(135);
  plain.SetMaxTextWidth(284);
  plain.ShowAt(full, TestDay(), QPoint(10, 10));
  const int wanted = plain.height();
  plain.hide();

  TInstantPictures pictures;
  TfrmTVGuideCoolHintTeleCasting hint(pictures, {}, 0, true, "http://127.0.0.1/");
  hint.SetMinTextWidth(135);
  hint.SetMaxTextWidth(284);
  // The brief telecast is shown first, leaving the hint small before the long text arrives with
  // the picture in hand.
  hint.ShowAt(brief, TestDay(), QPoint(10, 10));
  ASSERT_TRUE(hint.PictureShown());
  const int small = hint.height();
  hint.ShowAt(full, TestDay(), QPoint(10, 10));
  ASSERT_TRUE(hint.PictureShown());
  Shot(hint, "hint_picture_at_hand_long_text.png");
  EXPECT_GT(wanted, small);
  // After the long text, the hint must be at least as tall as the reference and not keep the brief
  // hint's height.
  EXPECT_GE(hint.height(), wanted);
  hint.hide();
}

// "Details anzeigen" chosen with the mouse: the mouse on its way back from the
// menu must not close the hint it opened.
TEST_F(TGuideWindowTest, DetailsFromTheMenuStayWhileTheMouseMovesOn) {
  TfrmTVGuide window(Hooks());
  TTVGuide guide("t", Ids(1));
  guide.AddLoadedChannel(Channel("ch0"));
  window.resize(800, 600);
  window.show();
  window.ShowGuide(guide, TestDay());
  TTVGuideDisplayStandard* view = window.ProgrammeView();
  TTeleCasting* t = guide.Days().Day(0)->Items(0)->Telecasts().Items(0);
  // The context menu opens for the first telecast of ch0.
  view->ContextMenu(view->mapToGlobal(QPoint(300, 200)), t, true);
  QMenu* menu = view->ContextPopup();
  ASSERT_NE(menu, nullptr);
  QAction* details = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == "Details anzeigen") details = a;
  ASSERT_NE(details, nullptr);
  // The menu is closed before the item is triggered, as happens when an item is chosen with the
  // mouse.
  menu->close();
  details->trigger();
  TfrmTVGuideCoolHintTeleCasting* hint = window.Hint();
  ASSERT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->Current()->Titel(), t->Titel());
  // Over the empty time column: no telecast there.
  QTest::mouseMove(view->viewport(), QPoint(5, view->viewport()->height() - 5));
  QMouseEvent move(QEvent::MouseMove, QPointF(5, view->viewport()->height() - 5), QPointF(), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &move);
  EXPECT_TRUE(hint->isVisible());
  Shot(*hint, "hint_details_from_menu.png");
  hint->hide();
}

// Days downloaded meanwhile get their mark when the download ends, not at the next click.
TEST_F(TGuideWindowTest, CalendarMarksFollowADownload) {
  std::set<int> withData = {static_cast<int>(TestDay())};
  TTVGuideWindowHooks hooks = Hooks();
  // The hook reads the set live. Casting a day to int gives its whole day number, so adding to the
  // set changes the answer later.
  hooks.DayHasData = [&](TDateTime day) { return withData.count(static_cast<int>(day)) > 0; };
  TfrmTVGuide window(hooks);
  TTVGuide guide("t", Ids(1));
  guide.AddLoadedChannel(Channel("ch0"));
  window.show();
  window.ShowGuide(guide, TestDay());
  window.SetCalendarVisible(true);
  const auto bold = [&](TDateTime day) {
    return window.Calendar()->dateTextFormat(QDate(DecodeDate(day).year, DecodeDate(day).month, DecodeDate(day).day)).fontWeight() == QFont::Bold;
  };
  EXPECT_TRUE(bold(TestDay()));
  EXPECT_FALSE(bold(TestDay() + 2));
  withData.insert(static_cast<int>(TestDay() + 2));
  TfrmOrvanoTVGuideDownloadManagerProgress progress;
  // The download form's finish callback goes to DataOnDiskChanged, which refreshes the calendar
  // marks.
  progress.OnFinished = [&] { window.DataOnDiskChanged(); };
  // HideProgress triggers OnFinished, so TestDay + 2 turns bold with no further click.
  progress.HideProgress();  // the manager's queue ran empty
  EXPECT_TRUE(bold(TestDay() + 2));
  Shot(window, "calendar_marks_after_download.png");
}
