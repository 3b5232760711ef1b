/*
 * Base class for frameless windows that draw their own caption bar, gradient frame and cut
 * corners. Subclasses place their content on ClientPanel. Left-button presses are hit-tested
 * against the caption band and edges. A move or resize is handed to the platform when it supports
 * one, otherwise it is tracked by hand through dragHit_, dragStart_ and dragGeometry_ until
 * release. Maximising saves the normal geometry in normalBounds_ for restore and for ReadBounds.
 * PrepareModal makes the window application-modal and, when it has no parent, transient for an
 * owner window.
 */
#include "shell/FormOrvanoCustomBase.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "shell/ShellImages.h"

namespace {
// Frame colours: the dark outline and the light-to-mid gradient of the caption band.
const QColor kFrameDark(0x10, 0x2a, 0x4c);
const QColor kFrameLight(0x4a, 0x90, 0xd9);
const QColor kFrameMid(0x1d, 0x4e, 0x89);
// Flat control borders.
const QColor kControlBorder(111, 112, 115);

QToolButton* MakeFrameButton(QWidget* parent, const char* name, TFrameButton kind) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setIcon(FrameButtonIcon(kind));
  b->setAutoRaise(true);
  // No focus, so clicking a frame button leaves keyboard focus in the client area.
  b->setFocusPolicy(Qt::NoFocus);
  b->setFixedSize(20, 18);
  return b;
}

// The window a modal window belongs to: the active one, else the program's
// visible window (an open modal one first).
QWidget* ModalOwner(const QWidget* self) {
  // An owner must be another visible, non-minimised top-level window or dialog.
  auto candidate = [self](const QWidget* w) {
    return w != nullptr && w != self && w->isVisible() && !w->isMinimized() &&
           (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog);
  };
  if (QWidget* active = QApplication::activeWindow(); candidate(active)) return active;
  QWidget* owner = nullptr;
  // The first candidate is taken, and later ones replace it only if modal. So the last visible
  // modal window wins, or else the first candidate.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (candidate(w) && (owner == nullptr || w->isModal())) owner = w;
  return owner;
}

// Turns the hit-test bits into Qt edges for startSystemResize; corners set two bits.
Qt::Edges EdgesOf(unsigned hit) {
  Qt::Edges e;
  if (hit & fhLeft) e |= Qt::LeftEdge;
  if (hit & fhTop) e |= Qt::TopEdge;
  if (hit & fhRight) e |= Qt::RightEdge;
  if (hit & fhBottom) e |= Qt::BottomEdge;
  return e;
}
}  // namespace

TfrmOrvanoCustomBase::TfrmOrvanoCustomBase(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  auto* outer = new QVBoxLayout(this);
  // The top margin is two pixels smaller than the edge width.
  outer->setContentsMargins(kFrameEdgeLeftTop, kFrameEdgeLeftTop - 2, kFrameEdgeRightBottom, kFrameEdgeRightBottom);
  outer->setSpacing(2);

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(2, 0, 0, 0);
  bar->setSpacing(4);
  icon_ = new QLabel(this);
  icon_->setObjectName("imgIcon");
  icon_->setPixmap(AppIcon().pixmap(16, 16));
  // Icon and caption let mouse events through, so a press on them reaches this window's frame
  // handling for dragging.
  icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  caption_ = new QLabel(this);
  caption_->setObjectName("lblCaption");
  caption_->setTextFormat(Qt::PlainText);
  caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
  caption_->setStyleSheet("color: white; font-weight: bold;");
  btnMinimize_ = MakeFrameButton(this, "btnMinimize", TFrameButton::Minimize);
  btnMaximize_ = MakeFrameButton(this, "btnMaximize", TFrameButton::Maximize);
  btnClose_ = MakeFrameButton(this, "btnClose", TFrameButton::Close);
  bar->addWidget(icon_);
  bar->addWidget(caption_, 1);
  bar->addWidget(btnMinimize_);
  bar->addWidget(btnMaximize_);
  bar->addWidget(btnClose_);
  auto* barHost = new QWidget(this);
  barHost->setFixedHeight(kCaptionHeight);
  barHost->setLayout(bar);
  barHost->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  barHost->setMouseTracking(true);
  outer->addWidget(barHost);

  client_ = new QWidget(this);
  client_->setObjectName("pnlClient");
  client_->setAutoFillBackground(true);
  QPalette pal = client_->palette();
  // Colour normalisation: black text on white controls whatever the desktop theme.
  pal.setColor(QPalette::WindowText, Qt::black);
  pal.setColor(QPalette::Text, Qt::black);
  pal.setColor(QPalette::ButtonText, Qt::black);
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Window, QColor(0xf4, 0xf6, 0xf9));
  pal.setColor(QPalette::Mid, kControlBorder);
  pal.setColor(QPalette::Dark, kControlBorder);
  client_->setPalette(pal);
  outer->addWidget(client_, 1);

  connect(btnMinimize_, &QToolButton::clicked, this, [this] { MinimizeRequested(); });
  connect(btnMaximize_, &QToolButton::clicked, this, [this] { ToggleMaximise(); });
  connect(btnClose_, &QToolButton::clicked, this, [this] { close(); });
  // Without a window manager nobody else turns Alt+F4 into a close request.
  auto* altF4 = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
  altF4->setContext(Qt::WindowShortcut);
  connect(altF4, &QShortcut::activated, this, [this] { close(); });
  // Brings the buttons and caption in line with the initial border icons and title.
  UpdateButtons();
  UpdateCaption();
}

void TfrmOrvanoCustomBase::SetBorderIcons(unsigned icons) {
  borderIcons_ = icons;
  UpdateButtons();
}

void TfrmOrvanoCustomBase::UpdateButtons() {
  // Each border-icon bit shows or hides one button. The maximise button's image follows
  // maximised_.
  btnClose_->setVisible(borderIcons_ & biSystemMenu);
  btnMinimize_->setVisible(borderIcons_ & biMinimize);
  btnMaximize_->setVisible(borderIcons_ & biMaximize);
  btnMaximize_->setIcon(FrameButtonIcon(maximised_ ? TFrameButton::Restore : TFrameButton::Maximize));
  // For resizable windows, the height is capped one pixel below the screen's full height.
  if (Resizable() && screen() != nullptr) setMaximumHeight(screen()->geometry().height() - 1);
}

void TfrmOrvanoCustomBase::UpdateCaption() {
  // Captions often carry data (a telecast's title): never rich text.
  caption_->setTextFormat(Qt::PlainText);
  caption_->setText(windowTitle());
}

void TfrmOrvanoCustomBase::MinimizeRequested() { showMinimized(); }

void TfrmOrvanoCustomBase::ToggleMaximise() {
  // Restoring uses the geometry saved when the window was maximised. Maximising saves it first and
  // then fills the screen's work area.
  if (maximised_) {
    maximised_ = false;
    setGeometry(normalBounds_);
  } else {
    normalBounds_ = geometry();
    maximised_ = true;
    // The work area of the monitor that holds the window.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s) setGeometry(s->availableGeometry());
  }
  UpdateButtons();
}

TWindowBounds TfrmOrvanoCustomBase::ReadBounds() const {
  // While maximised, the normal position is reported with width and height -1. For example, normal
  // bounds (100, 50, 800, 600) give {100, 50, -1, -1}.
  const QRect g = maximised_ ? normalBounds_ : geometry();
  if (maximised_) return {g.left(), g.top(), -1, -1};
  return {g.left(), g.top(), g.width(), g.height()};
}

void TfrmOrvanoCustomBase::RestoreBounds(const TWindowBounds& b) {
  // WindowRestoreKind picks the case. Place keeps the current width or height when the saved one
  // is not positive.
  switch (WindowRestoreKind(b)) {
    case TRestoreKind::Centre:
      CentreOnScreen();
      break;
    case TRestoreKind::Maximise:
      if (!maximised_) ToggleMaximise();
      break;
    case TRestoreKind::Place:
      move(b.left, b.top);
      resize(b.width > 0 ? b.width : width(), b.height > 0 ? b.height : height());
      break;
  }
}

void TfrmOrvanoCustomBase::CentreOnScreen() {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  // Moves the window's centre to the centre of the work area; with no screen, it stays where it
  // is.
  if (s) move(s->availableGeometry().center() - rect().center());
}

void TfrmOrvanoCustomBase::PrepareModal(bool centre) {
  // Application-modal blocks input to every other window of the program until this one closes.
  setWindowModality(Qt::ApplicationModal);
  if (centre) CentreOnScreen();
  // Transient for its owner without being its child: the owner may go while
  // this one is open. X11 names the owner only of a dialog window.
  if (parentWidget() != nullptr) return;
  QWidget* owner = ModalOwner(this);
  if (owner == nullptr || owner->windowHandle() == nullptr) return;
  // Turned into a dialog only while it has no native window yet. winId() then creates the native
  // window, so windowHandle() is non-null for setTransientParent.
  if (windowHandle() == nullptr) setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
  winId();
  if (QWindow* handle = windowHandle()) handle->setTransientParent(owner->windowHandle());
}

QRegion TfrmOrvanoCustomBase::FrameRegion(const QSize& size) {
  QRegion r(0, 0, size.width(), size.height());
  // The cut corners: a small staircase at each corner.
  const int w = size.width(), h = size.height();
  // Removes 3, 2 and 1 pixels from the first three rows at the top and the last three at the
  // bottom, at each side: six pixels per corner.
  for (int i = 0; i < 3; ++i) {
    const int cut = 3 - i;
    r -= QRegion(0, i, cut, 1);
    r -= QRegion(w - cut, i, cut, 1);
    r -= QRegion(0, h - 1 - i, cut, 1);
    r -= QRegion(w - cut, h - 1 - i, cut, 1);
  }
  return r;
}

void TfrmOrvanoCustomBase::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, 0, 0, kCaptionHeight + kFrameEdgeLeftTop);
  g.setColorAt(0, kFrameLight);
  g.setColorAt(1, kFrameMid);
  // The whole window is filled mid-blue, the caption band gets the gradient, and a one-pixel dark
  // outline is drawn. adjusted(0,0,-1,-1) keeps its right and bottom lines inside the widget.
  p.fillRect(rect(), kFrameMid);
  p.fillRect(QRect(0, 0, width(), kCaptionHeight + kFrameEdgeLeftTop), g);
  p.setPen(kFrameDark);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrmOrvanoCustomBase::resizeEvent(QResizeEvent* event) {
  // The mask depends on the size, so it is rebuilt on every resize.
  setMask(FrameRegion(size()));
  QWidget::resizeEvent(event);
}

void TfrmOrvanoCustomBase::changeEvent(QEvent* event) {
  // Keeps the caption label in step with setWindowTitle.
  if (event->type() == QEvent::WindowTitleChange) UpdateCaption();
  QWidget::changeEvent(event);
}

void TfrmOrvanoCustomBase::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QPoint pos = event->position().toPoint();
  // The caption band counts as the move area. Edges count for resizing only when the window is
  // resizable and not maximised.
  const unsigned hit =
      FrameHitTest(width(), height(), pos.x(), pos.y(), kCaptionHeight + kFrameEdgeLeftTop, Resizable() && !maximised_);
  if (hit == fhNone) return QWidget::mousePressEvent(event);
  QWindow* w = windowHandle();
  // startSystemMove and startSystemResize return false where the platform cannot do it; only then
  // is the drag tracked by hand.
  const bool systemDoesIt = w && (hit == fhMove ? w->startSystemMove() : w->startSystemResize(EdgesOf(hit)));
  if (!systemDoesIt) {
    dragHit_ = hit;
    dragStart_ = event->globalPosition().toPoint();
    dragGeometry_ = geometry();
  }
  event->accept();
}

void TfrmOrvanoCustomBase::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (dragHit_ == fhNone) {
    // The hit test with a zero-height caption band, so only edges change the cursor.
    UpdateCursor(FrameHitTest(width(), height(), pos.x(), pos.y(), 0, Resizable() && !maximised_));
    return QWidget::mouseMoveEvent(event);
  }
  // The offset is measured from the press and applied to the geometry at the press, so errors do
  // not build up. Each moved edge stops short of the opposite edge by the least size. For example,
  // with a least width of 60, the left edge stays at most at right - 60.
  const QPoint d = event->globalPosition().toPoint() - dragStart_;
  QRect g = dragGeometry_;
  if (dragHit_ == fhMove) {
    g.translate(d);
  } else {
    const QSize least = minimumSizeHint().expandedTo(QSize(60, kCaptionHeight + 12));
    if (dragHit_ & fhLeft) g.setLeft(std::min(g.left() + d.x(), g.right() - least.width()));
    if (dragHit_ & fhRight) g.setRight(std::max(g.right() + d.x(), g.left() + least.width()));
    if (dragHit_ & fhTop) g.setTop(std::min(g.top() + d.y(), g.bottom() - least.height()));
    if (dragHit_ & fhBottom) g.setBottom(std::max(g.bottom() + d.y(), g.top() + least.height()));
  }
  setGeometry(g);
}

void TfrmOrvanoCustomBase::mouseReleaseEvent(QMouseEvent* event) {
  // Ends a hand-tracked drag; platform drags never set dragHit_.
  dragHit_ = fhNone;
  QWidget::mouseReleaseEvent(event);
}

void TfrmOrvanoCustomBase::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // A double-click on the move area toggles maximise, but only when the maximise icon is enabled.
  // Resizing is off in this test, so only the move result matters.
  if ((borderIcons_ & biMaximize) &&
      FrameHitTest(width(), height(), pos.x(), pos.y(), kCaptionHeight + kFrameEdgeLeftTop, false) == fhMove)
    ToggleMaximise();
}

void TfrmOrvanoCustomBase::UpdateCursor(unsigned hit) {
  // Only the edge bits matter. Matching corners get diagonal cursors, single edges get straight
  // ones, and fhMove or no hit resets the cursor.
  const unsigned edges = hit & (fhLeft | fhTop | fhRight | fhBottom);
  if (edges == (fhLeft | fhTop) || edges == (fhRight | fhBottom))
    setCursor(Qt::SizeFDiagCursor);
  else if (edges == (fhRight | fhTop) || edges == (fhLeft | fhBottom))
    setCursor(Qt::SizeBDiagCursor);
  else if (edges == fhLeft || edges == fhRight)
    setCursor(Qt::SizeHorCursor);
  else if (edges == fhTop || edges == fhBottom)
    setCursor(Qt::SizeVerCursor);
  else
    unsetCursor();
}
