#pragma once
// The navigator view ("Navigator"): the whole TV day as one list, a collapsible
// row per time block and a row per start minute. Every rectangle comes from
// TTVGuideNavigatorLayout on the programme view's row engine; this class only
// paints and handles the mouse. Menus open with popup(), never a nested loop.
#include <QAbstractScrollArea>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <functional>

#include "display/views/QtTextMeasurer.h"
#include "display/views/TVGuideFilter.h"
#include "display/views/TVGuideMenus.h"
#include "display/views/TVGuideNavigatorLayout.h"
#include "display/views/TVGuideParameter.h"
#include "display/views/TVGuideViewSettings.h"

class TTVGuideDisplayNavigator : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TTVGuideDisplayNavigator(QWidget* parent = nullptr);
  ~TTVGuideDisplayNavigator() override;

  // Shows `day` from `days` (not owned; they must stay alive until the next
  // ShowDay or the view's end). The parameter is copied. The window copies the
  // programme view's filter into Filter() first, so both show the same.
  void ShowDay(TDaysChannels* days, const TTVGuideParameter& parameter, bool hideDownloadHint, TDateTime day);
  // Rebuilds the rows of the shown day (after a filter change).
  void Display();
  // Centres the first block row of block 1..4 (0: the top).
  void JumpToTimeBlock(int block);
  // Centres the time row that holds `timeOfDay` in TV-day order; stays when
  // no row starts later.
  void JumpToTime(TDateTime timeOfDay);
  // Expands or collapses a block row (kept in the filter's ExpandedBlocks).
  void SetBlockExpanded(int blockRow, bool expanded);

  TTVGuideFilter& Filter() { return FFilter; }
  const TTVGuideNavigatorLayout& Layout() const { return FLayout; }
  TDateTime ShownDay() const { return FShownDay; }
  bool EmptyViewShown() const { return FLayout.IsEmptyDay(); }
  TTeleCasting* HotTeleCasting() const { return FHot.Telecast; }
  // A row's rectangle in viewport coordinates.
  QRect RowRect(int row) const;
  QMenu* ContextPopup() const { return FPopup; }
  bool PopupOpen() const { return FPopupOpen; }

  void SetClock(TDisplayClock clock) { FClock = std::move(clock); }
  TDateTime ClockNow() const { return FClock ? FClock() : Now(); }
  void SetSettings(const TTVGuideViewSettings& settings);
  // The window's expand and collapse pictures; drawn ones otherwise.
  void SetBlockImages(const QPixmap& expand, const QPixmap& collapse);

  std::function<void(TTVGuideDisplayNavigator*)> OnEmptyViewClick;
  // A block row was expanded or collapsed; the window mirrors ExpandedBlocks
  // into the filter it copies from, so the state survives the next copy.
  std::function<void(TTVGuideDisplayNavigator*, TRowSet expandedBlocks)> OnBlocksToggled;
  std::function<void(TTVGuideDisplayNavigator*, QMenu*)> OnStylePopup;

  // Opens the telecast menu at a global position.
  void ContextMenu(QPoint globalPos, TTeleCasting* telecast);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void Relayout();
  void UpdateScrollBars();
  void UpdateHot(QPoint viewportPoint);
  void CentreRow(int row);
  QRect BlockImageRect(int row) const;  // viewport coordinates
  const QPixmap& BlockImage(bool expanded) const;
  TTeleCasting* Resolve(const TTelecastKey& key) const;
  void RunMenuAction(const TTVGuideMenuItem& item, const TTelecastKey& key, const std::string& text);

  void PaintEmptyView(QPainter& p);
  void PaintBlockRow(QPainter& p, int row, const QRect& rect);
  void PaintTimeRow(QPainter& p, int row, const QRect& rect, TDateTime now);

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
  TTVGuideNavigatorLayout FLayout;
  QPixmap FExpandImage, FCollapseImage;

  TTVGuideHit FHot;
  bool FEmptyHot = false;
  QPointer<QMenu> FPopup;
  bool FPopupOpen = false;
};
