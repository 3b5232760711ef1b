/*
 * Tests XMLTV handling. Import builds a TListing of channels and per-day telecast lists in Berlin
 * local time. ParseXmltvTime and FormatXmltvTime convert timestamps, and malformed input raises
 * EDataServerError beginning with "file:line: ". Round trips pass through WriteDataFolder,
 * ReadDataFolder and ExportXmltv. When the external tv_validate_file is present, it checks the
 * export against the DTD. Programmes reduces a document to per-programme strings so input and
 * output can be compared element for element.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "dataserver/DataFolder.h"
#include "dataserver/TestSupport.h"
#include "dataserver/Xmltv.h"
#include "guidedata/TeleCastFiles.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace {

class XmltvTest : public ::testing::Test {
 protected:
  // Every test fixes TZ, so expected local times hold on any machine.
  void SetUp() override { UseBerlinTime(); }
};

// Returns the first telecast on that channel day with an exactly equal title. It returns null when
// the day list is missing or nothing matches.
const TTeleCasting* Find(const TListing& l, const std::string& id, TDateTime day, const std::string& title) {
  const TTeleCastingList* list = l.FindDay(id, day);
  for (int i = 0; list && i < list->Count(); ++i)
    if (list->Items(i)->Titel() == title) return list->Items(i);
  return nullptr;
}

TEST_F(XmltvTest, ImportTurnsZonesIntoLocalTimeAndKeepsTheFields) {
  const TListing l = ImportXmltvFile(FixturePath("listings.xml"));
  ASSERT_EQ(l.channels.size(), 3u);
  EXPECT_EQ(l.channels[0].id, "erstes.example.de");
  EXPECT_EQ(l.channels[1].id, "kanal_zwei__x");
  EXPECT_EQ(l.channels[1].name, "Zwei & Drei");
  const TDateTime d10 = EncodeDate(2025, 3, 10), d11 = EncodeDate(2025, 3, 11);

  const TTeleCasting* news = Find(l, "erstes.example.de", d10, "Spätnachrichten & Wetter");
  ASSERT_TRUE(news);
  EXPECT_EQ(news->Ot(), "Late News");
  EXPECT_EQ(news->ArchivText(), "Über alles, was heute wichtig war.");
  EXPECT_EQ(news->DauerMin(), 30);
  // 60 minutes is the +0100 offset the programme carried.
  EXPECT_EQ(news->ZeitOffset(), 60);

  const TTeleCasting* film = Find(l, "erstes.example.de", d10, "Mörder <unbekannt>");
  ASSERT_TRUE(film);  // 00:15 belongs to the TV day before
  EXPECT_TRUE(SameDateTime(film->Zeit(), d11 + EncodeTime(0, 15, 0)));
  EXPECT_EQ(film->Vps(), "00:10");
  EXPECT_EQ(film->Ut(), "Die Rückkehr");
  EXPECT_EQ(film->Reg(), "Jörg Köhler");
  EXPECT_EQ(film->Buch(), "Anna Brandt");
  ASSERT_EQ(film->Actors().Count(), 2);
  EXPECT_EQ(film->Actors().Items(0)->Role(), "Kommissarin");
  EXPECT_EQ(film->Actors().Items(1)->Name(), "Ömer Yıldız");
  EXPECT_EQ(film->Kategorie(), "Spielfilm");
  EXPECT_EQ(film->Char(), "Krimi");
  EXPECT_EQ(film->Charakter(), "Thriller");
  EXPECT_EQ(film->Folge(), "5 Teil 1/1");
  EXPECT_EQ(film->Fortsetzung(), "Staffel 3");
  EXPECT_EQ(film->Jahr(), "1987");
  EXPECT_EQ(film->Wertung(), "4/5");
  // All five flags must be set together from the one fixture programme.
  EXPECT_TRUE(film->Sw() && film->Breit() && film->Hdtv() && film->DolbyDig() && film->Wh());
  EXPECT_EQ(film->Bild(), "plakat.bmp");
  EXPECT_EQ(l.pictures.count("plakat.bmp"), 1u);
  EXPECT_EQ(l.pictures.size(), 1u);  // the remote icon is not fetched

  const TTeleCasting* morning = Find(l, "erstes.example.de", d11, "Frühstücksfernsehen");
  ASSERT_TRUE(morning);
  EXPECT_EQ(morning->DauerMin(), 120);

  const TTeleCasting* utc = Find(l, "kanal_zwei__x", d10, "Ohne Zone ist UTC");
  ASSERT_TRUE(utc);
  // Compared as Berlin local time, because zoneless source times are taken as UTC.
  EXPECT_TRUE(SameDateTime(utc->Zeit(), d10 + EncodeTime(23, 0, 0)));
  EXPECT_EQ(utc->Folge(), "Folge 12");
  const TTeleCasting* open = Find(l, "kanal_zwei__x", d10, "Bis zur nächsten");
  ASSERT_TRUE(open);
  EXPECT_TRUE(SameDateTime(open->Zeit(), d11));  // exactly midnight
  EXPECT_TRUE(SameDateTime(open->EndZeit(), d11 + EncodeTime(1, 0, 0)));

  const TTeleCasting* ny = Find(l, "new-york.example.com", d10, "Evening Show");
  ASSERT_TRUE(ny);
  // ZeitOffset keeps the source zone: 01:00 Berlin is 00:00 UTC, which at -0400 is 20:00 on 10
  // March.
  EXPECT_TRUE(SameDateTime(ny->Zeit(), d11 + EncodeTime(1, 0, 0)));
  EXPECT_EQ(ny->ZeitOffset(), -240);
  EXPECT_TRUE(ny->Stereo());
  ASSERT_TRUE(Find(l, "new-york.example.com", d11, "Night Owls"));
}

// rfind(place, 0) == 0 is a prefix test: each message must start with the file name and the line
// that caused it. Entity declarations, empty text and a tv without channels are also rejected.
TEST_F(XmltvTest, MalformedInputNamesTheLine) {
  const struct {
    const char* name;
    const char* text;
    const char* place;
  } cases[] = {
      {"unclosed", "<tv>\n<channel id=\"a\">\n</tv>\n", "f.xml:4: "},
      {"not xml", "hallo", "f.xml:1: "},
      {"other root", "<?xml version=\"1.0\"?>\n<tvx/>\n", "f.xml:2: "},
      {"bad start", "<tv>\n<programme start=\"2025-03-10\" channel=\"a\"><title>x</title></programme>\n</tv>", "f.xml:2: "},
      {"stop before start", "<tv>\n\n<programme start=\"20250310\" stop=\"20250309\" channel=\"a\"/>\n</tv>", "f.xml:3: "},
      {"unknown zone", "<tv>\n<programme start=\"20250310120000 XYZ\" channel=\"a\"/>\n</tv>", "f.xml:2: "},
      {"no channel", "<tv>\n<programme start=\"20250310120000\"/>\n</tv>", "f.xml:2: "},
      {"channel without id", "<tv>\n<channel><display-name>x</display-name></channel>\n</tv>", "f.xml:2: "},
      {"entities", "<!DOCTYPE tv [<!ENTITY a \"aaaa\">]>\n<tv>&a;</tv>", "f.xml:1: "},
      {"empty", "", "f.xml:1: "},
      {"no channels", "<tv generator-info-name=\"x\">\n</tv>\n", "f.xml:1: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ImportXmltvText(c.text, "f.xml", ".");
      ADD_FAILURE() << "accepted";
    } catch (const EDataServerError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.place, 0), 0u) << e.what();
    }
  }
}

// Zoneless input means UTC. For example "202503101200" is 12:00 UTC, which is 13:00 in Berlin with
// offset 0, and "-0530" gives 17:30 UTC, which is 18:30 here with offset -330. On 30 March 2025
// summer time starts, so 02:00 UTC is already 04:00. Bad digit counts, 30 February, a short offset
// and +2500 must fail.
TEST_F(XmltvTest, TimesWithZones) {
  const struct {
    const char* text;
    bool ok;
    int offset;
    TDateTime local;
  } cases[] = {
      {"20250310120000 +0100", true, 60, EncodeDateTime(2025, 3, 10, 12, 0)},
      {"20250310120000 -0530", true, -330, EncodeDateTime(2025, 3, 10, 18, 30)},
      {"202503101200", true, 0, EncodeDateTime(2025, 3, 10, 13, 0)},
      {"20250310", true, 0, EncodeDateTime(2025, 3, 10, 1, 0)},
      {"20250701120000 CEST", true, 120, EncodeDateTime(2025, 7, 1, 12, 0)},
      {"20250330020000 +0000", true, 0, EncodeDateTime(2025, 3, 30, 4, 0)},
      {"2025031012", true, 0, EncodeDateTime(2025, 3, 10, 13, 0)},
      {"202503101", false, 0, 0},
      {"20250230120000", false, 0, 0},
      {"20250310120000 +01", false, 0, 0},
      {"20250310120000 +2500", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TDateTime local = 0;
    // The preset values make an unchanged output visible, though they are only checked for
    // accepted cases.
    int offset = 99;
    ASSERT_EQ(ParseXmltvTime(c.text, local, offset), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(offset, c.offset);
    EXPECT_TRUE(SameDateTime(local, c.local)) << FormatDateTimeShort(local);
  }
  // The written offset is the Berlin one for that date: +0100 in March, +0200 in July.
  EXPECT_EQ(FormatXmltvTime(EncodeDateTime(2025, 3, 10, 0, 0)), "20250310000000 +0100");
  EXPECT_EQ(FormatXmltvTime(EncodeDateTime(2025, 7, 1, 20, 15)), "20250701201500 +0200");
}

// The channel id changes on the way through the folder ("kanal_zwei__x" is exported as
// "kanal-zwei--x.quovix"). A missing validator is recorded as a failure, but the comparison still
// runs.
TEST_F(XmltvTest, RoundTripThroughTheFolderValidatesAndKeepsTheProgrammes) {
  TTempFolder tmp;
  const TListing first = ImportXmltvFile(FixturePath("listings.xml"));
  WriteDataFolder(first, tmp / "data", {});
  const TListing read = ReadDataFolder(tmp / "data", kDefaultChannelPassPhrase);
  const std::string xml = ExportXmltv(read, tmp / "data/bilder");
  WriteFileAtomic(tmp / "out.xml", xml);
  EXPECT_NE(xml.find("<!DOCTYPE tv SYSTEM \"xmltv.dtd\">"), std::string::npos);
  EXPECT_NE(xml.find("channel=\"kanal-zwei--x.quovix\""), std::string::npos);

  const char* dtd = "/usr/share/xmltv/xmltv.dtd";
  if (FileExists("/usr/bin/tv_validate_file") && FileExists(dtd)) {
    // Paths are single-quoted for the shell. The validator's output goes to a file, which is shown
    // when the exit code is not 0.
    const std::string cmd = std::string("tv_validate_file --dtd-file ") + dtd + " '" + (tmp / "out.xml") + "' >'" +
                            (tmp / "validate.txt") + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << ReadWholeFile(tmp / "validate.txt");
  } else {
    ADD_FAILURE() << "tv_validate_file (xmltv-util) is not installed";
  }

  const TListing second = ImportXmltvFile(tmp / "out.xml");
  ASSERT_EQ(second.channels.size(), first.channels.size());
  ASSERT_EQ(second.TelecastCount(), first.TelecastCount());
  for (size_t c = 0; c < first.channels.size(); ++c) {
    EXPECT_EQ(second.channels[c].name, first.channels[c].name);
    // Days of this channel only. The second listing is looked up by its own id at the same index,
    // since ids differ after export.
    for (const auto& [id, day] : first.ChannelDays()) {
      if (id != first.channels[c].id) continue;
      const TTeleCastingList* a = first.FindDay(id, day);
      const TTeleCastingList* b = second.FindDay(second.channels[c].id, day);
      ASSERT_TRUE(b) << id;
      ASSERT_EQ(a->Count(), b->Count());
      // Channel files hold Windows-1252: "ı" comes back as "?".
      for (int i = 0; i < a->Count(); ++i)
        EXPECT_EQ(Projection(*b->Items(i)), Win1252ToUtf8(Utf8ToWin1252(Projection(*a->Items(i)))));
    }
  }
}

// xmltv_ns counts from zero. For example "2.9/24.0/2" becomes Staffel 3, episode 10/24 and Teil
// 1/2. An unreadable xmltv_ns falls back to onscreen, four fields give nothing, and a negative or
// huge season is dropped, so ".2." is written back. dd_progid and S01E02 without a system are not
// exported.
TEST_F(XmltvTest, EpisodeNumbersAndLanguagesInAndOut) {
  const struct {
    const char* episodes;  // episode-num elements of one programme
    const char* folge;
    const char* fortsetzung;
    const char* exported;  // the episode-num elements written back
  } cases[] = {
      {"<episode-num system=\"xmltv_ns\">2.9/24.0/2</episode-num>", "10/24 Teil 1/2", "Staffel 3",
       "<episode-num system=\"xmltv_ns\">2.9/24.0/2</episode-num>"},
      {"<episode-num system=\"xmltv_ns\"> 1/4 . 0 . </episode-num>", "1", "Staffel 2/4",
       "<episode-num system=\"xmltv_ns\">1/4.0.</episode-num>"},
      {"<episode-num system=\"xmltv_ns\">..0/3</episode-num>", "Teil 1/3", "",
       "<episode-num system=\"xmltv_ns\">..0/3</episode-num>"},
      {"<episode-num system=\"xmltv_ns\">4..</episode-num>", "", "Staffel 5",
       "<episode-num system=\"xmltv_ns\">4..</episode-num>"},
      {"<episode-num>S01E02</episode-num><episode-num system=\"xmltv_ns\">0.1.</episode-num>", "2", "Staffel 1",
       "<episode-num system=\"xmltv_ns\">0.1.</episode-num>"},
      {"<episode-num system=\"xmltv_ns\">a.b.c</episode-num><episode-num system=\"onscreen\">Folge 3</episode-num>",
       "Folge 3", "", "<episode-num system=\"onscreen\">Folge 3</episode-num>"},
      {"<episode-num system=\"xmltv_ns\">1.2.3.4</episode-num>", "", "", ""},
      {"<episode-num system=\"xmltv_ns\">-1.2.</episode-num>", "3", "", "<episode-num system=\"xmltv_ns\">.2.</episode-num>"},
      {"<episode-num system=\"xmltv_ns\">9999999.1.</episode-num>", "2", "",
       "<episode-num system=\"xmltv_ns\">.1.</episode-num>"},
      {"<episode-num system=\"dd_progid\">EP0123</episode-num>", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.episodes);
    // The title and category languages hold a blank and a comma, which the export must strip.
    const std::string xml = std::string("<tv><programme start=\"20250310120000 +0100\" channel=\"a.b\">"
                                        "<title lang=\"de DE\">T</title><category lang=\"x,y\">K</category>") +
                            c.episodes + "</programme></tv>";
    const TListing l = ImportXmltvText(xml, "f.xml", ".");
    const TTeleCasting* t = Find(l, "a.b", EncodeDate(2025, 3, 10), "T");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Folge(), c.folge);
    EXPECT_EQ(t->Fortsetzung(), c.fortsetzung);
    const std::string out = ExportXmltv(l, "");
    const size_t at = out.find("<episode-num"), end = out.rfind("</episode-num>");
    // 14 is the length of "</episode-num>". The slice runs from the first opening tag to the end
    // of the last closing tag, and is empty when none is written.
    EXPECT_EQ(at == std::string::npos ? std::string() : out.substr(at, end + 14 - at), c.exported);
    // Languages are kept as clean tags, never able to break the note they live in.
    EXPECT_NE(out.find("<title lang=\"deDE\">T</title>"), std::string::npos) << out;
    EXPECT_NE(out.find("<category lang=\"xy\">K</category>"), std::string::npos) << out;
  }
}

// What must come back from an export as it went in, per programme: the key is
// channel and start, the value the actor names, titles, categories and
// languages, the xmltv_ns episode number and the stop when there is one.
std::map<std::string, std::string> Programmes(const std::string& xml, bool withStops) {
  std::map<std::string, std::string> out;
  // xmlFreeDoc releases the document when the pointer goes out of scope. XML_PARSE_NONET stops
  // libxml2 from fetching anything over the network. Unparseable text gives an empty map.
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET), xmlFreeDoc);
  if (!doc) return out;
  // xmlGetProp returns an allocated copy that must be released with xmlFree. A missing attribute
  // becomes an empty string.
  auto attr = [](const xmlNode* n, const char* name) {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    std::string s = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
  };
  auto own = [](const xmlNode* n) {  // own text, white space runs as one blank
    std::string s;
    for (const xmlNode* c = n->children; c; c = c->next)
      if (c->type == XML_TEXT_NODE) s += reinterpret_cast<const char*>(c->content);
    std::string out;
    // Empty pieces from repeated blanks are dropped, so "  a\n b" becomes "a b".
    for (const std::string& word : SplitString(ReplaceAll(ReplaceAll(s, "\n", " "), "\t", " "), ' '))
      if (!word.empty()) out += (out.empty() ? "" : " ") + word;
    return out;
  };
  // Unparseable times become "?", so a difference still shows as a mismatch.
  auto time = [](const std::string& text) {
    TDateTime t = 0;
    int offset = 0;
    return ParseXmltvTime(text, t, offset) ? FormatDateTimeShort(t) : std::string("?");
  };
  for (const xmlNode* p = xmlDocGetRootElement(doc.get())->children; p; p = p->next) {
    if (p->type != XML_ELEMENT_NODE || std::string_view(reinterpret_cast<const char*>(p->name)) != "programme") continue;
    // The stop goes first, so that stopOf can find it as a prefix.
    std::string value = withStops && !attr(p, "stop").empty() ? "stop " + time(attr(p, "stop")) : "";
    for (const xmlNode* c = p->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      const std::string name = reinterpret_cast<const char*>(c->name);
      if (name == "title" || name == "category") value += "|" + name + "@" + attr(c, "lang") + "=" + own(c);
      if (name == "episode-num" && attr(c, "system") == "xmltv_ns") {
        std::string ns = own(c);
        // Blanks are removed, so " 1/4 . 0 . " compares equal to "1/4.0.".
        std::erase(ns, ' ');
        value += "|ns=" + ns;
      }
      if (name == "credits")
        for (const xmlNode* a = c->children; a; a = a->next)
          if (a->type == XML_ELEMENT_NODE && std::string_view(reinterpret_cast<const char*>(a->name)) == "actor")
            value += "|actor=" + own(a) + "/" + attr(a, "role");
    }
    // The key is channel plus local start. A second programme with the same key replaces the
    // first.
    out[attr(p, "channel") + " " + time(attr(p, "start"))] = value;
  }
  return out;
}

// Fixture checks come first. The first display-name wins, a programme without a stop ends where
// the next one starts (30 minutes, ending 09:00), and the last one keeps EndZeit 0.
TEST_F(XmltvTest, RealListingsSurviveImportExportImport) {
  TTempFolder tmp;
  const std::string fixture = FixturePath("real-listings.xml");
  const TListing first = ImportXmltvFile(fixture);
  ASSERT_EQ(first.channels.size(), 2u);
  EXPECT_EQ(first.channels[0].name, "Eins Beispiel");  // the first display-name
  const TDateTime d10 = EncodeDate(2025, 3, 10);
  const TTeleCasting* film = Find(first, "eins.example.de", d10, "Der lange Weg");
  ASSERT_TRUE(film);
  ASSERT_EQ(film->Actors().Count(), 2);
  EXPECT_EQ(film->Actors().Items(0)->Name(), "Klara Jäger");
  EXPECT_EQ(film->Actors().Items(1)->Name(), "Paul Lorenz");
  EXPECT_EQ(film->Ot(), "The Long Way");
  EXPECT_EQ(film->Folge(), "10/24 Teil 1/2");
  EXPECT_EQ(film->Fortsetzung(), "Staffel 3/5");
  EXPECT_EQ(film->DauerMin(), 142);
  EXPECT_EQ(film->Wertung(), "3/5");
  EXPECT_TRUE(film->Wh());
  const TTeleCasting* open = Find(first, "eins.example.de", d10, "Ohne Ende angegeben");
  ASSERT_TRUE(open);  // ends where the next one starts
  EXPECT_TRUE(SameDateTime(open->EndZeit(), d10 + EncodeTime(9, 0, 0)));
  EXPECT_EQ(open->DauerMin(), 30);
  EXPECT_EQ(open->Ut(), "");
  EXPECT_EQ(open->ArchivText(), "");
  const TTeleCasting* last = Find(first, "eins.example.de", d10, "Letzte Sendung ohne Ende");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->EndZeit(), 0);
  EXPECT_EQ(last->DauerMin(), 90);
  const TTeleCasting* utc = Find(first, "kultur.example.at", d10, "Zeit ohne Zone");
  ASSERT_TRUE(utc);
  EXPECT_TRUE(SameDateTime(utc->Zeit(), d10 + EncodeTime(7, 30, 0)));  // UTC, shown in Berlin
  const TTeleCasting* concert = Find(first, "kultur.example.at", d10, "Morgenkonzert");  // 05:00 UTC is 06:00 here
  ASSERT_TRUE(concert);
  EXPECT_EQ(concert->Folge(), "Folge 7");

  WriteDataFolder(first, tmp / "data", {});
  const TListing read = ReadDataFolder(tmp / "data", kDefaultChannelPassPhrase);
  ASSERT_TRUE(Find(read, "eins.example.de", d10, "Letzte Sendung ohne Ende"));
  EXPECT_EQ(Find(read, "eins.example.de", d10, "Letzte Sendung ohne Ende")->EndZeit(), 0);  // still open on disk
  WriteFileAtomic(tmp / "out.xml", ExportXmltv(read, tmp / "data/bilder"));
  const char* dtd = "/usr/share/xmltv/xmltv.dtd";
  // Unlike the earlier test, a missing validator stops this test here.
  ASSERT_TRUE(FileExists("/usr/bin/tv_validate_file") && FileExists(dtd)) << "xmltv-util is not installed";
  const std::string cmd = std::string("tv_validate_file --dtd-file ") + dtd + " '" + (tmp / "out.xml") + "' >'" +
                          (tmp / "validate.txt") + "' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << ReadWholeFile(tmp / "validate.txt");

  // The second import gives the same channel days, field for field.
  WriteDataFolder(ImportXmltvFile(tmp / "out.xml"), tmp / "again", {});
  const TListing again = ReadDataFolder(tmp / "again", kDefaultChannelPassPhrase);
  // Same set of channel days. Each day is then serialized with TTeleCastsSaver and compared as
  // text.
  ASSERT_EQ(again.ChannelDays(), read.ChannelDays());
  TTeleCastsSaver saver;
  for (const auto& [id, day] : read.ChannelDays())
    EXPECT_EQ(saver.SaveToString(*again.FindDay(id, day), day, id), saver.SaveToString(*read.FindDay(id, day), day, id))
        << id;

  // Actor names, languages and episode numbers as they went in; stops too,
  // and the open one closed by the next start.
  const auto in = Programmes(ReadWholeFile(fixture), false), out = Programmes(ReadWholeFile(tmp / "out.xml"), false);
  EXPECT_EQ(in.size(), 7u);
  EXPECT_EQ(out, in);
  // Takes the "stop ..." part up to the first '|', or an empty string when the value has none.
  const auto stopOf = [](const std::string& v) { return v.rfind("stop ", 0) == 0 ? v.substr(0, v.find('|')) : ""; };
  const auto stopsIn = Programmes(ReadWholeFile(fixture), true);
  const auto stopsOut = Programmes(ReadWholeFile(tmp / "out.xml"), true);
  int closed = 0;
  // Every stop in the fixture must come back unchanged. closed counts programmes that had no stop
  // but gained one in the export.
  for (const auto& [key, value] : stopsIn) {
    const std::string before = stopOf(value), after = stopOf(stopsOut.at(key));
    if (!before.empty()) {
      EXPECT_EQ(after, before) << key;
    }
    closed += before.empty() && !after.empty();
  }
  EXPECT_EQ(closed, 1);  // the two last ones stay open
}

}  // namespace
