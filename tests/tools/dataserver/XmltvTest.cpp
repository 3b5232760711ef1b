#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "CodePage.h"
#include "DataFolder.h"
#include "FileUtils.h"
#include "TestSupport.h"
#include "Xmltv.h"

namespace {

class XmltvTest : public ::testing::Test {
 protected:
  void SetUp() override { UseBerlinTime(); }
};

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
  EXPECT_EQ(film->Folge(), "5");
  EXPECT_EQ(film->Jahr(), "1987");
  EXPECT_EQ(film->Wertung(), "4/5");
  EXPECT_TRUE(film->Sw() && film->Breit() && film->Hdtv() && film->DolbyDig() && film->Wh());
  EXPECT_EQ(film->Bild(), "plakat.bmp");
  EXPECT_EQ(l.pictures.count("plakat.bmp"), 1u);
  EXPECT_EQ(l.pictures.size(), 1u);  // the remote icon is not fetched

  const TTeleCasting* morning = Find(l, "erstes.example.de", d11, "Frühstücksfernsehen");
  ASSERT_TRUE(morning);
  EXPECT_EQ(morning->DauerMin(), 120);

  const TTeleCasting* utc = Find(l, "kanal_zwei__x", d10, "Ohne Zone ist UTC");
  ASSERT_TRUE(utc);
  EXPECT_TRUE(SameDateTime(utc->Zeit(), d10 + EncodeTime(23, 0, 0)));
  EXPECT_EQ(utc->Folge(), "Folge 12");
  const TTeleCasting* open = Find(l, "kanal_zwei__x", d10, "Bis zur nächsten");
  ASSERT_TRUE(open);
  EXPECT_TRUE(SameDateTime(open->Zeit(), d11));  // exactly midnight
  EXPECT_TRUE(SameDateTime(open->EndZeit(), d11 + EncodeTime(1, 0, 0)));

  const TTeleCasting* ny = Find(l, "new-york.example.com", d10, "Evening Show");
  ASSERT_TRUE(ny);
  EXPECT_TRUE(SameDateTime(ny->Zeit(), d11 + EncodeTime(1, 0, 0)));
  EXPECT_EQ(ny->ZeitOffset(), -240);
  EXPECT_TRUE(ny->Stereo());
  ASSERT_TRUE(Find(l, "new-york.example.com", d11, "Night Owls"));
}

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
    int offset = 99;
    ASSERT_EQ(ParseXmltvTime(c.text, local, offset), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(offset, c.offset);
    EXPECT_TRUE(SameDateTime(local, c.local)) << FormatDateTimeShort(local);
  }
  EXPECT_EQ(FormatXmltvTime(EncodeDateTime(2025, 3, 10, 0, 0)), "20250310000000 +0100");
  EXPECT_EQ(FormatXmltvTime(EncodeDateTime(2025, 7, 1, 20, 15)), "20250701201500 +0200");
}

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

}  // namespace
