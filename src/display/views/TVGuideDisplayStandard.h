#pragma once
// The programme view ("Standardansicht"): channels as columns, the TV day in
// two-hour lines, a frozen time column and header, pixel scrolling. Every
// rectangle comes from TTVGuideDayLayout; this class only paints and handles
// the mouse. Menus open with popup(), never a nested event loop.
#include <QAbstractScrollArea>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "display/views/QtTextMeasurer.h"
#include "display/views/TVGuideDayLayout.h"
#include "display/views/TVGuideFilter.h"
#include "display/views/TVGuideMenus.h"
#include "display/views/TVGuidePanning.h"
#include "display/views/TVGuideParameter.h"
#include "display/views/TVGuideViewSettings.h"

class TDisplayImages;

class TTVGuideDisplayStandard : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int kHeaderHeight = 24;
  static constexpr int kHintDelayMs = 300;

  explicit TTVGuideDisplayStandard(QWidget* parent = nullptr);
  ~TTVGuideDisplayStandard() override;

  // Shows `day` from `days` (not owned; they must stay alive until the next
  // ShowDay or the display's end). The parameter is copied.
  void ShowDay(TDaysChannels* days, const TTVGuideParameter& parameter, bool hideDownloadHint, TDateTime day);
  // Rebuilds rows and columns of the shown day (after a filter change).
  void Display();
  // 0 scrolls to the top; 1..4 centre the first line of that block.
  void JumpToTimeBlock(int block);
  // The line of the time of day comes to the top, at the entry of channel
  // column `channelIndex` (0-based; -1 any) running then.
  void JumpToTime(TDateTime timeOfDay, int channelIndex = -1);

  TTVGuideFilter& Filter() { return FFilter; }
  const TTVGuideDayLayout& Layout() const { return FLayout; }
  TDateTime ShownDay() const { return FShownDay; }
  bool EmptyViewShown() const { return FLayout.IsEmptyDay(); }

  // The telecast whose title is under the mouse, and that title's rectangle in
  // viewport coordinates.
  TTeleCasting* HotTeleCasting() const { return FHot.Telecast; }
  QRect HotRect() const;
  bool PopupOpen() const { return FPopupOpen; }
  QMenu* ContextPopup() const { return FPopup; }

  // Injection points: the clock ("now"), and the settings read once per display.
  void SetClock(TDisplayClock clock) { FClock = std::move(clock); }
  TDateTime ClockNow() const { return FClock ? FClock() : Now(); }
  void SetSettings(const TTVGuideViewSettings& settings);
  const TTVGuideViewSettings& Settings() const { return FSettings; }
  // The hint window's picture loading, shown as the check of "Bilder anzeigen".
  void SetHintImagesEnabled(bool on) { FHintImagesEnabled = on; }
  // Viewport y of the now line at `now`, or -1 when it is not drawn (setting
  // off, another day, a hidden line).
  int NowLineY(TDateTime now) const;

  // Events for the window.
  std::function<void(TTVGuideDisplayStandard*, TTeleCasting* telecast, QRect globalRect, QPoint globalPos)> OnOpenHint;
  std::function<void(TTVGuideDisplayStandard*)> OnHideHint;
  std::function<void(TTVGuideDisplayStandard*)> OnEmptyViewClick;
  // The moved channel and the channel of the next column to its right (none when last).
  std::function<void(TTVGuideDisplayStandard*, TChannel* moved, TChannel* next)> OnChannelColumnMoved;
  std::function<void(TTVGuideDisplayStandard*, QMenu*)> OnStylePopup;
  std::function<void(TTVGuideDisplayStandard*, bool on)> OnHintImagesChanged;
  // The channel's logo for the header (a null pixmap when it has none); drawn
  // while the options' ShowLogosInHeader is on.
  std::function<QPixmap(const TChannel&)> ChannelLogo;

  // What the hint timer runs when it is due: opens the hint when the mouse still
  // rests on the hot title (and hints do not wait for a click).
  void OpenHintIfDue();
  const QTimer& HintTimer() const { return FHintTimer; }

  // Opens the telecast menu at a global position (also used by the hint window).
  void ContextMenu(QPoint globalPos, TTeleCasting* telecast, bool withDetails);
  // The menu of the shown telecast matching a copy (the hint's), without "Details anzeigen".
  void TelecastMenuAt(QPoint globalPos, const TTeleCasting& copy);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  QPoint ContentOffset() const;  // content point = viewport point + offset (below the header)
  TDisplayPoint ToContent(QPoint viewportPoint) const;
  QRect RowRectInViewport(int row) const;
  // The part of a row a hover change repaints: the cell of the hot column.
  QRect HoverRectInViewport(const TTVGuideHit& hit) const;
  void UpdateScrollBars();
  void UpdateHot(QPoint viewportPoint);
  void SetCursorShape(Qt::CursorShape shape);
  void StopHint();
  TTeleCasting* Resolve(const TTelecastKey& key) const;
  void RunMenuAction(const TTVGuideMenuItem& item, const TTelecastKey& key, const std::string& text);
  void FinishColumnDrag(QPoint viewportPoint);

  void PaintHeader(QPainter& p, const QRect& update);
  void PaintNowLine(QPainter& p, const QRect& body, TDateTime now);
  void PaintEmptyView(QPainter& p);
  void PaintRow(QPainter& p, int row, const QRect& update, TDateTime now);
  void PaintCell(QPainter& p, int row, int column, const QRect& cell, TDateTime now);
  void PaintEntry(QPainter& p, const TTVGuideEntryLayout& e, QPoint origin, TDateTime now);

  TDaysChannels* FDays = nullptr;
  TTVGuideParameter FParameter;
  bool FHideDownloadHint = false;
  TDateTime FShownDay = 0;
  TTVGuideFilter FFilter;
  TTVGuideViewSettings FSettings;
  bool FSettingsInjected = false;
  TDisplayClock FClock;
  TQtTextMeasurer FMeasurer;
  TCachingTextMeasurer FCachingMeasurer{FMeasurer};
  TTVGuideDayLayout FLayout;
  const TDisplayImages* FImages = nullptr;

  TTVGuideHit FHot;
  QPoint FHoverPoint;
  QPoint FLastMouse;
  bool FEmptyHot = false;
  // The hint opened from the menu stays while the mouse finds no other telecast.
  bool FHintPinned = false;
  QTimer FHintTimer;
  QPointer<QMenu> FPopup;
  bool FPopupOpen = false;
  bool FHintImagesEnabled = true;
  TTVGuidePanning FPanning;
  int FDragColumn = -1;  // header column being dragged
  int FDragX = 0;
  bool FDragging = false;
};
