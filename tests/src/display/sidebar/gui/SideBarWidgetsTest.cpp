// The side bar's widgets under the offscreen platform, driven by synthetic
// events: the week navigator, the category boxes, the inspector bar and the
// channel tree.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>

#include "display/DisplayTestData.h"
#include "display/sidebar/ChannelTreeView.h"
#include "display/sidebar/InspectorBar.h"
#include "display/sidebar/WeekNavigatorWidget.h"
#include "support/QtTestApp.h"

namespace {

// Sends one mouse event straight to the widget with sendEvent, so its handler has already run when
// Send returns and no event loop is needed; the global position comes from mapToGlobal so both
// coordinates describe the same point.
void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
// A click is a press followed by a release at the same point; the release passes Qt::NoButton as
// the held buttons because none is held once it is let go.
void Click(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
  Send(w, QEvent::MouseButtonPress, p, b, b);
  Send(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}

}  // namespace

// The navigator shows nine buttons side by side, so x = 8 * kNavButtonWidth + 10 lands inside the
// last one, which moves the date on by one week: 16.12.2026 becomes 23.12.2026. The click on the
// selected day adds nothing, so exactly one date is recorded.
TEST(WeekNavigatorWidgetTest, NextRaisesTheChosenDate) {
  QtApp();
  TWeekNavigatorWidget w(nullptr, [] { return EncodeDate(2026, 12, 16); }, [] { return 0; });
  w.SetDate(EncodeDate(2026, 12, 16));
  std::vector<std::string> chosen;
  w.OnDateChosen = [&chosen](TWeekNavigatorWidget*, TDateTime d) { chosen.push_back(FormatDate(d)); };
  w.show();
  Click(&w, QPoint(8 * kNavButtonWidth + 10, 10));
  Click(&w, QPoint(3 * kNavButtonWidth + 10, 10));  // the selected day
  EXPECT_EQ(chosen, std::vector<std::string>{"23.12.2026"});
  // grab() paints the widget into an image, so the colours can be checked without a screen: nine
  // buttons of 33 px give 297 by 28, and x = n * 33 + 16 is the middle of button n.
  const QImage img = w.grab().toImage();
  EXPECT_EQ(img.size(), QSize(9 * 33, 28));
  // The selected button is dark, the others light.
  EXPECT_EQ(img.pixelColor(3 * 33 + 16, 4), QColor(111, 112, 116));
  EXPECT_EQ(img.pixelColor(1 * 33 + 16, 4), QColor(236, 236, 239));
  // With the navigator disabled, a click on the first button must not reach OnDateChosen, so the
  // list keeps its single entry.
  w.SetNavigatorEnabled(false);
  Click(&w, QPoint(10, 10));
  EXPECT_EQ(chosen.size(), 1u);
}

// Rebuild puts a "select all" box before one box per name, so three names give four boxes. A box's
// text doubles each "&" so that Qt shows it instead of treating it as a mnemonic, but the excluded
// list stores the raw name.
TEST(CategoryCheckBoxesTest, SelectAllFollowsOneUncheck) {
  QtApp();
  QWidget panel;
  THashedStringListWithOutSorting names, excluded;
  for (const char* n : {"Spielfilme", "Serien", "Kinder & Jugend"}) names.Add(n);
  TTVGuideInspectorBarCheckboxes boxes(&panel, false, &excluded, &names);
  int changes = 0;
  boxes.OnChanged = [&changes](TTVGuideInspectorBarCheckboxes*) { ++changes; };
  boxes.Rebuild();
  ASSERT_EQ(boxes.Boxes().size(), 4u);
  EXPECT_EQ(boxes.Boxes()[0]->text(), QString::fromUtf8("Alle auswählen"));
  EXPECT_EQ(boxes.Boxes()[3]->text(), QStringLiteral("Kinder && Jugend"));
  EXPECT_TRUE(boxes.Boxes()[0]->isChecked());
  // Unchecking one category adds its name to the excluded list. The "select all" box only follows
  // after SyncFromFilter reads the filter again.
  boxes.Boxes()[3]->click();
  EXPECT_EQ(excluded.Strings(), std::vector<std::string>{"Kinder & Jugend"});  // the raw name
  boxes.SyncFromFilter();
  EXPECT_FALSE(boxes.Boxes()[0]->isChecked());
  boxes.Boxes()[0]->click();  // checks all again
  EXPECT_EQ(excluded.Count(), 0);
  EXPECT_TRUE(boxes.Boxes()[3]->isChecked());
  boxes.Boxes()[0]->click();
  EXPECT_EQ(excluded.Count(), 3);
  // One change per user click; Rebuild and SyncFromFilter do not raise OnChanged.
  EXPECT_EQ(changes, 3);
  // Only a lower bound, because a check box's real height depends on the platform style.
  EXPECT_GT(boxes.NeededHeight(), 4 * 15);
}

// Sections stack vertically. A closed section takes only its title's height; opening it adds the
// panel's height, which pushes the later titles down. IsOpen answers true for a widget that is not
// a section at all.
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
  // The title height comes from the button's own size hint, so the expected heights do not depend
  // on the style in use.
  const int title = t1->sizeHint().height();
  EXPECT_EQ(bar.TotalHeight(), 2 * title);
  EXPECT_FALSE(bar.IsOpen(p1));
  EXPECT_TRUE(bar.IsOpen(&box));  // not a section
  // Clicking a title toggles its section and raises OnSectionToggled once: the total height grows
  // by p1's 120 px, and the second title moves to title + 120.
  t1->click();
  EXPECT_EQ(toggled, 1);
  EXPECT_TRUE(bar.IsOpen(p1));
  EXPECT_EQ(bar.TotalHeight(), 2 * title + 120);
  EXPECT_EQ(t2->geometry().top(), title + 120);
  // SetContentHeight replaces the panel's own height for the total: 2 * title + 50 instead of 2 *
  // title + 120.
  bar.SetContentHeight(p1, 50);
  EXPECT_EQ(bar.TotalHeight(), 2 * title + 50);
  // PrefixTitles puts leading spaces before each title text.
  bar.PrefixTitles();
  EXPECT_EQ(t1->text(), QStringLiteral("          Kategorien"));
}

TEST(InspectorBarTest, ScrollHintAnchors) {
  // The box spans 100..300 across and 200..600 down, and the hint is 60 by 20. The fixed edges fit
  // box edge, hint size and a 4 px gap: for a vertical bar shFixedLeft gives 100 - 60 - 4 = 36 and
  // shFixedRight gives 300 + 4 = 304; for a horizontal bar shFixedTop gives 200 - 20 - 4 = 176 and
  // shFixedBottom gives 600 + 4 = 604. The other coordinate stays near the mouse, and shTrack
  // returns the mouse point itself.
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
  for (const auto& c : cases) {
    const TDisplayPoint p = ScrollHintAnchor(c.mode, c.vertical, box, mouse, hint);
    EXPECT_EQ(p.X, c.x) << int(c.mode) << c.vertical;
    EXPECT_EQ(p.Y, c.y) << int(c.mode) << c.vertical;
  }
}

namespace {

// Two categories with three and two channels. Each channel name is its ID plus " & Co", so
// ampersands in data can be checked against what the tree displays.
struct ChannelTreeFixture : ::testing::Test {
  TTVGuideChannelData data;
  THashedStringListWithOutSorting shown;
  // The tree is declared after data and shown, so it is destroyed before them; it is given
  // pointers to both.
  std::unique_ptr<TTVGuideInspectorBarTreeChannels> tree;
  int shownChanges = 0;

  static void AddChannels(TRecTVGuideChannelCategory& c, std::initializer_list<const char*> ids) {
    for (const char* id : ids) {
      TRecTVGuideChannel* ch = c.channels.Add();
      ch->ID = id;
      ch->NAME = std::string(id) + " & Co";
    }
  }
  // The shown list and the change callback are set before Fill, so Fill can write the selected
  // category's channels into the list; the first test expects the callback to stay silent during
  // Fill.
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
    tree->Fill(&data, false);
  }
};

}  // namespace

// Fill selects category 1, the first category with channels, and copies its checked channels into
// shown.
TEST_F(ChannelTreeFixture, FillSelectsFirstWithChannelsAndChecksFoldIntoOneRebuild) {
  EXPECT_EQ(tree->SelectedCategoryId(), 1);
  EXPECT_EQ(shown.Strings(), (std::vector<std::string>{"ARD", "ZDF", "3SAT"}));
  EXPECT_EQ(shownChanges, 0);  // quiet while filling
  TChannelTreeModel& m = tree->Model();
  const QModelIndex cat = m.IndexOfCategory(1);
  // Unchecking two of the three channels makes the category partially checked. The two edits only
  // schedule one rebuild of shown, which runs once the posted events are delivered: one change
  // notification, leaving "ZDF".
  m.setData(m.index(0, 0, cat), Qt::Unchecked, Qt::CheckStateRole);
  m.setData(m.index(2, 0, cat), Qt::Unchecked, Qt::CheckStateRole);
  EXPECT_EQ(m.data(cat, Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
  // The rebuild is still pending here; without sendPostedEvents below, shown would not change yet.
  EXPECT_TRUE(tree->RebuildPending());
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(shownChanges, 1);
  EXPECT_EQ(shown.Strings(), std::vector<std::string>{"ZDF"});
  // Checking the category checks its channels.
  m.setData(cat, Qt::Checked, Qt::CheckStateRole);
  // Checking the category checks all three of its channels, which after the posted rebuild gives
  // three shown channels and a second notification.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(shown.Count(), 3);
  EXPECT_EQ(shownChanges, 2);
  // Another category shows its channels in order.
  tree->SelectCategory(2);
  // Selecting category 2 replaces shown with its channels in tree order, and only the selected
  // category is drawn in bold.
  EXPECT_EQ(shown.Strings(), (std::vector<std::string>{"RTL", "SAT1"}));
  EXPECT_EQ(m.data(m.IndexOfCategory(2), Qt::FontRole).value<QFont>().bold(), true);
  EXPECT_EQ(m.data(m.IndexOfCategory(1), Qt::FontRole).value<QFont>().bold(), false);
}

// The tester checks the model's invariants after every change it sees and aborts the test on the
// first violation, so each edit below must emit correct row signals.
TEST_F(ChannelTreeFixture, ModelStaysConsistentWhileEdited) {
  QAbstractItemModelTester tester(&tree->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  TChannelTreeModel& m = tree->Model();
  // Moving ARD down within category 1 makes ZDF the first row.
  tree->MoveChannel(1, "ARD", false);
  EXPECT_EQ(m.data(m.index(0, 0, m.IndexOfCategory(1)), TChannelTreeModel::kIdRole).toString(), QStringLiteral("ZDF"));
  // Moving 3SAT before ZDF also reorders the shown list, giving 3SAT, ZDF, ARD.
  tree->MoveChannelBefore("3SAT", "ZDF");
  EXPECT_EQ(shown.Strings(), (std::vector<std::string>{"3SAT", "ZDF", "ARD"}));
  // Adding a channel that is already a favourite is refused and returns false.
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
  // After ARD, ZDF and 3SAT moved around, only category 1's three channels are left to check, so
  // ToggleAll from none checked gives 3.
  tree->UncheckAll();
  EXPECT_EQ(tree->CheckedCount(), 0);
  tree->ToggleAll();
  EXPECT_EQ(tree->CheckedCount(), 3);
  // Deleting the selected category falls back to another one.
  tree->SelectCategory(1);
  for (const char* id : {"ARD", "ZDF", "3SAT"}) tree->DeleteChannel(1, id);
  EXPECT_FALSE(m.IndexOfCategory(1).isValid());
  // Once category 1 is deleted too, refilling leaves only the favourites as a top-level row.
  tree->Fill(&data, true);
  EXPECT_EQ(m.rowCount(), 1);
}

// The tooltips and greying come from two predicates given to the tree: one says whether a channel
// has data, one whether its download failed. The model is asked again each time, so setting a
// predicate changes the next data() call.
TEST_F(ChannelTreeFixture, HintsNeededHeightAndGreyChannels) {
  TChannelTreeModel& m = tree->Model();
  tree->SetChannelHasData([](const std::string& id) { return id != "ZDF"; });
  const QModelIndex cat = m.IndexOfCategory(1);
  EXPECT_TRUE(m.data(cat, Qt::ToolTipRole).toString().contains(QStringLiteral("Kategorie enthält 3 Sender")));
  EXPECT_TRUE(m.data(cat, Qt::ToolTipRole).toString().contains(QStringLiteral("Für 1 Sender liegen keine Programmdaten vor")));
  const QModelIndex zdf = m.IndexOfChannel(1, "ZDF");
  EXPECT_EQ(m.data(zdf, Qt::ForegroundRole).value<QBrush>().color(), QColor(128, 128, 128));
  EXPECT_TRUE(m.data(m.IndexOfChannel(1, "ARD"), Qt::ForegroundRole).isNull());
  // A channel without data says why when its download failed.
  const QString failed = QStringLiteral("der Download ist fehlgeschlagen");
  EXPECT_FALSE(m.data(zdf, Qt::ToolTipRole).toString().contains(failed));
  // The download failure is added to the tooltip only for channels without data; ARD has data, so
  // it keeps no tooltip.
  tree->SetChannelDownloadFailed([](const std::string& id) { return id == "ZDF"; });
  EXPECT_TRUE(m.data(zdf, Qt::ToolTipRole).toString().contains(failed));
  EXPECT_TRUE(m.data(m.IndexOfChannel(1, "ARD"), Qt::ToolTipRole).isNull());
  // Names from data are shown as they are; tooltips are escaped plain text.
  EXPECT_EQ(m.data(m.IndexOfChannel(1, "ARD"), Qt::DisplayRole).toString(), QStringLiteral("ARD & Co"));
  // Favourites (empty), and two expanded categories with 3 and 2 channels.
  const int rows = 3 + 5;
  // Every row has the height of row 0, plus 3 px: the favourites row, two categories and their
  // five channels make 8 rows.
  EXPECT_EQ(tree->NeededHeight(), tree->sizeHintForRow(0) * rows + 3);
  // Collapsing a category writes EXPANDED back into the data and removes its three channel rows
  // from the needed height.
  tree->collapse(cat);
  EXPECT_FALSE(data.FindCategory(1)->EXPANDED);
  EXPECT_EQ(tree->NeededHeight(), tree->sizeHintForRow(0) * (rows - 3) + 3);
}
