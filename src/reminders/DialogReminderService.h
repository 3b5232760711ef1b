#pragma once
// The windows of the notification service: the wait for a call with its
// cancel button, the account login and the SMS registration question.
#include <atomic>
#include <functional>
#include <string>

#include "reminders/ReminderNotification.h"
#include "reminders/TarnobyLogIn.h"
#include "shell/FormOrvanoCustomBase.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Shows `text` while `work` runs on a worker; "&Abbrechen" cancels the work.
class TfrmReminderServiceProgress : public TfrmOrvanoCustomBase {
  Q_OBJECT

 public:
  explicit TfrmReminderServiceProgress(const std::string& text, QWidget* parent = nullptr);
  // Modal until the work has ended; false when it was cancelled.
  bool Execute(const std::function<void(const TCancelHook&)>& work);
  QPushButton* CancelButton() const { return btnCancel_; }

 signals:
  void Finished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Cancel();

  QLabel* lblText_;
  QPushButton* btnCancel_;
  std::atomic<bool> cancel_{false};
  bool done_ = false;
};

class TfrmOrvanoMediaTarnobyDotNetLogInData : public TfrmOrvanoCustomBase {
  Q_OBJECT

 public:
  TfrmOrvanoMediaTarnobyDotNetLogInData(std::string signUpPage, QWidget* parent = nullptr);
  // Modal; false when cancelled.
  bool Execute(std::string& userName, std::string& password, TLogInAction& action);

  QLineEdit* edtUserName = nullptr;
  QLineEdit* edtPassword = nullptr;
  QComboBox* cmbAction = nullptr;
  QLabel* lblSignUp = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 signals:
  void Finished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateOk();

  std::string signUpPage_;
  bool done_ = false, confirmed_ = false;
};

// "SMS-Registrierung": true for "&OK".
bool AskForSMSRegister(QWidget* parent = nullptr);
