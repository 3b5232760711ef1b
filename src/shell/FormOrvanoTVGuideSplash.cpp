/*
 * Shows a fixed-size splash, runs the start-up work inside its own modal event loop, and displays
 * the progress that work reports. Execute starts a nested QEventLoop; the first showEvent queues
 * RunStartWork, which hands the splash to the work so it can call Progress and CloseSplash.
 * Progress stores either a fixed percent or a poll function, and the 200 ms timer reruns UpdateBar
 * so a poll is queried again. CloseSplash hides the window and quits the loop, and an exception
 * from the work is kept and rethrown by Execute once the loop has ended.
 */
#include "shell/FormOrvanoTVGuideSplash.h"

#include <QBitmap>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "logging/Assertion.h"
#include "shell/OrvanoTVGuideApplication.h"
#include "shell/ShellImages.h"
#include "shell/ShellRules.h"

TfrmSplash::TfrmSplash(std::function<void(TfrmSplash&)> startWork, const std::string& versionText)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), startWork_(std::move(startWork)) {
  setObjectName("frmSplash");
  setFixedSize(kWidth, kHeight);
  setWindowModality(Qt::ApplicationModal);
  background_ = SplashBackground();
  if (!background_.isNull()) {
    // The colour of the top-left pixel is the transparent one.
    const QColor key = background_.toImage().pixelColor(0, 0);
    // MaskOutColor drops every pixel of the key colour from the window's shape, so those areas
    // become see-through.
    setMask(background_.createMaskFromColor(key, Qt::MaskOutColor));
  }
  lblVersion_ = new QLabel(QString::fromStdString(versionText), this);
  lblVersion_->setObjectName("lblVersion");
  lblVersion_->setStyleSheet("color: #dde8f6; font-size: 8pt;");
  lblVersion_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  // A 100 px box ending 10 px before the right edge: with kWidth 300 it spans x 190 to 290.
  lblVersion_->setGeometry(kWidth - 110, 6, 100, 14);
  lblStatus_ = new QLabel(this);
  lblStatus_->setObjectName("lblStatus");
  lblStatus_->setStyleSheet("color: white; font-size: 8pt;");
  // A 12 px margin on each side leaves 300 - 24 = 276 px for the status text.
  lblStatus_->setGeometry(12, 106, kWidth - 24, 14);
  imgProgress_ = new QLabel(this);
  imgProgress_->setObjectName("imgProgress");
  // Scaled contents stretch the bar image to whatever width UpdateBar gives the label.
  imgProgress_->setScaledContents(true);
  imgProgress_->setPixmap(SplashBar());
  imgProgress_->hide();
  tmrUpdateProgressBar_ = new QTimer(this);
  tmrUpdateProgressBar_->setInterval(200);
  connect(tmrUpdateProgressBar_, &QTimer::timeout, this, [this] { UpdateBar(); });
  // Centred on the primary screen; without a screen the window keeps its default position.
  if (const QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

TfrmSplash::~TfrmSplash() = default;

void TfrmSplash::SetStatus(const std::string& text) {
  status_ = QString::fromStdString(text);
  // Elided to the label width so long text ends in an ellipsis, while status_ keeps the full text
  // for StatusText.
  lblStatus_->setText(lblStatus_->fontMetrics().elidedText(status_, Qt::ElideRight, lblStatus_->width()));
  // repaint draws at once, because the start-up work runs on this thread and may not return to the
  // event loop before its next step.
  lblStatus_->repaint();
}

QString TfrmSplash::StatusText() const { return status_; }

void TfrmSplash::Progress(const std::string& text, int32_t percent, bool close, TProgressPoll poll, void* context) {
  // A non-negative percent is required only when no poll function supplies it.
  QUOVIX_ASSERT(poll || percent >= 0);
  SetStatus(text);
  percent_ = percent;
  poll_ = std::move(poll);
  pollContext_ = context;
  UpdateBar();
  // Closing comes after the bar update, so one call can report a final state and end the splash.
  if (close) CloseSplash();
}

void TfrmSplash::UpdateBar() {
  if (poll_) {
    int32_t total = 0, done = 0;
    poll_(pollContext_, total, done);
    // With a poll, each timer tick replaces the stored percent with one computed from total and
    // done.
    percent_ = SplashPercentFromPoll(total, done);
  }
  const int width = SplashBarWidth(kWidth, percent_);
  imgProgress_->setVisible(percent_ > 0 && width > 0);
  // The bar sits 2 px from the left and bottom edges and is 8 px high: y = 134 - 2 - 8 = 124.
  imgProgress_->setGeometry(2, kHeight - 2 - 8, width, 8);
}

int TfrmSplash::BarWidth() const { return imgProgress_->isVisibleTo(this) ? imgProgress_->width() : 0; }

void TfrmSplash::Execute() {
  QEventLoop loop;
  loop_ = &loop;
  tmrUpdateProgressBar_->start();
  show();
  if (isVisible()) loop.exec();
  // loop_ points at a stack object, so it is cleared before the loop goes out of scope and a later
  // CloseSplash has nothing to quit.
  loop_ = nullptr;
  tmrUpdateProgressBar_->stop();
  // std::exchange empties error_, so a later Execute does not rethrow the same exception.
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void TfrmSplash::CloseSplash() {
  // The application's progress callback holds this splash by reference, so clearing it keeps later
  // reports from reaching a closed or destroyed splash.
  if (OrvanoTVGuideApplicationExists()) OrvanoTVGuideApplication().SetProgressCallback({});
  poll_ = {};
  hide();
  if (loop_) loop_->quit();
}

void TfrmSplash::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // started_ makes the work run only for the first show, even if the splash is shown again.
  if (started_) return;
  started_ = true;
  // The work runs from the event loop, after the splash has been painted.
  QMetaObject::invokeMethod(this, [this] { RunStartWork(); }, Qt::QueuedConnection);
}

void TfrmSplash::RunStartWork() {
  try {
    if (startWork_) startWork_(*this);
  } catch (...) {
    // Carried out of the event loop to the entry routine.
    error_ = std::current_exception();
    // Closing ends Execute's loop, which then rethrows the stored exception.
    CloseSplash();
  }
}

void TfrmSplash::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!background_.isNull())
    p.drawPixmap(0, 0, background_);
  else
    p.fillRect(rect(), QColor(0x1d, 0x4e, 0x89));
}
