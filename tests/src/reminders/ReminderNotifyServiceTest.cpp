// SMS and e-mail reminders against the data server's notification services,
// served in-process on loopback: the texts the user sees, the login's life,
// the registration question and a wait that the user ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "core/DateTime.h"
#include "dataserver/DataServer.h"
#include "dataserver/NotifyServices.h"
#include "reminders/ReminderNotifyService.h"
#include "reminders/ReminderTestData.h"
#include "support/TestHelpers.h"

namespace {

// Plays both the service's window side and the login dialog: it records what the user would see
// and answers from scripted data.
class TFakeServiceUi : public INotifyServiceUi, public ILogInDialog {
 public:
  // Each message is kept with "E:" for errors or "I:" for information, so tests can check both the
  // kind and the exact text.
  void Message(const std::string& text, bool error) override { messages.push_back((error ? "E:" : "I:") + text); }
  // Always agrees to register, and counts how often it was asked.
  bool AskSmsRegistration() override {
    ++registrationAsked;
    return true;
  }
  void OpenPage(const std::string& address) override { opened.push_back(address); }
  // Runs the work on a separate thread and joins it before returning, so the work has ended when
  // RunCall does. The cancel hook the work sees reports cancelAtOnce, and the result is false
  // exactly when the wait was cancelled.
  bool RunCall(const std::string&, const std::function<void(const TCancelHook&)>& work) override {
    // On a worker as in the program; a user who ends the wait at once.
    std::thread t([&] { work([this] { return cancelAtOnce; }); });
    t.join();
    return !cancelAtOnce;
  }
  // Hands out the scripted answers in order and sets nextAction. With none left it returns false,
  // which the service takes as a cancelled dialog. loginAsked counts every call, answered or not.
  bool Ask(std::string& user, std::string& password, TLogInAction& action) override {
    ++loginAsked;
    if (answers.empty()) return false;
    user = answers.front().first;
    password = answers.front().second;
    answers.erase(answers.begin());
    action = nextAction;
    return true;
  }
  std::vector<std::string> messages, opened;
  std::vector<std::pair<std::string, std::string>> answers;
  TLogInAction nextAction = TLogInAction::UntilQuit;
  int registrationAsked = 0, loginAsked = 0;
  bool cancelAtOnce = false;
};

// Each test runs a real data server on loopback with notification services built from fixed
// options: two registered numbers, a daily limit of one SMS and one accepted mail login.
class NotifyServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeTestFolder("qvx_notify_", dir));
    TNotifyServiceOptions o;
    o.smsKey = "schlüssel";
    o.smsRegistered = {"0171 111", "0171 222"};
    o.smsDailyLimit = 1;
    o.mailUser = "anna";
    o.mailPassword = "Passwört";
    services = std::make_unique<TNotifyServices>(o);
  }
  // Port 0 lets the server pick a free port, read back through Port() to build base. Every request
  // is written to the log stream, and faults make chosen requests fail. The login object and
  // service are created here too, so each test calls Start before using them.
  void Start(std::vector<TFaultRule> faults = {}) {
    server = std::make_unique<TDataServer>(TDataServerOptions{
        .root = dir.string(), .port = 0, .faults = std::move(faults), .accessLog = &log, .threads = 4,
        .services = services.get()});
    server->Start();
    base = "http://127.0.0.1:" + std::to_string(server->Port()) + "/";
    // The login object's store is the fixture's two strings, so a test can preset a stored login
    // or check what was written.
    login = std::make_unique<TTarnobyDotNETLogInInfo>(
        TStoredLogIn{[this](std::string& u, std::string& p) { u = storedUser, p = storedPassword; },
                     [this](const std::string& u, const std::string& p) { storedUser = u, storedPassword = p; }},
        &ui);
    TNotifyServiceDeps d;
    // Config and number are lambdas over fixture fields, read again at each call, so a test can
    // switch the key or number between calls and the next request uses the new value.
    d.config = [this] {
      return TNotifyServiceConfig{base, smsKey, base + "seiten/sms.html", base + "reminder/addJob",
                                  base + "reminder/removeJob", "Quovix <erinnerung@quovix.invalid>"};
    };
    d.mobileNumber = [this] { return number; };
    d.login = login.get();
    d.ui = &ui;
    d.log = [this](const std::string& text, TLogLevel) { logged.push_back(text); };
    service = std::make_unique<TReminderNotifyService>(d);
  }
  void TearDown() override {
    if (server) server->Stop();
    std::filesystem::remove_all(dir);
  }
  std::unique_ptr<TOrvanoReminderNote> Note(uint8_t kind) {
    auto n = MakeNote("Tatort", EncodeDate(2030, 5, 4) + EncodeTime(20, 10, 0), kind);
    // The text holds "&", "/" and "#", which the SMS encoding treats specially.
    n->Text = "Sie wollten erinnert werden:\r\nTatort & Co / #1";
    return n;
  }

  std::filesystem::path dir;
  std::unique_ptr<TNotifyServices> services;
  std::unique_ptr<TDataServer> server;
  std::ostringstream log;
  std::string base, smsKey = "schlüssel", number = "0171 111";
  std::string storedUser, storedPassword;
  TFakeServiceUi ui;
  std::unique_ptr<TTarnobyDotNETLogInInfo> login;
  std::unique_ptr<TReminderNotifyService> service;
  std::vector<std::string> logged;
};

TEST_F(NotifyServiceTest, SmsResultsReachTheUserWithTheirTexts) {
  Start();
  auto note = Note(rkSms);
  const std::string head = "Die SMS-Erinnerung für Tatort (" + ReminderLongDateText(note->RemindTime) + ")";
  EXPECT_TRUE(service->Offers(rkSms));
  // Four calls in order: the first succeeds, the second hits the daily limit of one, the third
  // uses the second registered number with a wrong key, and the fourth has a blank number.
  EXPECT_TRUE(service->RegisterSms(*note, false));
  EXPECT_FALSE(service->RegisterSms(*note, false));  // the daily limit of 1
  number = "0171 222";
  smsKey = "falsch";
  EXPECT_FALSE(service->RegisterSms(*note, false));  // the gateway refuses the hash
  smsKey = "schlüssel";
  number = " ";
  EXPECT_FALSE(service->RegisterSms(*note, false));
  ASSERT_EQ(ui.messages.size(), 4u);
  EXPECT_EQ(ui.messages[0], "I:" + head + " wurde eingerichtet!\r\n\r\nDer Aufruf war erfolgreich. Sie werden zum "
                                          "gewünschten Zeitpunkt durch eine SMS benachrichtigt.");
  EXPECT_EQ(ui.messages[1], "E:" + head + " ist fehlgeschlagen!\r\n\r\nIhr Tageslimit für das Versenden von "
                                          "SMS-Erinnerungen ist überschritten!");
  EXPECT_NE(ui.messages[2].find("Fehler bei der Auftragserstellung!"), std::string::npos);
  // The blank-number message names the menu path where the user enters the number.
  EXPECT_NE(ui.messages[3].find("\"Einstellungen | TV Programm | Sonstiges\""), std::string::npos);
  const std::string access = log.str();
  // Each call that was sent leaves one access log line with the gateway path and a marker of how
  // the services answered it.
  EXPECT_NE(access.find("GET /api/index.asp HTTP/1.1\" 200"), std::string::npos) << access;
  EXPECT_NE(access.find("sms=ok"), std::string::npos);
  EXPECT_NE(access.find("sms=limit"), std::string::npos);
  EXPECT_NE(access.find("sms=hash-falsch"), std::string::npos);
  // Three calls; the empty number sent nothing.
  EXPECT_EQ(std::count(access.begin(), access.end(), '\n'), 3);
}

// With silent set, a number the services do not know still brings up the registration question.
// Agreeing opens the SMS page from config, and no message is shown.
TEST_F(NotifyServiceTest, UnregisteredNumberAsksForRegistrationEvenWhenSilent) {
  Start();
  number = "0999";
  auto note = Note(rkSms);
  EXPECT_FALSE(service->RegisterSms(*note, true));
  EXPECT_EQ(ui.registrationAsked, 1);
  EXPECT_EQ(ui.opened, std::vector<std::string>{base + "seiten/sms.html"});
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(NotifyServiceTest, MailJobIsAddedAndRemovedAndAWrongLoginIsForgotten) {
  Start();
  auto note = Note(rkEMail);
  // The first answer has a wrong password, the second the right one; UntilQuit keeps the accepted
  // login in memory only, not in the store.
  ui.answers = {{"anna", "falsch"}, {"anna", "Passwört"}};
  EXPECT_FALSE(service->AddMailJob(*note, false));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], "E:Die E-Mail-Erinnerung konnte nicht eingerichtet werden!\r\nBenutzername und/oder "
                            "Passwort sind falsch.");
  // The wrong login is gone: the next attempt asks again, and the answer stays in memory.
  EXPECT_TRUE(service->AddMailJob(*note, false));
  EXPECT_EQ(ui.loginAsked, 2);
  // "J1" is the trigger id the mail service returns for the first job; the service keeps it on the
  // note as ExternalId.
  EXPECT_EQ(note->ExternalId, "J1");
  EXPECT_TRUE(storedPassword.empty());
  // A second note with the same caption is refused by the server as a duplicate, and the
  // remembered login is used without asking again.
  auto twin = Note(rkEMail);
  EXPECT_FALSE(service->AddMailJob(*twin, false));
  EXPECT_EQ(ui.loginAsked, 2);
  EXPECT_EQ(ui.messages.back(), "E:Die E-Mail-Erinnerung konnte nicht eingerichtet werden!\r\nFür die angegebene "
                                "Sendung (Tatort) wurde bereits eine E-Mail-Erinnerung eingerichtet.");
  // Deleting a job clears the note's ExternalId.
  EXPECT_TRUE(service->DeleteMailJob(*note));
  EXPECT_EQ(note->ExternalId, "");
  // A job the server does not know counts as deleted and is logged.
  note->ExternalId = "J1";
  EXPECT_TRUE(service->DeleteMailJob(*note));
  EXPECT_EQ(note->ExternalId, "");
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.back(), "Der angegebene Job (J1) kann nicht auf dem Server gefunden werden -> Auf dem Server "
                           "nicht gelöscht!");
  EXPECT_NE(log.str().find("mail=add J1"), std::string::npos);
  EXPECT_NE(log.str().find("mail=remove J1"), std::string::npos);
  // "mail=220" marks the remove answer for the unknown job, which the service treats as deleted.
  EXPECT_NE(log.str().find("mail=220"), std::string::npos);
  // Passwords never reach the log.
  for (const std::string& line : logged) EXPECT_EQ(line.find("Passw"), std::string::npos) << line;
}

// With no scripted answers the dialog is cancelled, and that fails with no message. Then Store
// writes the login, and a note with another caption is added without a third question.
TEST_F(NotifyServiceTest, StoredLoginIsUsedAndNoLoginFailsQuietly) {
  Start();
  auto note = Note(rkEMail);
  EXPECT_FALSE(service->AddMailJob(*note, false));  // the dialog was cancelled
  EXPECT_TRUE(ui.messages.empty());
  ui.answers = {{"anna", "Passwört"}};
  ui.nextAction = TLogInAction::Store;
  EXPECT_TRUE(service->AddMailJob(*note, false));
  EXPECT_EQ(storedUser, "anna");
  auto other = Note(rkEMail);
  other->Caption = "Polizeiruf";
  EXPECT_TRUE(service->AddMailJob(*other, false));
  EXPECT_EQ(ui.loginAsked, 2);
}

TEST_F(NotifyServiceTest, TransferFailureShowsTheExceptionAndCancelEndsTheWait) {
  // The fault rule answers the first addJob with status 500. With stored credentials no dialog
  // opens, and even with silent set the error shown names the exception type; afterwards the
  // cancelled wait returns false and adds no message.
  Start({ParseFaultRule("/reminder/addJob status=500,times=1", "--fault")});
  storedUser = "anna";
  storedPassword = "Passwört";
  auto note = Note(rkEMail);
  EXPECT_FALSE(service->AddMailJob(*note, true));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(ui.messages[0].starts_with("E:EInternetIndyException: ")) << ui.messages[0];
  ui.cancelAtOnce = true;
  EXPECT_FALSE(service->AddMailJob(*note, false));
  EXPECT_EQ(ui.messages.size(), 1u);
}

// A service with only these addresses offers neither kind. There is no SMS address, and for e-mail
// an add address without a remove address is not enough here; this service also has no login, ui
// or log set.
TEST_F(NotifyServiceTest, KindsAreOfferedWhileTheirAddressesAreConfigured) {
  Start();
  TNotifyServiceDeps d;
  d.config = [] { return TNotifyServiceConfig{"", "k", "", "http://a/add", "", ""}; };
  TReminderNotifyService none(d);
  EXPECT_FALSE(none.Offers(rkSms));
  EXPECT_FALSE(none.Offers(rkEMail));
  EXPECT_TRUE(service->Offers(rkEMail));
}

}  // namespace
