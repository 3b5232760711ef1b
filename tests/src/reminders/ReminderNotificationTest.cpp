// The notification service's wire formats: SMS queries with their hash,
// request documents byte for byte, and the readers on every kind of answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "core/DateTime.h"
#include "reminders/ReminderNotification.h"

namespace {

// One SMS job: the text and number as the user gave them, the gateway key, the exact query the
// encoder must produce and the hash expected after it.
struct TSmsCase {
  const char* body;
  const char* number;
  const char* key;
  const char* query;
  const char* hash;
};

// The cases pin the body encoding: blanks become "+", "&", "/" and "#" also become blanks, quotes
// are dropped, and "%", "=", "+" and "?" are percent-encoded, so "a & b" turns into "a+++b". "ü"
// and "ß" go out as one escaped byte each ("%FC", "%DF") rather than as multi-byte sequences.
TEST(SmsCall, QueryIsEncodedAndHashedAsSent) {
  // Hashes from Python's hashlib over the same bytes.
  const TSmsCase cases[] = {
      {"Tatort heute", "0171 2345678", "geheim",
       "/api/index.asp?action=CreateJob&ClientId=16&MessageFormat=SMST&From=erinnerung%40quovix.invalid&Subject=&"
       "Body=Tatort+heute&To=0171+2345678&SendDate=2026-12-24+20%3A10%3A00",
       "32a6981df761f2f61a79dffadb6c246d"},
      {"a & b / c #1 \"x\" 100%=+?", "+49171", "schlüssel",
       "/api/index.asp?action=CreateJob&ClientId=16&MessageFormat=SMST&From=erinnerung%40quovix.invalid&Subject=&"
       "Body=a+++b+++c++1+x+100%25%3D%2B%3F&To=%2B49171&SendDate=2026-12-24+20%3A10%3A00",
       "b1f11dbd3273b07fe587f4b3b6d480cb"},
      {"Grüße", "0171", "",
       "/api/index.asp?action=CreateJob&ClientId=16&MessageFormat=SMST&From=erinnerung%40quovix.invalid&Subject=&"
       "Body=Gr%FC%DFe&To=0171&SendDate=2026-12-24+20%3A10%3A00",
       "b654350126c4dd9fbfc55a0733579bc0"},
  };
  // 20:10 local time on 24 December, which the query carries as "2026-12-24+20%3A10%3A00": date
  // and time joined by an encoded blank, colons escaped.
  const TDateTime due = EncodeDate(2026, 12, 24) + EncodeTime(20, 10, 0);
  for (const TSmsCase& c : cases) {
    const std::string query = TSMSHttpCall::Query(c.body, c.number, due);
    EXPECT_EQ(query, c.query) << c.body;
    EXPECT_EQ(TSMSHttpCall::Url("http://gw/", query, c.key), std::string("http://gw") + c.query + "&hash=" + c.hash);
  }
}

TEST(SmsCall, EmptyNumberSendsNothing) {
  TSMSHttpCall call("k", "http://127.0.0.1:1");
  // A number of blanks only is refused before any request is made: the result is smsNoNumber and
  // LastUrl stays empty.
  EXPECT_EQ(call.Send("x", "  ", 46000), smsNoNumber);
  EXPECT_TRUE(call.LastUrl.empty());
}

TEST(SmsCall, ResponsesGiveTheirResults) {
  // The success text is compared with its case, so "request succeeded" counts as a failure. Error
  // code 22 means not registered, 99 the daily limit and 200 to 202 an unreachable number. Any
  // other code, a code that is no number, a missing element, an empty body or broken XML all give
  // smsNotCreated.
  const std::pair<const char*, TSMSResult> cases[] = {
      {"<r><Status><Description>Request succeeded</Description></Status></r>", smsJobCreated},
      {"<r><Status><Description>request succeeded</Description></Status></r>", smsNotCreated},
      {"<r><Error><ErrorCode>22</ErrorCode></Error></r>", smsNotRegistered},
      {"<r><Error><ErrorCode>99</ErrorCode></Error></r>", smsDailyLimit},
      {"<r><Error><ErrorCode>200</ErrorCode></Error></r>", smsUnreachable},
      {"<r><Error><ErrorCode>201</ErrorCode></Error></r>", smsUnreachable},
      {"<r><Error><ErrorCode>202</ErrorCode></Error></r>", smsUnreachable},
      {"<r><Error><ErrorCode>203</ErrorCode></Error></r>", smsNotCreated},
      {"<r><Error><ErrorCode>zwei</ErrorCode></Error></r>", smsNotCreated},
      {"<r><Other/></r>", smsNotCreated},
      {"", smsNotCreated},
      {"kein xml <", smsNotCreated},
  };
  for (const auto& [body, result] : cases) EXPECT_EQ(TSMSHttpCall::ReadResponse(body), result) << body;
}

// Fixes the process time zone for each test to Central European time with its summer rule, so
// local dates turn into the same UTC texts on every machine; TearDown puts back the earlier
// setting.
class MailJobDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    oldTz_ = tz ? tz : "";
    // Kept apart from oldTz_ so that an unset TZ is unset again afterwards, rather than being set
    // to an empty value.
    hadTz_ = tz != nullptr;
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  }
  void TearDown() override {
    if (hadTz_)
      ::setenv("TZ", oldTz_.c_str(), 1);
    else
      ::unsetenv("TZ");
  }
  std::string oldTz_;
  bool hadTz_ = false;
};

TEST_F(MailJobDocuments, AddRequestByteForByte) {
  TRequestEMailNotificationAdd r;
  r.UserName = "anna";
  r.Password = "Passwört";
  r.Identifier = "PARD";
  r.Sender = "Quovix <erinnerung@quovix.invalid>";
  r.Subject = "Ihre Erinnerung an \"A & B\"";
  r.GeneratedDate = EncodeDate(2024, 3, 1) + EncodeTime(18, 0, 0);
  r.RemindDate = EncodeDate(2024, 3, 1) + EncodeTime(18, 15, 0);
  r.MessageText = "Text";
  // Local 18:00 on 1 March is winter time, UTC+1, so GENERATEDDATE reads 17:00:00.000Z and the
  // 18:15 reminder 17:15. The document uses CRLF line ends and two-space indents, escapes "<",
  // ">", quotes and "&" in texts, and carries the password only as a 32-digit hex value, never as
  // written.
  EXPECT_EQ(TWriterRequestEMailNotificationAdd(r).Text(),
            "<?xml version='1.0' encoding='utf-8'?>\r\n"
            "<REQUEST xmlns=\"http://service.quovix.invalid/reminder/addJob\">\r\n"
            "  <AUTH>\r\n    <USERNAME>anna</USERNAME>\r\n    <PASSWORD>B2C8CF1247914BC74476EB1C46AA07A9</PASSWORD>\r\n"
            "  </AUTH>\r\n  <HEADER>\r\n    <ID>PARD</ID>\r\n"
            "    <SENDER>Quovix &lt;erinnerung@quovix.invalid&gt;</SENDER>\r\n"
            "    <SUBJECT>Ihre Erinnerung an &quot;A &amp; B&quot;</SUBJECT>\r\n"
            "    <GENERATEDDATE>2024-03-01T17:00:00.000Z</GENERATEDDATE>\r\n"
            "    <REMINDDATE>2024-03-01T17:15:00.000Z</REMINDDATE>\r\n  </HEADER>\r\n"
            "  <MESSAGETEXT>Text</MESSAGETEXT>\r\n</REQUEST>");
}

TEST_F(MailJobDocuments, DeleteRequestLeavesEmptyElementsOut) {
  TRequestEMailNotificationDelete r;
  r.UserName = "";
  r.Password = "geheim";
  r.TriggerId = "T-17";
  // An empty UserName drops the USERNAME element entirely while AUTH still holds PASSWORD; the
  // trigger id follows AUTH directly, with no HEADER.
  EXPECT_EQ(TWriterRequestEMailNotificationDelete(r).Text(),
            "<?xml version='1.0' encoding='utf-8'?>\r\n"
            "<REQUEST xmlns=\"http://service.quovix.invalid/reminder/removeJob\">\r\n"
            "  <AUTH>\r\n    <PASSWORD>E8636EA013E682FAF61F56CE1CB1AB5C</PASSWORD>\r\n  </AUTH>\r\n"
            "  <TRIGGERID>T-17</TRIGGERID>\r\n</REQUEST>");
}

// An unprefixed RESPONSE yields nothing at all. "successful" counts when it reads "true" in any
// case or "1", and is false when missing or anything else, while the trigger id is still read.
// With the upper-case prefix only the flag comes through. Each error becomes a "code=text" line,
// lines joined by CRLF, and a blank text becomes "empty".
TEST(MailJobResponses, ReadersOnEveryCase) {
  struct TCase {
    const char* body;
    bool successful;
    const char* message;
    const char* trigger;
    const char* errors;
  } cases[] = {
      {"<rem:RESPONSE xmlns:rem='u' successful='true'><rem:OK triggerId='T1'>fertig</rem:OK></rem:RESPONSE>", true,
       "fertig", "T1", ""},
      {"<REM:RESPONSE xmlns:REM='u' successful='TRUE'><REM:OK triggerId='T1'/></REM:RESPONSE>", true, "", "", ""},
      {"<RESPONSE successful='true'><OK triggerId='T1'/></RESPONSE>", false, "", "", ""},
      {"<rem:RESPONSE xmlns:rem='u'><rem:OK triggerId='T1'/></rem:RESPONSE>", false, "", "T1", ""},
      {"<rem:RESPONSE xmlns:rem='u' successful='1'/>", true, "", "", ""},
      {"<rem:RESPONSE xmlns:rem='u' successful='ja'/>", false, "", "", ""},
      {"<rem:RESPONSE xmlns:rem='u' successful='false'><rem:ERRORS><rem:ERROR errorcode='410'>Login falsch"
       "</rem:ERROR><rem:ERROR errorcode='210'> </rem:ERROR></rem:ERRORS></rem:RESPONSE>",
       false, "", "", "410=Login falsch\r\n210=empty"},
      {"kaputt <<", false, "", "", ""},
      {"", false, "", "", ""},
  };
  for (const TCase& c : cases) {
    // A fresh response for each case, so no field can carry over from the case before.
    TResponseEMailNotificationAdd r;
    TReaderResponseEMailNotificationBaseAdd::Read(c.body, r);
    EXPECT_EQ(r.Successful, c.successful) << c.body;
    EXPECT_EQ(r.Message, c.message) << c.body;
    EXPECT_EQ(r.TriggerId, c.trigger) << c.body;
    EXPECT_EQ(r.ErrorText(), c.errors) << c.body;
  }
}

// HasCode compares the whole number before "=": 410 is found, but 220 does not match inside "2200"
// and 41 does not match the start of "410".
TEST(MailJobResponses, CodesAreFoundByTheirNamePart) {
  TResponseEMailNotificationDelete r;
  r.Errors = {"410=falsch", "2200=x"};
  EXPECT_TRUE(r.HasCode(410));
  EXPECT_FALSE(r.HasCode(220));
  EXPECT_FALSE(r.HasCode(41));
}

// With the fixed seed 7, every run mutates the same 2000 copies of a valid answer, four random
// bytes each; both readers only have to return, and their results are not checked.
TEST(MailJobResponses, GarbageNeverCrashesTheReaders) {
  std::mt19937 rng(7);
  const std::string seed =
      "<rem:RESPONSE xmlns:rem='u' successful='true'><rem:OK triggerId='T'>x</rem:OK><rem:ERRORS>"
      "<rem:ERROR errorcode='1'>y</rem:ERROR></rem:ERRORS></rem:RESPONSE>";
  for (int i = 0; i < 2000; ++i) {
    std::string s = seed;
    for (int k = 0; k < 4; ++k) s[rng() % s.size()] = static_cast<char>(rng() % 256);
    TResponseEMailNotificationAdd r;
    TReaderResponseEMailNotificationBaseAdd::Read(s, r);
    (void)TSMSHttpCall::ReadResponse(s);
  }
}

// A run of four CRLFs shrinks to two, keeping one blank line between paragraphs, and blanks around
// the text are trimmed.
TEST(MailJobText, WrappedAndBlankRunsShortened) {
  EXPECT_EQ(EMailJobMessageText("a\r\n\r\n\r\n\r\nb"), "a\r\n\r\nb");
  EXPECT_EQ(EMailJobMessageText("  x  "), "x");
}

}  // namespace
