// The notification service's windows offscreen: the login dialog (masked
// password, OK only with both fields, the chosen action), the wait with its
// cancel button, and the login object's three actions.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>

#include "reminders/DialogReminderService.h"
#include "support/QtTestApp.h"

namespace {

// Saves a picture of the widget only when the environment variable names a non-empty directory;
// otherwise it does nothing, so the tests run the same without it.
void Shot(QWidget& w, const char* name) {
  const char* dir = std::getenv("QUOVIX_SHOTS_DIR");
  if (dir == nullptr || *dir == 0) return;
  w.grab().save(QString::fromLocal8Bit(dir) + "/" + name);
}

TEST(ReminderServiceForms, LoginDialogMasksThePasswordAndGivesTheChoice) {
  QtApp();
  TfrmOrvanoMediaTarnobyDotNetLogInData dialog("");
  EXPECT_EQ(dialog.windowTitle(), "Tarnoby.NET - LogIn Daten");
  EXPECT_EQ(dialog.edtPassword->echoMode(), QLineEdit::Password);
  ASSERT_EQ(dialog.cmbAction->count(), 3);
  EXPECT_EQ(dialog.cmbAction->itemText(2), "Daten (verschlüsselt) speichern");
  EXPECT_EQ(dialog.cmbAction->currentIndex(), 0);
  // The single shot fires once Execute's event loop runs and drives the dialog as a user would.
  // Offscreen the window may not be active, so focus is checked only when it is.
  QTimer::singleShot(0, &dialog, [&] {
    EXPECT_TRUE(dialog.edtPassword->hasFocus() || !dialog.isActiveWindow());
    EXPECT_FALSE(dialog.btnOk->isEnabled());
    dialog.edtPassword->setText("geheim");
    // Setting the password alone enables OK because Execute filled the user field from its user
    // argument; a user name of blanks counts as empty.
    EXPECT_TRUE(dialog.btnOk->isEnabled());
    dialog.edtUserName->setText("  ");
    EXPECT_FALSE(dialog.btnOk->isEnabled());
    dialog.edtUserName->setText("anna");
    // Index 2, the store entry, comes back as TLogInAction::Store.
    dialog.cmbAction->setCurrentIndex(2);
    Shot(dialog, "login-dialog.png");
    dialog.btnOk->click();
  });
  std::string user = "anna", password;
  TLogInAction action = TLogInAction::ThisConnectionOnly;
  ASSERT_TRUE(dialog.Execute(user, password, action));
  EXPECT_EQ(user, "anna");
  EXPECT_EQ(password, "geheim");
  EXPECT_EQ(action, TLogInAction::Store);
}

// A 1 ms timer waits until the worker has started, then presses cancel once and stops. The worker
// spins on the cancel hook, so only the button can end it, and Execute reports false.
TEST(ReminderServiceForms, CancelEndsTheWaitWhileTheWorkerRuns) {
  QtApp();
  TfrmReminderServiceProgress progress("Die SMS-Erinnerung wird eingerichtet...");
  std::atomic<bool> started{false};
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &progress, [&] {
    if (!started) return;
    Shot(progress, "service-progress.png");
    progress.CancelButton()->click();
    poll.stop();
  });
  poll.start(1);
  // Work that ends only when cancelled, like a server that never answers.
  const bool finished = progress.Execute([&](const TCancelHook& cancelled) {
    started = true;
    while (!cancelled()) std::this_thread::yield();
  });
  EXPECT_FALSE(finished);
}

class TScriptedDialog : public ILogInDialog {
 public:
  bool Ask(std::string& user, std::string& password, TLogInAction& a) override {
    ++asked;
    user = "anna";
    password = "pw";
    a = action;
    return true;
  }
  TLogInAction action = TLogInAction::ThisConnectionOnly;
  int asked = 0;
};

// ThisConnectionOnly asks on every call and keeps nothing; a stored user "x" with no password does
// not skip the dialog, and afterwards the store's user is empty. UntilQuit asks once, then answers
// from memory without writing the store. After ClearLogIn, Store asks again and writes both
// fields, and a later ClearLogIn empties the stored password too.
TEST(ReminderServiceForms, LoginActionsDecideWhatIsKept) {
  std::string storedUser = "x", storedPassword;
  TScriptedDialog dialog;
  TTarnobyDotNETLogInInfo login(
      TStoredLogIn{[&](std::string& u, std::string& p) { u = storedUser, p = storedPassword; },
                   [&](const std::string& u, const std::string& p) { storedUser = u, storedPassword = p; }},
      &dialog);
  std::string u, p;
  ASSERT_TRUE(login.GetLogIn(u, p));  // only for this request
  EXPECT_EQ(storedUser, "");
  ASSERT_TRUE(login.GetLogIn(u, p));
  EXPECT_EQ(dialog.asked, 2);
  dialog.action = TLogInAction::UntilQuit;
  ASSERT_TRUE(login.GetLogIn(u, p));
  ASSERT_TRUE(login.GetLogIn(u, p));
  EXPECT_EQ(dialog.asked, 3);
  EXPECT_EQ(storedPassword, "");
  login.ClearLogIn();
  dialog.action = TLogInAction::Store;
  ASSERT_TRUE(login.GetLogIn(u, p));
  EXPECT_EQ(dialog.asked, 4);
  EXPECT_EQ(storedUser, "anna");
  EXPECT_EQ(storedPassword, "pw");
  login.ClearLogIn();
  EXPECT_EQ(storedPassword, "");
}

}  // namespace
