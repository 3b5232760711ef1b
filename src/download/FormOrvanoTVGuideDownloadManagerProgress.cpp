/*
 * A download progress window that appears at the top right of the screen without taking focus. It
 * holds a status line, a gauge, a cancel button and a log that the size button reveals; the
 * enlarged size the user drags is remembered for the next enlargement. Cancel goes to manager_
 * when one is set and otherwise just hides the window. Hiding is either immediate (HideProgress)
 * or deferred by tmrHide_ until the window is no longer active, so a user still reading the log
 * keeps it open.
 */
#include "download/FormOrvanoTVGuideDownloadManagerProgress.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

TfrmOrvanoTVGuideDownloadManagerProgress::TfrmOrvanoTVGuideDownloadManagerProgress(QWidget* parent)
    : TfrmOrvanoCustomBase(parent) {
  setObjectName("frmOrvanoTVGuideDownloadManagerProgress");
  // A window of its own on the desktop that does not steal the focus from the
  // window the user is working in.
  setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  SetBorderIcons(biSystemMenu);
  setWindowTitle(QString::fromUtf8("0% Quovix-Download"));

  auto* box = new QVBoxLayout(ClientPanel());
  box->setContentsMargins(8, 8, 8, 8);
  box->setSpacing(6);
  lblStatus_ = new QLabel(ClientPanel());
  lblStatus_->setTextFormat(Qt::PlainText);
  lblStatus_->setObjectName("lblStatus");
  lblStatus_->setMinimumWidth(10);
  box->addWidget(lblStatus_);
  pbProgress_ = new QProgressBar(ClientPanel());
  pbProgress_->setObjectName("pbProgress");
  pbProgress_->setTextVisible(false);
  pbProgress_->setFixedHeight(16);
  box->addWidget(pbProgress_);
  auto* buttons = new QHBoxLayout();
  btnSize_ = new QPushButton(QString::fromUtf8("&Vergrößern >>"), ClientPanel());
  btnSize_->setObjectName("btnSize");
  btnCancel_ = new QPushButton(QString::fromUtf8("&Abbrechen"), ClientPanel());
  btnCancel_->setObjectName("btnCancel");
  // The buttons and the log take no focus, so using them does not pull focus from the window the
  // user is working in.
  for (QPushButton* b : {btnSize_, btnCancel_}) b->setFocusPolicy(Qt::NoFocus);
  buttons->addWidget(btnSize_);
  buttons->addStretch(1);
  buttons->addWidget(btnCancel_);
  box->addLayout(buttons);
  lstLog_ = new QListWidget(ClientPanel());
  lstLog_->setObjectName("lstLog");
  lstLog_->setFocusPolicy(Qt::NoFocus);
  lstLog_->hide();
  box->addWidget(lstLog_, 1);
  box->addStretch(0);

  connect(btnSize_, &QPushButton::clicked, this, [this] { SetEnlarged(!enlarged_); });
  connect(btnCancel_, &QPushButton::clicked, this, [this] {
    if (manager_) manager_->CancelPressed();
    else HideProgress();
  });
  tmrHide_.setInterval(1000);
  connect(&tmrHide_, &QTimer::timeout, this, [this] {
    // Checked once a second: the window stays while it is active, and the first tick after that
    // hides it and tells the manager.
    if (isActiveWindow()) return;
    tmrHide_.stop();
    hide();
    if (manager_) manager_->WindowHidden();
  });
  SetEnlarged(false);
}

QSize TfrmOrvanoTVGuideDownloadManagerProgress::FrameExtra() const {
  // Activating the layout first makes the sizes current, so the difference is the frame around the
  // client panel.
  if (layout()) layout()->activate();
  return size() - ClientPanel()->size();
}

void TfrmOrvanoTVGuideDownloadManagerProgress::SetEnlarged(bool enlarged) {
  // applying_ keeps resizeEvent from taking this programmatic resize as the user's chosen size.
  applying_ = true;
  enlarged_ = enlarged;
  lstLog_->setVisible(enlarged);
  btnSize_->setText(QString::fromUtf8(enlarged ? "<< &Verkleinern" : "&Vergrößern >>"));
  const QSize extra = FrameExtra();
  if (enlarged) {
    setMinimumSize(kCompactClient + extra);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QSize client = userEnlarged_.isValid() ? userEnlarged_ : kEnlargedClient;
    QSize total = client + extra;
    // Example: a stored client of 900x1200 plus frame, on a screen whose available area is
    // 1920x1040, ends up 1040 high.
    if (const QScreen* s = screen()) total = total.boundedTo(s->availableGeometry().size());
    resize(total);
  } else {
    setFixedSize(kCompactClient + extra);
  }
  applying_ = false;
  // Repositioned after the size change so the right edge stays on the screen's right edge.
  if (isVisible()) PlaceTopRight();
}

void TfrmOrvanoTVGuideDownloadManagerProgress::resizeEvent(QResizeEvent* event) {
  TfrmOrvanoCustomBase::resizeEvent(event);
  // Only a visible, enlarged window resized outside SetEnlarged is recorded; compact sizes are
  // never remembered.
  if (enlarged_ && !applying_ && isVisible()) userEnlarged_ = ClientPanel()->size();
}

void TfrmOrvanoTVGuideDownloadManagerProgress::PlaceTopRight() {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect area = s->availableGeometry();
  // right() is inclusive: with an area from 0 to 1919 and a width of 400, the window starts at
  // 1520 and ends exactly at 1919.
  move(area.right() - width() + 1, area.top());
}

void TfrmOrvanoTVGuideDownloadManagerProgress::ShowProgress() {
  tmrHide_.stop();
  // A window that is already visible keeps its place, so one the user moved is not pulled back.
  if (!isVisible()) {
    PlaceTopRight();
    show();
  }
}

void TfrmOrvanoTVGuideDownloadManagerProgress::HideProgress() {
  tmrHide_.stop();
  hide();
  if (OnFinished) OnFinished();
}

void TfrmOrvanoTVGuideDownloadManagerProgress::HideWhenInactive() {
  // The finish callback runs now, while the window itself lingers until it is inactive.
  tmrHide_.start();
  if (OnFinished) OnFinished();
}

bool TfrmOrvanoTVGuideDownloadManagerProgress::IsActiveWindow() const { return isVisible() && isActiveWindow(); }

void TfrmOrvanoTVGuideDownloadManagerProgress::SetGauge(int maximum, int position) {
  // A maximum of at least 1 avoids the 0..0 range, which QProgressBar draws as a busy indicator;
  // with no maximum the bar stays empty.
  pbProgress_->setRange(0, std::max(maximum, 1));
  pbProgress_->setValue(maximum > 0 ? position : 0);
}

void TfrmOrvanoTVGuideDownloadManagerProgress::SetCaption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
}

void TfrmOrvanoTVGuideDownloadManagerProgress::SetButtonCaption(const std::string& caption) {
  btnCancel_->setText(QString::fromStdString(caption));
}

void TfrmOrvanoTVGuideDownloadManagerProgress::SetLabel(const std::string& text) {
  const QString t = QString::fromStdString(text);
  // The tooltip gets the full text, escaped because tooltips may render rich text. The label shows
  // the text elided in the middle to its width, using at least 40 pixels.
  lblStatus_->setToolTip(t.toHtmlEscaped());
  lblStatus_->setText(lblStatus_->fontMetrics().elidedText(t, Qt::ElideMiddle, std::max(40, lblStatus_->width())));
}

void TfrmOrvanoTVGuideDownloadManagerProgress::LogAppended(const std::string& line) {
  lstLog_->addItem(QString::fromStdString(line));
  lstLog_->scrollToBottom();
}

void TfrmOrvanoTVGuideDownloadManagerProgress::LogLineChanged(int index, const std::string& line) {
  // An index without a row is ignored.
  if (QListWidgetItem* item = lstLog_->item(index)) item->setText(QString::fromStdString(line));
}

void TfrmOrvanoTVGuideDownloadManagerProgress::LogCleared() { lstLog_->clear(); }
