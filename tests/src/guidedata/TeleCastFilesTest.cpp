/*
 * Tests the writing and reading of protected channel-day files: the saver's exact XML text, the
 * encrypt-and-compress layer around it, and the reader's handling of odd, damaged and oversized
 * input. Data goes from a TTeleCastingList through TTeleCastsSaver or WriteChannelFile to a string
 * or file, and back through TTypeManagerChannel into a TChannel. Golden fixtures under the source
 * tree pin the byte layout, while temporary folders named with the process id hold the files
 * written during a test. LogCapture opens a logging target for one case so the reader's log lines
 * can be searched.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "crypt/KryptHelper.h"

#include <filesystem>
#include <functional>

#include "core/FileUtils.h"
#include "crypt/KryptUtils.h"
#include "guidedata/ChannelDayPath.h"
#include "guidedata/GuideTestData.h"
#include "guidedata/TeleCastFiles.h"
#include "logging/Logging.h"

namespace {

// Fixtures are found relative to the source directory given at build time, so the tests run from
// any build folder.
const std::string kFixtures = std::string(QUOVIX_SOURCE_DIR) + "/tests/src/guidedata/fixtures/";
// Writers and readers use this one phrase unless a case deliberately passes a wrong or blank one.
constexpr const char* kPassPhrase = "Test-Passphrase";

std::string TempFolder(const std::string& name) {
  // The process id in the name keeps parallel test runs apart, and the folder is wiped first so
  // leftovers from an aborted run cannot change the results.
  auto dir = std::filesystem::temp_directory_path() / ("quovix-guidedata-" + name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

// The fixture day: one telecast with every field, one with the bare minimum
// starting at midnight.
void FixtureList(TTeleCastingList& list) {
  list.Add(FullTeleCasting());
  // A date without a time part means midnight of the 4th, which by the six o'clock broadcast day
  // still belongs to the file's day, the 3rd.
  auto plain = PlainTeleCasting("A1002", EncodeDate(2026, 12, 4), 15);
  plain->SetSenderName("ARD");
  list.Add(std::move(plain));
}

// Builds the root, channel and header elements with CRLF line ends and the indentation the saver
// writes, so results can be compared as whole strings.
std::string Wrap(const std::string& sendungen) {
  return "<root>\r\n  <prgspalte>\r\n    <sendername>ARD</sendername>\r\n    <sendedatum>03.12.2026</sendedatum>\r\n" +
         sendungen + "  </prgspalte>\r\n</root>\r\n";
}

class LogCapture {
 public:
  // Messages go to a list that Contains reads through CopyOfList, searching each entry for a
  // substring.
  LogCapture() : FFolder(TempFolder("log")), FLog(lmAll, FFolder + "/test.log", loList, true) {}
  ~LogCapture() { std::filesystem::remove_all(FFolder); }
  bool Contains(const std::string& text) const {
    const TLogMessageList list = FLog.CopyOfList();
    for (int i = 0; i < list.Count(); ++i)
      if (list.Text(i).find(text) != std::string::npos) return true;
    return false;
  }

 private:
  // FFolder is declared before FLog and so is initialised first, which FLog's constructor needs
  // because it builds its file path from FFolder.
  std::string FFolder;
  TLogging FLog;
};

TEST(TeleCastFiles, GoldenChannelDayByteForByte) {
  TTeleCastingList list;
  FixtureList(list);
  const std::string golden = ReadWholeFile(kFixtures + "channelday.xml");
  TTeleCastsSaver saver;
  // The saved text must match the fixture byte for byte, CRLF line ends included.
  EXPECT_EQ(saver.SaveToString(list, EncodeDate(2026, 12, 3), "ARD"), golden);

  // The protected file holds exactly that text (the IV is random, so compare inside).
  const std::string folder = TempFolder("golden");
  const std::string path = ChannelDayFilePath(folder, EncodeDate(2026, 12, 3), "ARD", ".dat");
  WriteChannelFile(path, list, EncodeDate(2026, 12, 3), "ARD", kPassPhrase);
  std::string stored = ReadWholeFile(path);
  // DecryptAndDecompress rewrites the string it is given, turning the file bytes back into the XML
  // text.
  TKryptCompressionUtils::DecryptAndDecompress(stored, kPassPhrase);
  EXPECT_EQ(stored, golden);

  // With the IV of the stored fixture, our writer reproduces that file to the byte:
  // digest, compression and cipher layout all match what earlier runs wrote.
  const std::string fixture = ReadWholeFile(kFixtures + "03122026/ARD.dat");
  {
    // The IV is taken from the start of the fixture file; while this scoped source lives, the
    // writer uses those bytes instead of random ones.
    TScopedIVSource iv([&](unsigned char* out, size_t n) { std::memcpy(out, fixture.data(), n); });
    // The write stays inside the braces so the fixed IV applies to it alone.
    WriteChannelFile(path, list, EncodeDate(2026, 12, 3), "ARD", kPassPhrase);
  }
  EXPECT_EQ(ReadWholeFile(path), fixture);
  std::filesystem::remove_all(folder);
}

TEST(TeleCastFiles, EveryFieldRoundTripsThroughAStoredFile) {
  TTeleCastingList list;
  FixtureList(list);
  // A file kept from an earlier run, and one written now.
  for (const std::string& path : {kFixtures + "03122026/ARD.dat", std::string()}) {
    std::string file = path;
    std::string folder;
    if (file.empty()) {
      folder = TempFolder("roundtrip");
      file = ChannelDayFilePath(folder, EncodeDate(2026, 12, 3), "ARD", ".dat");
      WriteChannelFile(file, list, EncodeDate(2026, 12, 3), "ARD", kPassPhrase);
    }
    // An empty forced name keeps the channel name found in the file.
    TTypeManagerChannel reader("", kPassPhrase);
    auto channel = reader.LoadFile(file);
    ASSERT_TRUE(channel) << reader.LastError();
    EXPECT_EQ(channel->Name(), "ARD");
    EXPECT_EQ(channel->DateText(), "03.12.2026");
    ASSERT_EQ(channel->Telecasts().Count(), 2);
    // SameContentAs compares every field in the field table, so each value set by FullTeleCasting
    // must survive the trip.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(channel->Telecasts().Items(i)->SameContentAs(*list.Items(i))) << i;
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
}

// The channel name in the header is written as UTF-8 and telecast texts in Windows-1252, both with
// &, <, > and quotes escaped as entities.
TEST(TeleCastFiles, HeaderIsUtf8AndEscapedTelecastsAreWindows1252) {
  TTeleCastingList list;
  auto t = PlainTeleCasting("1", EncodeDateTime(2026, 12, 3, 20, 0), 15);
  t->SetTitel("Wälder & <Seen>");
  list.Add(std::move(t));
  TTeleCastsSaver saver;
  const std::string text = saver.SaveToString(list, EncodeDate(2026, 12, 3), "Süd & \"Co\"");
  EXPECT_NE(text.find("    <sendername>S\xC3\xBC" "d &amp; &quot;Co&quot;</sendername>\r\n"), std::string::npos);
  EXPECT_NE(text.find("      <titel>W\xE4lder &amp; &lt;Seen&gt;</titel>\r\n"), std::string::npos);
  // An empty channel name is written as the text unknown.
  EXPECT_NE(saver.SaveToString(TTeleCastingList(), EncodeDate(2026, 12, 3), "").find("\r\n    <sendername>unknown</sendername>\r\n"),
            std::string::npos);

  TTypeManagerChannel reader("", kPassPhrase);
  // LoadStream reads plain text without the protection layer and turns both encodings back into
  // the strings that were saved.
  auto channel = reader.LoadStream(text);
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->Name(), "Süd & \"Co\"");
  EXPECT_EQ(channel->Telecasts().Items(0)->Titel(), "Wälder & <Seen>");
}

// As the table shows, a value with no sign at all reads as 0, the sign may stand before or after
// the digits, surrounding spaces are ignored, and "6+0+" still reads as 60.
TEST(TeleCastFiles, ValueEncodings) {
  struct Offset {
    const char* text;
    int32_t value;
  } offsets[] = {{"60+", 60}, {"+60", 60}, {"-60-", -60}, {"60-", -60}, {"60", 0}, {"0", 0},
                 {"", 0},     {"x+", 0},   {"6+0+", 60},  {" 60+ ", 60}};
  for (const Offset& o : offsets) EXPECT_EQ(TeleCastOffsetFromText(o.text), o.value) << o.text;
  EXPECT_EQ(TeleCastOffsetToText(-60), "-60-");
  EXPECT_EQ(TeleCastOffsetToText(60), "60+");
  EXPECT_EQ(TeleCastOffsetToText(0), "0");

  // A whole date is written without a time part; a time part always carries seconds.
  EXPECT_EQ(TeleCastDateTimeToText(EncodeDate(2026, 12, 3)), "2026-12-03");
  EXPECT_EQ(TeleCastDateTimeToText(EncodeDateTime(2026, 12, 3, 6, 5, 9)), "2026-12-03 06:05:09");
  struct Stamp {
    const char* text;
    TDateTime value;
  } stamps[] = {{"2026-12-03", EncodeDate(2026, 12, 3)},
                {"2026-12-03 20:15:00", EncodeDateTime(2026, 12, 3, 20, 15)},
                {"2026-12-03 20:15", EncodeDateTime(2026, 12, 3, 20, 15)},
                {"2026-13-03", 0},
                {"03.12.2026", 0},
                {"2026-12-03 25:00:00", 0},
                {"2026-12-03x", 0},
                {"", 0}};
  // Any field out of range, another layout or trailing text gives 0, while a time without seconds
  // is accepted.
  for (const Stamp& s : stamps) EXPECT_EQ(TeleCastDateTimeFromText(s.text), s.value) << s.text;
  // TeleCastDateFromText reads only the day.month.year layout of the header and gives 0 for the
  // ISO layout.
  EXPECT_EQ(TeleCastDateFromText("03.12.2026"), EncodeDate(2026, 12, 3));
  EXPECT_EQ(TeleCastDateFromText("2026-12-03"), 0);
}

// The edge cases of reading, each one "sendung" (or a whole file) and what it gives.
TEST(TeleCastFiles, ReadingEdgeCases) {
  using Check = std::function<void(const TChannel&)>;
  // Each case pairs a file text and a forced channel name with the checks run on the loaded
  // channel.
  struct Case {
    const char* name;
    std::string file;
    std::string forcedName;
    Check check;
  };
  // Wraps a single sendung element in the standard header.
  auto one = [](const std::string& inner) { return Wrap("    <sendung>\r\n" + inner + "    </sendung>\r\n"); };
  // Returns the first telecast, so every case that uses it relies on the file holding at least
  // one.
  auto first = [](const TChannel& c) -> const TTeleCasting& { return *c.Telecasts().Items(0); };
  const Case cases[] = {
      {"flags need their exact text", one("<breit>16:9</breit><stereo> st </stereo><hdtv>HDTV</hdtv><dolby>dbdig</dolby>"),
       "",
       [&](const TChannel& c) {
         // A flag is set only by its exact text after trimming: 16:9 sets breit and " st " sets
         // stereo, while HDTV and dbdig leave hdtv and dolby false.
         EXPECT_TRUE(first(c).Breit());
         EXPECT_TRUE(first(c).Stereo());
         EXPECT_FALSE(first(c).Hdtv());
         EXPECT_FALSE(first(c).Dolby());
       }},
      {"16:10 is not wide", one("<breit>16:10</breit>"), "", [&](const TChannel& c) { EXPECT_FALSE(first(c).Breit()); }},
      {"live and repeat take any text", one("<live>nein</live><wh>  </wh>"), "",
       [&](const TChannel& c) {
         // live and wh are set by any text that is not blank after trimming, so even nein counts
         // as live, while a blank wh does not.
         EXPECT_TRUE(first(c).Live());
         EXPECT_FALSE(first(c).Wh());
       }},
      {"the pps_redakt block wins over direct elements",
       one("<tipp>direkt</tipp><pps_redakt><tipp>Block</tipp><titel>nicht hier</titel></pps_redakt>"), "",
       [&](const TChannel& c) {
         // When a pps_redakt block exists, its values replace the direct ones, and a titel inside
         // the block is not read, leaving the title empty.
         EXPECT_EQ(first(c).Tipp(), "Block");
         EXPECT_EQ(first(c).Titel(), "");
       }},
      {"without a block redakt values are read directly", one("<wertung>**</wertung><kategorie>Sport</kategorie>"),
       "",
       [&](const TChannel& c) {
         EXPECT_EQ(first(c).Wertung(), "**");
         EXPECT_EQ(first(c).Kategorie(), "Sport");
       }},
      {"actors in order, a missing name stays empty",
       one("<dar><darname>A</darname><rolle>R1</rolle></dar><dar><rolle>R2</rolle></dar>"), "",
       [&](const TChannel& c) {
         ASSERT_EQ(first(c).Actors().Count(), 2);
         EXPECT_EQ(first(c).Actors().Items(0)->Name(), "A");
         EXPECT_EQ(first(c).Actors().Items(1)->Name(), "");
         EXPECT_EQ(first(c).Actors().Items(1)->Role(), "R2");
       }},
      {"unparsable values become 0",
       one("<zeit>kaputt</zeit><dauermin>abc</dauermin><zeit_offset>60</zeit_offset><datum>gestern</datum>"), "",
       [&](const TChannel& c) {
         // Each unparsable value falls back to 0; an offset without a sign also reads as 0.
         EXPECT_EQ(first(c).Zeit(), 0);
         EXPECT_EQ(first(c).DauerMin(), 0);
         EXPECT_EQ(first(c).ZeitOffset(), 0);
         EXPECT_EQ(first(c).Datum(), 0);
       }},
      {"the first of repeated elements counts, values are trimmed and decoded",
       one("<titel>  A &lt;b&gt; &amp; &quot;c&quot;  </titel><titel>zweiter</titel>"), "",
       [&](const TChannel& c) { EXPECT_EQ(first(c).Titel(), "A <b> & \"c\""); }},
      {"a header alone gives a channel without telecasts", Wrap(""), "",
       [](const TChannel& c) {
         EXPECT_EQ(c.Name(), "ARD");
         EXPECT_EQ(c.Telecasts().Count(), 0);
       }},
      {"a forced name replaces the file's name and every sender", one("<sender>XYZ</sender>"), "ZDF",
       [&](const TChannel& c) {
         // The forced name replaces both the header name and the sender of every telecast.
         EXPECT_EQ(c.Name(), "ZDF");
         EXPECT_EQ(first(c).Sender(), "ZDF");
       }},
      {"\"unknown\" is no name and leaves the senders alone",
       "<root><prgspalte><sendername>UNKNOWN</sendername><sendung><sender>XYZ</sender></sendung></prgspalte></root>",
       "",
       [&](const TChannel& c) {
         // unknown is matched without regard to case, so UNKNOWN gives an empty name and the
         // senders stay as read.
         EXPECT_EQ(c.Name(), "");
         EXPECT_EQ(first(c).Sender(), "XYZ");
       }},
      {"a sendung without a header is still read",
       "<root><prgspalte><sendung><aid>1</aid></sendung><sendung><aid>2</aid></sendung></prgspalte></root>", "",
       [](const TChannel& c) { EXPECT_EQ(c.Telecasts().Count(), 2); }},
      {"a sendung full of garbage does not take the others with it",
       Wrap("    <sendung><aid>1</aid><titel>Gut</titel></sendung>\r\n"
            "    <sendung><aid>2</aid><zeit>2026-99-99 99:99</zeit><dar>x</dar><titel>&#xZZ; &amp</titel>"
            "<pps_redakt>x</pps_redakt><dauermin>99999999999</dauermin></sendung>\r\n"
            "    <sendung><aid>3</aid><titel>Auch gut</titel></sendung>\r\n"),
       "",
       [](const TChannel& c) {
         // The damaged telecast is still kept, with its bad values at 0, and the telecasts around
         // it are read in full.
         ASSERT_EQ(c.Telecasts().Count(), 3);
         EXPECT_EQ(c.Telecasts().Items(0)->Titel(), "Gut");
         EXPECT_EQ(c.Telecasts().Items(1)->Zeit(), 0);
         EXPECT_EQ(c.Telecasts().Items(1)->DauerMin(), 0);
         EXPECT_EQ(c.Telecasts().Items(2)->Titel(), "Auch gut");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new reader for each case, so no forced name carries over from one case to the next.
    TTypeManagerChannel reader(c.forcedName, kPassPhrase);
    auto channel = reader.LoadStream(c.file);
    ASSERT_TRUE(channel);
    c.check(*channel);
  }
  TTypeManagerChannel reader("", kPassPhrase);
  // Text that is not XML, or XML without a channel element, gives no channel.
  EXPECT_FALSE(reader.LoadStream("kein XML"));
  EXPECT_FALSE(reader.LoadStream("<root></root>"));
}

TEST(TeleCastFiles, WriterLeavesOutEmptyValuesButKeepsTheRedaktBlock) {
  TTeleCastingList list;
  list.Add(std::make_unique<TTeleCasting>());
  TTeleCastsSaver saver;
  // A default telecast writes only the three offsets as 0 and an empty pps_redakt block; every
  // empty text and time is left out.
  EXPECT_EQ(saver.SaveToString(list, EncodeDate(2026, 12, 3), "ARD"),
            Wrap("    <sendung>\r\n      <zeit_offset>0</zeit_offset>\r\n      <endzeit_offset>0</endzeit_offset>\r\n"
                 "      <bis_offset>0</bis_offset>\r\n      <pps_redakt>\r\n      </pps_redakt>\r\n    </sendung>\r\n"));
}

// Each broken file must give no channel without throwing, put a reason into LastError and log the
// path; CheckProtected on the same bytes must then give the same reason.
TEST(TeleCastFiles, BadFilesGiveNoChannelAndAreLogged) {
  const std::string folder = TempFolder("bad");
  TTeleCastingList list;
  FixtureList(list);
  const std::string good = folder + "/good.dat";
  WriteChannelFile(good, list, EncodeDate(2026, 12, 3), "ARD", kPassPhrase);
  const std::string bytes = ReadWholeFile(good);

  struct Case {
    const char* name;
    std::string content;  // empty: no file at all
    std::string passPhrase;
    const char* error;
  };
  std::string flipped = bytes;
  // Flipping one bit in the middle damages the payload but keeps the layout, so the hash check
  // fails rather than the format check.
  flipped[bytes.size() / 2] ^= 0x01;
  std::string noChannel = "<root></root>";
  // ProtectChannelText rewrites the string into a well-formed protected file whose XML holds no
  // channel.
  ProtectChannelText(noChannel, kPassPhrase);
  const Case cases[] = {
      {"no channel element", noChannel, kPassPhrase, "no channel in the file"},
      {"wrong pass phrase", bytes, "Falsch", "Wrong Hash"},
      {"one damaged byte", flipped, kPassPhrase, "Wrong Hash"},
      {"cut off", bytes.substr(0, bytes.size() - 5), kPassPhrase, "Invalid file format"},
      {"empty file", std::string("\0", 0) + "", kPassPhrase, ""},
      {"plain text instead of a protected file", "<root></root>", kPassPhrase, "Invalid file format"},
      {"empty pass phrase", bytes, "   ", "Passphrase is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, because every case loads the same path and only a fresh log
    // proves that this case wrote the line.
    LogCapture log;
    const std::string path = folder + "/case.dat";
    WriteFileAtomic(path, c.content);
    TTypeManagerChannel reader("ARD", c.passPhrase);
    std::unique_ptr<TChannel> channel;
    EXPECT_NO_THROW(channel = reader.LoadFile(path));
    EXPECT_FALSE(channel);
    EXPECT_NE(reader.LastError().find(c.error), std::string::npos) << reader.LastError();
    EXPECT_TRUE(log.Contains("TTypeManagerChannel.LoadFile: " + path));
    // The check of a download agrees with the reader, reason included.
    const std::string loadError = reader.LastError();
    EXPECT_FALSE(reader.CheckProtected(c.content));
    EXPECT_EQ(reader.LastError(), loadError);
  }
  LogCapture log;
  TTypeManagerChannel reader("ARD", kPassPhrase);
  // A missing file gives no channel but, unlike a damaged one, writes no log line.
  EXPECT_FALSE(reader.LoadFile(folder + "/missing.dat"));
  EXPECT_FALSE(log.Contains("missing.dat"));
  // The same reader still loads a good file after all that.
  EXPECT_TRUE(reader.LoadFile(good));
  EXPECT_TRUE(reader.CheckProtected(bytes));
  std::filesystem::remove_all(folder);
}

TEST(TeleCastFiles, PassPhraseComesFromTheSettingsOnce) {
  const std::string folder = TempFolder("phrase");
  TTeleCastingList list;
  FixtureList(list);
  const std::string path = folder + "/ARD.dat";
  WriteChannelFile(path, list, EncodeDate(2026, 12, 3), "ARD", kPassPhrase);
  // The setting carries spaces around the phrase, and the file still loads, so the reader trims
  // the phrase it takes from the settings.
  TTVGuideFileSettings::SetPassPhrase(std::string("  ") + kPassPhrase + " ");
  TTypeManagerChannel reader;
  // Clearing the setting right after construction shows that the reader copied the phrase when it
  // was made; a reader made later has none and fails.
  TTVGuideFileSettings::SetPassPhrase("");
  EXPECT_TRUE(reader.LoadFile(path));  // taken when the reader was made
  EXPECT_FALSE(TTypeManagerChannel().LoadFile(path));
  std::filesystem::remove_all(folder);
}

}  // namespace

// DataText removes the listed bidirectional control characters but keeps their neighbours, leaves
// a trailing incomplete sequence as it is, and cuts long text to at most kMaxDataTextBytes without
// splitting a multibyte character.
TEST(DataText, DropsBidiControlsAndCutsAtACharacterBoundary) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"Tatort", "Tatort"},
      {"Caf\xC3\xA9 \xE2\x80\x93 Nachrichten \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x80\x93 Nachrichten \xE2\x82\xAC"},
      {"\xE2\x80\xAEtropS", "tropS"},                                       // U+202E
      {"a\xE2\x80\xAA" "b\xE2\x80\xAB" "c\xE2\x80\xAC" "d\xE2\x80\xAD", "abcd"},  // U+202A..D
      {"\xE2\x81\xA6x\xE2\x81\xA7y\xE2\x81\xA8z\xE2\x81\xA9", "xyz"},        // U+2066..9
      {"\xE2\x80\xA9\xE2\x81\xA5\xE2\x81\xAA", "\xE2\x80\xA9\xE2\x81\xA5\xE2\x81\xAA"},  // neighbours stay
      {"cut \xE2\x80", "cut \xE2\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(DataText(c.in), c.out) << c.in;
  // 10 MB of two-byte letters: cut to at most 64 KiB, never inside a letter.
  std::string big;
  // Each letter is two bytes, so with the one-byte x in front, a cut on a letter boundary always
  // leaves an odd size, which may fall one byte short of the limit.
  for (int i = 0; i < 5 * 1024 * 1024; ++i) big += "\xC3\xA4";
  const std::string cut = DataText("x" + big);
  EXPECT_LE(cut.size(), kMaxDataTextBytes);
  EXPECT_GE(cut.size(), kMaxDataTextBytes - 1);
  EXPECT_EQ(cut.size() % 2, 1u);  // "x" and whole letters
}

// One title far over the limit plus kMaxTelecastsPerChannelDay + 50 further telecasts still load:
// the title is cut to kMaxDataTextBytes, telecasts past the limit are dropped, and the control
// character before kurz is removed.
TEST(TypeManagerChannel, OversizedFilesAreCutNotRefused) {
  std::string text = "<root><prgspalte><sendername>ARD</sendername><sendedatum>10.12.2026</sendedatum>";
  const std::string title(10 * 1024 * 1024, 'T');
  text += "<sendung><aid>1</aid><titel>" + title + "</titel></sendung>";
  for (int i = 0; i < kMaxTelecastsPerChannelDay + 50; ++i)
    text += "<sendung><aid>" + std::to_string(i + 2) + "</aid><titel>\xE2\x80\xAEkurz</titel></sendung>";
  text += "</prgspalte></root>";
  TTypeManagerChannel reader(std::string(), kPassPhrase);
  auto channel = reader.LoadStream(text);
  ASSERT_TRUE(channel);
  ASSERT_EQ(channel->Telecasts().Count(), kMaxTelecastsPerChannelDay);
  EXPECT_EQ(channel->Telecasts().Items(0)->Titel().size(), kMaxDataTextBytes);
  EXPECT_EQ(channel->Telecasts().Items(1)->Titel(), "kurz");
}
