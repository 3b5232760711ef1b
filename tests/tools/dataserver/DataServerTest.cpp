/*
 * Unit tests of the data server tool, run in process. The generator is checked for deterministic,
 * realistic demo data; the written folder, channel list, program channels and service
 * configuration are read back with the guide's own parsers and loaders. The links of the service
 * configuration are fetched from a running TDataServer over httplib. Further tests check that
 * refused or failed folder writes change nothing, that fault rules parse or are rejected, and that
 * every command reports bad input as one line with its place and a non-zero exit code.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "crypt/KryptSettings.h"
#include "crypt/KryptUtils.h"
#include "dataserver/DataFolder.h"
#include "dataserver/DataServer.h"
#include "dataserver/DataServerTool.h"
#include "dataserver/Faults.h"
#include "dataserver/Generator.h"
#include "dataserver/ProgramChannels.h"
#include "dataserver/ServiceConfigWriter.h"
#include "dataserver/TestSupport.h"
#include "guidedata/TVGuideChannelDataFile.h"
#include "guidedata/TVGuideParserChannelList.h"
#include "guidedata/TeleCastFiles.h"
#include "shell/serviceconfig/OrvanoDat.h"

namespace {

// A fixed day keeps the file names such as 10.03.2025.NORD1.dat stable.
const TDateTime kToday = EncodeDate(2025, 3, 10);

// One day before and three after make five days per channel, which the day counts in the tests
// below rely on.
TGeneratorOptions Options(uint64_t seed = 3) {
  TGeneratorOptions o;
  o.seed = seed;
  o.today = kToday;
  o.daysBefore = 1;
  o.daysAfter = 3;
  return o;
}

// Serialises one channel day with the guide's saver so that two listings compare as text; a
// missing day yields "none", so a day absent from both still compares equal.
std::string DayText(const TListing& l, const std::string& id, TDateTime day) {
  const TTeleCastingList* list = l.FindDay(id, day);
  return list ? TTeleCastsSaver().SaveToString(*list, day, id) : std::string("none");
}

TEST(Generator, WrittenFolderHoldsTheCasesThatBreakNaiveCode) {
  TTempFolder tmp;
  const TListing listing = GenerateListing(Options());
  WriteDataFolder(listing, tmp / "data", {});
  const std::string programs = tmp / "data/programme/";

  TTypeManagerChannel reader("", std::string(kDefaultChannelPassPhrase));
  auto first = reader.LoadFile(programs + "10.03.2025.NORD1.dat");
  ASSERT_TRUE(first) << reader.LastError();
  const TTeleCastingList& t = first->Telecasts();
  ASSERT_GT(t.Count(), 10);
  // Umlauts, ampersands, angle brackets and en dashes in titles check encoding and escaping
  // through the encrypted file.
  EXPECT_EQ(t.Items(0)->Titel(), "Frühstück & Co. – Guten Morgen");
  EXPECT_EQ(t.Items(1)->Titel(), "Quiz <Spezial>: Wer weiß mehr?");
  EXPECT_TRUE(SameDateTime(t.Items(0)->Zeit(), kToday + 6 * kOneHour));
  bool midnight = false, withoutActors = false, tip = false;
  for (int i = 0; i < t.Count(); ++i) {
    // kToday + 1 is midnight at the end of the date, so this finds a telecast that starts exactly
    // at the change of date.
    midnight = midnight || SameDateTime(t.Items(i)->Zeit(), kToday + 1);
    withoutActors = withoutActors || t.Items(i)->Actors().Count() == 0;
    tip = tip || t.Items(i)->Tipp() == "1";
    if (i > 0) {
      // Telecasts follow each other without gaps: each end equals the next start.
      EXPECT_TRUE(SameDateTime(t.Items(i - 1)->EndZeit(), t.Items(i)->Zeit())) << i;
    }
    // Telecasts after midnight still count to the broadcast day they started on.
    EXPECT_TRUE(SameDateTime(t.Items(i)->BroadcastDay(), kToday)) << i;
  }
  EXPECT_TRUE(midnight && withoutActors && tip);
  // The last telecast ends by 06:00 the next morning, with one second of slack for rounding.
  EXPECT_LE(t.Items(t.Count() - 1)->EndZeit(), kToday + 1 + 6 * kOneHour + kOneSecond);

  // The last channel has no data on the gap day only; the server then answers 404.
  EXPECT_FALSE(FileExists(programs + "11.03.2025.NACHT.dat"));
  EXPECT_TRUE(FileExists(programs + "12.03.2025.NACHT.dat"));
  // 40 channels times five days, less the single gap day.
  EXPECT_EQ(listing.ChannelDays().size(), 40u * 5 - 1);

  TTVGuideChannelData tree;
  TTVGuideParserChannelList().ParseChannelList(ReadWholeFile(tmp / "data/senderliste.xml"), tree);
  EXPECT_EQ(tree.ChannelCount(), 40);
  // MITTE sits in two categories, which the channel list must express.
  EXPECT_TRUE(tree.CategoryHasChannel("MITTE", 1));
  EXPECT_TRUE(tree.CategoryHasChannel("MITTE", 6));
  EXPECT_EQ(tree.FindCategory(4)->NAME, "Spielfilm & Serie");
  EXPECT_EQ(tree.FindChannel("SUED")->NAME, "Südkanal");
  EXPECT_TRUE(FileExists(tmp / "data/bilder/bild001.bmp"));
}

// Demo data reads as real listings: articles fit their nouns, shows fit the hour.
TEST(Generator, TitlesReadAsGermanListings) {
  const TListing l = GenerateListing(Options());
  const std::map<std::string, std::string> articles = {
      {"Geheimnis", "Das"}, {"Sommer", "Der"}, {"Schatten", "Der"}, {"Rückkehr", "Die"},
      {"Erbe", "Das"},      {"Spur", "Die"},   {"Brücke", "Die"},   {"Nacht", "Die"},
      {"Insel", "Die"},     {"Zeugin", "Die"}, {"Grenze", "Die"},   {"Stille", "Die"}};
  int films = 0, shows = 0;
  for (const auto& [id, day] : l.ChannelDays()) {
    const TTeleCastingList& list = *l.FindDay(id, day);
    for (int i = 0; i < list.Count(); ++i) {
      const TTeleCasting& t = *list.Items(i);
      const std::string& title = t.Titel();
      // For a title such as "Die Spur von …" the first blank is at 3 and the second at 8, so the
      // noun is "Spur" and the article must be "Die".
      if (t.Kategorie() == "Spielfilme" && title.find(" von ") != std::string::npos) {
        const size_t blank = title.find(' '), second = title.find(' ', blank + 1);
        const std::string noun = title.substr(blank + 1, second - blank - 1);
        ASSERT_TRUE(articles.count(noun)) << title;
        EXPECT_EQ(title.substr(0, blank), articles.at(noun)) << title;
        ++films;
      }
      if (title.rfind("Rätselspaß", 0) == 0) {
        // TimeOf gives the fraction of the day; times 24 and floored it is the hour, for example
        // 0.75 gives 18. The 1e-6 keeps an exact full hour that is stored a little low from
        // falling into the previous hour.
        const int hour = static_cast<int>(std::floor(TimeOf(t.Zeit()) * 24 + 1e-6));
        // 05–11 morning, 12–17 afternoon, 18–23 evening, 00–04 night.
        const char* want = hour >= 5 && hour < 12    ? "Rätselspaß am Morgen"
                           : hour >= 12 && hour < 18 ? "Rätselspaß am Nachmittag"
                           : hour >= 18              ? "Rätselspaß am Abend"
                                                     : "Rätselspaß in der Nacht";
        EXPECT_EQ(title, want) << FormatDateTimeShort(t.Zeit());
        ++shows;
      }
    }
  }
  EXPECT_GT(films, 20);
  EXPECT_GT(shows, 20);
}

TEST(Generator, SameSeedSameDataOtherSeedOtherData) {
  // a and b share seed 5, and c differs only in its seed.
  const TListing a = GenerateListing(Options(5)), b = GenerateListing(Options(5)), c = GenerateListing(Options(6));
  ASSERT_EQ(a.ChannelDays().size(), b.ChannelDays().size());
  for (const auto& [id, day] : a.ChannelDays()) EXPECT_EQ(DayText(a, id, day), DayText(b, id, day)) << id;
  EXPECT_EQ(a.pictures, b.pictures);
  EXPECT_NE(DayText(a, "KINO1", kToday), DayText(c, "KINO1", kToday));
}

TEST(Generator, EveryDayHasTelecastsForEachCategoryIcon) {
  const TListing l = GenerateListing(Options());
  // Keyed by day number, so all channels of a day add to one set.
  std::map<int32_t, std::set<std::string>> kinds;  // day -> icons seen
  for (const auto& [id, day] : l.ChannelDays()) {
    const TTeleCastingList& list = *l.FindDay(id, day);
    for (int i = 0; i < list.Count(); ++i) {
      const TTeleCasting& t = *list.Items(i);
      if (t.Live()) kinds[DayNumber(day)].insert("live");
      if (t.Kategorie() == "Spielfilme" || t.Kategorie() == "Serien") kinds[DayNumber(day)].insert(t.Kategorie());
    }
  }
  // The five generated days all have telecasts of these kinds.
  ASSERT_EQ(kinds.size(), 5u);
  for (const auto& [day, seen] : kinds) EXPECT_EQ(seen, (std::set<std::string>{"live", "Serien", "Spielfilme"})) << day;
}

TEST(ChannelListDocument, ReadsBackWithTheGuidesParser) {
  TListing l;
  // Categories are {ID, name, index}. A1 is in both categories, B2 has an empty name, and C3
  // points only at category 99, which does not exist.
  l.categories = {{7, "Sport & Spiel", 2}, {3, "Kinder <klein>", 1}};
  l.channels = {{"A1", "Äpfel \"TV\"", 2, {7, 3}}, {"B2", "", 1, {3}}, {"C3", "Ohne Kategorie", 3, {99}}};
  TTVGuideChannelData tree;
  TTVGuideParserChannelList().ParseChannelList(BuildChannelListDocument(l), tree);
  ASSERT_EQ(tree.Root().Count(), 2);
  // Category 3 comes first because its index is 1, although its ID is the smaller one only by
  // chance.
  EXPECT_EQ(tree.Root().Items(0)->ID, 3);  // sorted by INDEX
  EXPECT_EQ(tree.Root().Items(0)->NAME, "Kinder <klein>");
  EXPECT_EQ(tree.Root().Items(1)->NAME, "Sport & Spiel");
  EXPECT_EQ(tree.FindChannel("A1")->NAME, "Äpfel \"TV\"");
  EXPECT_EQ(tree.FindChannel("A1")->INDEX, 2);
  EXPECT_TRUE(tree.CategoryHasChannel("A1", 7) && tree.CategoryHasChannel("A1", 3));
  EXPECT_EQ(tree.FindChannel("C3"), nullptr);  // its category does not exist
}

TEST(ServiceConfig, LoadsWithTheGuidesReader) {
  TTempFolder tmp;
  // The configuration file lies beside the program, its name with ".dat" appended.
  const std::string file = ServiceConfigFileOf(tmp / "Quovix");
  EXPECT_EQ(file, tmp / "Quovix.dat");
  // The pass phrase holds & and < to check escaping through the encrypted file.
  WriteServiceConfig(file, {.baseUrl = "http://127.0.0.1:8080", .passPhrase = "geheim & <sicher>", .configPassPhrase = "", .recommendation = true, .mailServer = "", .smsKey = ""});
  TOrvanoDat dat;
  dat.LoadFromFile(file, TKryptSettings::ServiceConfigPassPhrase());
  EXPECT_EQ(dat.TVGuide().LinkChannelList, "http://127.0.0.1:8080/senderliste.xml");
  EXPECT_EQ(dat.TVGuide().LinkPrograms, "http://127.0.0.1:8080/programme/");
  EXPECT_EQ(dat.TVGuide().LinkProgramImages, "http://127.0.0.1:8080/bilder/");
  EXPECT_EQ(dat.TVGuide().PassPhrase, "geheim & <sicher>");
  std::string raw = ReadWholeFile(file);
  // A wrong pass phrase must make decryption throw rather than yield garbage.
  EXPECT_THROW(TKryptCompressionUtils::DecryptAndDecompress(raw, "falsch"), std::exception);
  EXPECT_THROW(WriteServiceConfig(tmp / "x.dat", {.baseUrl = "file:///etc", .passPhrase = "p", .configPassPhrase = "", .recommendation = true, .mailServer = "", .smsKey = ""}),
               EDataServerError);
  EXPECT_FALSE(FileExists(tmp / "x.dat"));
}

// Active IDs of the tree, in tree order, with the category ID in front.
std::vector<std::string> ActiveByCategory(const TTVGuideChannelData& tree) {
  std::vector<std::string> out;
  for (int i = 0; i < tree.Root().Count(); ++i) {
    const TRecTVGuideChannelCategory* c = tree.Root().Items(i);
    for (int k = 0; k < c->channels.Count(); ++k)
      if (c->channels.Items(k)->ACTIVE) out.push_back(std::to_string(c->ID) + ":" + c->channels.Items(k)->ID);
  }
  return out;
}

TEST(ProgramChannels, WrittenWithTheGuidesWriterAndReadBackByItsReader) {
  TTempFolder tmp;
  TGeneratorOptions g = Options();
  g.channels = 8;
  WriteDataFolder(GenerateListing(g), tmp / "data", {});
  std::filesystem::create_directory(tmp / "prog");
  WriteFileAtomic(tmp / "prog/Quovix", "");
  TTVGuideChannelData server;
  TTVGuideParserChannelList().ParseChannelList(ReadWholeFile(tmp / "data/senderliste.xml"), server);
  std::vector<std::string> serverIDs;
  server.ChannelNames(serverIDs, true);
  ASSERT_EQ(serverIDs.size(), 8u);

  // Each case gives the options, the expected number of active channels, and IDs that must or must
  // not be active. Without a choice all 8 are active; --channels ignores case and blanks, and
  // MITTE counts once although it is active in categories 1 and 6.
  const struct {
    std::vector<std::string> choice;
    int active;
    std::vector<std::string> mustBeActive, mustBeInactive;
  } cases[] = {
      {{}, 8, {"1:MITTE", "6:MITTE"}, {}},
      {{"--all"}, 8, {serverIDs.front(), serverIDs.back()}, {}},
      {{"--count", "2"}, 2, {serverIDs[0], serverIDs[1]}, {serverIDs[2]}},
      {{"--channels", "mitte, NORD1"}, 2, {"1:MITTE", "6:MITTE", "NORD1"}, {serverIDs.back()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice.empty() ? "-" : c.choice.front());
    std::vector<std::string> args = {"program-channels", "--data", tmp / "data", "--program", tmp / "prog/Quovix"};
    args.insert(args.end(), c.choice.begin(), c.choice.end());
    std::ostringstream out, err;
    ASSERT_EQ(RunDataServerTool(args, out, err), 0) << err.str();

    TTVGuideChannelData tree;
    // Loaded with the guide's fast loader and its channel-list pass phrase, as the program would
    // load it.
    TTVGuideChannelDataFastLoader().LoadFromFile(tmp / "prog/data/tvchannels.dat", true,
                                                 TKryptSettings::ChannelListPassPhrase(), tree);
    // Favourites first, then the server's categories with all their channels.
    ASSERT_EQ(tree.Root().Count(), server.Root().Count() + 1);
    EXPECT_EQ(tree.Root().Items(0)->ID, kFavouritesCategoryID);
    for (int i = 0; i < server.Root().Count(); ++i) {
      const TRecTVGuideChannelCategory* a = server.Root().Items(i);
      const TRecTVGuideChannelCategory* b = tree.Root().Items(i + 1);
      // Apart from the favourites, the categories and their channels match the server's list in
      // content and order.
      EXPECT_TRUE(a->SameAs(*b));
      ASSERT_EQ(a->channels.Count(), b->channels.Count());
      for (int k = 0; k < a->channels.Count(); ++k) EXPECT_TRUE(a->channels.Items(k)->SameAs(*b->channels.Items(k)));
    }
    TLstTVGuideChannel active(false);
    tree.ActiveChannelsInto(active, true);
    EXPECT_EQ(active.Count(), c.active);
    const auto byCategory = ActiveByCategory(tree);
    // An ID with a colon is checked in its category, a plain ID in the list of active channels.
    const auto isActive = [&](const std::string& want) {
      if (want.find(':') != std::string::npos)
        return std::find(byCategory.begin(), byCategory.end(), want) != byCategory.end();
      return active.IndexOfID(want) >= 0;
    };
    for (const auto& id : c.mustBeActive) EXPECT_TRUE(isActive(id)) << id;
    for (const auto& id : c.mustBeInactive) EXPECT_FALSE(isActive(id)) << id;
    // The tool's summary names the active count out of the 8 channels.
    EXPECT_NE(out.str().find(std::to_string(c.active) + " von 8 Sendern aktiv"), std::string::npos) << out.str();
  }
  // The previous choice is kept beside the new one.
  EXPECT_TRUE(FileExists(tmp / "prog/data/tvchannels.old"));

  // A bad choice writes nothing; the file stays as it was.
  const std::string before = ReadWholeFile(tmp / "prog/data/tvchannels.dat");
  // Exit code 1 is for choices the data cannot meet (an unknown channel, more than 8); exit code 2
  // is for options that are wrong in themselves (zero, --all together with --count, an empty
  // list).
  const struct {
    std::vector<std::string> extra;
    int code;
  } bad[] = {
      {{"--channels", "NORD1,GIBTSNICHT"}, 1}, {{"--count", "9"}, 1},        {{"--count", "0"}, 2},
      {{"--all", "--count", "2"}, 2},          {{"--channels", " , "}, 2},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.extra.front() + " " + b.extra.back());
    std::vector<std::string> args = {"program-channels", "--data", tmp / "data", "--program", tmp / "prog"};
    args.insert(args.end(), b.extra.begin(), b.extra.end());
    std::ostringstream out, err;
    EXPECT_EQ(RunDataServerTool(args, out, err), b.code);
  }
  std::ostringstream out, err;
  // A missing program folder and a data folder without a channel list both fail without writing,
  // and the missing folder is not created.
  EXPECT_EQ(RunDataServerTool({"program-channels", "--data", tmp / "data", "--program", tmp / "fehlt/Quovix"}, out, err), 1);
  EXPECT_EQ(RunDataServerTool({"program-channels", "--data", tmp / "prog", "--program", tmp / "prog"}, out, err), 1);
  EXPECT_EQ(ReadWholeFile(tmp / "prog/data/tvchannels.dat"), before);
  EXPECT_FALSE(FileExists(tmp / "fehlt"));
}

TEST(ServiceConfig, EverySectionLinksPagesTheServerServes) {
  TTempFolder tmp;
  TGeneratorOptions g = Options();
  g.channels = 2;
  WriteDataFolder(GenerateListing(g), tmp / "data", {});
  // Port 0 picks a free port; no faults, access log or services are configured.
  TDataServer server(TDataServerOptions{.root = tmp / "data", .port = 0, .faults = {}, .accessLog = nullptr, .threads = 4, .services = nullptr});
  server.Start();
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  std::ostringstream out, err;
  ASSERT_EQ(RunDataServerTool({"service-config", "--program", tmp / "prog/Quovix", "--base-url", base,
                               "--mail-server", "127.0.0.1"}, out, err), 0) << err.str();
  TOrvanoDat dat;
  dat.LoadFromFile(tmp / "prog/Quovix.dat", TKryptSettings::ServiceConfigPassPhrase());

  std::vector<std::string> links;
  int separators = 0;
  // The web links must hold exactly one separator entry; all other entries are links to check.
  for (const TDatWWW& w : dat.WWWs()) {
    if (w.IsSeparator()) ++separators; else links.push_back(w.Link);
  }
  EXPECT_EQ(separators, 1);
  EXPECT_GE(links.size(), 3u);
  ASSERT_GE(dat.InternetResearches().Count(), 1);
  for (const auto& r : dat.InternetResearches()) {
    // The search term is percent-encoded: the blank becomes %20 and & becomes %26.
    const std::string address = SearchAddress(r, "Tatort & Co");
    EXPECT_NE(address.find("Tatort%20%26%20Co"), std::string::npos) << address;
    links.push_back(address);
  }
  const auto& c = dat.Common();
  const auto& shop = dat.Shopping();
  // Placeholders in the shop link are filled in so that the link becomes a fetchable address.
  links.insert(links.end(), {c.LinkHome, c.LinkForum, dat.SMS().URLRegister, dat.TarnobyDotNET().LinkCreateNewAccount,
                             ReplaceAll(ReplaceAll(shop.Link, kSearchPlaceholder, "Tatort"), kShopCountPlaceholder, "10"),
                             shop.LinkForBrowserTVGuide});
  // Two shops: the price comparison and eBay.
  EXPECT_NE(shop.Link.find(kSearchPlaceholder), std::string::npos);
  EXPECT_NE(shop.Link.find(kShopCountPlaceholder), std::string::npos);
  EXPECT_TRUE(shop.LinkForBrowserDigTV.empty() && shop.LinkForBrowserTVGuideAmazon.empty() &&
              shop.LinkForBrowserDigTVAmazon.empty());
  EXPECT_TRUE(shop.Active);
  EXPECT_TRUE(dat.EMailRecommendation().Enabled);
  EXPECT_EQ(dat.EMailRecommendation().MailServer, "127.0.0.1");
  EXPECT_TRUE(c.UpdateServer.empty());
  EXPECT_EQ(dat.TVGuide().LinkChannelList, base + "/senderliste.xml");

  httplib::Client client("127.0.0.1", server.Port());
  for (const std::string& link : links) {
    SCOPED_TRACE(link);
    // Every link must point below base/seiten/ and be served as a UTF-8 HTML page; the path is
    // what remains after the base.
    ASSERT_EQ(link.rfind(base + "/seiten/", 0), 0u);
    const auto res = client.Get(link.substr(base.size()));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
  }
  // Licence and privacy are files of the program folder.
  for (const std::string& name : {c.FileNamePrivacyStatement, c.FileNameLicenceAgreement})
    EXPECT_NE(ReadWholeFile(tmp / ("prog/" + name)).find("<html"), std::string::npos) << name;

  std::ostringstream out2, err2;
  // Running service-config again rewrites the file; "aus" switches the mail recommendation off.
  ASSERT_EQ(RunDataServerTool({"service-config", "--program", tmp / "prog/Quovix", "--base-url", base,
                               "--recommendation", "aus"}, out2, err2), 0) << err2.str();
  TOrvanoDat off;
  off.LoadFromFile(tmp / "prog/Quovix.dat", TKryptSettings::ServiceConfigPassPhrase());
  EXPECT_FALSE(off.EMailRecommendation().Enabled);
  server.Stop();
}

TEST(DataFolder, FailedOrRefusedWritesLeaveTheFolderAsItWas) {
  TTempFolder tmp;
  std::filesystem::create_directory(tmp / "foreign");
  WriteFileAtomic(tmp / "foreign/mine.txt", "keep");
  const TListing listing = GenerateListing(Options());
  // A folder with files the tool did not write is refused, and its file is kept.
  EXPECT_THROW(WriteDataFolder(listing, tmp / "foreign", {}), EDataServerError);
  EXPECT_EQ(ReadWholeFile(tmp / "foreign/mine.txt"), "keep");

  TListing small;
  small.channels = {{"OK", "Ok", 1, {1}}};
  // Day creates the channel day on first use; Add returns the new telecast.
  small.Day("OK", kToday).Add(std::make_unique<TTeleCasting>())->SetTitel("eins");
  WriteDataFolder(small, tmp / "data", {});
  const std::string before = ReadWholeFile(tmp / "data/programme/10.03.2025.OK.dat");
  // A channel ID containing "../" would place a file outside the folder, so the write throws. The
  // earlier folder stays byte-identical, and no temporary folder is left beside it.
  small.Day("../escape", kToday).Add(std::make_unique<TTeleCasting>());
  EXPECT_THROW(WriteDataFolder(small, tmp / "data", {}), EDataServerError);
  EXPECT_EQ(ReadWholeFile(tmp / "data/programme/10.03.2025.OK.dat"), before);
  EXPECT_EQ(tmp.Names(), (std::set<std::string>{"foreign", "data"}));
  // A folder of ours is replaced whole.
  small.RemoveDay("../escape", kToday);
  small.Day("OK", kToday + 1).Add(std::make_unique<TTeleCasting>());
  // Once the bad day is removed, the rewrite replaces the folder written earlier and adds the new
  // day.
  WriteDataFolder(small, tmp / "data", {});
  EXPECT_TRUE(FileExists(tmp / "data/programme/11.03.2025.OK.dat"));
  EXPECT_EQ(tmp.Names(), (std::set<std::string>{"foreign", "data"}));
}

TEST(FaultRules, ParseActionsAndRejectBadRules) {
  // A rule is a path pattern, a blank, then comma-separated key=value actions.
  const TFaultRule r = ParseFaultRule("/programme/*.dat status=503,delay=20,times=2", "--fault");
  EXPECT_EQ(r.pattern, "/programme/*.dat");
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.delayMs, 20);
  EXPECT_EQ(r.times, 2);
  // damage=3 turns damaging on and sets its offset to 3.
  const TFaultRule d = ParseFaultRule("* cut=10,damage=3", "--fault");
  EXPECT_EQ(d.cutAfter, 10);
  EXPECT_TRUE(d.damage);
  EXPECT_EQ(d.damageOffset, 3);
  // * also matches across slashes.
  EXPECT_TRUE(FaultPatternMatches("/programme/*", "/programme/a/b.dat"));
  EXPECT_FALSE(FaultPatternMatches("/bilder/*", "/programme/x"));
  // Rejected are an empty rule, a pattern without actions, a status outside the valid range or not
  // a plain number, an unknown key, times without an action, a pattern not starting with "/", and
  // a negative delay.
  for (const char* bad : {"", "/x", "/x status=99", "/x status=abc", "/x frob=1", "/x times=2", "x status=500",
                          "/x delay=-1", "/x status=$1F4"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseFaultRule(bad, "--fault"), EDataServerError);
  }
  TTempFolder tmp;
  WriteFileAtomic(tmp / "faults.txt", "# Kommentar\n\n/a status=404\n/b cut=x\n");
  try {
    ReadFaultFile(tmp / "faults.txt");
    FAIL();
  } catch (const EDataServerError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(tmp / "faults.txt:4: ", 0), 0u) << e.what();
  }
}

TEST(Tool, BadInputGivesOneLineWithThePlaceAndNonZeroExit) {
  TTempFolder tmp;
  WriteFileAtomic(tmp / "bad.xml", "<tv>\n  <channel id=\"a\">\n</tv>\n");
  WriteFileAtomic(tmp / "leer.xml", "<?xml version=\"1.0\"?>\n<tv>\n</tv>\n");
  const struct {
    std::vector<std::string> args;
    int code;
    std::string start;
  } cases[] = {
      {{"import-xmltv", tmp / "bad.xml", "--out", tmp / "out"}, 1, "quovix-dataserver: " + (tmp / "bad.xml:4: ")},
      {{"import-xmltv", tmp / "none.xml", "--out", tmp / "out"}, 1, "quovix-dataserver: " + (tmp / "none.xml: ")},
      {{"import-xmltv", tmp / "leer.xml", "--out", tmp / "out"}, 1, "quovix-dataserver: " + (tmp / "leer.xml:2: ")},
      {{"serve", "--root", tmp / "none"}, 1, "quovix-dataserver: " + (tmp / "none: ")},
      {{"export-xmltv", tmp.Path(), "--out", tmp / "x.xml"}, 1, "quovix-dataserver: " + (tmp / "senderliste.xml: ")},
      {{"generate", "--out", tmp / "g", "--channels", "0"}, 2, "quovix-dataserver: --channels: "},
      {{"generate"}, 2, "quovix-dataserver: --out fehlt"},
      {{"frob"}, 2, "quovix-dataserver: unbekannter Befehl frob"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::ostringstream out, err;
    EXPECT_EQ(RunDataServerTool(c.args, out, err), c.code);
    EXPECT_EQ(err.str().rfind(c.start, 0), 0u) << err.str();
    // Errors with exit code 1 are exactly one line long.
    if (c.code == 1) {
      const std::string text = err.str();
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    }
  }
  // None of the failing commands left an output file or folder behind.
  EXPECT_EQ(tmp.Names(), (std::set<std::string>{"bad.xml", "leer.xml"}));
}

}  // namespace
