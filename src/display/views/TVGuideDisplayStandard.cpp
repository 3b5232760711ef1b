/*
 * Paints and drives the standard TV guide grid: a fixed header of channel captions, a time column
 * that never scrolls sideways, and rows of telecast cells whose rectangles all come from FLayout.
 * ShowDay stores the day and calls Display, which rebuilds the layout and the scroll ranges;
 * painting and hit tests then map viewport points to content through ContentOffset, which folds
 * the header height into the vertical offset. The mouse handlers share state: a left press in the
 * header arms a column drag, other presses feed FPanning, and plain moves update the hot telecast,
 * which underlines its title and restarts the hint timer. Context menus are built from menu items,
 * open with popup(), and each action finds its telecast again by key before it runs.
 */
#include "display/views/TVGuideDisplayStandard.h"
#include "display/views/ViewPopup.h"

#include <QApplication>
#include <QLinearGradient>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <cmath>

#include "core/StrUtils.h"
#include "display/views/DisplayFonts.h"
#include "display/views/DisplayImages.h"
#include "shell/settings/IniFileMediaManager.h"

namespace {

// Both overloads turn the display types into Qt ones; the rectangle keeps the Width and Height the
// display rectangle reports.
QColor Q(TDisplayColor c) { return QColor(c.R, c.G, c.B); }
QRect Q(const TDisplayRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
// The length is passed explicitly, so the string needs no terminator and is read as UTF-8.
QString QStr(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Dark fills channel header sections and the area right of the last column; light fills the time
// header and the section separators.
constexpr QColor kHeaderDark(111, 112, 116);
constexpr QColor kHeaderLight(223, 223, 226);

// Buttons other than these three give nullopt, so mousePressEvent starts no pan for them.
std::optional<TPanButton> PanButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return TPanButton::Left;
    case Qt::RightButton: return TPanButton::Right;
    case Qt::MiddleButton: return TPanButton::Middle;
    default: return std::nullopt;
  }
}

// Settings value 1 means right, 2 means middle, and any other value, out-of-range ones included,
// falls back to left; mouseMoveEvent uses it to test whether the pan button is still held.
Qt::MouseButton QtButtonOf(int panningButton) {
  return panningButton == 1 ? Qt::RightButton : panningButton == 2 ? Qt::MiddleButton : Qt::LeftButton;
}

}  // namespace

TTVGuideDisplayStandard::TTVGuideDisplayStandard(QWidget* parent) : QAbstractScrollArea(parent), FClock(&Now) {
  // Tracking is needed so moves without a pressed button reach mouseMoveEvent and drive the hover.
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  // paintEvent fills its whole update rectangle with white first, so Qt need not erase the
  // viewport beforehand.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
  // UpdateHot restarts this single-shot timer on every move over a telecast, so the hint opens
  // kHintDelayMs after the mouse last moved.
  FHintTimer.setSingleShot(true);
  FHintTimer.setInterval(kHintDelayMs);
  connect(&FHintTimer, &QTimer::timeout, this, [this] { OpenHintIfDue(); });
  // Application deactivation hides the hint.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    // Only a switch away from the active state hides the hint.
    if (state == Qt::ApplicationActive) return;
    StopHint();
    if (OnHideHint) OnHideHint(this);
  });
}

TTVGuideDisplayStandard::~TTVGuideDisplayStandard() = default;

// Once settings are injected, Display stops reloading TTVGuideViewSettings::Current(); no call
// here turns that back off.
void TTVGuideDisplayStandard::SetSettings(const TTVGuideViewSettings& settings) {
  FSettings = settings;
  FSettingsInjected = true;
}

void TTVGuideDisplayStandard::ShowDay(TDaysChannels* days, const TTVGuideParameter& parameter, bool hideDownloadHint,
                                      TDateTime day) {
  FDays = days;
  FParameter.Assign(parameter);
  FHideDownloadHint = hideDownloadHint;
  // DateOf drops the time of day, so any moment of the same date shows the same day.
  FShownDay = DateOf(day);
  Display();
}

// Hover, pinned-hint and timer state are cleared before the rebuild because they point into the
// old layout's telecasts and rectangles.
void TTVGuideDisplayStandard::Display() {
  if (!FSettingsInjected) FSettings = TTVGuideViewSettings::Current();
  FImages = &TDisplayImages::Standard();
  FHot = {};
  FEmptyHot = false;
  FHintPinned = false;
  StopHint();
  // Rows are measured through the caching measurer, which wraps FMeasurer, the same measurer the
  // painting uses for fonts.
  FLayout.Build(FDays, FShownDay, FFilter, FCachingMeasurer, FImages->Metrics(kHeaderHeight));
  UpdateScrollBars();
  viewport()->update();
}

// Block 0 scrolls to the top; a block the layout has no row for leaves the view where it is.
void TTVGuideDisplayStandard::JumpToTimeBlock(int block) {
  if (block == 0) {
    verticalScrollBar()->setValue(0);
    return;
  }
  const int row = FLayout.FirstRowOfBlock(block);
  if (row < 0) return;
  // Centring example: viewport height 600 and header height 40 give visible 560; a row at top 1000
  // with height 60 has centre 1030, so the scroll value becomes 1030 - 280 = 750. QScrollBar
  // clamps the value to its range.
  const int visible = viewport()->height() - kHeaderHeight;
  const int centre = FLayout.Rows().Top(row) + FLayout.Rows().Height(row) / 2;
  verticalScrollBar()->setValue(centre - visible / 2);
}

void TTVGuideDisplayStandard::JumpToTime(TDateTime timeOfDay, int channelIndex) {
  // A negative top means the layout found no place; otherwise the value equals the content top,
  // which puts that top right under the header.
  const int top = FLayout.ContentTopOfTime(timeOfDay, channelIndex);
  if (top >= 0) verticalScrollBar()->setValue(top);
}

// The vertical part subtracts the header height, so at scroll value 0 the offset is -kHeaderHeight
// and viewport y kHeaderHeight maps to content y 0.
QPoint TTVGuideDisplayStandard::ContentOffset() const {
  return {horizontalScrollBar()->value(), verticalScrollBar()->value() - kHeaderHeight};
}

TDisplayPoint TTVGuideDisplayStandard::ToContent(QPoint p) const {
  const QPoint o = ContentOffset();
  // The time column does not scroll sideways.
  return {p.x() < kTimeColumnWidth ? p.x() : p.x() + o.x(), p.y() + o.y()};
}

// Rows span the full viewport width; an index outside the layout gives an empty rectangle, which
// callers treat as nothing to paint or update.
QRect TTVGuideDisplayStandard::RowRectInViewport(int row) const {
  if (row < 0 || row >= FLayout.RowCount()) return {};
  return QRect(0, FLayout.Rows().Top(row) - ContentOffset().y(), viewport()->width(), FLayout.Rows().Height(row));
}

// A hit without a channel column (Column below 1) repaints the whole row; otherwise only the one
// channel cell.
QRect TTVGuideDisplayStandard::HoverRectInViewport(const TTVGuideHit& hit) const {
  const QRect row = RowRectInViewport(hit.Row);
  if (row.isEmpty() || hit.Column < 1) return row;
  return QRect(FLayout.ColumnLeft(hit.Column) - ContentOffset().x(), row.top(), kChannelColumnWidth, row.height());
}

// The title rectangle is stored in content coordinates and is shifted back by the offset; with no
// hot telecast the result is empty.
QRect TTVGuideDisplayStandard::HotRect() const {
  if (!FHot.Telecast) return {};
  const QPoint o = ContentOffset();
  return Q(FHot.TitleRect).translated(-o.x(), -o.y());
}

// An empty day scrolls over one empty-view row and has no width. Example: content height 3000,
// viewport height 600 and header 40 give a vertical maximum of 3000 - 560 = 2440. The horizontal
// page step leaves out the fixed time column.
void TTVGuideDisplayStandard::UpdateScrollBars() {
  const QSize vp = viewport()->size();
  const int width = FLayout.IsEmptyDay() ? 0 : FLayout.ContentWidth();
  const int height = FLayout.IsEmptyDay() ? kEmptyViewRowHeight : FLayout.Rows().TotalHeight();
  horizontalScrollBar()->setRange(0, std::max(0, width - vp.width()));
  horizontalScrollBar()->setPageStep(std::max(1, vp.width() - kTimeColumnWidth));
  verticalScrollBar()->setRange(0, std::max(0, height - (vp.height() - kHeaderHeight)));
  verticalScrollBar()->setPageStep(std::max(1, vp.height() - kHeaderHeight));
}

void TTVGuideDisplayStandard::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The visible extent changed, so the scroll ranges must follow.
  UpdateScrollBars();
}

// The distances are ignored and the whole viewport is repainted rather than shifted, because the
// header and time column stay fixed; the hot hit is dropped since its rectangle moved under the
// mouse.
void TTVGuideDisplayStandard::scrollContentsBy(int, int) {
  FHot = {};
  viewport()->update();
}

// ---- painting

void TTVGuideDisplayStandard::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  const QRect update = event->rect();
  const TDateTime now = ClockNow();
  // The white fill is required because the viewport is marked opaque and is not erased by Qt.
  p.fillRect(update, Qt::white);
  if (FLayout.IsEmptyDay()) {
    PaintEmptyView(p);
    return;
  }
  const int offsetY = ContentOffset().y();
  // Only the part of the update below the header counts as body; rows are found from it converted
  // to content y.
  const QRect body = update.intersected(QRect(0, kHeaderHeight, viewport()->width(), viewport()->height()));
  if (!body.isEmpty()) {
    const auto [first, last] = FLayout.Rows().RowsIn(body.top() + offsetY, body.bottom() + 1 + offsetY);
    for (int row = first; row <= last; ++row) PaintRow(p, row, body, now);
    // The now line is drawn over the rows, then the header last, and the header only when the
    // update reaches into it.
    if (FSettings.ShowNowLine) PaintNowLine(p, body, now);
  }
  if (update.top() < kHeaderHeight) PaintHeader(p, update);
}

// Rows of zero height are skipped. Each cell gets its own save, clip and restore so it cannot draw
// into neighbours or the header.
void TTVGuideDisplayStandard::PaintRow(QPainter& p, int row, const QRect& update, TDateTime now) {
  const QRect rowRect = RowRectInViewport(row);
  if (rowRect.height() <= 0) return;
  const int offsetX = ContentOffset().x();
  const QRect channelArea(kTimeColumnWidth, kHeaderHeight, viewport()->width(), viewport()->height());
  // Only the channel columns inside the update rectangle, found by arithmetic.
  const int firstX = std::max(update.left(), kTimeColumnWidth) + offsetX;
  const int lastX = update.right() + offsetX;
  const int firstColumn = std::max(1, 1 + (firstX - kTimeColumnWidth) / kChannelColumnWidth);
  const int lastColumn = std::min(FLayout.ColumnCount() - 1, 1 + (lastX - kTimeColumnWidth) / kChannelColumnWidth);
  for (int c = firstColumn; c <= lastColumn; ++c) {
    const QRect cell(FLayout.ColumnLeft(c) - offsetX, rowRect.top(), kChannelColumnWidth, rowRect.height());
    p.save();
    p.setClipRect(cell.intersected(channelArea).intersected(update));
    // Each cell is guarded on its own, so a throwing cell leaves only itself unfinished and
    // restore still runs.
    try {
      PaintCell(p, row, c, cell, now);
    } catch (...) {
      // A broken telecast must not stop the rest of the repaint.
    }
    p.restore();
  }
  // Column 0 is the time column, painted only when the update reaches into it.
  if (update.left() < kTimeColumnWidth) {
    const QRect cell(0, rowRect.top(), kTimeColumnWidth, rowRect.height());
    p.save();
    p.setClipRect(cell.intersected(update));
    try {
      PaintCell(p, row, 0, cell, now);
    } catch (...) {
    }
    p.restore();
  }
}

// Every cell gets its row colour, a white-to-tip gradient on tip rows, and grid lines on its
// bottom and right edges.
void TTVGuideDisplayStandard::PaintCell(QPainter& p, int rowIndex, int column, const QRect& cell, TDateTime now) {
  const TTVGuideRow& row = FLayout.Row(rowIndex);
  const bool tipRow = row.Kind == TTVGuideRowKind::DailyTip;
  p.fillRect(cell, Q(RowColor(rowIndex)));
  if (tipRow) {
    QLinearGradient g(cell.topLeft(), cell.bottomLeft());
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, Q(kTipGradientBottom));
    p.fillRect(cell, g);
  }
  p.setPen(Q(kGridLineColor));
  p.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
  p.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
  if (column == 0) {
    if (tipRow) {
      const QPixmap& tip = FImages->DailyTip();
      const int skip = kHeaderHeight;
      // The tip picture is read from kHeaderHeight pixels down. Example: a picture 200 high with a
      // 40 header leaves at most 160 rows, further limited by the cell height.
      const int h = std::min(cell.height(), std::max(0, tip.height() - skip));
      p.drawPixmap(QRect(cell.left(), cell.top(), std::min(tip.width(), cell.width() - 1), h), tip,
                   QRect(0, skip, std::min(tip.width(), cell.width() - 1), h));
    } else if (row.ClockImageIndex >= 0 && row.ClockImageIndex < 12) {
      const QPixmap& clock = FImages->Clock(row.ClockImageIndex);
      p.drawPixmap(cell.left() + 2, cell.top() + (cell.height() - clock.height()) / 2, clock);
    }
    return;
  }
  // at() throws on a row with fewer cells than columns, and PaintRow's catch then skips just that
  // cell.
  const TTVGuideCell& c = row.Cells.at(static_cast<size_t>(column - 1));
  for (const TTVGuideEntryLayout& e : c.Entries) {
    // The favourite frame is drawn before the entry so the text lands on top; greyed telecasts get
    // the greyed pen and brush, and the brush is reset so later drawing is not filled.
    if (!tipRow && FSettings.FavoritesShowInView && e.Telecast->IsFavourite()) {
      const bool greyed = IsTelecastGreyed(*e.Telecast, now, FSettings);
      const QRect frame = Q(FavouriteFrame(e, kChannelColumnWidth)).translated(cell.topLeft());
      p.setPen(Q(greyed ? kFavouritePenGreyed : kFavouritePen));
      p.setBrush(Q(greyed ? kFavouriteBrushGreyed : kFavouriteBrush));
      p.drawRect(frame.adjusted(0, 0, -1, -1));
      p.setBrush(Qt::NoBrush);
    }
    PaintEntry(p, e, cell.topLeft(), now);
  }
}

void TTVGuideDisplayStandard::PaintEntry(QPainter& p, const TTVGuideEntryLayout& e, QPoint origin, TDateTime now) {
  const TTeleCasting& t = *e.Telecast;
  const TTVGuideEntryLook look = EntryLook(t, now, FSettings);
  p.setFont(FMeasurer.Font(TDisplayFont::EntryBold));
  p.setPen(Q(look.TextColor));
  // The time text box is widened by 4 pixels on the right.
  p.drawText(Q(e.TimeRect).translated(origin).adjusted(0, 0, 4, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
             QStr(e.TimeText));
  if (e.Category != TCategoryIcon::None)
    p.drawPixmap(Q(e.CategoryRect).translated(origin).topLeft(), FImages->Category(e.Category, look.Greyed));
  QFont title = FMeasurer.Font(TDisplayFont::EntryBold);
  // The hot telecast is shown by an underlined title.
  if (FHot.Telecast == e.Telecast) title.setUnderline(true);
  p.setFont(title);
  p.setPen(Q(look.TitleColor));
  const QRect titleRect = Q(e.TitleRect).translated(origin);
  // Title and subtitle wrap inside a fixed 135-pixel-wide box, not the width of the layout's
  // rectangle.
  p.drawText(QRect(titleRect.left(), titleRect.top(), 135, titleRect.height()), TQtTextMeasurer::kWrapFlags,
             QStr(t.Titel()));
  for (const auto& [index, rect] : e.FormatIcons)
    p.drawPixmap(Q(rect).translated(origin).topLeft(), FImages->Format(index, look.Greyed));
  // The subtitle is drawn only when the layout gave it a rectangle, with surrounding blanks
  // trimmed.
  if (!e.SubtitleRect.IsEmpty()) {
    p.setFont(FMeasurer.Font(TDisplayFont::EntryNormal));
    p.setPen(Q(look.TextColor));
    const QRect sub = Q(e.SubtitleRect).translated(origin);
    p.drawText(QRect(sub.left(), sub.top(), 135, sub.height()), TQtTextMeasurer::kWrapFlags,
               QStr(std::string(TrimView(t.Ut()))));
  }
}

// Returns -1 when the line is switched off, the day is empty, or the layout has no y for that
// moment; otherwise a viewport y.
int TTVGuideDisplayStandard::NowLineY(TDateTime now) const {
  if (!FSettings.ShowNowLine || FLayout.IsEmptyDay()) return -1;
  const int y = FLayout.ContentYOfMoment(now);
  return y < 0 ? -1 : y - ContentOffset().y();
}

void TTVGuideDisplayStandard::PaintNowLine(QPainter& p, const QRect& body, TDateTime now) {
  const int y = NowLineY(now);
  if (y < body.top() || y > body.bottom()) return;
  // The line ends at the content's right edge or the viewport's, whichever is nearer. Example:
  // content width 900 scrolled by 200 in a 1000-wide viewport gives right 700, so the line runs to
  // x 699.
  const int right = std::min(viewport()->width(), FLayout.ContentWidth() - ContentOffset().x());
  p.save();
  p.setClipRect(body);
  p.setPen(QPen(Q(ColorFromStored(FSettings.ColorForCurrentTele)), 1));
  p.drawLine(0, y, right - 1, y);
  p.restore();
}

void TTVGuideDisplayStandard::PaintHeader(QPainter& p, const QRect& update) {
  const int offsetX = ContentOffset().x();
  const int width = viewport()->width();
  p.save();
  p.setClipRect(QRect(0, 0, width, kHeaderHeight).intersected(update));
  const int end = FLayout.ContentWidth() - offsetX;
  // Past the last channel column the header is filled dark.
  if (end < width) {
    p.fillRect(QRect(end, 0, width - end, kHeaderHeight), kHeaderDark);
    p.setPen(kHeaderDark);
    p.drawRect(QRect(end, 0, width - end - 1, kHeaderHeight - 1));
  }
  p.setFont(DisplayFont(TDisplayFont::Header));
  for (int c = 1; c < FLayout.ColumnCount(); ++c) {
    const QRect section(FLayout.ColumnLeft(c) - offsetX, 0, kChannelColumnWidth, kHeaderHeight);
    // Sections wholly under the time column or past the right edge are skipped; the clip keeps the
    // rest off the time header, which is drawn after them.
    if (section.right() < kTimeColumnWidth || section.left() > width) continue;
    p.save();
    p.setClipRect(section.intersected(QRect(kTimeColumnWidth, 0, width, kHeaderHeight)).intersected(update));
    p.fillRect(section, kHeaderDark);
    p.setPen(kHeaderLight);
    p.drawLine(section.right(), section.top(), section.right(), section.bottom());
    const TChannel& channel = *FLayout.ChannelAt(c - 1).Channel;
    int captionLeft = section.left() + 10;
    if (FParameter.Options.ShowLogosInHeader && ChannelLogo) {
      const QPixmap logo = ChannelLogo(channel);
      if (!logo.isNull()) {
        // Logos taller than the section are scaled to its height minus 2 with the aspect kept.
        // Example: a 120x60 logo in a 40-high section becomes 76x38 (120*38/60 rounded), and the
        // caption moves right by 81.
        if (logo.height() > section.height()) {
          // Stretched to the section, keeping the aspect ratio.
          const int h = section.height() - 2;
          const int w = static_cast<int>(std::lround(static_cast<double>(logo.width()) * h / logo.height()));
          p.drawPixmap(QRect(section.left() + 10, section.top() + 1, w, h), logo);
          captionLeft += w + 5;
        } else {
          p.drawPixmap(section.left() + 10, section.top() + (section.height() - logo.height()) / 2, logo);
          captionLeft += logo.width() + 5;
        }
      }
    }
    p.setPen(Qt::white);
    p.drawText(QRect(captionLeft, section.top(), section.right() - 1 - captionLeft, section.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QStr(channel.DisplayName()));
    p.restore();
  }
  const QRect time(0, 0, kTimeColumnWidth, kHeaderHeight);
  p.fillRect(time, kHeaderLight);
  p.setPen(kHeaderDark);
  p.drawLine(time.right(), time.top(), time.right(), time.bottom());
  // With a daily tip row the time header takes the tip colour, leaving its right pixel for the
  // separator line.
  if (FLayout.HasDailyTipRow()) p.fillRect(time.adjusted(0, 0, -1, 0), Q(kTipHeaderColor));
  // While a column is dragged a white 2-pixel line marks the drop point.
  if (FDragging && FDragColumn > 0) {
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(FDragX, 0, FDragX, kHeaderHeight);
  }
  p.restore();
}

void TTVGuideDisplayStandard::PaintEmptyView(QPainter& p) {
  const int width = viewport()->width();
  // The single empty-view row still moves with the vertical scroll bar.
  const QRect row(0, kHeaderHeight - verticalScrollBar()->value(), width, kEmptyViewRowHeight);
  p.fillRect(row, kHeaderLight);
  p.fillRect(QRect(0, 0, kTimeColumnWidth, kHeaderHeight), kHeaderLight);
  p.fillRect(QRect(kTimeColumnWidth, 0, width - kTimeColumnWidth, kHeaderHeight), kHeaderDark);
  // With the download hint hidden the empty view shows no text, so UpdateHot never finds it hot.
  if (FHideDownloadHint) return;
  QFont f = FMeasurer.Font(TDisplayFont::EntryNormal);
  f.setUnderline(FEmptyHot);
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(QRect(kTimeColumnWidth, row.top(), width - kTimeColumnWidth, row.height()),
             Qt::AlignCenter | Qt::TextSingleLine, QString::fromUtf8(kEmptyViewText));
}

// ---- mouse

void TTVGuideDisplayStandard::SetCursorShape(Qt::CursorShape shape) {
  // The cursor is set only on a change.
  if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
}

void TTVGuideDisplayStandard::StopHint() { FHintTimer.stop(); }

// On an empty day the hot area is the bounding rectangle of the hint text, measured with the same
// font, cell and flags as PaintEmptyView so hover matches the drawn text; a repaint follows only
// when the state flips.
void TTVGuideDisplayStandard::UpdateHot(QPoint pos) {
  if (FLayout.IsEmptyDay()) {
    bool hot = false;
    if (!FHideDownloadHint) {
      const QFontMetrics m(FMeasurer.Font(TDisplayFont::EntryNormal));
      const QRect cell(kTimeColumnWidth, kHeaderHeight - verticalScrollBar()->value(),
                       viewport()->width() - kTimeColumnWidth, kEmptyViewRowHeight);
      const QRect text = m.boundingRect(cell, Qt::AlignCenter | Qt::TextSingleLine, QString::fromUtf8(kEmptyViewText));
      hot = text.contains(pos);
    }
    if (hot != FEmptyHot) viewport()->update();
    FEmptyHot = hot;
    SetCursorShape(hot ? Qt::PointingHandCursor : Qt::ArrowCursor);
    return;
  }
  TTVGuideHit hit;
  // The header never hits; hits without a telecast are reset to the default so comparisons treat
  // all of them alike.
  if (pos.y() >= kHeaderHeight) hit = FLayout.HitTest(ToContent(pos));
  if (!hit.Telecast) hit = {};
  // A hint pinned by the Details menu is released once the mouse reaches another telecast.
  if (FHintPinned && hit.Telecast && hit.Telecast != FHot.Telecast) FHintPinned = false;
  if (hit.Telecast != FHot.Telecast || hit.TitleRect != FHot.TitleRect) {
    // Only the old and the new row change, and in them only the hot cells.
    const QRect before = HoverRectInViewport(FHot), after = HoverRectInViewport(hit);
    FHot = hit;
    if (!before.isEmpty()) viewport()->update(before);
    if (!after.isEmpty()) viewport()->update(after);
  }
  SetCursorShape(FHot.Telecast ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (FHot.Telecast) {
    FHoverPoint = HotRect().topLeft();
    // No hint timer runs while a context menu is open.
    if (!FPopupOpen) FHintTimer.start();
  } else {
    StopHint();
    // A pinned hint stays open when the mouse leaves all telecasts.
    if (OnHideHint && !FHintPinned) OnHideHint(this);
  }
}

// Hover hints are off when details open on click. The hint opens only if the current cursor or the
// last mouse event still lies in the hot title rectangle, passed on in global coordinates.
void TTVGuideDisplayStandard::OpenHintIfDue() {
  if (FSettings.ShowHintDetailsOnClick || !FHot.Telecast) return;
  const QPoint mouse = viewport()->mapFromGlobal(QCursor::pos());
  if (!HotRect().contains(mouse) && !HotRect().contains(FLastMouse)) return;
  if (OnOpenHint)
    OnOpenHint(this, FHot.Telecast, QRect(viewport()->mapToGlobal(HotRect().topLeft()), HotRect().size()),
               viewport()->mapToGlobal(FHoverPoint));
}

void TTVGuideDisplayStandard::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  FLastMouse = pos;
  FHintPinned = false;
  // A left press on a channel caption only arms a drag; FDragging stays false until the mouse
  // moves far enough, and no pan starts.
  if (!FLayout.IsEmptyDay() && pos.y() < kHeaderHeight && event->button() == Qt::LeftButton) {
    const int column = FLayout.ColumnAt(pos.x() < kTimeColumnWidth ? pos.x() : pos.x() + ContentOffset().x());
    if (column >= 1) {
      FDragColumn = column;
      FDragX = pos.x();
      FDragging = false;
      return;
    }
  }
  if (const auto button = PanButtonOf(event->button()))
    FPanning.MouseDown(*button, {pos.x(), pos.y()}, FSettings);
}

void TTVGuideDisplayStandard::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  FLastMouse = pos;
  if (FDragColumn >= 0) {
    // The 3-pixel threshold applies from the press: pressed at x 100, a move to 103 is still a
    // click, 104 starts the drag; after that FDragX follows the mouse.
    if (std::abs(pos.x() - FDragX) > 3) FDragging = true;
    if (FDragging) {
      FDragX = pos.x();
      viewport()->update(QRect(0, 0, viewport()->width(), kHeaderHeight));
    }
    return;
  }
  const bool held = event->buttons() & QtButtonOf(FSettings.PanningButton);
  const bool wasActive = FPanning.Active();
  // Scroll values are handed over negated as the current offset, and the returned offset is
  // negated back into scroll values.
  const auto offset = FPanning.MouseMove({pos.x(), pos.y()}, held, {-horizontalScrollBar()->value(),
                                                                     -verticalScrollBar()->value()}, FSettings);
  if (offset) {
    // At the start of a pan the hint is closed, the hot telecast dropped and the move cursor
    // shown.
    if (FPanning.StartedNow()) {
      StopHint();
      if (OnHideHint) OnHideHint(this);
      FHot = {};
      SetCursorShape(Qt::SizeAllCursor);
    }
    horizontalScrollBar()->setValue(-offset->X);
    verticalScrollBar()->setValue(-offset->Y);
    return;
  }
  // A pan still running without a new offset does nothing; once it has stopped the arrow cursor
  // returns before hover resumes.
  if (FPanning.Active()) return;
  if (wasActive) SetCursorShape(Qt::ArrowCursor);
  UpdateHot(pos);
}

void TTVGuideDisplayStandard::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  FLastMouse = pos;
  // FDragColumn -1 marks that no column drag is armed; the header is repainted to remove the drop
  // line.
  if (FDragColumn >= 0) {
    if (FDragging) FinishColumnDrag(pos);
    FDragColumn = -1;
    FDragging = false;
    viewport()->update(QRect(0, 0, viewport()->width(), kHeaderHeight));
    return;
  }
  // A release that ends a pan does nothing else.
  if (FPanning.End()) {
    SetCursorShape(Qt::ArrowCursor);
    UpdateHot(pos);
    return;
  }
  // The hot telecast is refreshed at the release point first, so the click acts on what is under
  // the mouse now.
  UpdateHot(pos);
  if (FLayout.IsEmptyDay()) {
    if (event->button() == Qt::LeftButton && FEmptyHot && OnEmptyViewClick) OnEmptyViewClick(this);
    return;
  }
  TTeleCasting* hot = FHot.Telecast;
  if (!hot) return;
  if (event->button() == Qt::RightButton) {
    StopHint();
    ContextMenu(event->globalPosition().toPoint(), hot, true);
  } else if (event->button() == Qt::LeftButton) {
    if (FSettings.ShowHintDetailsOnClick && OnOpenHint)
      OnOpenHint(this, hot, QRect(viewport()->mapToGlobal(HotRect().topLeft()), HotRect().size()),
                 viewport()->mapToGlobal(FHoverPoint));
    // A single click starts watching only when watching is not bound to double-click.
    if (!FParameter.Options.WatchOnDoubleClick && FParameter.OnWatchTeleCasting) FParameter.OnWatchTeleCasting(this, hot);
  }
}

void TTVGuideDisplayStandard::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click that ends a pan only restores the cursor.
  if (FPanning.End()) {
    SetCursorShape(Qt::ArrowCursor);
    return;
  }
  UpdateHot(event->position().toPoint());
  if (FParameter.Options.WatchOnDoubleClick && FHot.Telecast && FParameter.OnWatchTeleCasting)
    FParameter.OnWatchTeleCasting(this, FHot.Telecast);
}

// Only unmodified Home and End are taken here; every other key goes to the scroll area.
void TTVGuideDisplayStandard::keyPressEvent(QKeyEvent* event) {
  // Home and End: the first and the last row of the day.
  if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    return;
  }
  if (event->key() == Qt::Key_End && event->modifiers() == Qt::NoModifier) {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void TTVGuideDisplayStandard::leaveEvent(QEvent* event) {
  QAbstractScrollArea::leaveEvent(event);
}

bool TTVGuideDisplayStandard::viewportEvent(QEvent* event) {
  // Coming back onto the pixel it left, the mouse sends no move: entering counts as one.
  if (event->type() == QEvent::Enter && !FPanning.Active() && FDragColumn < 0)
    UpdateHot(static_cast<QEnterEvent*>(event)->position().toPoint());
  // Leaving clears the hot telecast, stops the timer and repaints the telecast's whole row.
  if (event->type() == QEvent::Leave && !FPanning.Active() && FHot.Telecast) {
    const QRect before = RowRectInViewport(FHot.Row);
    FHot = {};
    StopHint();
    viewport()->update(before);
    SetCursorShape(Qt::ArrowCursor);
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void TTVGuideDisplayStandard::FinishColumnDrag(QPoint pos) {
  // The drop column is found with the same time-column rule as the press; a point outside every
  // column counts as 0 left of the viewport and as ChannelCount() otherwise.
  int target = FLayout.ColumnAt(pos.x() < kTimeColumnWidth ? pos.x() : pos.x() + ContentOffset().x());
  if (target < 0) target = pos.x() < 0 ? 0 : FLayout.ChannelCount();
  const int position = ColumnDropPosition(target);
  const int from = FDragColumn;
  // Dropping in place or a drag column outside 1..ChannelCount() changes nothing.
  if (position == from || from < 1 || from > FLayout.ChannelCount()) return;
  if (OnChannelColumnMoved) {
    // After the move the window gets the moved channel and the one now right of it, or null when
    // it became the last.
    FLayout.MoveColumn(from, position);
    TChannel* moved = FLayout.ChannelAt(position - 1).Channel;
    TChannel* next = position < FLayout.ChannelCount() ? FLayout.ChannelAt(position).Channel : nullptr;
    OnChannelColumnMoved(this, moved, next);
  } else if (target == 0) {
    FLayout.MoveColumn(from, 1);  // a drop on the time column lands right after it
  }
  FHot = {};
  viewport()->update();
}

// ---- context menu

TTeleCasting* TTVGuideDisplayStandard::Resolve(const TTelecastKey& key) const {
  // Linear search over every entry of every row; the first match wins and nullptr means the
  // telecast is no longer in the layout.
  for (int r = 0; r < FLayout.RowCount(); ++r)
    for (const TTVGuideCell& cell : FLayout.Row(r).Cells)
      for (const TTVGuideEntryLayout& e : cell.Entries) {
        if (key.Matches(*e.Telecast)) return e.Telecast;
      }
  return nullptr;
}

void TTVGuideDisplayStandard::ContextMenu(QPoint globalPos, TTeleCasting* telecast, bool withDetails) {
  ReusedPopup(this, FPopup, FPopupOpen);
  TTVGuideMenuContext context;
  context.Telecast = telecast;
  context.WithDetails = withDetails;
  context.Now = ClockNow();
  context.HintImagesEnabled = FHintImagesEnabled;
  const std::vector<TTVGuideMenuItem> items = BuildContextMenu(context, FSettings, FParameter);
  // Actions capture a key rather than the pointer, so each one finds its telecast again when
  // triggered; without a telecast the key is empty.
  const std::optional<TTelecastKey> key = telecast ? std::optional(TTelecastKey::Of(*telecast)) : std::nullopt;
  for (const TTVGuideMenuItem& item : items) {
    if (item.Action == TTVGuideMenuAction::Separator) {
      FPopup->addSeparator();
      continue;
    }
    // These four actions get a submenu of entries whose Text is passed on to RunMenuAction;
    // submenu entries do nothing without a key.
    const bool hasSubmenu = item.Action == TTVGuideMenuAction::EbaySearch ||
                            item.Action == TTVGuideMenuAction::AmazonSearch ||
                            item.Action == TTVGuideMenuAction::ShopSearch || item.Action == TTVGuideMenuAction::Research;
    if (hasSubmenu) {
      QMenu* sub = new QMenu(QStr(item.Caption), FPopup);
      sub->setEnabled(item.Enabled);
      FPopup->addMenu(sub);
      for (const TTVGuideSubmenuItem& s : item.Submenu) {
        if (s.Separator) {
          sub->addSeparator();
          continue;
        }
        QAction* a = sub->addAction(QStr(s.Caption));
        a->setData(QStr(s.Text));
        connect(a, &QAction::triggered, this, [this, item, key, text = s.Text] {
          if (key) RunMenuAction(item, *key, text);
        });
      }
      if (OnStylePopup) OnStylePopup(this, sub);
      continue;
    }
    QAction* a = FPopup->addAction(QStr(item.Caption));
    a->setEnabled(item.Enabled);
    a->setCheckable(item.Checkable);
    a->setChecked(item.Checked);
    // Plain items fall back to a default key, which ShowImages does not use.
    connect(a, &QAction::triggered, this, [this, item, key] { RunMenuAction(item, key.value_or(TTelecastKey{}), {}); });
  }
  if (OnStylePopup) OnStylePopup(this, FPopup);
  // popup() returns at once, so the actions run later from the event loop.
  FPopup->popup(globalPos);
}

// The copy is matched to the live telecast in the layout; a telecast no longer shown opens no
// menu, and this menu has no details entry.
void TTVGuideDisplayStandard::TelecastMenuAt(QPoint globalPos, const TTeleCasting& copy) {
  StopHint();
  if (TTeleCasting* t = Resolve(TTelecastKey::Of(copy))) ContextMenu(globalPos, t, false);
}

void TTVGuideDisplayStandard::RunMenuAction(const TTVGuideMenuItem& item, const TTelecastKey& key,
                                            const std::string& text) {
  if (item.Action == TTVGuideMenuAction::ShowImages) {
    // The new state is the opposite of the check mark captured when the menu was built; it is
    // stored in the ini file when a manager exists, and a failed write is ignored.
    const bool on = !item.Checked;
    FSettings.ShowImagesInHint = on;
    FHintImagesEnabled = on;
    if (IniFileMediaManagerExists()) {
      try {
        IniFileMediaManager().TVGuide().SetShowImagesInHint(on);
      } catch (const std::exception&) {
        // The choice still holds for this session.
      }
    }
    if (OnHintImagesChanged) OnHintImagesChanged(this, on);
    return;
  }
  // The day may have been merged or rebuilt since the menu opened.
  TTeleCasting* t = Resolve(key);
  if (!t) return;
  switch (item.Action) {
    case TTVGuideMenuAction::Details:
      if (OnOpenHint) {
        // The mouse coming back from the menu's place must not close it at once.
        const QPoint at = viewport()->mapToGlobal(FHoverPoint);
        // The hint is anchored as a 1x1 rectangle at the last hover point and pinned so UpdateHot
        // does not close it.
        FHintPinned = true;
        OnOpenHint(this, t, QRect(at, QSize(1, 1)), at);
      }
      break;
    default:
      // Only a successful Favourite action needs a repaint, since favourite frames are drawn by
      // this view.
      if (RunSharedTelecastAction(FParameter, this, item, *t, text, FShownDay) &&
          item.Action == TTVGuideMenuAction::Favourite)
        viewport()->update();
      break;
  }
}
