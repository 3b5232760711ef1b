/*
 * Three modal windows for the reminder service: a prompt asking the user to register a phone
 * number, a progress window that runs work on a worker thread and can be cancelled, and a form for
 * login data. Each runs in a local QEventLoop that quits when the window reports it is finished,
 * rather than through a dialog's own exec. In the progress window, the work polls a cancel hook.
 * When the work ends, it posts back to the window's thread to mark it done and emit Finished, and
 * until then closing the window only cancels.
 */
#include "reminders/DialogReminderService.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <thread>

#include "shell/settings/OpenInBrowser.h"

namespace {

QLabel* PlainLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  // Plain text keeps the label from interpreting its text as rich text.
  l->setTextFormat(Qt::PlainText);
  return l;
}

// Ends a local modal loop when the window says it is finished.
template <class TWindow>
void RunModal(TWindow* window, const bool& done) {
  window->PrepareModal();
  QEventLoop loop;
  // The connection is made before show, so a Finished emitted while the window runs cannot be
  // missed.
  QObject::connect(window, &TWindow::Finished, &loop, &QEventLoop::quit);
  window->show();
  window->activateWindow();
  // done is checked once before exec: a window that has already finished would otherwise leave the
  // loop waiting for a signal that already came.
  if (!done) loop.exec();
  window->hide();
}

class TFrmAskForSMSRegister : public TfrmOrvanoCustomBase {
 public:
  explicit TFrmAskForSMSRegister(QWidget* parent) : TfrmOrvanoCustomBase(parent) {
    setObjectName("FrmAskForSMSRegister");
    SetBorderIcons(biSystemMenu);
    setWindowTitle("SMS-Registrierung");
    auto* layout = new QVBoxLayout(ClientPanel());
    layout->addWidget(PlainLabel(
        QString::fromUtf8("Um den Service der SMS-Erinnerung zu nutzen,\nmüssen Sie Ihre Telefonnummer registrieren!"
                          "\n\nDiese Registrierung dient allein dazu, einen Missbrauch\ndieses Services zu vermeiden. "
                          "Es werden nur Ihre \nTelefonnummer und Email-Adresse gespeichert!"),
        ClientPanel()));
    auto* buttons = new QHBoxLayout();
    auto* ok = new QPushButton("&OK", ClientPanel());
    auto* cancel = new QPushButton("&Abbrechen", ClientPanel());
    ok->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Only OK sets confirmed_. Cancel, Escape and the system menu all close the dialog with it
    // left false.
    connect(ok, &QPushButton::clicked, this, [this] {
      confirmed_ = true;
      close();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    ok_ = ok;
  }
  bool Execute() {
    PrepareModal();
    QEventLoop loop;
    loop_ = &loop;
    show();
    activateWindow();
    // A dialog closed before exec is reached does not start a loop.
    if (!closed_) loop.exec();
    // Cleared because the loop is local; a later closeEvent must not quit a loop that no longer
    // exists.
    loop_ = nullptr;
    return confirmed_;
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Return and Enter act as pressing OK.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) ok_->click();
    else if (event->key() == Qt::Key_Escape) close();
    else TfrmOrvanoCustomBase::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    closed_ = true;
    // Closing from any source ends Execute's loop.
    if (loop_) loop_->quit();
    TfrmOrvanoCustomBase::closeEvent(event);
  }

 private:
  QPushButton* ok_ = nullptr;
  QEventLoop* loop_ = nullptr;
  bool closed_ = false, confirmed_ = false;
};

}  // namespace

// The dialog lives on the stack and returns true only when OK was pressed.
bool AskForSMSRegister(QWidget* parent) {
  TFrmAskForSMSRegister dialog(parent);
  return dialog.Execute();
}

TfrmReminderServiceProgress::TfrmReminderServiceProgress(const std::string& text, QWidget* parent)
    : TfrmOrvanoCustomBase(parent) {
  setObjectName("frmReminderServiceProgress");
  SetBorderIcons(0);
  setWindowTitle("Erinnerung");
  auto* layout = new QVBoxLayout(ClientPanel());
  lblText_ = PlainLabel(QString::fromStdString(text), ClientPanel());
  layout->addWidget(lblText_);
  auto* buttons = new QHBoxLayout();
  btnCancel_ = new QPushButton("&Abbrechen", ClientPanel());
  buttons->addStretch(1);
  buttons->addWidget(btnCancel_);
  layout->addLayout(buttons);
  connect(btnCancel_, &QPushButton::clicked, this, [this] { Cancel(); });
  resize(360, 110);
}

// The button is disabled after the first press, so the work sees the flag on its next hook call
// and further presses do nothing.
void TfrmReminderServiceProgress::Cancel() {
  cancel_ = true;
  btnCancel_->setEnabled(false);
  lblText_->setText("Wird abgebrochen...");
}

void TfrmReminderServiceProgress::closeEvent(QCloseEvent* event) {
  // Closing is cancelling; the window goes once the worker has stopped.
  if (!done_) {
    Cancel();
    event->ignore();
    return;
  }
  TfrmOrvanoCustomBase::closeEvent(event);
}

bool TfrmReminderServiceProgress::Execute(const std::function<void(const TCancelHook&)>& work) {
  done_ = false;
  // work is captured by reference; Execute joins the thread before returning, so the reference is
  // still valid throughout.
  std::jthread worker([this, &work] {
    work([this] { return cancel_.load(); });
    // Execute joins this thread before the window can go.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // The queued call runs on the window's thread, where RunModal's loop waits for Finished.
          done_ = true;
          emit Finished();
        },
        Qt::QueuedConnection);
  });
  RunModal(this, done_);
  worker.join();
  // Returns true unless a cancel was requested, even if the work had already finished before it
  // checked the flag.
  return !cancel_;
}

TfrmOrvanoMediaTarnobyDotNetLogInData::TfrmOrvanoMediaTarnobyDotNetLogInData(std::string signUpPage, QWidget* parent)
    : TfrmOrvanoCustomBase(parent), signUpPage_(std::move(signUpPage)) {
  setObjectName("frmOrvanoMediaTarnobyDotNetLogInData");
  SetBorderIcons(biSystemMenu);
  setWindowTitle("Tarnoby.NET - LogIn Daten");
  auto* layout = new QVBoxLayout(ClientPanel());
  auto* form = new QFormLayout();
  edtUserName = new QLineEdit(ClientPanel());
  edtUserName->setObjectName("edtUserName");
  edtPassword = new QLineEdit(ClientPanel());
  edtPassword->setObjectName("edtPassword");
  edtPassword->setEchoMode(QLineEdit::Password);
  cmbAction = new QComboBox(ClientPanel());
  cmbAction->setObjectName("cmbAction");
  // The index of the chosen entry becomes the TLogInAction value in Execute.
  cmbAction->addItems({"Daten nur für diese Verbindung verwenden", "Daten beim Beenden der Anwendung verwerfen",
                       "Daten (verschlüsselt) speichern"});
  cmbAction->setCurrentIndex(0);
  form->addRow("Benutzername", edtUserName);
  form->addRow("Passwort", edtPassword);
  form->addRow("Aktion", cmbAction);
  layout->addLayout(form);
  lblSignUp = PlainLabel("Noch kein Tarnoby.NET Account? Hier klicken, um sich jetzt kostenlos anzumelden.", ClientPanel());
  lblSignUp->setObjectName("lblSignUp");
  lblSignUp->setStyleSheet("QLabel { color: rgb(23,65,95); }");
  lblSignUp->setCursor(Qt::PointingHandCursor);
  // The label acts as a link: the filter underlines it on hover and opens the sign-up page on
  // release.
  lblSignUp->installEventFilter(this);
  layout->addWidget(lblSignUp);
  auto* buttons = new QHBoxLayout();
  btnOk = new QPushButton("&OK", ClientPanel());
  btnCancel = new QPushButton("&Abbrechen", ClientPanel());
  btnOk->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(edtUserName, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  connect(edtPassword, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  connect(cmbAction, &QComboBox::currentIndexChanged, this, [this] { UpdateOk(); });
  connect(btnOk, &QPushButton::clicked, this, [this] {
    // Ignores presses while UpdateOk has the button disabled.
    if (!btnOk->isEnabled()) return;
    confirmed_ = true;
    close();
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });
  // Return in a field is the default button's press, as in a dialog.
  for (QLineEdit* e : {edtUserName, edtPassword}) connect(e, &QLineEdit::returnPressed, btnOk, &QPushButton::click);
  resize(460, 200);
  // Sets the initial state, which is disabled while either field is blank.
  UpdateOk();
}

void TfrmOrvanoMediaTarnobyDotNetLogInData::UpdateOk() {
  // Both fields must be non-blank after trimming, and an action must be chosen.
  btnOk->setEnabled(!edtUserName->text().trimmed().isEmpty() && !edtPassword->text().trimmed().isEmpty() &&
                    cmbAction->currentIndex() >= 0);
}

bool TfrmOrvanoMediaTarnobyDotNetLogInData::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lblSignUp) {
    QFont f = lblSignUp->font();
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
      f.setUnderline(event->type() == QEvent::Enter);
      lblSignUp->setFont(f);
    } else if (event->type() == QEvent::MouseButtonRelease && !signUpPage_.empty()) {
      OpenInBrowser(signUpPage_);
    }
  }
  // Every event still reaches the base filter; none is consumed here.
  return TfrmOrvanoCustomBase::eventFilter(watched, event);
}

void TfrmOrvanoMediaTarnobyDotNetLogInData::closeEvent(QCloseEvent* event) {
  // Any close ends RunModal's loop; confirmed_ alone decides the result.
  done_ = true;
  emit Finished();
  TfrmOrvanoCustomBase::closeEvent(event);
}

bool TfrmOrvanoMediaTarnobyDotNetLogInData::Execute(std::string& userName, std::string& password,
                                                    TLogInAction& action) {
  edtUserName->setText(QString::fromStdString(userName));
  // With a name already filled in, focus starts on the password field.
  if (!edtUserName->text().isEmpty())
    edtPassword->setFocus();
  else
    edtUserName->setFocus();
  RunModal(this, done_);
  // A cancelled form leaves all three outputs untouched.
  if (!confirmed_) return false;
  // The name is trimmed, while the password is returned exactly as typed.
  userName = edtUserName->text().trimmed().toStdString();
  password = edtPassword->text().toStdString();
  action = static_cast<TLogInAction>(cmbAction->currentIndex());
  return true;
}
