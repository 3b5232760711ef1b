// The navigator view, the week navigator, the side bar and the channel tree
// under the offscreen platform, driven by synthetic events.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <cstdlib>

#include "ChannelTreeView.h"
#include "DisplayTestData.h"
#include "InspectorBar.h"
#include "TVGuideDisplayNavigator.h"
#include "WeekNavigatorWidget.h"
#include "QtTestApp.h"

namespace {

// The event carries the widget-local point and its global mapping; sendEvent delivers it
// synchronously, so the handlers have run by the time Send returns.
void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
// The release reports no buttons held, as a real release does.
void Click(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
  Send(w, QEvent::MouseButtonPress, p, b, b);
  Send(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}

// Three channels, each with hourly telecasts from 06:00 through 05:00 the next morning. film is
// added at 20:15 on the first channel, and night at 01:30 of the next day on the second.
struct NavigatorViewFixture : ::testing::Test {
  TDaysChannels days;
  TTVGuideParameter parameter;
  std::unique_ptr<TTVGuideDisplayNavigator> view;
  TTeleCasting* film = nullptr;
  TTeleCasting* night = nullptr;
  std::vector<TTeleCasting*> watched;

  void SetUp() override {
    QtApp();
    for (const char* id : {"ARD", "ZDF", "RTL"}) {
      TChannel* c = AddChannel(days, id);
      for (int h = 6; h < 30; ++h) AddTelecast(*c, h / 24, h % 24, 0, "Sendung " + std::to_string(h % 24));
    }
    film = AddTelecast(*days.Day(0)->Items(0), 0, 20, 15, "Der Film");
    night = AddTelecast(*days.Day(0)->Items(1), 1, 1, 30, "Nachtfilm");
    // Watch requests are recorded with their telecast, so tests see whether and when the view
    // raises one; favourite requests are ignored.
    parameter.OnWatchTeleCasting = [this](TTVGuideSender, TTeleCasting* t) { watched.push_back(t); };
    parameter.OnAddFavorite = [](TTVGuideSender, TTeleCasting*) {};
    view = std::make_unique<TTVGuideDisplayNavigator>();
    view->resize(600, 400);
    ShowChannels(view->Filter(), {"ARD", "ZDF", "RTL"});
    // The view clock is fixed at noon of the test day. ShowDay is called after the view is sized,
    // filtered, configured and shown.
    view->SetClock([] { return TestDay() + EncodeTime(12, 0, 0); });
    view->SetSettings({});
    view->show();
    view->ShowDay(&days, parameter, false, TestDay());
  }
  // Scans every row's entries for t and returns -1 when no entry refers to it.
  int RowOf(const TTeleCasting* t) {
    const auto& l = view->Layout();
    for (int r = 0; r < l.RowCount(); ++r)
      for (const auto& e : l.Row(r).Entries)
        if (e.Telecast == t) return r;
    return -1;
  }
  // Title rectangles are relative to their row, so the row rectangle's top-left is added. The
  // point lies 4 pixels inside the title's left edge at half its height, and the origin is
  // returned when no entry matches.
  QPoint TitlePoint(const TTeleCasting* t) {
    const int row = RowOf(t);
    for (const auto& e : view->Layout().Row(row).Entries)
      if (e.Telecast == t)
        return view->RowRect(row).topLeft() + QPoint(e.TitleRect.Left + 4, (e.TitleRect.Top + e.TitleRect.Bottom) / 2);
    return {};
  }
};

}  // namespace

TEST_F(NavigatorViewFixture, HoverPressAndWatch) {
  // The film's row is scrolled to the top first, so its title point lies inside the viewport.
  view->verticalScrollBar()->setValue(view->Layout().Rows().Top(RowOf(film)));
  const QPoint p = TitlePoint(film);
  Send(view->viewport(), QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(view->HotTeleCasting(), film);
  EXPECT_EQ(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
  // A middle press opens nothing; a left press on a hot title opens the menu.
  Send(view->viewport(), QEvent::MouseButtonPress, p, Qt::MiddleButton, Qt::MiddleButton);
  EXPECT_EQ(view->ContextPopup(), nullptr);
  Send(view->viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
  ASSERT_NE(view->ContextPopup(), nullptr);
  QStringList captions;
  // Separators are skipped; the first real caption must be the reminder entry, and the details
  // entry must be absent.
  for (QAction* a : view->ContextPopup()->actions())
    if (!a->isSeparator()) captions << a->text();
  EXPECT_EQ(captions.first(), QStringLiteral("An Sendung erinnern..."));
  EXPECT_FALSE(captions.contains(QStringLiteral("Details anzeigen")));
  view->ContextPopup()->close();
  // With WatchOnDoubleClick on, a single click raises nothing, a double click does.
  Send(view->viewport(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(watched.empty());
  Send(view->viewport(), QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(watched, std::vector<TTeleCasting*>{film});
  // The option takes effect on the next ShowDay, so the row is scrolled and hovered again before a
  // single release raises the second watch.
  parameter.Options.WatchOnDoubleClick = false;
  view->ShowDay(&days, parameter, false, TestDay());
  view->verticalScrollBar()->setValue(view->Layout().Rows().Top(RowOf(film)));
  Send(view->viewport(), QEvent::MouseMove, TitlePoint(film), Qt::NoButton, Qt::NoButton);
  Send(view->viewport(), QEvent::MouseButtonRelease, TitlePoint(film), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(watched.size(), 2u);
}

TEST_F(NavigatorViewFixture, CollapseByImageStaysOnNextDayAndPaints) {
  // A click ten pixels in on block 3's header row collapses it. It also removes 3 from the
  // filter's ExpandedBlocks, which is what carries the state to another day.
  const int abend = view->Layout().BlockRowOf(3);
  view->JumpToTimeBlock(3);
  const QRect rect = view->RowRect(abend);
  Click(view->viewport(), QPoint(5 + 5, rect.top() + rect.height() / 2));
  EXPECT_FALSE(view->Layout().IsExpanded(abend));
  EXPECT_FALSE(RowSetHas(view->Filter().ExpandedBlocks, 3));
  // The next day keeps the block collapsed.
  AddTelecast(*days.Day(0)->Items(0), 1, 20, 0, "Morgen Abend");
  view->ShowDay(&days, parameter, false, TestDay() + 1);
  const int next = view->Layout().BlockRowOf(3);
  // Guards that the next day has a row for block 3 before its expanded state is read.
  ASSERT_GE(next, 0);
  EXPECT_FALSE(view->Layout().IsExpanded(next));
  view->ShowDay(&days, parameter, false, TestDay());
  EXPECT_EQ(view->Layout().Rows().Height(abend), kNavigatorBlockRowCollapsed);
  view->verticalScrollBar()->setValue(0);
  // grab() renders the viewport into an image for pixel checks. Row 0 is a block row; rows 1 and 2
  // are consecutive time rows, sampled near the right edge just above their bottoms.
  const QImage img = view->viewport()->grab().toImage();
  EXPECT_EQ(img.pixelColor(200, view->RowRect(0).top() + 5), QColor(111, 112, 116));  // block row fill
  // Even and odd time rows of a block.
  const int x = view->viewport()->width() - 3;
  EXPECT_EQ(img.pixelColor(x, view->RowRect(1).bottom() - 1), QColor(255, 255, 255));
  EXPECT_EQ(img.pixelColor(x, view->RowRect(2).bottom() - 1), QColor(230, 231, 235));
}

TEST_F(NavigatorViewFixture, JumpToTimeAtOneLandsInTheNight) {
  view->JumpToTime(EncodeTime(1, 0, 0));
  // The hourly telecasts give a 01:00 row right before night's 01:30 row; its start time confirms
  // the pick.
  const int row = RowOf(night) - 1;  // the 01:00 row, before 01:30
  ASSERT_EQ(FormatTime(view->Layout().Row(row).Start), "01:00");
  const QRect r = view->RowRect(row);
  EXPECT_GE(r.top(), 0);
  EXPECT_LE(r.bottom(), view->viewport()->height());
  EXPECT_GT(view->verticalScrollBar()->value(), 0);  // not left at the top
}

// With no channels only the empty view is shown. A hover and a click at the middle of its first
// row raise OnEmptyViewClick exactly once.
TEST_F(NavigatorViewFixture, EmptyDayClick) {
  TDaysChannels none;
  int clicks = 0;
  view->OnEmptyViewClick = [&clicks](TTVGuideDisplayNavigator*) { ++clicks; };
  view->ShowDay(&none, parameter, false, TestDay());
  EXPECT_TRUE(view->EmptyViewShown());
  const QPoint centre(view->viewport()->width() / 2, kEmptyViewRowHeight / 2);
  Send(view->viewport(), QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton);
  Click(view->viewport(), centre);
  EXPECT_EQ(clicks, 1);
}

TEST(WeekNavigatorWidgetTest, NextRaisesTheChosenDate) {
  QtApp();
  // Today and the selected date are the same day. Button 8 raises the date seven days later, while
  // the selected day's button 3 raises nothing.
  TWeekNavigatorWidget w(nullptr, [] { return EncodeDate(2026, 12, 16); }, [] { return 0; });
  w.SetDate(EncodeDate(2026, 12, 16));
  std::vector<std::string> chosen;
  w.OnDateChosen = [&chosen](TWeekNavigatorWidget*, TDateTime d) { chosen.push_back(FormatDate(d)); };
  w.show();
  Click(&w, QPoint(8 * kNavButtonWidth + 10, 10));
  Click(&w, QPoint(3 * kNavButtonWidth + 10, 10));  // the selected day
  EXPECT_EQ(chosen, std::vector<std::string>{"23.12.2026"});
  const QImage img = w.grab().toImage();
  // Nine buttons side by side; each pixel check samples a button's horizontal centre at
  // index·33+16.
  EXPECT_EQ(img.size(), QSize(9 * 33, 28));
  // The selected button is dark, the others light.
  EXPECT_EQ(img.pixelColor(3 * 33 + 16, 4), QColor(111, 112, 116));
  EXPECT_EQ(img.pixelColor(1 * 33 + 16, 4), QColor(236, 236, 239));
  // While the navigator is disabled, a click raises nothing and the list keeps its one date.
  w.SetNavigatorEnabled(false);
  Click(&w, QPoint(10, 10));
  EXPECT_EQ(chosen.size(), 1u);
}

TEST(CategoryCheckBoxesTest, SelectAllFollowsOneUncheck) {
  QtApp();
  QWidget panel;
  THashedStringListWithOutSorting names, excluded;
  for (const char* n : {"Spielfilme", "Serien", "Kinder & Jugend"}) names.Add(n);
  // Rebuild puts a select-all box first, then one box per name. Box text doubles an ampersand,
  // since Qt treats a single one as a mnemonic.
  TTVGuideInspectorBarCheckboxes boxes(&panel, false, &excluded, &names);
  int changes = 0;
  boxes.OnChanged = [&changes](TTVGuideInspectorBarCheckboxes*) { ++changes; };
  boxes.Rebuild();
  ASSERT_EQ(boxes.Boxes().size(), 4u);
  EXPECT_EQ(boxes.Boxes()[0]->text(), QString::fromUtf8("Alle auswählen"));
  EXPECT_EQ(boxes.Boxes()[3]->text(), QStringLiteral("Kinder && Jugend"));
  EXPECT_TRUE(boxes.Boxes()[0]->isChecked());
  // Unchecking one box adds the raw name to excluded. SyncFromFilter then clears select-all,
  // because not every name is shown.
  boxes.Boxes()[3]->click();
  EXPECT_EQ(excluded.Strings(), std::vector<std::string>{"Kinder & Jugend"});  // the raw name
  boxes.SyncFromFilter();
  EXPECT_FALSE(boxes.Boxes()[0]->isChecked());
  boxes.Boxes()[0]->click();  // checks all again
  EXPECT_EQ(excluded.Count(), 0);
  EXPECT_TRUE(boxes.Boxes()[3]->isChecked());
  // A second select-all click excludes all three names. changes counts only the three clicks, so
  // neither Rebuild nor SyncFromFilter raised OnChanged.
  boxes.Boxes()[0]->click();
  EXPECT_EQ(excluded.Count(), 3);
  EXPECT_EQ(changes, 3);
  EXPECT_GT(boxes.NeededHeight(), 4 * 15);
}

TEST(InspectorBarTest, SectionsStackAndToggle) {
  QtApp();
  THintScrollBox box;
  box.resize(200, 300);
  TTVGuideInspectorBar bar(&box);
  auto* t1 = new QPushButton("Kategorien");
  auto* p1 = new QWidget;
  p1->resize(200, 120);
  auto* t2 = new QPushButton("Sender");
  auto* p2 = new QWidget;
  p2->resize(200, 80);
  bar.AddSection(t1, p1);
  bar.AddSection(t2, p2);
  int toggled = 0;
  bar.OnSectionToggled = [&toggled](TTVGuideInspectorBar*, TTVGuideInspectorBarPanel*) { ++toggled; };
  const int title = t1->sizeHint().height();
  // Sections start closed, so the bar is just its two title heights. Opening the first adds its
  // 120-pixel panel and moves the second title down to title + 120.
  EXPECT_EQ(bar.TotalHeight(), 2 * title);
  EXPECT_FALSE(bar.IsOpen(p1));
  EXPECT_TRUE(bar.IsOpen(&box));  // not a section
  t1->click();
  EXPECT_EQ(toggled, 1);
  EXPECT_TRUE(bar.IsOpen(p1));
  EXPECT_EQ(bar.TotalHeight(), 2 * title + 120);
  EXPECT_EQ(t2->geometry().top(), title + 120);
  // SetContentHeight replaces the open panel's height, here giving 2·title + 50.
  bar.SetContentHeight(p1, 50);
  EXPECT_EQ(bar.TotalHeight(), 2 * title + 50);
  bar.PrefixTitles();
  EXPECT_EQ(t1->text(), QStringLiteral("          Kategorien"));
}

TEST(InspectorBarTest, ScrollHintAnchors) {
  const TDisplayRect box{100, 200, 300, 600};
  const TDisplayPoint mouse{290, 400};
  const TDisplaySize hint{60, 20};
  const struct {
    TScrollHintMode mode;
    bool vertical;
    int x, y;
  } cases[] = {
      {TScrollHintMode::shTrack, true, 290, 400},      {TScrollHintMode::shFixedLeft, true, 36, 400},
      {TScrollHintMode::shFixedRight, true, 304, 400}, {TScrollHintMode::shFixedBottom, true, 290, 410},
      {TScrollHintMode::shFixedTop, true, 290, 390},   {TScrollHintMode::shFixedLeft, false, 220, 400},
      {TScrollHintMode::shFixedRight, false, 300, 400}, {TScrollHintMode::shFixedBottom, false, 290, 604},
      {TScrollHintMode::shFixedTop, false, 290, 176},
  };
  // shTrack returns the mouse point as it is. Every other case moves exactly one coordinate of the
  // mouse point, and the streamed mode and flag name a failing case.
  for (const auto& c : cases) {
    const TDisplayPoint p = ScrollHintAnchor(c.mode, c.vertical, box, mouse, hint);
    EXPECT_EQ(p.X, c.x) << int(c.mode) << c.vertical;
    EXPECT_EQ(p.Y, c.y) << int(c.mode) << c.vertical;
  }
}

namespace {

struct ChannelTreeFixture : ::testing::Test {
  TTVGuideChannelData data;
  THashedStringListWithOutSorting shown;
  std::unique_ptr<TTVGuideInspectorBarTreeChannels> tree;
  int shownChanges = 0;

  // Each channel's name is its id plus " & Co", so ampersands reach display and tooltip roles.
  static void AddChannels(TRecTVGuideChannelCategory& c, std::initializer_list<const char*> ids) {
    for (const char* id : ids) {
      TRecTVGuideChannel* ch = c.channels.Add();
      ch->ID = id;
      ch->NAME = std::string(id) + " & Co";
    }
  }
  void SetUp() override {
    QtApp();
    TRecTVGuideChannelCategory* a = data.Root().Add();
    a->ID = 1;
    a->NAME = "Öffentliche";
    AddChannels(*a, {"ARD", "ZDF", "3SAT"});
    TRecTVGuideChannelCategory* b = data.Root().Add();
    b->ID = 2;
    b->NAME = "Private";
    AddChannels(*b, {"RTL", "SAT1"});
    tree = std::make_unique<TTVGuideInspectorBarTreeChannels>();
    tree->SetShownChannelsList(&shown);
    tree->OnShownChannelsChanged = [this](TTVGuideInspectorBarTreeChannels*) { ++shownChanges; };
    tree->resize(250, 300);
    tree->show();
    // Fill runs last, after the shown list and the change callback are wired.
    tree->Fill(&data, false);
  }
};

}  // namespace

TEST_F(ChannelTreeFixture, FillSelectsFirstWithChannelsAndChecksFoldIntoOneRebuild) {
  // Fill selects category 1, the first with channels, and copies its channels into shown without
  // raising the callback.
  EXPECT_EQ(tree->SelectedCategoryId(), 1);
  EXPECT_EQ(shown.Strings(), (std::vector<std::string>{"ARD", "ZDF", "3SAT"}));
  EXPECT_EQ(shownChanges, 0);  // quiet while filling
  TChannelTreeModel& m = tree->Model();
  const QModelIndex cat = m.IndexOfCategory(1);
  // Each uncheck only marks a rebuild pending. The posted event folds both into one rebuild and
  // one callback, leaving only the middle channel shown.
  m.setData(m.index(0, 0, cat), Qt::Unchecked, Qt::CheckStateRole);
  m.setData(m.index(2, 0, cat), Qt::Unchecked, Qt::CheckStateRole);
  EXPECT_EQ(m.data(cat, Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
  EXPECT_TRUE(tree->RebuildPending());
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(shownChanges, 1);
  EXPECT_EQ(shown.Strings(), std::vector<std::string>{"ZDF"});
  // Checking the category checks its channels.
  m.setData(cat, Qt::Checked, Qt::CheckStateRole);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(shown.Count(), 3);
  EXPECT_EQ(shownChanges, 2);
  // Another category shows its channels in order.
  tree->SelectCategory(2);
  // Selecting category 2 replaces shown with its channels in order, and FontRole bolds only the
  // selected category.
  EXPECT_EQ(shown.Strings(), (std::vector<std::string>{"RTL", "SAT1"}));
  EXPECT_EQ(m.data(m.IndexOfCategory(2), Qt::FontRole).value<QFont>().bold(), true);
  EXPECT_EQ(m.data(m.IndexOfCategory(1), Qt::FontRole).value<QFont>().bold(), false);
}

TEST_F(ChannelTreeFixture, ModelStaysConsistentWhileEdited) {
  // The tester checks the model's invariants after every change and aborts the test at the first
  // violation.
  QAbstractItemModelTester tester(&tree->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  TChannelTreeModel& m = tree->Model();
  // The first channel moves one place down, making the second channel first. MoveChannelBefore
  // then puts the third in front of it, and shown follows the new order.
  tree->MoveChannel(1, "ARD", false);
  EXPECT_EQ(m.data(m.index(0, 0, m.IndexOfCategory(1)), TChannelTreeModel::kIdRole).toString(), QStringLiteral("ZDF"));
  tree->MoveChannelBefore("3SAT", "ZDF");
  EXPECT_EQ(shown.Strings(), (std::vector<std::string>{"3SAT", "ZDF", "ARD"}));
  // The first add succeeds, and the duplicate returns false.
  EXPECT_TRUE(tree->AddToFavourites("RTL"));
  EXPECT_FALSE(tree->AddToFavourites("RTL"));
  // A drag within a category and one from another category into the favourites.
  std::unique_ptr<QMimeData> mime(m.mimeData({m.IndexOfChannel(1, "ARD")}));
  ASSERT_TRUE(mime);
  EXPECT_TRUE(m.dropMimeData(mime.get(), Qt::CopyAction, 0, 0, m.IndexOfCategory(1)));
  EXPECT_EQ(m.data(m.index(0, 0, m.IndexOfCategory(1)), TChannelTreeModel::kIdRole).toString(), QStringLiteral("ARD"));
  EXPECT_FALSE(m.canDropMimeData(mime.get(), Qt::CopyAction, 0, 0, m.IndexOfCategory(2)));
  EXPECT_TRUE(m.dropMimeData(mime.get(), Qt::CopyAction, 0, 0, m.IndexOfCategory(kFavouritesCategoryID)));
  EXPECT_EQ(data.FindCategory(kFavouritesCategoryID)->channels.Count(), 2);
  // Deleting the last channels of a category removes it; the favourites stay.
  EXPECT_FALSE(tree->DeleteChannel(2, "RTL"));
  EXPECT_TRUE(tree->DeleteChannel(2, "SAT1"));
  EXPECT_FALSE(m.IndexOfCategory(2).isValid());
  EXPECT_FALSE(tree->DeleteChannel(kFavouritesCategoryID, "ARD"));
  EXPECT_FALSE(tree->DeleteChannel(kFavouritesCategoryID, "RTL"));
  EXPECT_TRUE(m.IndexOfCategory(kFavouritesCategoryID).isValid());
  tree->UncheckAll();
  EXPECT_EQ(tree->CheckedCount(), 0);
  // Starting from none checked, ToggleAll checks three channels.
  tree->ToggleAll();
  EXPECT_EQ(tree->CheckedCount(), 3);
  // Deleting the selected category falls back to another one.
  tree->SelectCategory(1);
  for (const char* id : {"ARD", "ZDF", "3SAT"}) tree->DeleteChannel(1, id);
  EXPECT_FALSE(m.IndexOfCategory(1).isValid());
  // With category 1 and category 2 both deleted, a refill leaves a single top-level row.
  tree->Fill(&data, true);
  EXPECT_EQ(m.rowCount(), 1);
}

TEST_F(ChannelTreeFixture, HintsNeededHeightAndGreyChannels) {
  TChannelTreeModel& m = tree->Model();
  // The middle channel is marked as having no data. The category tooltip counts it and its row
  // turns grey, while channels with data leave ForegroundRole unset.
  tree->SetChannelHasData([](const std::string& id) { return id != "ZDF"; });
  const QModelIndex cat = m.IndexOfCategory(1);
  EXPECT_TRUE(m.data(cat, Qt::ToolTipRole).toString().contains(QStringLiteral("Kategorie enthält 3 Sender")));
  EXPECT_TRUE(m.data(cat, Qt::ToolTipRole).toString().contains(QStringLiteral("Für 1 Sender liegen keine Programmdaten vor")));
  const QModelIndex zdf = m.IndexOfChannel(1, "ZDF");
  EXPECT_EQ(m.data(zdf, Qt::ForegroundRole).value<QBrush>().color(), QColor(128, 128, 128));
  EXPECT_TRUE(m.data(m.IndexOfChannel(1, "ARD"), Qt::ForegroundRole).isNull());
  // Names from data are shown as they are; tooltips are escaped plain text.
  EXPECT_EQ(m.data(m.IndexOfChannel(1, "ARD"), Qt::DisplayRole).toString(), QStringLiteral("ARD & Co"));
  // Favourites (empty), and two expanded categories with 3 and 2 channels.
  const int rows = 3 + 5;
  // The height is the row height times the visible rows, plus 3. Collapsing category 1 hides its
  // three channel rows and stores EXPANDED false in the data.
  EXPECT_EQ(tree->NeededHeight(), tree->sizeHintForRow(0) * rows + 3);
  tree->collapse(cat);
  EXPECT_FALSE(data.FindCategory(1)->EXPANDED);
  EXPECT_EQ(tree->NeededHeight(), tree->sizeHintForRow(0) * (rows - 3) + 3);
}

TEST_F(NavigatorViewFixture, FavouriteFrameAndDescriptionWrap) {
  // A favourite with a subtitle is redisplayed: the subtitle becomes its single description line.
  // The entry is framed with a red pen at the left edge and a pink fill at the right.
  film->SetFavourite(true);
  film->SetUt("Teil eins");
  view->Display();
  view->verticalScrollBar()->setValue(view->Layout().Rows().Top(RowOf(film)));
  const int row = RowOf(film);
  const TTVGuideNavigatorEntry* entry = nullptr;
  for (const auto& e : view->Layout().Row(row).Entries)
    if (e.Telecast == film) entry = &e;
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->Description, std::vector<std::string>{"Teil eins"});
  const QRect rect = view->RowRect(row);
  const QImage img = view->viewport()->grab().toImage();
  const int right = view->viewport()->width() - 3;
  EXPECT_EQ(img.pixelColor(0, rect.top() + entry->Top + 1), QColor(255, 0, 0));       // pen
  EXPECT_EQ(img.pixelColor(right, rect.top() + entry->Top + 2), QColor(255, 183, 203));  // brush
  // The other entries of the row are not framed.
  for (const auto& e : view->Layout().Row(row).Entries)
    if (e.Telecast != film) {
      EXPECT_NE(img.pixelColor(right, rect.top() + e.Top + 2), QColor(255, 183, 203));
    }
}
