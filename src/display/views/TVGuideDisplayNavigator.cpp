/*
 * A scrollable Qt widget that paints one day as navigator rows: block rows that open and close,
 * and time rows listing telecasts with channel, time, title, info and description lines. ShowDay
 * stores the day list and parameters, Display picks the settings and Relayout builds the layout
 * for the viewport width, then resizes the scroll range and repaints. Painting and mouse handling
 * translate between viewport and content y by the vertical scroll value. FHot, the hovered title,
 * is cleared whenever layout, scrolling or block state changes, since its row and rectangle then
 * point at other content. Menu actions keep a telecast key, not the pointer, and look the telecast
 * up again when they run.
 */
#include "display/views/TVGuideDisplayNavigator.h"
#include "display/views/ViewPopup.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include "core/StrUtils.h"
#include "display/views/DisplayFonts.h"

namespace {

QColor Q(TDisplayColor c) { return QColor(c.R, c.G, c.B); }
QRect Q(const TDisplayRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
// Passes the length explicitly, so the string needs no terminator and embedded bytes are kept.
QString QStr(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

constexpr QColor kBlockColor(111, 112, 116);
constexpr QColor kEmptyColor(223, 223, 226);

// The 11x11 white box always gets the horizontal bar; only the collapsed image gets the vertical
// one, giving a plus to expand and a minus to collapse.
QPixmap DrawBlockImage(bool expanded) {
  QPixmap pm(11, 11);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(Qt::white);
  p.drawRect(0, 0, 10, 10);
  p.drawLine(2, 5, 8, 5);
  if (!expanded) p.drawLine(5, 2, 5, 8);
  return pm;
}

}  // namespace

TTVGuideDisplayNavigator::TTVGuideDisplayNavigator(QWidget* parent) : QAbstractScrollArea(parent), FClock(&Now) {
  // Without mouse tracking, move events arrive only while a button is held, and hover underlining
  // would not work.
  viewport()->setMouseTracking(true);
  // Every paintEvent fills its update rectangle white first, so Qt may skip erasing the
  // background.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  verticalScrollBar()->setSingleStep(20);
  FExpandImage = DrawBlockImage(false);
  FCollapseImage = DrawBlockImage(true);
}

TTVGuideDisplayNavigator::~TTVGuideDisplayNavigator() = default;

// From now on Display keeps these settings instead of loading TTVGuideViewSettings::Current().
void TTVGuideDisplayNavigator::SetSettings(const TTVGuideViewSettings& settings) {
  FSettings = settings;
  FSettingsInjected = true;
}

void TTVGuideDisplayNavigator::SetBlockImages(const QPixmap& expand, const QPixmap& collapse) {
  FExpandImage = expand;
  FCollapseImage = collapse;
  viewport()->update();
}

// An expanded row shows the collapse picture and a collapsed row the expand picture.
const QPixmap& TTVGuideDisplayNavigator::BlockImage(bool expanded) const {
  return expanded ? FCollapseImage : FExpandImage;
}

void TTVGuideDisplayNavigator::ShowDay(TDaysChannels* days, const TTVGuideParameter& parameter,
                                       bool hideDownloadHint, TDateTime day) {
  FDays = days;
  FParameter.Assign(parameter);
  FHideDownloadHint = hideDownloadHint;
  // Only the date part is kept, so any time of day passed in selects the same day.
  FShownDay = DateOf(day);
  Display();
}

void TTVGuideDisplayNavigator::Display() {
  if (!FSettingsInjected) FSettings = TTVGuideViewSettings::Current();
  FHot = {};
  FEmptyHot = false;
  Relayout();
}

void TTVGuideDisplayNavigator::Relayout() {
  // The viewport width goes into the build, because row heights depend on how the text wraps.
  FLayout.Build(FDays, FShownDay, FFilter, FCachingMeasurer, viewport()->width());
  FHot = {};
  UpdateScrollBars();
  viewport()->update();
}

void TTVGuideDisplayNavigator::UpdateScrollBars() {
  // The empty view has one fixed-height row. The range stops at zero when the content is shorter
  // than the viewport: a total of 1500 in a 400 high viewport gives 0..1100.
  const int height = FLayout.IsEmptyDay() ? kEmptyViewRowHeight : FLayout.Rows().TotalHeight();
  verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
  // At least 1, so a collapsed viewport still has a usable page step.
  verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
}

void TTVGuideDisplayNavigator::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Row heights follow the width: descriptions wrap anew.
  if (FLayout.Width() != viewport()->width() && !FLayout.IsEmptyDay()) Relayout();
  else UpdateScrollBars();
}

// The deltas are ignored and the whole viewport is repainted, since rows are painted at their
// scrolled positions anyway.
void TTVGuideDisplayNavigator::scrollContentsBy(int, int) {
  FHot = {};
  viewport()->update();
}

// An out-of-range row, such as FHot.Row of -1 when nothing is hot, gives an empty rectangle that
// callers skip when updating.
QRect TTVGuideDisplayNavigator::RowRect(int row) const {
  if (row < 0 || row >= FLayout.RowCount()) return {};
  return QRect(0, FLayout.Rows().Top(row) - verticalScrollBar()->value(), viewport()->width(),
               FLayout.Rows().Height(row));
}

void TTVGuideDisplayNavigator::CentreRow(int row) {
  if (row < 0) return;
  // Row top 600 and height 40 give a centre of 620; in a 300 high viewport the value becomes 470.
  // The scroll bar clamps values outside its range, so rows near either end cannot be centred.
  const int centre = FLayout.Rows().Top(row) + FLayout.Rows().Height(row) / 2;
  verticalScrollBar()->setValue(centre - viewport()->height() / 2);
}

void TTVGuideDisplayNavigator::JumpToTimeBlock(int block) {
  // Block 0 means the top of the view.
  if (block == 0) {
    verticalScrollBar()->setValue(0);
    return;
  }
  CentreRow(FLayout.BlockRowOf(block));
}

void TTVGuideDisplayNavigator::JumpToTime(TDateTime timeOfDay) {
  // A negative row from the lookup leaves the scroll position as it is, because CentreRow returns
  // early.
  CentreRow(FLayout.VisibleRowOf(FLayout.RowForTime(timeOfDay)));
}

void TTVGuideDisplayNavigator::SetBlockExpanded(int blockRow, bool expanded) {
  // The row set changes, so the old hover rectangle and the scroll range are no longer valid.
  FLayout.SetExpanded(blockRow, expanded, FFilter);
  FHot = {};
  UpdateScrollBars();
  viewport()->update();
  // The listener gets the filter's expanded-block state so it can keep it for the next display.
  if (OnBlocksToggled) OnBlocksToggled(this, FFilter.ExpandedBlocks);
}

// ---- painting

void TTVGuideDisplayNavigator::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  const QRect update = event->rect();
  // Read once, so every entry in this pass is judged greyed or running against the same moment.
  const TDateTime now = ClockNow();
  p.fillRect(update, Qt::white);
  if (FLayout.IsEmptyDay()) {
    PaintEmptyView(p);
    return;
  }
  const int offset = verticalScrollBar()->value();
  // RowsIn takes a half-open range, and QRect::bottom is inclusive, hence the +1. An update rect
  // 0..99 at scroll 200 asks for [200, 300).
  const auto [first, last] = FLayout.Rows().RowsIn(update.top() + offset, update.bottom() + 1 + offset);
  for (int row = first; row <= last; ++row) {
    const QRect rect = RowRect(row);
    if (rect.height() <= 0) continue;
    p.save();
    // The clip keeps text that runs past its row out of the neighbouring rows; restore undoes it
    // per row.
    p.setClipRect(rect.intersected(update));
    try {
      if (FLayout.Row(row).Kind == TTVGuideNavigatorRowKind::Block)
        PaintBlockRow(p, row, rect);
      else
        PaintTimeRow(p, row, rect, now);
    } catch (...) {
      // A broken telecast must not stop the rest of the repaint.
    }
    p.restore();
  }
}

QRect TTVGuideDisplayNavigator::BlockImageRect(int row) const {
  const QRect rect = RowRect(row);
  const QPixmap& image = BlockImage(FLayout.IsExpanded(row));
  if (image.isNull()) return {};
  // Placed at x 5 and centred vertically: a 24 high row and an 11 high image give top + 6. Without
  // an image the rectangle is empty, so a click can only toggle the row by double click.
  return QRect(5, rect.top() + (rect.height() - image.height()) / 2, image.width(), image.height());
}

void TTVGuideDisplayNavigator::PaintBlockRow(QPainter& p, int row, const QRect& rect) {
  const bool expanded = FLayout.IsExpanded(row);
  p.fillRect(rect, kBlockColor);
  p.setPen(kBlockColor);
  p.drawRect(rect.adjusted(0, 0, -1, -1));
  p.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
  const QPixmap& image = BlockImage(expanded);
  // Text starts at 7 without an image, or at image width + 12 with one: 23 for an 11 wide image.
  int x = 7;
  if (!image.isNull()) {
    p.drawPixmap(BlockImageRect(row).topLeft(), image);
    x = image.width() + 12;
  }
  // An open block uses the header font and a closed one the normal entry font; both are made bold.
  QFont font = expanded ? DisplayFont(TDisplayFont::Header) : FMeasurer.Font(TDisplayFont::EntryNormal);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(x, rect.top(), rect.width() - x, rect.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             QString::fromUtf8(NavigatorBlockCaption(FLayout.Row(row).Block)));
}

void TTVGuideDisplayNavigator::PaintTimeRow(QPainter& p, int rowIndex, const QRect& rect, TDateTime now) {
  const TTVGuideNavigatorRow& row = FLayout.Row(rowIndex);
  const TTVGuideOptions& o = FParameter.Options;
  // The colour alternates by position inside the block, not by row number, so each block's first
  // line uses the even colour.
  p.fillRect(rect, Q(ColorFromStored(row.IndexInBlock % 2 == 1 ? o.OddRowColor : o.EvenRowColor)));
  const QFont bold = FMeasurer.Font(TDisplayFont::EntryBold);
  const QFont normal = FMeasurer.Font(TDisplayFont::EntryNormal);
  QFont italic = normal;
  italic.setItalic(true);
  const QPoint origin = rect.topLeft();
  // Entry rectangles are relative to the row, so each is shifted by the row's top-left corner;
  // right is the row width.
  const int right = rect.width();
  for (const TTVGuideNavigatorEntry& e : row.Entries) {
    const TTeleCasting& t = *e.Telecast;
    const bool greyed = IsTelecastGreyed(t, now, FSettings);
    const TDisplayColor finished = ColorFromStored(FSettings.FinishedTelecastingColor);
    // A greyed entry draws every part in the finished colour instead of its own stored colour.
    auto entryColor = [&](int32_t stored) { return Q(greyed ? finished : ColorFromStored(stored)); };
    if (FSettings.FavoritesShowInView && t.IsFavourite()) {
      p.save();
      p.setPen(Q(greyed ? kFavouritePenGreyed : kFavouritePen));
      p.setBrush(Q(greyed ? kFavouriteBrushGreyed : kFavouriteBrush));
      // The frame covers e.Top through e.Bottom inclusive: Top 4 and Bottom 40 give height 37,
      // across the full row width less one pixel.
      p.drawRect(QRect(origin.x(), origin.y() + e.Top, right - 1, e.Bottom + 2 - e.Top - 1));
      p.restore();
    }
    p.setFont(bold);
    p.setPen(entryColor(o.TitleColor));
    const QRect channel = Q(e.ChannelRect).translated(origin);
    p.drawText(channel, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               QFontMetrics(bold).elidedText(QStr(e.Channel), Qt::ElideRight, channel.width()));
    p.setPen(entryColor(o.TimeColor));
    p.drawText(Q(e.TimeRect).translated(origin), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QStr(e.Time));

    // The title colour is the stored one, replaced by the running colour when that setting is on,
    // and greyed overrides both.
    TDisplayColor title = ColorFromStored(o.TitleColor);
    if (FSettings.UseNativeColorForCurrentTele && IsTelecastRunning(t, now)) title = ColorFromStored(FSettings.ColorForCurrentTele);
    if (greyed) title = finished;
    QFont titleFont = bold;
    if (FHot.Telecast == e.Telecast) titleFont.setUnderline(true);
    p.setFont(titleFont);
    p.setPen(Q(title));
    const QRect titleRect = Q(e.TitleRect).translated(origin);
    // Title and info reach to the row's right edge rather than their measured width; max(0, ...)
    // keeps the width from going negative.
    p.drawText(QRect(titleRect.left(), titleRect.top(), std::max(0, right - titleRect.left()), titleRect.height()),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QStr(e.Title));
    if (!e.Info.empty()) {
      p.setFont(italic);
      p.setPen(entryColor(o.InfoColor));
      const QRect info = Q(e.InfoRect).translated(origin);
      p.drawText(QRect(info.left(), info.top(), std::max(0, right - info.left()), info.height()),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QStr(e.Info));
    }
    p.setFont(normal);
    p.setPen(entryColor(o.InfoColor));
    // DescriptionRects is read at the same index as Description, so it must hold at least as many
    // rectangles.
    for (size_t i = 0; i < e.Description.size(); ++i)
      p.drawText(Q(e.DescriptionRects[i]).translated(origin), TQtTextMeasurer::kWrapFlags, QStr(e.Description[i]));
  }
}

void TTVGuideDisplayNavigator::PaintEmptyView(QPainter& p) {
  // The empty row moves with the scroll value like a normal row.
  const QRect row(0, -verticalScrollBar()->value(), viewport()->width(), kEmptyViewRowHeight);
  p.fillRect(row, kEmptyColor);
  if (FHideDownloadHint) return;
  QFont f = FMeasurer.Font(TDisplayFont::EntryNormal);
  f.setUnderline(FEmptyHot);
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(row, Qt::AlignCenter | Qt::TextSingleLine, QString::fromUtf8(kEmptyViewText));
}

// ---- mouse

void TTVGuideDisplayNavigator::UpdateHot(QPoint pos) {
  if (FLayout.IsEmptyDay()) {
    bool hot = false;
    if (!FHideDownloadHint) {
      const QFontMetrics m(FMeasurer.Font(TDisplayFont::EntryNormal));
      const QRect row(0, -verticalScrollBar()->value(), viewport()->width(), kEmptyViewRowHeight);
      // Same font, flags and rectangle as PaintEmptyView, so the hover area matches the painted
      // text.
      hot = m.boundingRect(row, Qt::AlignCenter | Qt::TextSingleLine, QString::fromUtf8(kEmptyViewText)).contains(pos);
    }
    if (hot != FEmptyHot) viewport()->update();
    FEmptyHot = hot;
    viewport()->setCursor(hot ? Qt::PointingHandCursor : Qt::ArrowCursor);
    return;
  }
  // The hit test works in content coordinates, so the scroll value is added to y.
  TTVGuideHit hit = FLayout.HitTest({pos.x(), pos.y() + verticalScrollBar()->value()});
  // A hit off a title counts as nothing hot, so moving across a row away from titles drops the
  // underline.
  if (!hit.Telecast) hit = TTVGuideHit{-1, -1, -1, nullptr, {}};
  if (hit.Telecast != FHot.Telecast || hit.TitleRect != FHot.TitleRect) {
    // Only the old and the new row change.
    const QRect before = RowRect(FHot.Row), after = RowRect(hit.Row);
    FHot = hit;
    if (!before.isEmpty()) viewport()->update(before);
    if (!after.isEmpty()) viewport()->update(after);
  }
  // The cursor is set only when its shape changes.
  const Qt::CursorShape shape = FHot.Telecast ? Qt::PointingHandCursor : Qt::ArrowCursor;
  if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
}

void TTVGuideDisplayNavigator::mouseMoveEvent(QMouseEvent* event) { UpdateHot(event->position().toPoint()); }

void TTVGuideDisplayNavigator::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  UpdateHot(pos);
  if (FLayout.IsEmptyDay()) return;
  // A menu opened on a left press would take the click and the double click.
  if (event->button() == Qt::RightButton && FHot.Telecast) ContextMenu(event->globalPosition().toPoint(), FHot.Telecast);
}

void TTVGuideDisplayNavigator::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  UpdateHot(pos);
  if (event->button() != Qt::LeftButton) return;
  if (FLayout.IsEmptyDay()) {
    if (FEmptyHot && OnEmptyViewClick) OnEmptyViewClick(this);
    return;
  }
  const int row = FLayout.Rows().RowAt(pos.y() + verticalScrollBar()->value());
  if (row < 0) return;
  if (FLayout.Row(row).Kind == TTVGuideNavigatorRowKind::Block) {
    // On a block row only the image toggles on release; elsewhere the double-click handler does
    // it.
    if (BlockImageRect(row).contains(pos)) SetBlockExpanded(row, !FLayout.IsExpanded(row));
    return;
  }
  if (!FHot.Telecast) return;
  if (FParameter.OnWatchTeleCasting) {
    // In double-click mode a single click does nothing and leaves watching to
    // mouseDoubleClickEvent.
    if (!FParameter.Options.WatchOnDoubleClick) FParameter.OnWatchTeleCasting(this, FHot.Telecast);
    return;
  }
  // Nothing to watch: the left button opens the menu once the click is complete.
  ContextMenu(event->globalPosition().toPoint(), FHot.Telecast);
}

void TTVGuideDisplayNavigator::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  UpdateHot(pos);
  if (FLayout.IsEmptyDay() || event->button() != Qt::LeftButton) return;
  const int row = FLayout.Rows().RowAt(pos.y() + verticalScrollBar()->value());
  // A double click toggles a block row, as a tree does.
  if (row >= 0 && FLayout.Row(row).Kind == TTVGuideNavigatorRowKind::Block && !BlockImageRect(row).contains(pos)) {
    SetBlockExpanded(row, !FLayout.IsExpanded(row));
    return;
  }
  if (FParameter.Options.WatchOnDoubleClick && FHot.Telecast && FParameter.OnWatchTeleCasting)
    FParameter.OnWatchTeleCasting(this, FHot.Telecast);
}

bool TTVGuideDisplayNavigator::viewportEvent(QEvent* event) {
  // The row is repainted and the cursor reset only when a title was hot on leaving.
  if (event->type() == QEvent::Leave && FHot.Telecast) {
    const QRect before = RowRect(FHot.Row);
    FHot = {};
    viewport()->update(before);
    viewport()->setCursor(Qt::ArrowCursor);
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// ---- context menu

TTeleCasting* TTVGuideDisplayNavigator::Resolve(const TTelecastKey& key) const {
  // A linear search over every entry of every row returns the first match, or nullptr once the
  // telecast is no longer shown.
  for (int r = 0; r < FLayout.RowCount(); ++r)
    for (const TTVGuideNavigatorEntry& e : FLayout.Row(r).Entries)
      if (key.Matches(*e.Telecast)) return e.Telecast;
  return nullptr;
}

void TTVGuideDisplayNavigator::ContextMenu(QPoint globalPos, TTeleCasting* telecast) {
  if (!telecast) return;
  ReusedPopup(this, FPopup, FPopupOpen);
  TTVGuideMenuContext context;
  context.Telecast = telecast;
  context.WithDetails = false;
  context.Now = ClockNow();
  // Menu handlers capture this key rather than the pointer, which may be gone when the action
  // runs.
  const TTelecastKey key = TTelecastKey::Of(*telecast);
  for (const TTVGuideMenuItem& item : BuildContextMenu(context, FSettings, FParameter)) {
    // The navigator has no hint window, so no picture switch.
    if (item.Action == TTVGuideMenuAction::ShowImages || item.Action == TTVGuideMenuAction::Details) continue;
    if (item.Action == TTVGuideMenuAction::Separator) {
      FPopup->addSeparator();
      continue;
    }
    // A research item always becomes a submenu, even with no sub items, and is enabled or disabled
    // as a whole.
    if (!item.Submenu.empty() || item.Action == TTVGuideMenuAction::Research) {
      QMenu* sub = new QMenu(QStr(item.Caption), FPopup);
      sub->setEnabled(item.Enabled);
      FPopup->addMenu(sub);
      for (const TTVGuideSubmenuItem& s : item.Submenu) {
        if (s.Separator) {
          sub->addSeparator();
          continue;
        }
        QAction* a = sub->addAction(QStr(s.Caption));
        // The item and key are copied into the handler, and the sub item's text is passed on to
        // the action.
        connect(a, &QAction::triggered, this, [this, item, key, text = s.Text] { RunMenuAction(item, key, text); });
      }
      // Each submenu, and then the whole popup, is handed to OnStylePopup before showing.
      if (OnStylePopup) OnStylePopup(this, sub);
      continue;
    }
    QAction* a = FPopup->addAction(QStr(item.Caption));
    a->setEnabled(item.Enabled);
    connect(a, &QAction::triggered, this, [this, item, key] { RunMenuAction(item, key, {}); });
  }
  if (OnStylePopup) OnStylePopup(this, FPopup);
  FPopup->popup(globalPos);
}

void TTVGuideDisplayNavigator::RunMenuAction(const TTVGuideMenuItem& item, const TTelecastKey& key,
                                             const std::string& text) {
  // The day may have been merged or rebuilt since the menu opened.
  TTeleCasting* t = Resolve(key);
  if (!t) return;
  // The repaint happens only when a favourite change succeeds, because favourites are drawn with a
  // frame.
  if (RunSharedTelecastAction(FParameter, this, item, *t, text, FShownDay) &&
      item.Action == TTVGuideMenuAction::Favourite)
    viewport()->update();
}
