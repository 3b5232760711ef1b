// The programme view under the offscreen platform: pixels, hover, menu,
// panning and column drag, driven by synthetic mouse events.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <cstdlib>

#include "display/DisplayTestData.h"
#include "display/views/DisplayImages.h"
#include "display/views/TVGuideDisplayStandard.h"
#include "support/QtTestApp.h"

namespace {

QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }

// Six channels each get a telecast every hour from 06:00 to 05:00 the next calendar day. ARD, ZDF
// and RTL also get a 20:15 film, favourite and tip. The clock lambda reads the member now, so a
// test moves the view's time by assigning to now.
struct ViewFixture : ::testing::Test {
  TDaysChannels days;
  TTVGuideParameter parameter;
  TTVGuideViewSettings settings;
  std::unique_ptr<TTVGuideDisplayStandard> view;
  std::vector<TChannel*> channels;
  TTeleCasting* film = nullptr;
  TTeleCasting* favourite = nullptr;
  TTeleCasting* tip = nullptr;
  TDateTime now = TestDay() + EncodeTime(19, 0, 0);

  void SetUp() override {
    // QtApp runs before any widget is built, since Qt widgets need an application object.
    QtApp();
    for (const char* id : {"ARD", "ZDF", "RTL", "SAT1", "PRO7", "VOX"}) channels.push_back(AddChannel(days, id));
    for (TChannel* c : channels)
      for (int h = 6; h < 30; h += 1) AddTelecast(*c, h / 24, h % 24, 0, "Sendung um " + std::to_string(h % 24));
    film = AddTelecast(*channels[0], 0, 20, 15, "Der Film des Abends");
    film->SetUt("Spielfilm");
    favourite = AddTelecast(*channels[1], 0, 20, 15, "Favorit");
    favourite->SetFavourite(true);
    tip = AddTelecast(*channels[2], 0, 20, 15, "Tipp des Tages");
    tip->SetTipp("1");
    view = std::make_unique<TTVGuideDisplayStandard>();
    view->resize(700, 400);
    for (TChannel* c : channels) view->Filter().ShownChannels().Add(c->Name());
    view->SetClock([this] { return now; });
    view->SetSettings(settings);
    view->show();
    view->ShowDay(&days, parameter, false, TestDay());
  }

  QImage Grab() { return view->viewport()->grab().toImage(); }
  // Viewport point of a content point.
  QPoint ToViewport(int x, int y) {
    // Content x left of kTimeColumnWidth lies in the fixed time column and ignores horizontal
    // scrolling. y moves down by the header height and up by the vertical scroll.
    return {x - (x < kTimeColumnWidth ? 0 : view->horizontalScrollBar()->value()),
            y + TTVGuideDisplayStandard::kHeaderHeight - view->verticalScrollBar()->value()};
  }
  // Row, column and entry of a telecast in the layout.
  struct Where {
    int row = -1, column = -1;
    const TTVGuideEntryLayout* entry = nullptr;
  };
  // Skips the daily tip row so a telecast is found in its time row. The column is the cell index
  // plus one because ColumnLeft counts the time column as 0.
  Where Find(const TTeleCasting* t) {
    const auto& l = view->Layout();
    for (int r = 0; r < l.RowCount(); ++r) {
      if (l.Row(r).Kind == TTVGuideRowKind::DailyTip) continue;
      for (size_t c = 0; c < l.Row(r).Cells.size(); ++c)
        for (const auto& e : l.Row(r).Cells[c].Entries)
          if (e.Telecast == t) return {r, static_cast<int>(c) + 1, &e};
    }
    return {};
  }
  QPoint TitleCentre(const TTeleCasting* t) {
    const Where w = Find(t);
    const auto& l = view->Layout();
    const TDisplayRect r = w.entry->TitleRect;
    // Entry rects are relative to their cell, so the centre adds the column's left and the row's
    // top before converting to viewport coordinates.
    return ToViewport(l.ColumnLeft(w.column) + (r.Left + r.Right) / 2, l.Rows().Top(w.row) + (r.Top + r.Bottom) / 2);
  }
  void Scroll(const TTeleCasting* t) {
    // Puts the telecast's row at the top of the viewport.
    view->verticalScrollBar()->setValue(view->Layout().Rows().Top(Find(t).row));
  }
  void Send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    // Events go straight to the viewport, where the view handles the mouse, with the global
    // position taken from mapToGlobal.
    QMouseEvent e(type, QPointF(pos), QPointF(view->viewport()->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &e);
  }
  void Move(QPoint p, Qt::MouseButtons held = Qt::NoButton) { Send(QEvent::MouseMove, p, Qt::NoButton, held); }
  void Press(QPoint p, Qt::MouseButton b) { Send(QEvent::MouseButtonPress, p, b, b); }
  // After a release no buttons remain held.
  void Release(QPoint p, Qt::MouseButton b) { Send(QEvent::MouseButtonRelease, p, b, Qt::NoButton); }
};

}  // namespace

TEST_F(ViewFixture, RowFillsGridLinesAndHeader) {
  const auto& l = view->Layout();
  ASSERT_TRUE(l.HasDailyTipRow());
  ASSERT_GE(l.RowCount(), 3);
  const QImage img = Grab();
  const int left = l.ColumnLeft(1);
  for (int row : {1, 2}) {
    // Bottom - 2 lies inside the row fill. Row 2 is grey and row 1 is white, alternating by row
    // parity.
    const QPoint fill = ToViewport(left + 170, l.Rows().Bottom(row) - 2);
    EXPECT_EQ(img.pixelColor(fill), row % 2 == 0 ? Rgb(223, 223, 226) : Rgb(255, 255, 255)) << row;
    // x + 183 near a row's top and the pixel just above its bottom both hit the grid line colour.
    EXPECT_EQ(img.pixelColor(ToViewport(left + 183, l.Rows().Top(row) + 2)), Rgb(111, 112, 116)) << row;
    EXPECT_EQ(img.pixelColor(ToViewport(left + 100, l.Rows().Bottom(row) - 1)), Rgb(111, 112, 116)) << row;
  }
  // Tip row: gradient from white at the top.
  EXPECT_GE(img.pixelColor(ToViewport(left + 170, 0)).red(), 250);
  // Header: red time column (a tip row exists), dark channel sections with light separators.
  EXPECT_EQ(img.pixelColor(5, 5), Rgb(229, 65, 90));
  EXPECT_EQ(img.pixelColor(left + 170, 2), Rgb(111, 112, 116));
  EXPECT_EQ(img.pixelColor(left + 183, 2), Rgb(223, 223, 226));
}

TEST_F(ViewFixture, HeaderLogosScaledToTheSection) {
  QPixmap tall(20, 60), small(8, 8);
  tall.fill(Qt::green);
  small.fill(Qt::blue);
  view->ChannelLogo = [&](const TChannel& c) { return c.Name() == "ARD" ? tall : c.Name() == "ZDF" ? small : QPixmap(); };
  view->viewport()->update();
  const auto& l = view->Layout();
  QImage img = Grab();
  // 60 high in a 24-pixel header: 22 high, 7 wide, from (left + 10, 1).
  EXPECT_EQ(img.pixelColor(l.ColumnLeft(1) + 10, 1), Rgb(0, 255, 0));
  EXPECT_EQ(img.pixelColor(l.ColumnLeft(1) + 16, 22), Rgb(0, 255, 0));
  // The scaled logo covers x + 10 to x + 16, which is 7 columns, so x + 17 lies outside it.
  EXPECT_NE(img.pixelColor(l.ColumnLeft(1) + 17, 12), Rgb(0, 255, 0));
  // Small logos are centred vertically, unscaled.
  EXPECT_EQ(img.pixelColor(l.ColumnLeft(2) + 10, 8), Rgb(0, 0, 255));
  EXPECT_EQ(img.pixelColor(l.ColumnLeft(2) + 17, 15), Rgb(0, 0, 255));
  EXPECT_NE(img.pixelColor(l.ColumnLeft(2) + 10, 7), Rgb(0, 0, 255));
  parameter.Options.ShowLogosInHeader = false;
  // The option is read from the parameter, so the day is shown again for the logo to disappear.
  view->ShowDay(&days, parameter, false, TestDay());
  img = Grab();
  EXPECT_NE(img.pixelColor(l.ColumnLeft(1) + 10, 1), Rgb(0, 255, 0));
}

TEST_F(ViewFixture, FavouriteFrameColours) {
  Scroll(favourite);
  const Where w = Find(favourite);
  const auto& l = view->Layout();
  const int left = l.ColumnLeft(w.column), top = l.Rows().Top(w.row) + w.entry->Top;
  QImage img = Grab();
  // The favourite's frame is red at its left edge, and its fill is pink inside.
  EXPECT_EQ(img.pixelColor(ToViewport(left, top + 5)), Rgb(255, 0, 0));
  EXPECT_EQ(img.pixelColor(ToViewport(left + 175, top + 5)), Rgb(255, 183, 203));
  // Greyed: finished and greying on.
  settings.FinishedTelecastingGrayed = true;
  view->SetSettings(settings);
  // 03:00 on the next calendar day is past 20:15, so with greying on the favourite is finished and
  // drawn in lighter colours.
  now = TestDay() + 1 + EncodeTime(3, 0, 0);
  view->Display();
  Scroll(favourite);
  img = Grab();
  EXPECT_EQ(img.pixelColor(ToViewport(left, top + 5)), Rgb(255, 106, 106));
  EXPECT_EQ(img.pixelColor(ToViewport(left + 175, top + 5)), Rgb(255, 230, 237));
}

TEST_F(ViewFixture, HoverGivesHotTelecastHandCursorUnderlineAndArmsTheHint) {
  Scroll(film);
  TTeleCasting* opened = nullptr;
  // Records which telecast the hint callback receives.
  view->OnOpenHint = [&](TTVGuideDisplayStandard*, TTeleCasting* t, QRect, QPoint) { opened = t; };
  const QImage before = Grab();
  Move(TitleCentre(film));
  EXPECT_EQ(view->HotTeleCasting(), film);
  EXPECT_EQ(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(view->HintTimer().isActive());
  // Hovering a title arms a 300 ms hint timer instead of opening the hint at once.
  EXPECT_EQ(view->HintTimer().interval(), 300);
  const QImage after = Grab();
  const QRect title = view->HotRect();
  // Only the underline changes: the bottom lines of the title differ.
  EXPECT_NE(before.copy(title), after.copy(title));
  // Calling OpenHintIfDue directly opens the armed hint without waiting for the timer.
  view->OpenHintIfDue();
  EXPECT_EQ(opened, film);
  // 40 px below the title centre is off the title, so the hot telecast, cursor and timer all
  // reset.
  Move(TitleCentre(film) + QPoint(0, 40));
  EXPECT_EQ(view->HotTeleCasting(), nullptr);
  EXPECT_EQ(view->viewport()->cursor().shape(), Qt::ArrowCursor);
  EXPECT_FALSE(view->HintTimer().isActive());
}

TEST_F(ViewFixture, EnteringOverATitleArmsTheHintWithoutAMove) {
  Scroll(film);
  const QPoint at = TitleCentre(film);
  Move(at);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(view->viewport(), &leave);
  EXPECT_EQ(view->HotTeleCasting(), nullptr);
  EXPECT_FALSE(view->HintTimer().isActive());
  // Back onto the pixel it left, the window system sends no move.
  const QPointF local(at);
  // An enter event alone re-runs the hit test at its position, so the hot telecast and timer come
  // back.
  QEnterEvent enter(local, local, QPointF(view->viewport()->mapToGlobal(at)));
  QApplication::sendEvent(view->viewport(), &enter);
  EXPECT_EQ(view->HotTeleCasting(), film);
  EXPECT_TRUE(view->HintTimer().isActive());
}

TEST_F(ViewFixture, RightReleaseOpensTheMenuAndActionsReResolve) {
  Scroll(film);
  std::string searched;
  int mode = -1;
  parameter.OnShopSearch = [&](TTVGuideSender, const std::string& text, int m) {
    searched = text;
    mode = m;
  };
  // OnShopSearch is assigned after SetUp's ShowDay, so the day is shown again with the callback in
  // place.
  view->ShowDay(&days, parameter, false, TestDay());
  Scroll(film);
  film->SetTitel("Tom & Jerry");
  // Display rebuilds the view, so the menu sees the new title containing an ampersand.
  view->Display();
  Scroll(film);
  const QPoint at = TitleCentre(film);
  // The move first makes the film the hot telecast under the right press and release.
  Move(at);
  Press(at, Qt::RightButton);
  Release(at, Qt::RightButton);
  QMenu* menu = view->ContextPopup();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  QStringList captions;
  QAction* ebay = nullptr;
  for (QAction* a : menu->actions()) {
    captions << a->text();
    if (a->text() == "Bei eBay suchen nach...") ebay = a;
  }
  EXPECT_EQ(captions.first(), "Details anzeigen");
  EXPECT_TRUE(captions.contains("An Sendung erinnern..."));
  ASSERT_NE(ebay, nullptr);
  // The first item of the eBay submenu carries the title. Its caption has the ampersand doubled,
  // and the search receives the raw text in eBay mode.
  QAction* item = ebay->menu()->actions().first();
  EXPECT_EQ(item->text(), "Tom && Jerry");
  item->trigger();
  EXPECT_EQ(searched, "Tom & Jerry");
  EXPECT_EQ(mode, kShopModeEbay);
  // Reminder has no callback here: disabled.
  for (QAction* a : menu->actions())
    if (a->text() == "An Sendung erinnern...") {
      EXPECT_FALSE(a->isEnabled());
    }
  menu->close();
}

TEST_F(ViewFixture, PanningScrollsAndItsReleaseDoesNothingElse) {
  settings.PanningButton = 1;  // right
  settings.PanningStepWidth = 2;
  view->SetSettings(settings);
  view->Display();
  Scroll(film);
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() - 30);
  const QPoint at = TitleCentre(film);
  const int h0 = view->horizontalScrollBar()->value(), v0 = view->verticalScrollBar()->value();
  ASSERT_GT(view->horizontalScrollBar()->maximum(), 0);
  Move(at);
  Press(at, Qt::RightButton);
  Move(at + QPoint(-10, -5), Qt::RightButton);
  // Dragging by (-10, -5) with step width 2 scrolls by (+20, +10): the content follows the mouse
  // at double speed.
  EXPECT_EQ(view->horizontalScrollBar()->value(), h0 + 20);
  EXPECT_EQ(view->verticalScrollBar()->value(), v0 + 10);
  EXPECT_EQ(view->viewport()->cursor().shape(), Qt::SizeAllCursor);
  Release(at + QPoint(-10, -5), Qt::RightButton);
  // The release that ends panning opens no menu, although a right release normally does.
  EXPECT_TRUE(view->ContextPopup() == nullptr || !view->ContextPopup()->isVisible());
  EXPECT_NE(view->viewport()->cursor().shape(), Qt::SizeAllCursor);
}

TEST_F(ViewFixture, ColumnDragRaisesTheMoveAndADropOnTheTimeColumnLandsFirst) {
  std::vector<std::pair<std::string, std::string>> moves;
  view->OnChannelColumnMoved = [&](TTVGuideDisplayStandard*, TChannel* moved, TChannel* next) {
    moves.emplace_back(moved->Name(), next ? next->Name() : "");
  };
  const auto& l = view->Layout();
  // y = 10 lies in the header, where a press starts a column drag.
  const int y = 10;
  Press({l.ColumnLeft(1) + 50, y}, Qt::LeftButton);
  Move({l.ColumnLeft(3) + 50, y}, Qt::LeftButton);
  Release({l.ColumnLeft(3) + 50, y}, Qt::LeftButton);
  ASSERT_EQ(moves.size(), 1u);
  // Order was ARD, ZDF, RTL, SAT1. Dropping ARD on the third column gives ZDF, RTL, ARD, SAT1, so
  // the move names SAT1 as the channel now after ARD.
  EXPECT_EQ(moves[0], (std::pair<std::string, std::string>{"ARD", "SAT1"}));
  EXPECT_EQ(l.ChannelAt(2).Channel->Name(), "ARD");
  Press({l.ColumnLeft(2) + 50, y}, Qt::LeftButton);
  Move({10, y}, Qt::LeftButton);
  Release({10, y}, Qt::LeftButton);
  ASSERT_EQ(moves.size(), 2u);
  // From ZDF, RTL, ARD the drag takes RTL. The drop on the time column at x = 10 puts it first,
  // before ZDF.
  EXPECT_EQ(moves[1], (std::pair<std::string, std::string>{"RTL", "ZDF"}));
  EXPECT_EQ(l.ChannelAt(0).Channel->Name(), "RTL");
}

TEST_F(ViewFixture, EmptyViewClickAndHiddenHint) {
  int clicks = 0;
  view->OnEmptyViewClick = [&](TTVGuideDisplayStandard*) { ++clicks; };
  // A null day list shows the empty view instead of a grid.
  view->ShowDay(nullptr, parameter, false, TestDay());
  ASSERT_TRUE(view->EmptyViewShown());
  const QPoint centre(kTimeColumnWidth + (view->viewport()->width() - kTimeColumnWidth) / 2,
                      TTVGuideDisplayStandard::kHeaderHeight + kEmptyViewRowHeight / 2);
  // Just inside the channel area the empty row is drawn in the grey fill.
  EXPECT_EQ(Grab().pixelColor(kTimeColumnWidth + 3, centre.y()), Rgb(223, 223, 226));
  Move(centre);
  EXPECT_EQ(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
  Release(centre, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  // With ShowDay's third argument true, the same move and release count no click.
  view->ShowDay(nullptr, parameter, true, TestDay());
  Move(centre);
  Release(centre, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

TEST(DisplayImages, GreyImageKeepsMagentaAndGreysTheRest) {
  QtApp();
  QImage image(3, 1, QImage::Format_RGB32);
  image.setPixel(0, 0, kTransparentMagenta);
  image.setPixel(1, 0, qRgb(0, 0, 0));
  image.setPixel(2, 0, qRgb(255, 255, 255));
  const QImage grey = GreyImage(image);
  EXPECT_EQ(grey.pixel(0, 0), kTransparentMagenta);
  // Black: d = 765, v = 153 -> 102; again: d = 459, v = 91 -> 164.
  EXPECT_EQ(QColor(grey.pixel(1, 0)), Rgb(164, 164, 164));
  // Both black and white end in light greys, while magenta pixels pass through unchanged.
  EXPECT_EQ(QColor(grey.pixel(2, 0)), Rgb(240, 240, 240));
  const auto& images = TDisplayImages::Standard();
  EXPECT_FALSE(images.Image("CLOCK11").isNull());
  EXPECT_FALSE(images.Image("MOVIE_GREY").isNull());
  // Images are looked up by name, and an unknown name gives a null image.
  EXPECT_TRUE(images.Image("NOPE").isNull());
}

TEST_F(ViewFixture, NowLineAtTheClocksPlaceInItsTimeLine) {
  struct Case {
    const char* name;
    TDateTime clock;
    int block, line;     // -1: no line
    int numerator, denominator;  // share of the line's two hours gone
    bool setting = true;
  };
  const Case cases[] = {
      {"evening", TestDay() + EncodeTime(19, 0, 0), 2, 0, 1, 2},
      {"line start", TestDay() + EncodeTime(6, 0, 0), 0, 0, 0, 1},
      {"after midnight", TestDay() + 1 + EncodeTime(3, 30, 0), 3, 1, 3, 4},
      {"yesterday", TestDay() - 1 + EncodeTime(19, 0, 0), -1, -1, 0, 1},
      {"after the TV day", TestDay() + 1 + EncodeTime(6, 0, 0), -1, -1, 0, 1},
      {"setting off", TestDay() + EncodeTime(19, 0, 0), -1, -1, 0, 1, false},
  };
  const auto& l = view->Layout();
  for (const Case& c : cases) {
    settings.ShowNowLine = c.setting;
    view->SetSettings(settings);
    now = c.clock;
    int row = -1;
    for (int r = 0; r < l.RowCount(); ++r)
      if (l.Row(r).BlockIndex == c.block && l.Row(r).LineIndex == c.line) row = r;
    // Yesterday, the time after the TV day and the setting being off all give no line, so NowLineY
    // returns -1.
    if (c.block < 0) {
      EXPECT_EQ(view->NowLineY(now), -1) << c.name;
      continue;
    }
    ASSERT_GE(row, 0) << c.name;
    // Scrolls the row into view with 10 px of room above it.
    view->verticalScrollBar()->setValue(l.Rows().Top(row) - 10);
    // Expected content y is the row's top plus (height - 1) times the share gone. In the evening
    // case that is (height - 1) / 2 below the top.
    const int content = l.Rows().Top(row) + (l.Rows().Height(row) - 1) * c.numerator / c.denominator;
    const int y = ToViewport(0, content).y();
    EXPECT_EQ(view->NowLineY(now), y) << c.name;
    // Painted in the running telecast's colour across the channel columns, not in the header.
    const QImage img = Grab();
    // x = 5 lies in the time column and the others lie in channel columns, so the line spans all
    // of them.
    for (int x : {5, l.ColumnLeft(1) + 170, l.ColumnLeft(3) + 100})
      EXPECT_EQ(img.pixelColor(x, y), Rgb(255, 0, 0)) << c.name << " x " << x;
    // Two pixels above, the colour differs, so the line is a thin band at y rather than a fill.
    EXPECT_NE(img.pixelColor(l.ColumnLeft(1) + 170, y - 2), Rgb(255, 0, 0)) << c.name;
  }
}

TEST_F(ViewFixture, NowLineMovesWithTheClockOnRepaint) {
  const auto& l = view->Layout();
  now = TestDay() + EncodeTime(18, 0, 0);
  const int before = view->NowLineY(now);
  ASSERT_GE(before, 0);
  // Converts the line's viewport y back to content y (add scroll, subtract header) and scrolls its
  // row to the top.
  view->verticalScrollBar()->setValue(l.Rows().Top(l.Rows().RowAt(before + view->verticalScrollBar()->value() -
                                                                   TTVGuideDisplayStandard::kHeaderHeight)));
  const int top = view->NowLineY(now);
  EXPECT_EQ(Grab().pixelColor(l.ColumnLeft(2) + 170, top), Rgb(255, 0, 0));
  // No explicit repaint is needed: the grab repaints, and NowLineY reads the new clock.
  now = TestDay() + EncodeTime(19, 30, 0);
  const int later = view->NowLineY(now);
  EXPECT_GT(later, top);
  const QImage img = Grab();
  EXPECT_EQ(img.pixelColor(l.ColumnLeft(2) + 170, later), Rgb(255, 0, 0));
  // The old position is no longer painted once the clock moves on.
  EXPECT_NE(img.pixelColor(l.ColumnLeft(2) + 170, top), Rgb(255, 0, 0));
}
