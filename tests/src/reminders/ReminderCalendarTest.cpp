// The calendar entry of kind 4: well-formed iCalendar that data cannot break.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "reminders/ReminderCalendar.h"
#include "reminders/ReminderTestData.h"
#include "support/TestHelpers.h"

namespace fs = std::filesystem;

namespace {
std::unique_ptr<TOrvanoReminderNote> Note(const std::string& caption) {
  // The note is of kind 4. Its 20:05 time and 20:15 start give the alarm offset checked below.
  auto n = MakeNote(caption, EncodeDateTime(2026, 12, 14, 20, 5, 0), 4);
  n->StartTime = EncodeDateTime(2026, 12, 14, 20, 15, 0);
  n->Duration = 90;
  // CRLF, a semicolon and a backslash in the text exercise escaping outside SUMMARY too.
  n->Text = caption + "\r\nDas Erste\r\nMit Ä, Ö; und \\";
  return n;
}

// Python's standard library unfolds the lines and checks the structure; it
// prints the unescaped SUMMARY.
std::string PythonSummary(const std::string& path) {
  // The script asserts that no bare LF appears and unfolds lines that start with a space. It
  // checks BEGIN/END nesting and that no property repeats inside VEVENT, then prints SUMMARY
  // (unescaped), LOCATION and UID joined by "|".
  const std::string script = R"PY(
import re, sys
data = open(sys.argv[1], 'rb').read()
assert b'\n' not in data.replace(b'\r\n', b''), 'bare line feed'
text = data.decode('utf-8')
lines = []
for raw in text.split('\r\n')[:-1]:
    if raw.startswith(' '):
        lines[-1] += raw[1:]
    else:
        lines.append(raw)
stack, props = [], {}
for l in lines:
    m = re.match(r'^([A-Z-]+)(;[^:]*)?:(.*)$', l)
    assert m, 'bad line ' + l
    name, value = m.group(1), m.group(3)
    if name == 'BEGIN': stack.append(value)
    elif name == 'END': assert stack.pop() == value
    elif stack == ['VCALENDAR', 'VEVENT']:
        assert name not in props, 'repeated ' + name
        props[name] = value
assert not stack
def unescape(v):
    return re.sub(r'\\([\\;,nN])', lambda m: '\n' if m.group(1) in 'nN' else m.group(1), v)
sys.stdout.write(unescape(props['SUMMARY']) + '|' + props['LOCATION'] + '|' + props['UID'])
)PY";
  const std::string scriptPath = path + ".py";
  WriteFileAtomic(scriptPath, script);
  std::string out;
  // stderr is merged, so a failed assertion shows up in the compared output instead of a silent
  // mismatch.
  if (FILE* p = ::popen(("python3 " + scriptPath + " " + path + " 2>&1").c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

TEST(ReminderCalendar, TitleWithLineBreakStaysInsideSummary) {
  fs::path folder;
  ASSERT_TRUE(MakeTestFolder("quovix-ics-", folder));
  // Unescaped, these CRLFs would inject an ATTENDEE line and an early END:VEVENT, and the parser's
  // nesting or property check would fail.
  std::string longTitle = "Böse\r\nATTENDEE:mailto:x@y\r\nEND:VEVENT; und, ";
  // Twenty repeats make the title span many folded lines.
  for (int i = 0; i < 20; ++i) longTitle += "ÄÖÜ-Langer Titel ";
  const auto note = Note(longTitle);
  const std::string text = ReminderCalendarText(*note, false, 0);
  for (const std::string& line : SplitString(text, '\n')) {
    // The split is on LF only, so each part keeps its CR.
    EXPECT_LE(line.size(), 76u) << line;  // 75 octets and the CR
  }
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  const std::string path = (folder / "t.ics").string();
  WriteFileAtomic(path, text);
  const std::string parsed = PythonSummary(path);
  // An escaped CRLF comes back from the parser as a single "\n".
  const std::string expectedTitle = ReplaceAll(longTitle, "\r\n", "\n");
  EXPECT_EQ(parsed, expectedTitle + "|TV Sendung|" + ReminderCalendarUid(*note));
  // The alarm is 10 minutes: the 20:05 note time subtracted from the 20:15 start. Duration 90
  // gives PT90M.
  EXPECT_NE(text.find("TRIGGER:-PT10M\r\n"), std::string::npos);
  EXPECT_NE(text.find("DURATION:PT90M\r\n"), std::string::npos);
  fs::remove_all(folder);
}

TEST(ReminderCalendar, FoldingNeverSplitsACharacter) {
  std::string line = "SUMMARY:";
  // Each "ä" is two UTF-8 bytes, so a fold at a fixed byte count could cut one in half.
  for (int i = 0; i < 100; ++i) line += "ä";
  const std::string folded = CalendarFold(line);
  for (const std::string& part : SplitString(ReplaceAll(folded, "\r\n", "\n"), '\n')) {
    EXPECT_LE(part.size(), 75u);
    EXPECT_TRUE(IsValidUtf8(part));
  }
  // Removing every CRLF plus space must restore the line exactly.
  EXPECT_EQ(ReplaceAll(folded, "\r\n ", ""), line);
  // ";", "," and "\" gain a backslash, CR and LF each become "\n", and the control byte is
  // dropped.
  EXPECT_EQ(CalendarEscape("a;b,c\\d\re\nf\x01"), "a\\;b\\,c\\\\d\\ne\\nf");
}

TEST(ReminderCalendar, StableUidAndCancellingCopy) {
  fs::path folder;
  ASSERT_TRUE(MakeTestFolder("quovix-ics-", folder));
  auto a = Note("Film");
  auto b = Note("Anderer Titel");
  b->Aid = "a1";
  b->ChannelId = "ard";
  // The caption, Aid and ChannelId differ, yet the UID stays the same. A one-minute shift of the
  // start changes it.
  EXPECT_EQ(ReminderCalendarUid(*a), ReminderCalendarUid(*b));
  b->StartTime += kOneMinute;
  EXPECT_NE(ReminderCalendarUid(*a), ReminderCalendarUid(*b));

  std::vector<std::string> opened;
  // The opener returns an error text; the empty string means the open succeeded.
  TReminderCalendar calendar(folder.string(), [&](const std::string& p) {
    opened.push_back(p);
    return std::string();
  });
  std::string error;
  ASSERT_TRUE(calendar.Add(*a, error));
  const std::string ours = calendar.PathOf(*a, false);
  ASSERT_EQ(opened, std::vector<std::string>{ours});
  EXPECT_EQ(ExtractFilePath(ours), folder.string() + "/");
  ASSERT_TRUE(calendar.Remove(*a));
  EXPECT_FALSE(FileExists(ours));
  // Remove deletes the note's file and opens a second file, a cancellation carrying SEQUENCE:1 and
  // the same UID.
  const std::string cancel = ReadWholeFile(opened.at(1));
  EXPECT_NE(cancel.find("METHOD:CANCEL\r\n"), std::string::npos);
  EXPECT_NE(cancel.find("SEQUENCE:1\r\n"), std::string::npos);
  EXPECT_NE(cancel.find("UID:" + ReminderCalendarUid(*a) + "\r\n"), std::string::npos);

  // A non-empty opener result makes Add fail and passes that text out as the error.
  TReminderCalendar failing(folder.string(), [](const std::string&) { return std::string("xdg-open: fehlt"); });
  EXPECT_FALSE(failing.Add(*a, error));
  EXPECT_EQ(error, "xdg-open: fehlt");
  fs::remove_all(folder);
}
}  // namespace
