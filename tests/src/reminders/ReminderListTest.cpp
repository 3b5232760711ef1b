// The reminder file byte for byte, its reading rules, and the texts per kind.
#include <gtest/gtest.h>

#include <functional>

#include "reminders/ReminderListFile.h"
#include "reminders/ReminderTestData.h"

namespace {
// Base day for all times below; EncodeTime adds a fraction of it.
const TDateTime kDay = EncodeDate(2026, 12, 14);

TEST(ReminderListFile, GoldenBytesForMidnightAndMarkupCharacters) {
  TOrvanoReminderList list;
  auto late = std::make_unique<TOrvanoReminderNote>();
  late->RemindTime = kDay + EncodeTime(20, 10, 0);
  late->StartTime = kDay + EncodeTime(20, 15, 0);
  late->Text = "Tom & Jerry <neu>";
  late->Caption = "Tom & Jerry";
  late->Aid = "a2";
  late->ChannelId = "ZDF";
  late->ChannelName = "ZDF";
  // Kind 0 and a zero duration are left out of the output, as the expected text shows, while kind
  // 1 and 30 are written.
  late->RemindKind = 0;
  late->AtDay = kDay;
  list.Add(std::move(late));
  auto midnight = std::make_unique<TOrvanoReminderNote>();
  // A remind time exactly at midnight is written as the date alone, without a time.
  midnight->RemindTime = kDay;
  midnight->StartTime = kDay + EncodeTime(0, 5, 0);
  midnight->Duration = 30;
  midnight->Text = "Um Mitternacht";
  midnight->Caption = "Mitternacht";
  midnight->Aid = "a1";
  midnight->ChannelId = "ARD";
  midnight->ChannelName = "Das Erste";
  midnight->RemindKind = 1;
  // The start falls five minutes after midnight, so its TV day is the day before.
  midnight->AtDay = kDay - 1;
  // Added second but reminding earlier, so it is written first: the list keeps remind-time order.
  list.Add(std::move(midnight));

  // CRLF line ends, two-space indents and escaped &, < and > are all part of the byte format.
  const std::string expected =
      "<REMINDERLIST>\r\n"
      "  <REMINDERNODE>\r\n"
      "    <REMINDTIME>14.12.2026</REMINDTIME>\r\n"
      "    <STARTTIME>14.12.2026 00:05:00</STARTTIME>\r\n"
      "    <DURATION>30</DURATION>\r\n"
      "    <TEXT>Um Mitternacht</TEXT>\r\n"
      "    <CAPTION>Mitternacht</CAPTION>\r\n"
      "    <AID>a1</AID>\r\n"
      "    <CHANNELID>ARD</CHANNELID>\r\n"
      "    <CHANNELNAME>Das Erste</CHANNELNAME>\r\n"
      "    <REMINDTYPE>1</REMINDTYPE>\r\n"
      "    <ATDAY>13.12.2026</ATDAY>\r\n"
      "  </REMINDERNODE>\r\n"
      "  <REMINDERNODE>\r\n"
      "    <REMINDTIME>14.12.2026 20:10:00</REMINDTIME>\r\n"
      "    <STARTTIME>14.12.2026 20:15:00</STARTTIME>\r\n"
      "    <TEXT>Tom &amp; Jerry &lt;neu&gt;</TEXT>\r\n"
      "    <CAPTION>Tom &amp; Jerry</CAPTION>\r\n"
      "    <AID>a2</AID>\r\n"
      "    <CHANNELID>ZDF</CHANNELID>\r\n"
      "    <CHANNELNAME>ZDF</CHANNELNAME>\r\n"
      "    <ATDAY>14.12.2026</ATDAY>\r\n"
      "  </REMINDERNODE>\r\n"
      "</REMINDERLIST>\r\n";
  const std::string bytes = ReminderListFileText(list);
  EXPECT_EQ(bytes, expected);

  TOrvanoReminderList back;
  const TReminderReadResult r = ReadReminderListText(bytes, back);
  ASSERT_TRUE(r.rootOk);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Items(1)->Text, "Tom & Jerry <neu>");
  EXPECT_EQ(back.Items(0)->RemindTime, kDay);
  // Writing the read list again gives the same bytes, so reading keeps everything the writer
  // emits.
  EXPECT_EQ(ReminderListFileText(back), expected);
  // Ids are assigned when notes are built, not stored, so the read-back note gets a new one.
  EXPECT_NE(back.Items(0)->Id, list.Items(0)->Id);
}

// One row of the reading table: the input text, the expected root verdict and count, and an
// optional check on the first note.
struct TReadCase {
  const char* name;
  std::string text;
  bool rootOk;
  int count;
  std::function<void(TOrvanoReminderNote&)> check;
};

// Wraps extra fields into one full node. Its start at 01:30 falls after midnight, so a missing
// ATDAY must resolve to the day before the start's date.
std::string Node(const std::string& inner) {
  return "<REMINDERLIST><REMINDERNODE><REMINDTIME>14.12.2026 20:00:00</REMINDTIME>"
         "<STARTTIME>15.12.2026 01:30:00</STARTTIME><CAPTION>X</CAPTION><CHANNELNAME>Das Erste</CHANNELNAME>" +
         inner + "</REMINDERNODE></REMINDERLIST>";
}

TEST(ReminderListFile, ReadingTable) {
  const std::vector<TReadCase> cases = {
      {"wrong root", "<reminderlist><REMINDERNODE><CAPTION>X</CAPTION></REMINDERNODE></reminderlist>", false, 0, {}},
      {"not xml", "Kaputt", false, 0, {}},
      {"blank", " \r\n", true, 0, {}},
      {"other children skipped", "<REMINDERLIST><reminderNode/><REMINDERNOTE/></REMINDERLIST>", true, 0, {}},
      {"REMINDTYPE 9", Node("<REMINDTYPE>9</REMINDTYPE><ATDAY>14.12.2026</ATDAY><CHANNELID>ARD</CHANNELID>"), true, 1,
       [](TOrvanoReminderNote& n) {
         EXPECT_EQ(n.RemindKind, 1);
         EXPECT_EQ(n.ChannelId, "ARD");
       }},
      {"REMINDTYPE -1", Node("<REMINDTYPE>-1</REMINDTYPE>"), true, 1,
       [](TOrvanoReminderNote& n) { EXPECT_EQ(n.RemindKind, 1); }},
      {"no ATDAY: the TV day of the start", Node(""), true, 1,
       [](TOrvanoReminderNote& n) { EXPECT_EQ(n.AtDay, kDay); }},
      {"empty CHANNELID", Node("<CHANNELID></CHANNELID>"), true, 1,
       [](TOrvanoReminderNote& n) { EXPECT_EQ(n.ChannelId, "Das Erste"); }},
      {"bad DURATION", Node("<DURATION>3x</DURATION><REMINDTYPE>4</REMINDTYPE>"), true, 1,
       [](TOrvanoReminderNote& n) {
         EXPECT_EQ(n.Duration, 0);
         EXPECT_EQ(n.RemindKind, 4);
       }},
      {"missing fields", "<REMINDERLIST><REMINDERNODE></REMINDERNODE></REMINDERLIST>", true, 1,
       [](TOrvanoReminderNote& n) {
         EXPECT_EQ(n.RemindTime, 0);
         EXPECT_EQ(n.Caption, "");
         EXPECT_EQ(n.RemindKind, 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOrvanoReminderList list;
    const TReminderReadResult r = ReadReminderListText(c.text, list);
    EXPECT_EQ(r.rootOk, c.rootOk);
    ASSERT_EQ(list.Count(), c.count);
    // Only cases with a check reach this, and all of them expect one note.
    if (c.check) c.check(*list.Items(0));
  }
}

// For every third offset, reads the text truncated there and a copy with that byte XORed with
// 0xA5. Results are ignored: the test only needs every call to return.
TEST(ReminderListFile, HostileBytesNeverCrash) {
  std::string seed = Node("<DURATION>5</DURATION>");
  for (size_t cut = 0; cut < seed.size(); cut += 3) {
    TOrvanoReminderList list;
    ReadReminderListText(seed.substr(0, cut), list);
    std::string flipped = seed;
    flipped[cut] = static_cast<char>(flipped[cut] ^ 0xA5);
    ReadReminderListText(flipped, list);
  }
}

TEST(ReminderList, SortedAndPopDueWithLookAhead) {
  TOrvanoReminderList list;
  const TDateTime now = kDay + 0.5;
  list.Add(MakeNote("b", now + 10 * kOneSecond));
  list.Add(MakeNote("a", now + 0.5 * kOneSecond));
  list.Add(MakeNote("c", now + 20 * kOneSecond));
  EXPECT_EQ(list.Items(0)->Caption, "a");
  // With a one-second look-ahead, "a" at half a second is due and "b" at 10 seconds is not, so the
  // second call finds nothing.
  auto due = list.PopDue(1, now);
  ASSERT_TRUE(due);
  EXPECT_EQ(due->Caption, "a");
  EXPECT_FALSE(list.PopDue(1, now));
  EXPECT_EQ(list.IndexOfId(list.Items(1)->Id), 1);
  TOrvanoReminderList copy;
  // Copies keep the ids but are separate objects.
  copy.AssignCopies(list);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Items(0)->Id, list.Items(0)->Id);
  EXPECT_NE(copy.Items(0), list.Items(0));
}

TEST(MakeReminder, Table) {
  const TDateTime start = kDay + EncodeTime(1, 30, 0);
  {
    SCOPED_TRACE("01:30 with day 0 belongs to the day before");
    // Kind 1 with 10 minutes ahead gives a remind time of 01:20. Day 0 derives the TV day from the
    // start, the day before; a nonzero day is taken as it stands.
    auto n = MakeReminder(*MakeTelecast("Nachtfilm", start), 1, 10, 0);
    EXPECT_EQ(n->AtDay, kDay - 1);
    EXPECT_EQ(n->RemindTime, start - 10 * kOneMinute);
    // The 45 minutes come from the test telecast, as the 20.15 to 21.00 in the kind-5 text shows.
    EXPECT_EQ(n->Duration, 45);
    EXPECT_EQ(MakeReminder(*MakeTelecast("Nachtfilm", start), 1, 10, kDay + 3)->AtDay, kDay + 3);
  }
  {
    SCOPED_TRACE("kind 3: 120 characters with umlauts");
    std::string title;
    // "ä" is two bytes but one code point. The SMS text cuts the 120-point title to 97 points plus
    // "...", which is 100, and the channel to 12 points plus "...".
    for (int i = 0; i < 120; ++i) title += (i % 2 ? "ä" : "o");
    auto n = MakeReminder(*MakeTelecast(title, kDay + 0.8, "SAT1", "Ein sehr langer Sendername"), 3, 5, 0);
    std::string first97;
    for (int i = 0; i < 97; ++i) first97 += (i % 2 ? "ä" : "o");
    // kDay + 0.8 is 19.2 hours into the day, hence 19:12:00.
    EXPECT_EQ(n->Text, "Erinnerung: 14.12.2026 19:12:00 - \"" + first97 + "...\" auf Ein sehr lan... - Ihr Quovix-Team");
  }
  {
    SCOPED_TRACE("kind 5: empty fields skipped");
    // The title's surrounding spaces are trimmed in the mail text.
    auto tc = MakeTelecast("  Der Film  ", kDay + EncodeTime(20, 15, 0));
    auto n = MakeReminder(*tc, 5, 5, 0);
    EXPECT_EQ(n->Text,
              "Sie wollten an folgende Sendung erinnert werden:\r\n\r\nDer Film\r\n\r\n"
              "Das Erste, Montag, 14. Dezember 2026, 20.15 bis 21.00 (45 Min.)\r\n\r\n"
              "--\r\nDiese Nachricht wurde Ihnen zugestellt über Quovix - das Internet-Programm!\r\n\r\n"
              "Quovix ist komplett kostenlos!\r\n\r\nWeitere Informationen finden Sie hier: https://www.quovix.de/");
  }
  {
    SCOPED_TRACE("kinds 0 to 2: markup characters escaped");
    // The channel name is escaped as well as the title; the title is wrapped in bold inside the
    // "title" link.
    auto n = MakeReminder(*MakeTelecast("Tom & Jerry <b>", kDay + EncodeTime(20, 15, 0), "X", "A<B"), 2, 5, 0);
    EXPECT_EQ(n->Text,
              "Sie wollten an folgende Sendung erinnert werden:<br>14.12.2026 20:15:00 auf A&lt;B<br><br>"
              "<a href=\"title\"><b>Tom &amp; Jerry &lt;b&gt;</b></a>");
  }
  {
    SCOPED_TRACE("kind 4: the lines of the telecast");
    auto tc = MakeTelecast("Krimi", kDay + 0.8);
    tc->SetUt("Der Fall");
    tc->SetFolge("3");
    tc->SetHinweis("Neu");
    // Unlike kind 5, the empty fields in kind 4 keep their lines, giving the run of blank lines
    // before the hint.
    EXPECT_EQ(MakeReminder(*tc, 4, 5, 0)->Text, "Krimi\r\nDer Fall (Folge 3)\r\nDas Erste\r\n\r\n\r\n\r\n\r\nNeu");
  }
}

TEST(ReminderTexts, ShortenByCodePoints) {
  EXPECT_EQ(ShortenText("abc", 3), "abc");
  // The limit counts code points and includes the dots: four points don't fit in 3, leaving only
  // "...", while "äöüßx" in 4 keeps one point before the dots.
  EXPECT_EQ(ShortenText("äöüß", 3), "...");
  EXPECT_EQ(ShortenText("äöüßx", 4), "ä...");
  EXPECT_EQ(ShortenText("äöüß", 4), "äöüß");
}

TEST(ReminderTexts, StoredMarkupPassesWhitelistOnly) {
  // Only br, b and the exact "title" link pass. Other tags and bare & are escaped, while the
  // existing &amp; stays as it is.
  EXPECT_EQ(SafeReminderMarkup("<script>x</script><br><b>y</b> &amp; & <a href=\"title\"><b>T</b></a>"),
            "&lt;script&gt;x&lt;/script&gt;<br><b>y</b> &amp; &amp; <a href=\"title\"><b>T</b></a>");
  // A link with any other href has its opening tag escaped, while the closing tag passes.
  EXPECT_EQ(SafeReminderMarkup("<a href=\"http://x\">x</a>"), "&lt;a href=\"http://x\"&gt;x</a>");
  auto n = MakeNote("T", kDay);
  n->ChannelName.clear();
  n->Text = "x<br><a href=\"title\"><b>T</b></a>";
  // Notification markup unwraps the title link and keeps its bold content; the channel name is
  // cleared so the result holds only the text.
  EXPECT_EQ(NotificationMarkup(*n), "x<br><b>T</b>");
}

TEST(ReminderTexts, SixteenMissedListTenAndTheRest) {
  std::vector<std::unique_ptr<TOrvanoReminderNote>> notes;
  std::vector<const TOrvanoReminderNote*> view;
  std::string expected = "Sie haben folgenden Erinnerungen verpasst:\r\n";
  for (int i = 0; i < 16; ++i) {
    notes.push_back(MakeNote("S" + std::to_string(i), kDay + EncodeTime(10, i, 0)));
    view.push_back(notes.back().get());
    // Only the first ten become lines; i stays below 10, so the minute needs one digit.
    if (i < 10) expected += "\r\n14.12.2026 10:0" + std::to_string(i) + ":00 - S" + std::to_string(i);
  }
  // 16 minus the ten listed gives the 6 in the tail.
  expected += "\r\n\r\nund 6 weitere";
  EXPECT_EQ(MissedRemindersText(view), expected);
  // Fifteen are all listed with no tail, so cutting to ten starts only above fifteen.
  view.resize(15);
  const std::string all = MissedRemindersText(view);
  EXPECT_NE(all.find(" - S14"), std::string::npos);
  EXPECT_EQ(all.find("weitere"), std::string::npos);
}
}  // namespace
