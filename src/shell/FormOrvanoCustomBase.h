#pragma once
// The window base of every window of the program: a frameless window with its
// frame, caption bar and buttons drawn by itself.
#include <QRect>
#include <QWidget>

#include "shell/ShellRules.h"

class QLabel;
class QToolButton;

class TfrmOrvanoCustomBase : public QWidget {
  Q_OBJECT

 public:
  enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
  static constexpr int kCaptionHeight = 22;

  explicit TfrmOrvanoCustomBase(QWidget* parent = nullptr);

  // Derived windows put their controls here.
  QWidget* ClientPanel() const { return client_; }
  // Close button with biSystemMenu, the other two with theirs; no border icons
  // also means the window cannot be resized.
  void SetBorderIcons(unsigned icons);
  unsigned BorderIcons() const { return borderIcons_; }
  bool Resizable() const { return borderIcons_ != 0; }

  bool IsMaximisedToWorkArea() const { return maximised_; }
  void ToggleMaximise();
  // The stored-bounds convention of "WindowRect".
  TWindowBounds ReadBounds() const;
  void RestoreBounds(const TWindowBounds& bounds);
  // The frame's region: the rectangle without the cut corners.
  static QRegion FrameRegion(const QSize& size);
  // Before a modal show: application-modal, centred on the screen when asked,
  // and kept above the window it belongs to, so it can never hide behind it
  // while it blocks that window.
  void PrepareModal(bool centre = true);
  void CentreOnScreen();

 protected:
  // The frame's minimise button; the guide window sends it to the tray.
  virtual void MinimizeRequested();
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void UpdateCaption();
  void UpdateButtons();
  void UpdateCursor(unsigned hit);

  QLabel* icon_;
  QLabel* caption_;
  QToolButton* btnMinimize_;
  QToolButton* btnMaximize_;
  QToolButton* btnClose_;
  QWidget* client_;
  unsigned borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  bool maximised_ = false;
  QRect normalBounds_;
  // A move or size the window system would not do for us.
  unsigned dragHit_ = fhNone;
  QPoint dragStart_;
  QRect dragGeometry_;
};
