/*
 * Provides a modal progress window, the threaded handler that drives it, and the update's message
 * boxes. RunWithDialog shows the dialog and starts the callback on a worker thread once the event
 * loop runs, then spins a local loop until the worker posts back. Every dialog update from the
 * worker is queued onto the dialog's thread through PostToDialog and dropped if the dialog is gone
 * by then. Cancelling, by button or by closing the window, only raises CancelRequested, which sets
 * canceled_; the callback itself is not interrupted.
 */
#include "download/FormTVGuideUpdateProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <thread>

#include "shell/FormMessage.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// withMain adds the main label, the main bar, the "n / m" count and the sub label. Without it only
// the busy bar, the sub bar and the cancel button are created, and the setters test for the
// missing widgets.
TfrmProgressBase::TfrmProgressBase(const QString& caption, bool withMain, QWidget* parent)
    : TfrmOrvanoCustomBase(parent) {
  setWindowTitle(caption);
  SetBorderIcons(0);
  auto* box = new QVBoxLayout(ClientPanel());
  box->setContentsMargins(12, 12, 12, 12);
  box->setSpacing(6);
  // The animation: a running bar while the work goes on.
  pbBusy_ = new QProgressBar(ClientPanel());
  // A 0..0 range makes the bar show Qt's busy indicator instead of a position.
  pbBusy_->setRange(0, 0);
  pbBusy_->setTextVisible(false);
  pbBusy_->setFixedHeight(8);
  box->addWidget(pbBusy_);
  if (withMain) {
    lblMain_ = new QLabel(ClientPanel());
    lblMain_->setTextFormat(Qt::PlainText);
    box->addWidget(lblMain_);
    pbMain_ = new QProgressBar(ClientPanel());
    pbMain_->setTextVisible(false);
    box->addWidget(pbMain_);
    lblCount_ = new QLabel(ClientPanel());
    lblCount_->setTextFormat(Qt::PlainText);
    lblCount_->setAlignment(Qt::AlignRight);
    box->addWidget(lblCount_);
  }
  if (withMain) {
    lblSub_ = new QLabel(ClientPanel());
    lblSub_->setTextFormat(Qt::PlainText);
    box->addWidget(lblSub_);
  }
  pbSub_ = new QProgressBar(ClientPanel());
  pbSub_->setTextVisible(false);
  box->addWidget(pbSub_);
  btnCancel_ = new QPushButton(QString::fromUtf8("&Abbrechen"), ClientPanel());
  box->addWidget(btnCancel_, 0, Qt::AlignRight);
  // The button disables itself, so it can request cancellation only once.
  connect(btnCancel_, &QPushButton::clicked, this, [this] {
    btnCancel_->setEnabled(false);
    emit CancelRequested();
  });
  resize(380, withMain ? 230 : 150);
}

void TfrmProgressBase::SetMain(int position, int maximum) {
  if (!pbMain_) return;
  // A maximum below 1 is raised to 1 so the bar never has an empty range, and the position is
  // clamped into it; the count label shows the raw numbers. For example, (7, 0) gives range 0..1,
  // value 1 and the text "7 / 0".
  pbMain_->setRange(0, std::max(1, maximum));
  pbMain_->setValue(std::clamp(position, 0, std::max(1, maximum)));
  lblCount_->setText(QString("%1 / %2").arg(position).arg(maximum));
}

void TfrmProgressBase::SetSub(int position, int maximum) {
  pbSub_->setRange(0, std::max(1, maximum));
  pbSub_->setValue(std::clamp(position, 0, std::max(1, maximum)));
}

void TfrmProgressBase::SetMainText(const QString& text) {
  if (lblMain_) lblMain_->setText(text);
}

void TfrmProgressBase::SetSubText(const QString& text) {
  if (lblSub_) lblSub_->setText(text);
}

void TfrmProgressBase::closeEvent(QCloseEvent* event) {
  // Closing is cancelling; the dialog goes when the work has ended.
  event->ignore();
  emit CancelRequested();
}

// ---- handlers

void TThreadedProgressHandler::AttachDialog(TProgressDialogBase* dialog) {
  // dynamic_cast yields null for any other dialog type, which turns every later post into a no-op.
  dialog_ = dynamic_cast<TfrmProgressBase*>(dialog);
}

void TThreadedProgressHandler::PostToDialog(std::function<void(TfrmProgressBase&)> fn) {
  // The QPointer is checked twice: before queueing and again when the call runs on the dialog's
  // thread, so a dialog destroyed in between is skipped.
  QPointer<TfrmProgressBase> d = dialog_;
  if (!d) return;
  QMetaObject::invokeMethod(
      d.data(), [d, fn = std::move(fn)] {
        if (d) fn(*d);
      },
      Qt::QueuedConnection);
}

void TThreadedProgressHandler::SetMainPosition(int position) {
  if (!ShowsMain()) return;
  // The maximum is read now, on the calling thread, and copied into the queued call.
  const int max = MainMax;
  PostToDialog([position, max](TfrmProgressBase& d) { d.SetMain(position, max); });
}

void TThreadedProgressHandler::SetMainMessage(const std::string& text) {
  if (!ShowsMain()) return;
  PostToDialog([t = Q(text)](TfrmProgressBase& d) { d.SetMainText(t); });
}

// Unlike the other setters, the sub position is posted whether or not the main part is shown.
void TThreadedProgressHandler::SetSubPosition(int position) {
  const int max = SubMax;
  PostToDialog([position, max](TfrmProgressBase& d) { d.SetSub(position, max); });
}

void TThreadedProgressHandler::SetSubMessage(const std::string& text) {
  if (!ShowsMain()) return;
  PostToDialog([t = Q(text)](TfrmProgressBase& d) { d.SetSubText(t); });
}

void TThreadedProgressHandler::RunWithDialog(std::function<void()> callback) {
  canceled_ = false;
  std::unique_ptr<TfrmProgressBase> dialog(MakeDialog());
  AttachDialog(dialog.get());
  QObject::connect(dialog.get(), &TfrmProgressBase::CancelRequested, [this] { canceled_ = true; });
  QEventLoop loop;
  std::exception_ptr error;
  bool finished = false;
  std::thread worker;
  // The worker starts only from this zero-delay timer, so the dialog is already shown and the loop
  // is running. finished is written by a call queued to the loop's thread, so only the loop's
  // thread reads and writes it.
  QTimer::singleShot(0, dialog.get(), [&] {
    if (OnShown) OnShown(*dialog);
    worker = std::thread([&, d = QPointer<TfrmProgressBase>(dialog.get())] {
      try {
        callback();
      } catch (...) {
        error = std::current_exception();
      }
      // The loop is ended on its own thread.
      QMetaObject::invokeMethod(
          &loop, [&] {
            finished = true;
            loop.quit();
          },
          Qt::QueuedConnection);
    });
  });
  dialog->PrepareModal();
  dialog->show();
  // The loop is entered only if the worker's completion has not already been handled.
  if (!finished) loop.exec();
  // Left early: the application is quitting, so the work ends before its next file.
  if (!finished) canceled_ = true;
  // Joining before the dialog is released keeps the worker's references to the dialog, the loop,
  // error and finished valid.
  if (worker.joinable()) worker.join();
  AttachDialog(nullptr);
  dialog->hide();
  // An exception from the callback is rethrown on the caller's thread, after cleanup.
  if (error) std::rethrow_exception(error);
}

// ---- questions and errors

int TTVGuideUpdateUI::AskDownloadAll(const std::string& text, bool& checked) {
  TMessageParams p;
  p.text = text;
  p.type = TMsgDlgType::mtConfirmation;
  p.captions = {"Alles herunterladen", "Nur fehlende herunterladen", "&Abbrechen"};
  // Results 0, 1 and 2 are the three captions in order; any result outside that range is returned
  // as 2, the cancel choice.
  p.defaultIndex = 1;
  p.cancelIndex = 2;
  p.checkCaption = "Dieses Fenster nicht mehr anzeigen && gewählte Aktion als Standard merken.";
  const TMessageResult r = MessageDlg(p);
  checked = r.checked;
  return r.result >= 0 && r.result <= 2 ? r.result : 2;
}

void TTVGuideUpdateUI::ShowError(const std::string& text) {
  // From the worker too: posted, never waited for.
  QMetaObject::invokeMethod(
      qApp, [text] {
        TMessageParams p;
        p.text = text;
        p.type = TMsgDlgType::mtError;
        MessageDlg(p);
      },
      Qt::QueuedConnection);
}

// Measures with an 11-pixel Tahoma font, whatever font the widgets use.
int TTVGuideUpdateUI::TextWidth(const std::string& text) {
  QFont font("Tahoma");
  font.setPixelSize(11);
  return QFontMetrics(font).horizontalAdvance(Q(text));
}
