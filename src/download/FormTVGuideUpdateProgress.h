#pragma once
// The two progress dialogs and their handlers. The handler runs the work on a
// thread of its own while the dialog is shown modally; progress from the work
// is posted to the dialog (never waited for); "&Abbrechen" makes ShouldContinue
// false, so the work ends between files (a running transfer is cancelled).
#include <QPointer>
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "download/TVGuideUpdateSendungen.h"
#include "internet/ProgressHandler.h"
#include "shell/FormOrvanoCustomBase.h"

class QEventLoop;
class QLabel;
class QProgressBar;
class QPushButton;

class TfrmProgressBase : public TfrmOrvanoCustomBase, public TProgressDialogBase {
  Q_OBJECT

 public:
  // `withMain`: the main gauge and messages (update), else the sub gauge only.
  TfrmProgressBase(const QString& caption, bool withMain, QWidget* parent = nullptr);
  QProgressBar* MainGauge() const { return pbMain_; }
  QProgressBar* SubGauge() const { return pbSub_; }
  QLabel* MainMessage() const { return lblMain_; }
  QLabel* SubMessage() const { return lblSub_; }
  QLabel* MainCount() const { return lblCount_; }
  QPushButton* CancelButton() const { return btnCancel_; }
  void SetMain(int position, int maximum);
  void SetSub(int position, int maximum);
  void SetMainText(const QString& text);
  void SetSubText(const QString& text);

 signals:
  void CancelRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QProgressBar* pbBusy_;
  QProgressBar* pbMain_ = nullptr;
  QProgressBar* pbSub_;
  QLabel* lblMain_ = nullptr;
  QLabel* lblCount_ = nullptr;
  QLabel* lblSub_ = nullptr;
  QPushButton* btnCancel_;
};

class TfrmTVGuideUpdateProgress : public TfrmProgressBase {
  Q_OBJECT
 public:
  explicit TfrmTVGuideUpdateProgress(QWidget* parent = nullptr)
      : TfrmProgressBase(QString::fromUtf8("TV Programm - Daten Aktualisierung"), true, parent) {}
};

class TfrmOrvanoTVGuideProgress : public TfrmProgressBase {
  Q_OBJECT
 public:
  explicit TfrmOrvanoTVGuideProgress(QWidget* parent = nullptr)
      : TfrmProgressBase(QString::fromUtf8("TV Programm - Sender"), false, parent) {}
};

// Common to both handlers: the setters may be called from the work's thread.
class TThreadedProgressHandler : public TProgressHandlerBase {
 public:
  void AttachDialog(TProgressDialogBase* dialog) override;
  bool ShouldContinue() override { return !canceled_.load(); }
  void SetMainPosition(int position) override;
  void SetMainMessage(const std::string& text) override;
  void SetSubPosition(int position) override;
  void SetSubMessage(const std::string& text) override;
  // Shows the dialog modally, runs `callback` on a worker thread meanwhile and
  // returns when it has ended; rethrows what it raised.
  void RunWithDialog(std::function<void()> callback) override;
  // Tests and screenshots: runs once the dialog is shown (on the UI thread).
  std::function<void(TfrmProgressBase&)> OnShown;

 protected:
  virtual TfrmProgressBase* MakeDialog() = 0;
  virtual bool ShowsMain() const = 0;

 private:
  void PostToDialog(std::function<void(TfrmProgressBase&)> fn);
  QPointer<TfrmProgressBase> dialog_;
  std::atomic<bool> canceled_{false};
  std::atomic<int> mainMax_{0};
  std::atomic<int> subMax_{0};
};

class TTVGuideUpdateProgressHandler : public TThreadedProgressHandler {
 protected:
  TfrmProgressBase* MakeDialog() override { return new TfrmTVGuideUpdateProgress(); }
  bool ShowsMain() const override { return true; }
};

class TOrvanoTVGuideProgressHandler : public TThreadedProgressHandler {
 protected:
  TfrmProgressBase* MakeDialog() override { return new TfrmOrvanoTVGuideProgress(); }
  bool ShowsMain() const override { return false; }
};

// The update's questions and errors through the program's message dialog.
class TTVGuideUpdateUI : public ITVGuideUpdateUI {
 public:
  int AskDownloadAll(const std::string& text, bool& checked) override;
  void ShowError(const std::string& text) override;
  int TextWidth(const std::string& text) override;
};
