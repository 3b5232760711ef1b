// The search window offscreen: controls to parameters and back, the check
// lists, a search filling the list through the dispatcher, opening a hit.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/MainThread.h"
#include "display/search/FormTVGuideSearch.h"
#include "display/search/TVGuideSearchHandler.h"
#include "guidedata/ChannelDayPath.h"
#include "guidedata/TeleCastFiles.h"
#include "support/QtTestApp.h"
#include "support/TestHelpers.h"

namespace {

// Fixed day shared by the data file and the clock below.
const TDateTime kToday = EncodeDate(2026, 12, 14);

class SearchWindow : public ::testing::Test {
 protected:
  // Writes one day file for "ard" with three broadcasts at 12:00, 13:00 and 14:00 (half a day plus
  // n hours). Only the 13:00 one is titled "Tatort". The handler reads the file through source,
  // using "pw".
  void SetUp() override {
    QtApp();
    ASSERT_TRUE(MakeTestFolder("search-window-", dir));
    TTeleCastingList list;
    for (int n = 0; n < 3; ++n) {
      auto t = std::make_unique<TTeleCasting>();
      t->SetTitel(n == 1 ? "Tatort" : "Anderes");
      t->SetZeit(kToday + 0.5 + n / 24.0);
      list.Add(t.release());
    }
    WriteChannelFile(ChannelDayFilePath((dir / "tvdata").string(), kToday, "ard", ".dat"), list, kToday, "ard", "pw");
    TTVGuideSearchEnvironment env;
    env.dispatcher = &dispatcher;
    env.source = [this] { return TSearchDataSource{(dir / "tvdata").string(), ".dat", "pw", {}}; };
    // 0.4 days is 09:36, before all three broadcasts.
    env.now = [] { return kToday + 0.4; };
    // Records what was opened so the test can check the hit's channel, day and start.
    env.openHit = [this](const std::string& id, TDateTime day, TDateTime start) {
      opened.push_back(id + " " + FormatDate(day) + " " + FormatTime(start));
    };
    env.macroFile = (dir / "data" / "searchmacros.dat").string();
    handler = std::make_unique<TTVGuideSearchHandler>(std::move(env));
  }
  void TearDown() override {
    // The handler and its window go before the folder they read from.
    handler.reset();
    std::filesystem::remove_all(dir);
  }
  // Search results arrive through the dispatcher, so draining it on this thread until Searching()
  // turns false finishes the search.
  void RunToEnd(TfrmTVGuideSearch& w) {
    while (w.Searching()) dispatcher.WaitAndDrain(1000);
  }

  std::filesystem::path dir;
  TQueuedDispatcher dispatcher;
  std::unique_ptr<TTVGuideSearchHandler> handler;
  std::vector<std::string> opened;
};

}  // namespace

TEST_F(SearchWindow, SearchFillsTheListAndReturnOpensTheHit) {
  // Lowercase "tatort" still finds "Tatort", giving exactly one hit.
  handler->SearchFor("tatort", false);
  TfrmTVGuideSearch& w = *handler->Window();
  w.SearchClicked(true);
  EXPECT_TRUE(w.Searching());
  EXPECT_EQ(w.SearchButton()->text(), "Abbrechen");
  RunToEnd(w);
  EXPECT_EQ(w.SearchButton()->text(), "Suchen");
  ASSERT_EQ(w.ResultModel()->Count(), 1);
  EXPECT_EQ(w.StatusText(), "Insgesamt gefunden: 1");
  EXPECT_EQ(w.ResultModel()->data(w.ResultModel()->index(0, 1), Qt::DisplayRole).toString(), "ARD");

  w.Results()->setFocus();
  // Down selects the first row and Return opens it. The 13:00 start identifies the middle
  // broadcast.
  QTest::keyClick(w.Results(), Qt::Key_Down);
  QTest::keyClick(w.Results(), Qt::Key_Return);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "ard 14.12.2026 13:00");
}

TEST_F(SearchWindow, ControlsAndParametersRoundTrip) {
  handler->ShowWindow();
  TfrmTVGuideSearch& w = *handler->Window();
  TTVGuideSearchParams p;
  p.Name = "x";
  p.Keywords.SetFromText("Tatort");
  p.SearchTypes = {stTitle, stGenre};
  p.Dates.Mode = 1;
  p.Dates.Weeks = {swNextWeek};
  p.Dates.IncludeWeekDays = true;
  p.Dates.WeekDays = {6, 7};
  p.Times.Mode = 2;
  p.Times.Bounds = {bdFrom, bdTo};
  p.Times.TimeFrom = EncodeTime(20, 15, 0);
  p.Times.TimeTo = EncodeTime(23, 0, 0);
  p.Categories.SetFromText("Film;Serie");
  // Parameters are written into the controls and read back; each part must survive the round trip.
  w.ParamsToControls(p);
  TTVGuideSearchParams back;
  w.ControlsToParams(back);
  EXPECT_TRUE(back.Keywords.Equals(p.Keywords));
  EXPECT_EQ(back.SearchTypes, p.SearchTypes);
  EXPECT_EQ(back.Dates.Mode, 1);
  EXPECT_EQ(back.Dates.Weeks, p.Dates.Weeks);
  EXPECT_EQ(back.Dates.WeekDays, p.Dates.WeekDays);
  EXPECT_TRUE(back.Times.Equals(p.Times));
  EXPECT_TRUE(back.Categories.Equals(p.Categories));
}

TEST_F(SearchWindow, CheckListsFollowTheirItems) {
  // Item 0 is the select-all entry. It turns on when every other item is checked and off when one
  // is cleared. Checked(0) reports zero-based positions of the other items, so items 1, 3 and 4
  // give {0, 2, 3}.
  TCheckListCombo combo({"Alle auswählen", "Titel", "Beschreibung", "Darsteller / Personen", "Genre"}, nullptr);
  for (int i = 1; i <= 4; ++i) combo.SetItemChecked(i, true);
  EXPECT_TRUE(combo.IsChecked(0));
  combo.SetItemChecked(2, false);
  EXPECT_FALSE(combo.IsChecked(0));
  EXPECT_EQ(combo.Checked(0), (TSmallSet{0, 2, 3}));
  combo.SetItemChecked(0, true);
  EXPECT_EQ(combo.Checked(0), (TSmallSet{0, 1, 2, 3}));
  combo.SetItemChecked(0, false);
  EXPECT_TRUE(combo.Checked(0).Empty());
}
