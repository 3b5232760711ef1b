// The recommendation window offscreen: its controls and texts, the stored
// sender, the checks, and a mail sent through the window to the real SMTP
// peer, also with a line break smuggled into the name.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>
#include <functional>

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "display/recommendation/FormTVGuideRecommendation.h"
#include "guidedata/TeleCasting.h"
#include "shell/FormMessage.h"
#include "shell/settings/IniFileMediaManager.h"
#include "support/QtTestApp.h"
#include "support/SmtpPeer.h"
#include "support/TestHelpers.h"

namespace {

// Sends mail to a fixed host with an empty user and password.
class TFixedMail : public TEMail {
 public:
  explicit TFixedMail(std::string server) : server_(std::move(server)) {}
  void GetServerSettings(std::string& host, std::string& user, std::string& password) const override {
    host = server_;
    user.clear();
    password.clear();
  }

 private:
  std::string server_;
};

class RecommendationFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtApp();
    ASSERT_TRUE(MakeTestFolder("qvx_recform_", dir));
    // Settings live in an ini file inside the test folder, so a stored sender never leaks into
    // another run.
    CreateIniFileMediaManager((dir / "Quovix.ini").string());
    // Every message box is recorded as text and answered with its first button, so no dialog waits
    // for input.
    SetMessageDialogShownHook([this](TMessageForm& form) {
      messages.push_back(form.AsText());
      form.Choose(0);
    });
  }
  void TearDown() override {
    // The hook is cleared first and the peer stopped before the folder it writes mail into is
    // removed.
    SetMessageDialogShownHook({});
    peer.Stop();
    FreeIniFileMediaManager();
    std::filesystem::remove_all(dir);
  }
  // Runs the event loop until `done` holds (the send's result is posted back).
  static bool Pump(const std::function<bool()>& done) {
    // Gives up after at most 20000 rounds of up to 5 ms each, about 100 seconds.
    for (int i = 0; i < 20000 && !done(); ++i) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
  }
  std::filesystem::path dir;
  std::vector<std::string> messages;
  TSmtpPeer peer;
};

TEST_F(RecommendationFormTest, ControlsTextsAndSizes) {
  TfrmTVGuideRecommendation w("http://start/");
  w.Prepare(nullptr);
  EXPECT_EQ(w.windowTitle(), "Programm weiterempfehlen");
  EXPECT_EQ(w.lblInfo->text(), "Nachricht schreiben und Quovix Freunden und Bekannten weiterempfehlen:");
  EXPECT_EQ(w.size(), QSize(500, 658));
  EXPECT_EQ(w.minimumSize(), QSize(399, 380));
  EXPECT_EQ(w.chckbxSaveSenderNameAndEmail->text(),
            "Eigenen Namen und eigene E-Mail-Adresse für nächste Empfehlung speichern");
  EXPECT_FALSE(w.chckbxSaveSenderNameAndEmail->isChecked());
  EXPECT_EQ(w.btnSend->text(), "&Senden");
  QStringList labels;
  for (QLabel* l : w.findChildren<QLabel*>()) labels << l->text();
  for (const char* text : {"Eigener &Name*", "Eigene &E-Mail-Adresse*", "Empfänger &1*", "Empfänger &2",
                           "Empfänger &3", "Na&chricht*", "* = Pflichtfeld"})
    EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
  // The editor holds line feeds, so the prepared message's CRLF pairs are turned into LF before
  // comparing.
  EXPECT_EQ(w.rchedtBodyText->toPlainText().toStdString(), ReplaceAll(w.PreparedMessage(), "\r\n", "\n"));
}

TEST_F(RecommendationFormTest, StoredSenderIsLoadedAndClosingKeepsOrErasesIt) {
  IniFileMediaManager().User().SetOwnEmailSenderName("Anna");
  IniFileMediaManager().User().SetOwnEmailAddress("anna@example.org");
  {
    TfrmTVGuideRecommendation w("http://start/");
    // LoadSender runs before Prepare, and a stored sender ticks the save box.
    w.LoadSender();
    w.Prepare(nullptr);
    EXPECT_TRUE(w.chckbxSaveSenderNameAndEmail->isChecked());
    EXPECT_EQ(w.edtSenderName->text(), "Anna");
    EXPECT_EQ(w.edtSenderEMail->text(), "anna@example.org");
    w.edtSenderName->setText("Anna B.");
    // Closing with the box ticked saves the edited name.
    w.close();
  }
  EXPECT_EQ(IniFileMediaManager().User().OwnEmailSenderName(), "Anna B.");
  {
    TfrmTVGuideRecommendation w("http://start/");
    w.LoadSender();
    w.chckbxSaveSenderNameAndEmail->setChecked(false);
    // Closing with the box cleared erases both stored fields.
    w.close();
  }
  EXPECT_EQ(IniFileMediaManager().User().OwnEmailSenderName(), "");
  EXPECT_EQ(IniFileMediaManager().User().OwnEmailAddress(), "");
}

TEST_F(RecommendationFormTest, LeavingTheNameAppendsItOnce) {
  TfrmTVGuideRecommendation w("http://start/");
  w.Prepare(nullptr);
  w.edtSenderName->setText("Anna");
  QFocusEvent out(QEvent::FocusOut);
  QCoreApplication::sendEvent(w.edtSenderName, &out);
  // Two focus-outs with the same name must append it only once.
  QCoreApplication::sendEvent(w.edtSenderName, &out);
  EXPECT_TRUE(w.rchedtBodyText->toPlainText().endsWith("Grüße, \nAnna"));
  EXPECT_FALSE(w.rchedtBodyText->toPlainText().endsWith("Anna\nAnna"));
}

TEST_F(RecommendationFormTest, ACheckStopsTheSendWithItsMessage) {
  TfrmTVGuideRecommendation w("http://start/");
  w.Prepare(nullptr);
  w.edtSenderName->setText("Anna");
  w.edtSenderEMail->setText("anna@example.org");
  w.edtReceiver1->setText("bob@example");
  // The check stops Send with a message box, selects the rejected address, and leaves no send
  // running.
  w.Send();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Bitte überprüfen Sie die markierte E-Mail-Adresse."), std::string::npos);
  EXPECT_EQ(w.edtReceiver1->selectedText(), "bob@example");
  EXPECT_FALSE(w.Sending());
}

TEST_F(RecommendationFormTest, TelecastMailArrivesWithFooterAndWithoutSmuggledHeader) {
  if (!TSmtpPeer::Available()) GTEST_SKIP() << "python3-aiosmtpd missing";
  ASSERT_TRUE(peer.Start(dir / "mails"));
  TTeleCasting t;
  t.SetTitel("Tatort");
  t.SetSenderName("Das Erste");
  TfrmTVGuideRecommendation w("http://start/");
  w.SetMailer(std::make_unique<TFixedMail>(peer.Server()));
  w.Prepare(&t);
  // The CRLF in the name would start a Bcc header. The checks below show it became a space inside
  // the quoted From name and no Bcc header appears.
  w.edtSenderName->setText("Anna\r\nBcc: evil@example.org");
  w.edtSenderEMail->setText("anna@example.org");
  w.edtReceiver1->setText("bob@example.org");
  w.edtReceiver3->setText("carl@example.org");
  w.Send();
  // Send returns at once with the mail in flight, and Pump waits for the posted result message.
  EXPECT_TRUE(w.Sending());
  ASSERT_TRUE(Pump([&] { return !messages.empty(); }));
  EXPECT_NE(messages[0].find("E-Mail wurde erfolgreich versendet."), std::string::npos) << messages[0];
  // A successful send closes the window.
  EXPECT_FALSE(w.isVisible());
  ASSERT_EQ(peer.Mails().size(), 1u);
  const std::string mail = ReadWholeFile(peer.Mails()[0].string());
  const std::string headers = mail.substr(0, mail.find("\r\n\r\n"));
  EXPECT_EQ(headers.find("\r\nBcc:"), std::string::npos) << headers;
  EXPECT_NE(headers.find("From: \"Anna Bcc: evil@example.org\" <anna@example.org>"), std::string::npos) << headers;
  // Receiver 2 is empty and skipped, and the To header folds onto a second line after the comma.
  EXPECT_NE(headers.find("To: bob@example.org,\r\n carl@example.org"), std::string::npos) << headers;
  EXPECT_NE(headers.find("Subject: Ich empfehle dir die Sendung \"Tatort\""), std::string::npos) << headers;
  const std::string parsed = ParsedMail(peer.Mails()[0]);
  EXPECT_NE(parsed.find("\n-- \nDiese Nachricht wurde dir zugestellt über Quovix"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("\nAnna Bcc: evil@example.org\nanna@example.org\n"), std::string::npos) << parsed;
  const std::string meta = ReadWholeFile(ChangeFileExt(peer.Mails()[0].string(), ".json"));
  // The JSON next to the mail lists exactly the two filled receivers.
  EXPECT_NE(meta.find("[\"bob@example.org\", \"carl@example.org\"]"), std::string::npos) << meta;
}

TEST_F(RecommendationFormTest, FailedSendKeepsTheWindowOpenWithTheError) {
  TfrmTVGuideRecommendation w("http://start/");
  // A server that fails the send, so the error path runs.
  w.SetMailer(std::make_unique<TFixedMail>("127.0.0.1:1"));
  w.Prepare(nullptr);
  w.show();
  w.edtSenderName->setText("Anna");
  w.edtSenderEMail->setText("anna@example.org");
  w.edtReceiver1->setText("bob@example.org");
  w.Send();
  ASSERT_TRUE(Pump([&] { return !messages.empty(); }));
  EXPECT_TRUE(messages[0].find("Fehler beim Versenden: ") != std::string::npos) << messages[0];
  EXPECT_TRUE(w.isVisible());
  // After a failure the window stays open and Send is enabled again.
  EXPECT_TRUE(w.btnSend->isEnabled());
}

TEST_F(RecommendationFormTest, CancelEndsTheWaitForAServerThatNeverAnswers) {
  if (!TSmtpPeer::Available()) GTEST_SKIP() << "python3-aiosmtpd missing";
  // Started with "--silent", so per the test name the peer never answers.
  ASSERT_TRUE(peer.Start(dir / "mails", {"--silent"}));
  TfrmTVGuideRecommendation w("http://start/");
  w.SetMailer(std::make_unique<TFixedMail>(peer.Server()));
  w.Prepare(nullptr);
  w.show();
  w.edtSenderName->setText("Anna");
  w.edtSenderEMail->setText("anna@example.org");
  w.edtReceiver1->setText("bob@example.org");
  w.Send();
  ASSERT_TRUE(w.Sending());
  // While a send is in flight, Send is disabled and Cancel enabled.
  EXPECT_FALSE(w.btnSend->isEnabled());
  EXPECT_TRUE(w.btnCancel->isEnabled());
  w.btnCancel->click();
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.Sending());
  // Events are processed after the cancel so a late result could still arrive; none may show a
  // message.
  QCoreApplication::processEvents();
  EXPECT_TRUE(messages.empty());
}

}  // namespace
