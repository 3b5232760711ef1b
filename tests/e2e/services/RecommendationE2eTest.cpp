// The real Quovix against the served demo data and a real SMTP server on
// loopback: "Quovix weiterempfehlen..." opens the window, the user fills it
// in like a user would, and the mail arrives with the right headers and the
// wrapped body.
#include <gtest/gtest.h>

#include "core/StrUtils.h"
#include "support/ServicesE2eSuite.h"

namespace {

class RecommendationE2eTest : public TServicesE2eTest {
 protected:
  void SetUp() override { SetUpWith({}, ""); }
};

TEST_F(RecommendationE2eTest, ProgramRecommendationArrivesAtTheMailServer) {
  pid_t guide = -1;
  const std::string main = StartGuide(guide);
  Shot("guide");
  ASSERT_FALSE(main.empty());
  Sh("xdotool windowfocus --sync " + main + " key --clearmodifiers alt+d");
  Sh("xdotool key --clearmodifiers q");
  Shot("menu");
  const std::string window = AwaitWindow(guide, "Programm weiterempfehlen");
  ASSERT_FALSE(window.empty());
  Sh("xdotool windowfocus --sync " + window);
  Sh("xdotool type --delay 10 'Anna Muster'");
  Sh("xdotool key Tab");
  Sh("xdotool type --delay 10 'anna@example.org'");
  Sh("xdotool key Tab");
  Sh("xdotool type --delay 10 'bob@example.org'");
  Shot("filled");
  Sh("xdotool key --clearmodifiers alt+s");
  const std::string info = AwaitWindow(guide, "Information");
  ASSERT_FALSE(info.empty());
  Shot("sent");
  WaitFor([&] {
    Sh("xdotool windowfocus --sync " + info + " key Return 2>/dev/null");
    return WindowOf(guide, "Information").empty();
  }, kWait);
  EXPECT_TRUE(WaitFor([&] { return WindowOf(guide, "Programm weiterempfehlen").empty(); }, kWait));

  ASSERT_EQ(peer.Mails().size(), 1u);
  const std::string parsed = ParsedMail(peer.Mails()[0]);
  EXPECT_TRUE(parsed.starts_with("Date|From|To|Subject|MIME-Version|Content-Type|Content-Transfer-Encoding\n"
                                 "Anna Muster\nanna@example.org\nbob@example.org\nIch empfehle dir Quovix! ;-)\n"
                                 "<Hier die eigene Nachricht eingeben - Beispiel:>\nHallo,\n"))
      << parsed;
  EXPECT_TRUE(parsed.ends_with("\nGrüße, \nAnna Muster\n")) << parsed;
  EXPECT_EQ(parsed.find("\n-- \n"), std::string::npos);
  for (const std::string& line : SplitLines(parsed.substr(parsed.find("<Hier")))) {
    size_t chars = 0;
    for (unsigned char c : line) chars += (c & 0xC0) != 0x80;
    EXPECT_LE(chars, 76u) << line;
  }
  // The check box was left clear: no sender is kept.
  std::string ini;
  TryReadWholeFile(app + "/Quovix.ini", ini);
  EXPECT_EQ(ini.find("OwnEmailSenderName=Anna"), std::string::npos) << ini;
}

}  // namespace
