// The navigator view under the offscreen platform, driven by synthetic events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <cstdlib>

#include "display/DisplayTestData.h"
#include "display/views/TVGuideDisplayNavigator.h"
#include "support/QtTestApp.h"

namespace {

// Delivers a synthetic mouse event straight to the widget, with the global position from
// mapToGlobal.
void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
// Press then release at the same point, with nothing held after the release.
void Click(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
  Send(w, QEvent::MouseButtonPress, p, b, b);
  Send(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}

// Three channels get hourly telecasts from 06:00 to 05:00 the next calendar day. The fixture adds
// a 20:15 film on the first channel and a 01:30 night film on the second. The clock is fixed at
// noon on the test day, and watch requests are recorded in watched.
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
    // Items(0) of day 0 is the first channel added, ARD.
    film = AddTelecast(*days.Day(0)->Items(0), 0, 20, 15, "Der Film");
    night = AddTelecast(*days.Day(0)->Items(1), 1, 1, 30, "Nachtfilm");
    parameter.OnWatchTeleCasting = [this](TTVGuideSender, TTeleCasting* t) { watched.push_back(t); };
    parameter.OnAddFavorite = [](TTVGuideSender, TTeleCasting*) {};
    view = std::make_unique<TTVGuideDisplayNavigator>();
    view->resize(600, 400);
    ShowChannels(view->Filter(), {"ARD", "ZDF", "RTL"});
    view->SetClock([] { return TestDay() + EncodeTime(12, 0, 0); });
    view->SetSettings({});
    view->show();
    view->ShowDay(&days, parameter, false, TestDay());
  }
  int RowOf(const TTeleCasting* t) {
    const auto& l = view->Layout();
    for (int r = 0; r < l.RowCount(); ++r)
      for (const auto& e : l.Row(r).Entries)
        if (e.Telecast == t) return r;
    return -1;
  }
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
  // Scrolls the film's row to the top so its title is on screen.
  view->verticalScrollBar()->setValue(view->Layout().Rows().Top(RowOf(film)));
  const QPoint p = TitlePoint(film);
  Send(view->viewport(), QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(view->HotTeleCasting(), film);
  EXPECT_EQ(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
  // A middle or left press opens nothing (the left one would take the click
  // and the double click that open the telecast); a right press opens the menu.
  Send(view->viewport(), QEvent::MouseButtonPress, p, Qt::MiddleButton, Qt::MiddleButton);
  EXPECT_EQ(view->ContextPopup(), nullptr);
  Send(view->viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(view->ContextPopup(), nullptr);
  // Here the right press opens the menu.
  Send(view->viewport(), QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
  ASSERT_NE(view->ContextPopup(), nullptr);
  QStringList captions;
  for (QAction* a : view->ContextPopup()->actions())
    if (!a->isSeparator()) captions << a->text();
  // The navigator's menu has no details item, so the reminder comes first.
  EXPECT_EQ(captions.first(), QStringLiteral("An Sendung erinnern..."));
  EXPECT_FALSE(captions.contains(QStringLiteral("Details anzeigen")));
  view->ContextPopup()->close();
  // With WatchOnDoubleClick on, a single click raises nothing, a double click does.
  Send(view->viewport(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(watched.empty());
  Send(view->viewport(), QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(watched, std::vector<TTeleCasting*>{film});
  parameter.Options.WatchOnDoubleClick = false;
  // The option is read from the parameter, so the day is shown again and a single left release now
  // watches the film.
  view->ShowDay(&days, parameter, false, TestDay());
  view->verticalScrollBar()->setValue(view->Layout().Rows().Top(RowOf(film)));
  Send(view->viewport(), QEvent::MouseMove, TitlePoint(film), Qt::NoButton, Qt::NoButton);
  Send(view->viewport(), QEvent::MouseButtonRelease, TitlePoint(film), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(watched.size(), 2u);
}

TEST_F(NavigatorViewFixture, CollapseByImageStaysOnNextDayAndPaints) {
  const int abend = view->Layout().BlockRowOf(3);
  // Scrolls to block 3's row so it is on screen for the click.
  view->JumpToTimeBlock(3);
  const QRect rect = view->RowRect(abend);
  // A click near the left edge of the block row, at its vertical middle, collapses the block.
  Click(view->viewport(), QPoint(5 + 5, rect.top() + rect.height() / 2));
  EXPECT_FALSE(view->Layout().IsExpanded(abend));
  EXPECT_FALSE(RowSetHas(view->Filter().ExpandedBlocks, 3));
  // The next day keeps the block collapsed.
  AddTelecast(*days.Day(0)->Items(0), 1, 20, 0, "Morgen Abend");
  view->ShowDay(&days, parameter, false, TestDay() + 1);
  const int next = view->Layout().BlockRowOf(3);
  ASSERT_GE(next, 0);
  EXPECT_FALSE(view->Layout().IsExpanded(next));
  view->ShowDay(&days, parameter, false, TestDay());
  // Back on the first day, the block row is still at its collapsed height.
  EXPECT_EQ(view->Layout().Rows().Height(abend), kNavigatorBlockRowCollapsed);
  view->verticalScrollBar()->setValue(0);
  const QImage img = view->viewport()->grab().toImage();
  EXPECT_EQ(img.pixelColor(200, view->RowRect(0).top() + 5), QColor(111, 112, 116));  // block row fill
  // Even and odd time rows of a block.
  const int x = view->viewport()->width() - 3;
  // Time rows inside a block alternate white and light grey, checked just above each row's bottom.
  EXPECT_EQ(img.pixelColor(x, view->RowRect(1).bottom() - 1), QColor(255, 255, 255));
  EXPECT_EQ(img.pixelColor(x, view->RowRect(2).bottom() - 1), QColor(230, 231, 235));
}

TEST_F(NavigatorViewFixture, JumpToTimeAtOneLandsInTheNight) {
  view->JumpToTime(EncodeTime(1, 0, 0));
  const int row = RowOf(night) - 1;  // the 01:00 row, before 01:30
  ASSERT_EQ(FormatTime(view->Layout().Row(row).Start), "01:00");
  const QRect r = view->RowRect(row);
  // The 01:00 row lies wholly inside the viewport after the jump.
  EXPECT_GE(r.top(), 0);
  EXPECT_LE(r.bottom(), view->viewport()->height());
  EXPECT_GT(view->verticalScrollBar()->value(), 0);  // not left at the top
}

TEST_F(NavigatorViewFixture, EmptyDayClick) {
  TDaysChannels none;
  int clicks = 0;
  view->OnEmptyViewClick = [&clicks](TTVGuideDisplayNavigator*) { ++clicks; };
  view->ShowDay(&none, parameter, false, TestDay());
  EXPECT_TRUE(view->EmptyViewShown());
  // The navigator adds no header offset, so the empty row's centre is at half its height.
  const QPoint centre(view->viewport()->width() / 2, kEmptyViewRowHeight / 2);
  Send(view->viewport(), QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton);
  Click(view->viewport(), centre);
  EXPECT_EQ(clicks, 1);
}

TEST_F(NavigatorViewFixture, FavouriteFrameAndDescriptionWrap) {
  film->SetFavourite(true);
  film->SetUt("Teil eins");
  // Display rebuilds the layout so the new subtitle and favourite flag are used.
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
  // The frame's red pen is at the viewport's left edge, and its pink fill reaches the right edge.
  EXPECT_EQ(img.pixelColor(0, rect.top() + entry->Top + 1), QColor(255, 0, 0));       // pen
  EXPECT_EQ(img.pixelColor(right, rect.top() + entry->Top + 2), QColor(255, 183, 203));  // brush
  // The other entries of the row are not framed.
  for (const auto& e : view->Layout().Row(row).Entries)
    if (e.Telecast != film) {
      EXPECT_NE(img.pixelColor(right, rect.top() + e.Top + 2), QColor(255, 183, 203));
    }
}
