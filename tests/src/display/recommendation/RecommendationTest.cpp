// The recommendation's texts and checks, and the mail as it leaves: composed
// headers, encodings, and a real send to the SMTP peer on loopback.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/DateTime.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "display/recommendation/TVGuideRecommendation.h"
#include "guidedata/TeleCasting.h"
#include "internet/EMail.h"
#include "support/SmtpPeer.h"
#include "support/TestHelpers.h"

namespace {

// Counts characters rather than bytes. A UTF-8 continuation byte has its top bits set to 10, so
// only lead bytes and ASCII bytes add one. For example, "Grüße" is 7 bytes but counts as 5.
int LongestLine(const std::string& text) {
  size_t longest = 0;
  for (const std::string& l : SplitLines(text)) {
    size_t chars = 0;
    for (unsigned char c : l) chars += (c & 0xC0) != 0x80;
    longest = std::max(longest, chars);
  }
  return static_cast<int>(longest);
}

// One WrapText input with its indent and width, and the exact expected output using CRLF line
// breaks.
struct TWrapCase {
  const char* text;
  int indent;
  int width;
  const char* wrapped;
};

TEST(RecommendationWrap, BreaksAfterTheLastBreakCharacterAndKeepsExistingBreaks) {
  // Each row pins one rule. A break falls after a space, hyphen or full stop, and the hyphen or
  // dot stays at the line end. Runs of spaces and tabs at a break vanish. Existing CRLFs are kept,
  // including blank and trailing ones. A quoted phrase or an unbreakable word may overrun the
  // width. The indent goes before non-empty lines only.
  const TWrapCase cases[] = {
      {"", 0, 10, ""},
      {"kurz", 0, 10, "kurz"},
      {"eins zwei drei vier", 0, 10, "eins zwei\r\ndrei vier"},
      {"eins  \t zwei drei", 0, 6, "eins\r\nzwei\r\ndrei"},
      {"Nord-Süd-Verbindung heute", 0, 10, "Nord-Süd-\r\nVerbindung\r\nheute"},
      {"Ende.Anfang und mehr", 0, 8, "Ende.\r\nAnfang\r\nund mehr"},
      {"a\r\n\r\nb", 0, 10, "a\r\n\r\nb"},
      {"a\r\n", 0, 10, "a\r\n"},
      {"Wort \"in Anführung bleibt\" ganz", 0, 10, "Wort\r\n\"in Anführung bleibt\"\r\nganz"},
      {"Überlanges_Wort_ohne_Bruch hier", 0, 10, "Überlanges_Wort_ohne_Bruch\r\nhier"},
      {"eins zwei drei", 2, 8, "  eins\r\n  zwei\r\n  drei"},
      {"a\r\n\r\nb", 2, 10, "  a\r\n\r\n  b"},
  };
  // The input text is streamed into the failure message, so a failing row names itself.
  for (const TWrapCase& c : cases) EXPECT_EQ(WrapText(c.text, c.indent, c.width), c.wrapped) << c.text;
}

// The expectations show a single left-to-right pass that is not rescanned. With three breaks, the
// first pair becomes one break and the third stays unmatched, leaving two. With four breaks, both
// pairs collapse, which also leaves two.
TEST(RecommendationWrap, CollapsesPairsOfLineBreaksInOnePass) {
  EXPECT_EQ(CollapseBlankLines("a\r\n\r\nb"), "a\r\nb");
  EXPECT_EQ(CollapseBlankLines("a\r\n\r\n\r\nb"), "a\r\n\r\nb");
  EXPECT_EQ(CollapseBlankLines("a\r\n\r\n\r\n\r\nb"), "a\r\n\r\nb");
  EXPECT_EQ(CollapseBlankLines("a\r\nb"), "a\r\nb");
}

// One broadcast with every field the summary prints: 24.12.2026, 20:15 to 21:45, 90 minutes. The
// description is longer than one line, so the prepared message has to wrap it.
std::unique_ptr<TTeleCasting> Telecast() {
  auto t = std::make_unique<TTeleCasting>();
  t->SetTitel("Der lange Weg");
  t->SetUt("Eine Reise");
  t->SetSender("ARD");
  t->SetSenderName("Das Erste");
  t->SetDatum(EncodeDate(2026, 12, 24));
  t->SetZeit(EncodeDate(2026, 12, 24) + EncodeTime(20, 15, 0));
  t->SetEndZeit(EncodeDate(2026, 12, 24) + EncodeTime(21, 45, 0));
  t->SetDauerMin(90);
  t->SetChar("Ein Fernsehfilm über eine sehr lange Wanderung quer durch die Alpen, von Wien bis nach Nizza am Meer.");
  t->SetHinweis("Mit Untertiteln");
  return t;
}

TEST(RecommendationPrepare, TelecastMessageHasIntroIndentedSummaryAndClosing) {
  const auto t = Telecast();
  // The URL passed here does not appear in the expected message; only the program recommendation
  // below ends with it.
  const TRecommendationTexts r = PrepareRecommendation(t.get(), "http://start/");
  EXPECT_EQ(r.Caption, "Sendung empfehlen");
  EXPECT_EQ(r.Info, "Eigenen Kommentar ergänzen und die Sendung Freunden und Bekannten empfehlen:");
  // The title is quoted inside the subject.
  EXPECT_EQ(r.Subject, "Ich empfehle dir die Sendung \"Der lange Weg\"");
  // One pass of collapsing leaves single line breaks where the parts had blank lines.
  EXPECT_EQ(r.Message,
            "<Hier die eigene Nachricht eingeben - Beispiel:>\r\nHallo,\r\nich empfehle dir die Fernsehsendung"
            "\r\n\r\n  Der lange Weg\r\n  Eine Reise\r\n  Das Erste, 24.12.2026, " +
                t->TimeRangeText() +
                "\r\n  Ein Fernsehfilm über eine sehr lange Wanderung quer durch die Alpen, von\r\n"
                "  Wien bis nach Nizza am Meer.\r\n  Mit Untertiteln\r\n\r\nGrüße, ");
  // The 76-character limit is met because the description breaks after "von" and continues with
  // the same two-space indent.
  EXPECT_LE(LongestLine(r.Message), 76);
}

TEST(RecommendationPrepare, ProgramMessageEndsInHomePageAndGreeting) {
  // A null telecast switches to recommending the program itself: other caption, info and subject,
  // and the given URL closes the message.
  const TRecommendationTexts r = PrepareRecommendation(nullptr, "http://start/seite.html");
  EXPECT_EQ(r.Caption, "Programm weiterempfehlen");
  EXPECT_EQ(r.Info, "Nachricht schreiben und Quovix Freunden und Bekannten weiterempfehlen:");
  EXPECT_EQ(r.Subject, "Ich empfehle dir Quovix! ;-)");
  EXPECT_TRUE(r.Message.starts_with("<Hier die eigene Nachricht eingeben - Beispiel:>\r\nHallo,\r\n"));
  EXPECT_TRUE(r.Message.ends_with("runterladen:\r\nhttp://start/seite.html\r\nGrüße, ")) << r.Message;
  EXPECT_LE(LongestLine(r.Message), 76);
  // With false the body is returned unchanged. With true a "-- " signature block is appended that
  // ends with the home page URL after a colon.
  EXPECT_EQ(RecommendationBody(r.Message, false, "http://start/"), r.Message);
  const std::string body = RecommendationBody("Text", true, "http://start/");
  EXPECT_TRUE(body.starts_with("Text\r\n\r\n-- \r\nDiese Nachricht wurde dir zugestellt über Quovix"));
  EXPECT_TRUE(body.ends_with("runterladen: http://start/"));
}

TEST(RecommendationChecks, PlausibleAddresses) {
  // Loose check. Per these rows, an address passes when a dot after the "@" has something
  // following it. A dot before the "@" does not count, and an empty local part still passes.
  const std::pair<const char*, bool> cases[] = {
      {"a@b.de", true}, {"a@b.", false}, {"a@b", false}, {"a@", false}, {"ab.de", false},
      {"a.b@c", false}, {"a@b.c.", true}, {"@b.de", true},
  };
  for (const auto& [address, ok] : cases) EXPECT_EQ(IsPlausibleAddress(address), ok) << address;
}

TEST(RecommendationChecks, FirstFailingCheckNamesItsField) {
  using F = TRecommendationField;
  // Fully valid entries. Every row below changes one thing, so each failure comes from its single
  // change.
  auto entries = [] {
    TRecommendationEntries e;
    e.SenderName = "Anna";
    e.SenderAddress = "anna@example.org";
    e.Receivers[0] = "bob@example.org";
    e.Message = "Hallo";
    return e;
  };
  // The change to apply, the field expected to be marked (nullopt for no problem), and the
  // expected text. Per the rows: a blank-only name or message counts as missing, an empty first
  // receiver is blamed on Receiver1 even when the second is filled, and a receiver with CRLF plus
  // a header fails like any malformed address.
  struct TCase {
    std::function<void(TRecommendationEntries&)> change;
    std::optional<F> field;
    const char* text;
  } cases[] = {
      {[](auto&) {}, std::nullopt, ""},
      {[](auto& e) { e.SenderName = "  "; }, F::Name, "Bitte geben Sie Ihren Namen an."},
      {[](auto& e) { e.SenderAddress = ""; }, F::SenderAddress, "Bitte geben Sie Ihre E-Mail Adresse an."},
      {[](auto& e) { e.Receivers[0] = "", e.Receivers[1] = "c@d.de"; }, F::Receiver1,
       "Bitte geben Sie mindestens eine Empfänger E-Mail Adresse an."},
      {[](auto& e) { e.Message = " \r\n "; }, F::Message, "Bitte geben Sie den in der E-Mail zu versendenden Text ein."},
      {[](auto& e) { e.Receivers[0] = "bob@example."; }, F::Receiver1, "Bitte überprüfen Sie die markierte E-Mail-Adresse."},
      {[](auto& e) { e.Receivers[2] = "x@y"; }, F::Receiver3, "Bitte überprüfen Sie die markierte E-Mail-Adresse."},
      {[](auto& e) { e.Receivers[1] = "bob@example.org\r\nBcc: x@y.de"; }, F::Receiver2,
       "Bitte überprüfen Sie die markierte E-Mail-Adresse."},
      {[](auto& e) { e.SenderAddress = "anna"; }, F::SenderAddress, "Bitte überprüfen Sie die markierte E-Mail-Adresse."},
  };
  for (const TCase& c : cases) {
    TRecommendationEntries e = entries();
    c.change(e);
    const auto problem = CheckRecommendation(e);
    // ASSERT rather than EXPECT, because the lines below dereference both optionals and need their
    // presence to agree.
    ASSERT_EQ(problem.has_value(), c.field.has_value()) << c.text;
    if (!problem) continue;
    EXPECT_EQ(problem->Field, *c.field) << c.text;
    EXPECT_EQ(problem->Text, c.text);
  }
}

TEST(RecommendationChecks, NameIsAppendedOnceAndOnlyToThePreparedMessage) {
  const std::string prepared = "Hallo\r\nGrüße, ";
  // The name is appended on its own line only while the message still equals the prepared text. An
  // extended or edited message comes back unchanged, and a blank name changes nothing, so calling
  // this again is harmless.
  const std::string once = MessageAfterNameLeft(prepared, prepared, "Anna");
  EXPECT_EQ(once, "Hallo\r\nGrüße, \r\nAnna");
  EXPECT_EQ(MessageAfterNameLeft(once, prepared, "Anna"), once);
  EXPECT_EQ(MessageAfterNameLeft("Geändert", prepared, "Anna"), "Geändert");
  EXPECT_EQ(MessageAfterNameLeft(prepared, prepared, " "), prepared);
}

TEST(RecommendationChecks, RecipientsAreLimitedToThree) {
  // The first three addresses are kept. A comma or semicolon stays as the separator, a space after
  // a comma is dropped, and a lone space becomes ";".
  const std::pair<const char*, const char*> cases[] = {
      {"a@b.de,c@d.de,e@f.de,g@h.de", "a@b.de,c@d.de,e@f.de"},
      {"a@b.de;c@d.de;e@f.de;g@h.de", "a@b.de;c@d.de;e@f.de"},
      {"a@b.de c@d.de", "a@b.de;c@d.de"},
      {"a@b.de, c@d.de", "a@b.de,c@d.de"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    std::string list = in;
    TEMail::LimitRecipients(list, 3);
    EXPECT_EQ(list, out) << in;
  }
  TRecommendationEntries e;
  e.Receivers[0] = " a@b.de";
  e.Receivers[2] = "c@d.de ";
  // Each receiver field is trimmed, the empty slot 1 is skipped, and the rest are joined with
  // commas.
  EXPECT_EQ(RecommendationRecipients(e), "a@b.de,c@d.de");
}

TEST(MailCompose, HeaderTextsLoseLineBreaksAndControlCharacters) {
  // A CRLF becomes one space, a tab or \x01 becomes a space, and the ends are trimmed. The UTF-8
  // encoded C1 control character \xc2\x85 is removed without leaving a space.
  const std::pair<const char*, const char*> cases[] = {
      {"Anna", "Anna"},
      {"Anna\r\nBcc: evil@x.de", "Anna Bcc: evil@x.de"},
      {"  a\tb\x01" "c  ", "a b c"},
      {"Jörg\xc2\x85X", "JörgX"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CleanHeaderText(in), out) << in;
}

TEST(MailCompose, NonAsciiHeadersAreEncodedWordsOfAtMost75Characters) {
  // Pure ASCII passes unchanged; other text becomes base64 UTF-8 encoded-words.
  EXPECT_EQ(EncodeHeaderWords("Hallo"), "Hallo");
  EXPECT_EQ(EncodeHeaderWords("Grüße"), "=?UTF-8?B?R3LDvMOfZQ==?=");
  const std::string longText(100, 'x');
  const std::string encoded = EncodeHeaderWords(longText + "ä");
  // Folded lines are split at CRLF plus space, and each piece must stay within the 75-character
  // encoded-word limit.
  for (const std::string& part : SplitString(ReplaceAll(encoded, "\r\n ", "\n"), '\n')) EXPECT_LE(part.size(), 75u);
}

TEST(MailCompose, SendableAddresses) {
  // Rejected per the rows: spaces, CRLF, angle brackets, a second "@", commas, and empty or
  // doubled domain labels. Any of these could break an SMTP command or header.
  const std::pair<const char*, bool> cases[] = {
      {"a@b.de", true}, {"a b@c.de", false}, {"a@b.de\r\nBcc: x@y.de", false}, {"<a@b.de>", false},
      {"a@b@c.de", false}, {"a@b..de", false}, {"a@.de", false}, {"a,b@c.de", false},
  };
  for (const auto& [a, ok] : cases) EXPECT_EQ(IsSendableAddress(a), ok) << a;
}

TEST(MailCompose, QuotedPrintableKeepsLinesShortAndEncodesWhatItMust) {
  // Non-ASCII bytes become =XX, "=" becomes =3D, a space before a line break becomes =20, and a
  // dot at a line start becomes =2E, so a lone "." line cannot end the SMTP data.
  EXPECT_EQ(QuotedPrintable("Grüße\r\n= a \r\n.punkt"), "Gr=C3=BC=C3=9Fe\r\n=3D a=20\r\n=2Epunkt");
  const std::string qp = QuotedPrintable(std::string(200, 'a'));
  // 200 unbroken letters must be split with soft breaks into lines of at most 76 characters.
  for (const std::string& l : SplitLines(qp)) EXPECT_LE(l.size(), 76u);
}

TEST(MailCompose, MessageHasTheHeadersOnceAndRefusesBadAddresses) {
  // Per the expected text, the fields are sender name, sender address, recipients, subject and
  // body. The 0 is the timestamp, which gives the epoch Date line.
  TMailMessage m{"Anna\r\nBcc: evil@x.de", "anna@example.org", {"bob@example.org", "c@d.de"}, "Grüße\nvon", "Hallo"};
  const std::string text = ComposeMailMessage(m, 0);
  // The From name is cleaned and quoted, and To is folded after each comma. The subject's newline
  // is folded before encoding, and the body gains a final CRLF.
  EXPECT_EQ(text,
            "Date: Thu, 01 Jan 1970 00:00:00 +0000\r\n"
            "From: \"Anna Bcc: evil@x.de\" <anna@example.org>\r\n"
            "To: bob@example.org,\r\n c@d.de\r\n"
            "Subject: =?UTF-8?B?R3LDvMOfZSB2b24=?=\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=UTF-8\r\n"
            "Content-Transfer-Encoding: quoted-printable\r\n\r\nHallo\r\n");
  m.Recipients.push_back("x@y.de>\r\nBcc: z@w.de");
  // A recipient carrying ">" and CRLF makes composing throw instead of being cleaned.
  EXPECT_THROW(ComposeMailMessage(m, 0), std::invalid_argument);
}

class MailSendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips when the peer helper cannot run. Each test gets its own folder.
    if (!TSmtpPeer::Available()) GTEST_SKIP() << "python3-aiosmtpd missing";
    ASSERT_TRUE(MakeTestFolder("qvx_mail_", dir));
  }
  void TearDown() override {
    // The peer is stopped before the folder it writes into is removed.
    peer.Stop();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  TSmtpPeer peer;
};

TEST_F(MailSendTest, MailArrivesWithItsHeadersAndBody) {
  // The peer stores each received mail under the mails folder, and Mails() lists those files.
  ASSERT_TRUE(peer.Start(dir / "mails"));
  TEMail mail;
  std::string error;
  const std::string body = "Hallo Bob,\r\nschau dir das an: Grüße\r\n.\r\nEnde";
  // Argument order: subject, body, error out, sender name, sender address, comma-separated
  // recipients, server.
  ASSERT_TRUE(mail.SendMail("Ich empfehle dir \"Tatort\"", body, error, "Jörg\r\nBcc: evil@x.de", "joerg@example.org",
                            "bob@example.org,carl@example.org", peer.Server()))
      << error;
  ASSERT_EQ(peer.Mails().size(), 1u);
  // ParsedMail lists the header names joined by "|", then the decoded values. The lone "." body
  // line arrives intact, and the name's CRLF arrives as a space.
  EXPECT_EQ(ParsedMail(peer.Mails()[0]),
            "Date|From|To|Subject|MIME-Version|Content-Type|Content-Transfer-Encoding\n"
            "Jörg Bcc: evil@x.de\njoerg@example.org\nbob@example.org, carl@example.org\n"
            "Ich empfehle dir \"Tatort\"\nHallo Bob,\nschau dir das an: Grüße\n.\nEnde\n");
  const std::string meta = ReadWholeFile(ChangeFileExt(peer.Mails()[0].string(), ".json"));
  // The JSON file beside each mail records the envelope recipients the peer received.
  EXPECT_NE(meta.find("\"to\": [\"bob@example.org\", \"carl@example.org\"]"), std::string::npos) << meta;
}

TEST_F(MailSendTest, StartTlsIsUsedWhenOfferedAndTheCertificateIsChecked) {
  const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
  ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
                         "subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert + " >/dev/null 2>&1")
                            .c_str()),
            0);
  // With --tls the peer offers STARTTLS using this certificate and key.
  ASSERT_TRUE(peer.Start(dir / "mails", {"--tls", cert, key}));
  TEMail mail;
  std::string error;
  // The system's CAs do not know the peer's certificate: nothing is sent.
  EXPECT_FALSE(mail.SendMail("s", "b", error, "n", "a@b.de", "c@d.de", peer.Server()));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(peer.Mails().empty());
  // Trusting the peer's own certificate lets the same send succeed.
  mail.CaFile = cert;
  ASSERT_TRUE(mail.SendMail("s", "b", error, "n", "a@b.de", "c@d.de", peer.Server())) << error;
  ASSERT_EQ(peer.Mails().size(), 1u);
  const std::string meta = ReadWholeFile(ChangeFileExt(peer.Mails()[0].string(), ".json"));
  EXPECT_NE(meta.find("\"tls\": true"), std::string::npos) << meta;
}

TEST_F(MailSendTest, FailuresComeBackAsText) {
  TEMail mail;
  std::string error;
  // With no server given, the send fails before any connection attempt.
  EXPECT_FALSE(mail.SendMail("s", "b", error, "n", "a@b.de", "c@d.de"));
  EXPECT_EQ(error, "Es ist kein Mailserver eingerichtet.");
  // A server given with a scheme and path is refused as invalid.
  EXPECT_FALSE(mail.SendMail("s", "b", error, "n", "a@b.de", "c@d.de", "smtp://evil/x"));
  EXPECT_EQ(error, "Der Mailserver ist ungültig: smtp://evil/x");
  // The injected recipient is refused before connecting; port 1 would otherwise fail with a
  // connection error.
  EXPECT_FALSE(mail.SendMail("s", "b", error, "n", "a@b.de", "c@d.de>\r\nRCPT TO:<x@y.de", "127.0.0.1:1"));
  EXPECT_TRUE(error.starts_with("Die Empfängeradresse ist ungültig")) << error;
  // Nobody listens on port 1.
  EXPECT_FALSE(mail.SendMail("s", "b", error, "n", "a@b.de", "c@d.de", "127.0.0.1:1"));
  EXPECT_FALSE(error.empty());
}

TEST_F(MailSendTest, AHangingServerIsLeftWhenCancelled) {
  // With --silent the peer never answers, so the send can only end through cancellation.
  ASSERT_TRUE(peer.Start(dir / "mails", {"--silent"}));
  TEMail mail;
  std::atomic<bool> stop{false};
  mail.Cancelled = [&] { return stop.load(); };
  std::string error;
  // The flag is set before the send starts, so Cancelled already returns true. The send must poll
  // it while waiting instead of blocking on the silent peer.
  std::thread canceller([&] { stop = true; });
  canceller.join();
  EXPECT_FALSE(mail.SendMail("s", "b", error, "n", "a@b.de", "c@d.de", peer.Server()));
  EXPECT_EQ(error, "Der Versand wurde abgebrochen.");
}

}  // namespace
