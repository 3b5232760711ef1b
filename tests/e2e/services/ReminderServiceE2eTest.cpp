// SMS and e-mail reminders in the real Quovix: the reminders window changes a
// reminder's kind, the program calls the data server's services, and what the
// user sees (messages, the login dialog) and what the server logged are checked.
#include <gtest/gtest.h>

#include "core/FileUtils.h"
#include "reminders/ReminderListFile.h"
#include "reminders/ReminderTestData.h"
#include "support/ServicesE2eSuite.h"

namespace {

class ReminderServiceE2eTest : public TServicesE2eTest {
 protected:
  void SetUp() override { Prepare({}, "0171 111"); }
  void Prepare(const std::vector<std::string>& extra, const std::string& number) {
    std::vector<std::string> args{"--sms-registered", "0171 111", "--mail-user", "anna", "--mail-password", "geheim"};
    args.insert(args.end(), extra.begin(), extra.end());
    SetUpWith(args, "[Reminder]\nSmsNumber=" + number + "\n");
    if (HasFatalFailure() || IsSkipped()) return;
    TOrvanoReminderList list;
    auto note = MakeNote("Spätfilm", Now() + 1.0, rkWindow);
    note->Text = "Sie wollten an folgende Sendung erinnert werden: Spätfilm";
    list.Add(std::move(note));
    WriteFileAtomic(app + "/Remindlist.xml", ReminderListFileText(list));
  }
  // The reminders window's row menu: "Erinnerungsart ändern" and the kind.
  void ChangeKind(const std::string& reminders, int kind) {
    Sh("xdotool mousemove --window " + reminders + " 120 60 click 1 click 3");
    Sh("xdotool key --delay 80 Down Right" + std::string(kind > 0 ? " " : "") + Downs(kind));
    Shot("menu-" + std::to_string(kind));
    Sh("xdotool key Return");
  }
  static std::string Downs(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " " : "") + std::string("Down");
    return s;
  }
  // Waits for the message window `title`, keeps its picture and closes it with Return.
  bool Answer(pid_t guide, const std::string& title, const std::string& shot) {
    const std::string w = AwaitWindow(guide, title);
    if (w.empty()) return false;
    Shot(shot);
    return WaitFor([&] {
      Sh("xdotool windowfocus --sync " + w + " key Return 2>/dev/null");
      return WindowOf(guide, title).empty();
    }, kWait);
  }
  void LogIn(pid_t guide, const std::string& password, const std::string& shot) {
    const std::string w = AwaitWindow(guide, "Tarnoby.NET - LogIn Daten");
    ASSERT_FALSE(w.empty());
    Sh("xdotool windowfocus --sync " + w + " type --delay 10 anna");
    Sh("xdotool key Tab type --delay 10 '" + password + "'");
    if (!shot.empty()) Shot(shot);
    Sh("xdotool key Return");
  }
};

TEST_F(ReminderServiceE2eTest, SmsAndMailRemindersReachTheirServices) {
  pid_t guide = -1;
  const std::string main = StartGuide(guide);
  ASSERT_FALSE(main.empty());
  Sh("xdotool windowfocus --sync " + main + " key --clearmodifiers ctrl+e");
  const std::string reminders = AwaitWindow(guide, "Erinnerungen");
  ASSERT_FALSE(reminders.empty());
  Shot("reminders");

  // SMS: the gateway accepts the hash and the success text shows.
  ChangeKind(reminders, rkSms);
  ASSERT_TRUE(Answer(guide, "Information", "sms-done"));
  EXPECT_TRUE(WaitFor([&] { return AccessLog().find("sms=ok") != std::string::npos; }, kWait)) << AccessLog();

  // E-mail with a wrong password: the 410 text, and the next attempt asks again.
  ChangeKind(reminders, rkEMail);
  Answer(guide, "Bestätigen", "sms-question");  // the SMS cannot be withdrawn
  LogIn(guide, "falsch", "login");
  ASSERT_TRUE(Answer(guide, "Fehler", "mail-410"));
  EXPECT_NE(AccessLog().find("mail=410"), std::string::npos);
  ChangeKind(reminders, rkEMail);
  Answer(guide, "Bestätigen", "sms-question-2");
  LogIn(guide, "geheim", "");
  EXPECT_TRUE(WaitFor([&] { return AccessLog().find("mail=add J1") != std::string::npos; }, kWait)) << AccessLog();

  // Back to a window reminder: the job is removed on the server.
  ChangeKind(reminders, rkWindow);
  ASSERT_TRUE(Answer(guide, "Bestätigen", "mail-question"));
  LogIn(guide, "geheim", "");
  EXPECT_TRUE(WaitFor([&] { return AccessLog().find("mail=remove J1") != std::string::npos; }, kWait))
      << AccessLog();
  Shot("end");
  // No password in the program's log.
  std::string log;
  TryReadWholeFile(app + "/Quovix.log", log);
  EXPECT_EQ(log.find("geheim"), std::string::npos);
}

class ReminderServiceFaultE2eTest : public ReminderServiceE2eTest {
 protected:
  void SetUp() override {}
  std::string OpenReminders(pid_t& guide) {
    const std::string main = StartGuide(guide);
    if (main.empty()) return {};
    Sh("xdotool windowfocus --sync " + main + " key --clearmodifiers ctrl+e");
    return AwaitWindow(guide, "Erinnerungen");
  }
};

TEST_F(ReminderServiceFaultE2eTest, UnknownNumberLeadsToTheRegistration) {
  Prepare({}, "0999 999");
  if (HasFatalFailure() || IsSkipped()) return;
  pid_t guide = -1;
  const std::string reminders = OpenReminders(guide);
  ASSERT_FALSE(reminders.empty());
  ChangeKind(reminders, rkSms);
  const std::string dialog = AwaitWindow(guide, "SMS-Registrierung");
  ASSERT_FALSE(dialog.empty());
  Shot("sms-registration");
  Sh("xdotool windowfocus --sync " + dialog + " key Escape");
  EXPECT_TRUE(WaitFor([&] { return WindowOf(guide, "SMS-Registrierung").empty(); }, kWait));
  EXPECT_NE(AccessLog().find("sms=nicht-registriert"), std::string::npos) << AccessLog();
}

TEST_F(ReminderServiceFaultE2eTest, AGatewayThatNeverAnswersLeavesTheProgramResponsive) {
  Prepare({"--fault", "/api/index.asp delay=600000"}, "0171 111");
  if (HasFatalFailure() || IsSkipped()) return;
  pid_t guide = -1;
  const std::string reminders = OpenReminders(guide);
  ASSERT_FALSE(reminders.empty());
  ChangeKind(reminders, rkSms);
  const std::string wait = AwaitWindow(guide, "Erinnerung");
  ASSERT_FALSE(wait.empty());
  Shot("sms-waiting");
  // The wait window answers its keys while the call hangs: "&Abbrechen" ends it.
  Sh("xdotool windowfocus --sync " + wait + " key --clearmodifiers alt+a");
  EXPECT_TRUE(WaitFor([&] { return WindowOf(guide, "Erinnerung").empty(); }, kWait));
  Shot("sms-cancelled");
  EXPECT_TRUE(WindowOf(guide, "Information").empty());
}

}  // namespace
