#pragma once
// The window that recommends a telecast, or the program, by e-mail. The mail
// goes out on a worker thread; the window stays responsive meanwhile and its
// cancel button ends the wait.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "display/recommendation/TVGuideRecommendation.h"
#include "shell/FormOrvanoCustomBase.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmTVGuideRecommendation : public TfrmOrvanoCustomBase {
  Q_OBJECT

 public:
  // `homePage` ends the program recommendation and the footer.
  TfrmTVGuideRecommendation(std::string homePage, QWidget* parent = nullptr);
  ~TfrmTVGuideRecommendation() override;

  // Name and address from the settings; the first receiver takes the focus then.
  void LoadSender();
  // The texts for the telecast (a copy is kept) or for the program (null).
  void Prepare(const TTeleCasting* telecast);
  // Modal until closed; true when the mail went out.
  bool Execute();
  // Runs the checks and starts sending.
  void Send();
  bool Sending() const { return worker_.joinable() && !sendDone_; }

  // The mail sender; tests give one with their own server.
  void SetMailer(std::unique_ptr<TEMail> mailer) { mailer_ = std::move(mailer); }
  const std::string& Subject() const { return subject_; }
  const std::string& PreparedMessage() const { return prepared_; }

  QLabel* lblInfo = nullptr;
  QLineEdit* edtSenderName = nullptr;
  QLineEdit* edtSenderEMail = nullptr;
  QLineEdit* edtReceiver1 = nullptr;
  QLineEdit* edtReceiver2 = nullptr;
  QLineEdit* edtReceiver3 = nullptr;
  QPlainTextEdit* rchedtBodyText = nullptr;
  QCheckBox* chckbxSaveSenderNameAndEmail = nullptr;
  QPushButton* btnSend = nullptr;
  QPushButton* btnCancel = nullptr;
  QLabel* lblStatus = nullptr;

 signals:
  void Finished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void NameLeft();
  void SendDone(bool ok, const std::string& error);
  void SetBusy(bool busy);
  void StopWorker();
  void StoreSender();

  std::string homePage_;
  std::string subject_, prepared_;
  bool forTelecast_ = false;
  std::unique_ptr<TEMail> mailer_;
  std::jthread worker_;
  std::atomic<bool> cancel_{false};
  bool sendDone_ = true;
  bool sent_ = false;
  bool closed_ = false;
};

// Creates the window, loads the sender, prepares the texts and shows it
// modally.
bool OpenRecommendation(const TTeleCasting* telecast, const std::string& homePage, QWidget* parent = nullptr);
