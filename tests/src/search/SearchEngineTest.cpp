/*
 * Checks the guide search end to end on small channel-day files written with a pass phrase into a
 * temporary folder. It covers the hits and their walk order, the keyword, channel and category
 * filters, and an invalid mask. It also covers the threaded search controller with its events and
 * cancelling, and a file cache that must read a changed file again. The rest checks the search
 * macro list: unique names and ids, the XML text round trip and its defaults, and how saving keeps
 * the previous file while a damaged file is renamed aside. The fixture writes the data;
 * RunSearchToEnd runs a search to its end and returns the hits.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "core/MainThread.h"
#include "guidedata/ChannelDayPath.h"
#include "guidedata/TeleCastFiles.h"
#include "search/TVGuideSearchEngine.h"
#include "search/TVGuideSearchMacros.h"
#include "support/TestHelpers.h"

namespace {

// Pass phrase used for every written channel file; Source hands the same phrase to the search so
// that it can read them.
const char* kPass = "test pass phrase";
// Fixed reference day used as today by every search. 14.12.2026 is a Monday, so this week runs
// from kToday to kToday + 6.
const TDateTime kToday = EncodeDate(2026, 12, 14);

class SearchEngine : public ::testing::Test {
 protected:
  // Each test gets a fresh folder, and TearDown removes it with all the data written into it.
  void SetUp() override { ASSERT_TRUE(MakeTestFolder("search-engine-", dir_)); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // One file per channel and day; titles "<channel> <day offset> <n>" and one "Tatort".
  void WriteDay(int offset, const std::vector<std::string>& channels, int telecasts = 5) {
    for (const std::string& id : channels) {
      TTeleCastingList list;
      for (int n = 0; n < telecasts; ++n) {
        auto t = std::make_unique<TTeleCasting>();
        // n = 2 gives "Tatort" in every file, so each channel and day has exactly one Tatort hit.
        // Other titles are unique, e.g. "ard 1 4".
        t->SetTitel(n == 2 ? "Tatort" : id + " " + std::to_string(offset) + " " + std::to_string(n));
        // Start at (6 + 3n) / 24 of the file's day: n = 0 at 06:00, n = 2 at 12:00, n = 4 at
        // 18:00. With 20 telecasts, n = 6 and later fall on the following days.
        t->SetZeit(kToday + offset + (6 + 3 * n) / 24.0);
        // Odd n are "Film", which is 2 of 5 telecasts per file. The category case counts 3
        // channels × 2 = 6.
        t->SetKategorie(n % 2 ? "Film" : "Serie");
        list.Add(t.release());
      }
      // One file per channel and day under Data(), each written with kPass.
      WriteChannelFile(ChannelDayFilePath(Data(), kToday + offset, id, ".dat"), list, kToday + offset, id, kPass);
    }
  }
  std::string Data() const { return (dir_ / "tvdata").string(); }
  // An empty id list still finds every written channel, as the 15 hits of the filter cases show.
  // Given ids set the channel order of the walk.
  TSearchDataSource Source(std::vector<std::string> ids = {}) const {
    return TSearchDataSource{Data(), ".dat", kPass, std::move(ids)};
  }

  std::filesystem::path dir_;
};

TTVGuideSearchParams& Words(TTVGuideSearchParams& p, const char* text) {
  p.Keywords.SetFromText(text);
  return p;
}

}  // namespace

TEST_F(SearchEngine, FindsHitsOverDaysAndChannelsInWalkOrder) {
  WriteDay(0, {"ard", "zdf"});
  WriteDay(1, {"ard", "zdf"});
  TTVGuideSearchParams p;
  Words(p, "tatort");
  // Mode 2 with both bounds selects a from-to range of days.
  p.Dates.Mode = 2;
  p.Dates.Bounds = {bdFrom, bdTo};
  p.Dates.DayFrom = kToday;
  p.Dates.DayTo = kToday + 3;  // two days without folders
  std::string error;
  // 4 hits are Tatort on 2 channels over 2 days. arte and the days +2 and +3 have no files and
  // give no error. Within a day, the hits follow the order of the given ids, so zdf comes before
  // ard.
  auto hits = RunSearchToEnd(p, Source({"zdf", "ard", "arte"}), kToday, error, nullptr, 3);
  EXPECT_EQ(error, "");
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(hits[0].ChannelID, "zdf");
  EXPECT_EQ(hits[1].ChannelID, "ard");
  // The third hit is from the next day, so the walk finishes every channel of one day before it
  // moves to the next day.
  EXPECT_EQ(hits[2].Day, kToday + 1);
  EXPECT_EQ(hits[0].Telecast->Titel(), "Tatort");
  EXPECT_EQ(p.Dates.DayFrom, kToday);  // the caller's object is never changed
}

TEST_F(SearchEngine, RestrictionsAndFilters) {
  WriteDay(0, {"ard", "zdf", "arte"});
  struct Case {
    const char* name;
    const char* words;
    const char* channels;
    bool channelsActive;
    const char* categories;
    size_t hits;
  } cases[] = {
      {"all telecasts", "", "", false, "", 15},
      {"channel restriction", "tatort", "ARD;arte", true, "", 2},
      {"inactive restriction", "tatort", "ard", false, "", 3},
      {"category", "", "", false, "film", 6},
      {"words in one channel", "ard 0", "", false, "", 4},
      {"no hit", "polizeiruf", "", false, "", 0},
  };
  // 3 channels × 5 telecasts gives 15 in all. Tatort once per channel gives 3 without an active
  // restriction and 2 for "ARD;arte", so channel ids match regardless of case. "ard 0" gives the
  // four non-Tatort ard titles; "0" alone, which is also in every zdf and arte title, is not
  // enough for a hit.
  for (const auto& c : cases) {
    // A fresh params object per case, so that no filter carries over into the next case.
    TTVGuideSearchParams p;
    Words(p, c.words);
    p.Channels.SetFromText(c.channels);
    p.Channels.SetActive(c.channelsActive);
    p.Categories.SetFromText(c.categories);
    std::string error;
    EXPECT_EQ(RunSearchToEnd(p, Source(), kToday, error).size(), c.hits) << c.name;
    EXPECT_EQ(error, "") << c.name;
  }
}

TEST_F(SearchEngine, AMaskErrorEndsTheRunWithAGermanMessage) {
  WriteDay(0, {"ard"});
  TTVGuideSearchParams p;
  // An unclosed bracket is not a valid mask: the run ends with no hits and with the error text.
  Words(p, "[");
  std::string error;
  EXPECT_TRUE(RunSearchToEnd(p, Source(), kToday, error).empty());
  EXPECT_NE(error.find("ist ungültig"), std::string::npos) << error;
}

TEST_F(SearchEngine, EventsComeThroughTheDispatcherAndCancelStops) {
  // 7 days × 4 channels gives 28 files, each with one Tatort, hence 28 hits.
  for (int d = 0; d < 7; ++d) WriteDay(d, {"a", "b", "c", "d"}, 20);
  TQueuedDispatcher dispatcher;
  std::vector<std::string> statuses;
  size_t found = 0;
  int started = 0, finished = 0;
  TSearchEvents events;
  events.OnStart = [&] { ++started; };
  events.OnStatus = [&](const std::string& s) { statuses.push_back(s); };
  events.OnFound = [&](std::vector<TSearchHit>& hits) { found += hits.size(); };
  events.OnFinished = [&](const std::string& e) {
    EXPECT_EQ(e, "");
    ++finished;
  };
  auto cache = std::make_shared<TSearchFileCache>();
  // OnStart has already run when Start returns. The other events arrive through the queued
  // dispatcher and run only while this thread drains it.
  TTVGuideSeacher searcher(dispatcher, events, cache, 2);
  TTVGuideSearchParams p;
  Words(p, "tatort");
  // Mode 1 with swThisWeek: kToday is a Monday, so the week covers all seven written days.
  p.Dates.Mode = 1;
  p.Dates.Weeks = {swThisWeek};
  searcher.Start(p, Source(), kToday);
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(searcher.Running());
  while (finished == 0) dispatcher.WaitAndDrain(1000);
  EXPECT_FALSE(searcher.Running());
  EXPECT_EQ(found, 28u);
  ASSERT_FALSE(statuses.empty());
  // Texts come coalesced: the last one names the last day.
  EXPECT_EQ(statuses.back(), "Durchsuche " + SearchDayText(kToday + 6));
  // 28 matches the number of files written for the week, 7 days × 4 channels.
  EXPECT_EQ(cache->Count(), 28u);

  // A second run over the kept texts, stopped with waiting at once: the
  // finish event has run when Stop returns and no later post does anything.
  searcher.Start(p, Source(), kToday);
  searcher.Stop(true);
  EXPECT_EQ(finished, 2);
  EXPECT_FALSE(searcher.Running());
  dispatcher.Drain();
  EXPECT_EQ(finished, 2);

  // Destroying a controller during a run joins its threads; posts left behind do nothing.
  {
    // A controller without a cache, passed as nullptr.
    TTVGuideSeacher other(dispatcher, events, nullptr, 2);
    other.Start(p, Source(), kToday);
  }
  dispatcher.Drain();
  EXPECT_EQ(finished, 2);
}

// The first run finds Tatort. The rewritten file holds only Polizeiruf, so the second run must
// give 0 and not the cached 1.
TEST_F(SearchEngine, ChangedFilesAreReadAgain) {
  WriteDay(0, {"ard"});
  auto cache = std::make_shared<TSearchFileCache>();
  TTVGuideSearchParams p;
  Words(p, "tatort");
  std::string error;
  EXPECT_EQ(RunSearchToEnd(p, Source(), kToday, error, cache).size(), 1u);
  TTeleCastingList list;
  auto t = std::make_unique<TTeleCasting>();
  t->SetTitel("Polizeiruf");
  t->SetZeit(kToday + 0.5);
  list.Add(t.release());
  const std::string path = ChannelDayFilePath(Data(), kToday, "ard", ".dat");
  WriteChannelFile(path, list, kToday, "ard", kPass);
  // Same size and time are possible on a fast file system: change the time.
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
  EXPECT_EQ(RunSearchToEnd(p, Source(), kToday, error, cache).size(), 0u);
}

TEST(SearchMacros, UniqueNamesAndIds) {
  TTVGuideLstSearchParams list;
  // The bare name is given first, then numbered names with two digits starting at 02.
  for (const char* expected : {"Suchmakro", "Suchmakro 02", "Suchmakro 03"}) {
    const std::string name = list.UniqueName("Suchmakro");
    EXPECT_EQ(name, expected);
    list.Add()->Name = name;
  }
  // The third entry has id 2. Names are found regardless of case, and an unknown id gives -1.
  EXPECT_EQ(list.Items(2)->Id, 2);
  EXPECT_EQ(list.IndexOfName("SUCHMAKRO 02"), 1);
  EXPECT_EQ(list.IndexOfId(2), 2);
  EXPECT_EQ(list.IndexOfId(7), -1);
}

TEST(SearchMacros, FileRoundTripAndDefaults) {
  TTVGuideLstSearchParams list;
  TTVGuideSearchParams& a = *list.Add();
  a.Name = "Krimi & Co <ü>";
  a.Keywords.SetFromText("Tatort;Polizeiruf 110");
  a.SearchTypes = {stTitle, stGenre};
  a.Channels.SetFromText("ard;zdf");
  a.Channels.SetActive(false);
  a.Categories.SetFromText("Film");
  a.Times.Mode = 2;
  a.Times.Bounds = {bdFrom, bdTo};
  a.Times.TimeFrom = EncodeTime(20, 15, 0);
  a.Times.TimeTo = EncodeTime(23, 59, 0);
  a.Dates.Mode = 2;
  a.Dates.DayFrom = EncodeDate(2026, 12, 28);
  a.Dates.IncludeWeekDays = true;
  a.Dates.WeekDays = {6, 7};
  list.Add()->Name = "leer";
  const std::string text = TTVGuideSearchParamsSaver::SaveToString(list);
  // SEARCHTYPE joins the numbers of the types with '|': stTitle is 0 and stGenre is 3. A time
  // alone is written as a full date and time on 30.12.1899, day zero of TDateTime.
  EXPECT_NE(text.find("<SEARCHTYPE>0|3</SEARCHTYPE>"), std::string::npos) << text;
  EXPECT_NE(text.find("<TIMEFROM>30.12.1899 20:15:00</TIMEFROM>"), std::string::npos) << text;
  // Inactive channels are saved with INCLUDECHANNELIDS False. The categories carry no
  // INCLUDECATEGORYIDS tag at all.
  EXPECT_NE(text.find("<INCLUDECHANNELIDS>False</INCLUDECHANNELIDS>"), std::string::npos) << text;
  EXPECT_EQ(text.find("INCLUDECATEGORYIDS"), std::string::npos) << text;

  TTVGuideLstSearchParams back;
  ASSERT_TRUE(TTVGuideSearchParamsLoader::LoadFromString(text, back));
  ASSERT_EQ(back.Count(), 2);
  const TTVGuideSearchParams& b = *back.Items(0);
  EXPECT_EQ(b.Name, a.Name);
  EXPECT_TRUE(b.Keywords.Equals(a.Keywords));
  EXPECT_EQ(b.SearchTypes, a.SearchTypes);
  EXPECT_TRUE(b.Channels.Equals(a.Channels));
  EXPECT_TRUE(b.Categories.Equals(a.Categories));
  EXPECT_TRUE(b.Times.Equals(a.Times));
  EXPECT_EQ(b.Dates.DayFrom, a.Dates.DayFrom);
  EXPECT_EQ(b.Dates.WeekDays, a.Dates.WeekDays);
  EXPECT_TRUE(b.Dates.IncludeWeekDays);

  // Only name and words: everything else at its default.
  TTVGuideLstSearchParams small;
  // The lower-case "searchparam" tag is still read as one entry. Every field left out takes the
  // defaults checked below.
  ASSERT_TRUE(TTVGuideSearchParamsLoader::LoadFromString(
      "<ROOT><SEARCHPARAMLIST><searchparam><NAME>n</NAME><KEYWORDS><KEYWORD>x</KEYWORD></KEYWORDS>"
      "<TIME><TIMEFROMTO></TIMEFROMTO></TIME></searchparam></SEARCHPARAMLIST></ROOT>",
      small));
  ASSERT_EQ(small.Count(), 1);
  const TTVGuideSearchParams& s = *small.Items(0);
  EXPECT_EQ(s.KeywordText(), "x");
  EXPECT_TRUE(s.Keywords.Active());
  EXPECT_TRUE(s.SearchTypes.Empty());
  EXPECT_EQ(s.Times.Mode, 0);
  EXPECT_EQ(s.Times.Bounds, TSmallSet{bdFrom});
  EXPECT_EQ(s.Dates.Days, TSmallSet{sdToday});
  EXPECT_FALSE(s.Channels.Active());
}

TEST(SearchMacros, SavingKeepsOneOldFileAndADamagedFileIsSetAside) {
  std::filesystem::path dir;
  ASSERT_TRUE(MakeTestFolder("search-macros-", dir));
  // Plain and packed files follow the same rule: the second save keeps the first file as .old, so
  // .old holds one entry and the file holds two.
  for (bool packed : {false, true}) {
    const std::string file = (dir / (packed ? "p.dat" : "searchmacros.dat")).string();
    TTVGuideLstSearchParams list;
    list.Add()->Name = "eins";
    TTVGuideSearchParamsSaver::SaveToFile(file, packed, list);
    list.Add()->Name = "zwei";
    TTVGuideSearchParamsSaver::SaveToFile(file, packed, list);
    TTVGuideLstSearchParams old, now;
    EXPECT_EQ(LoadMacroFile(ChangeFileExt(file, ".old"), packed, old), "");
    EXPECT_EQ(old.Count(), 1);
    EXPECT_EQ(LoadMacroFile(file, packed, now), "");
    EXPECT_EQ(now.Count(), 2);
  }
  // Missing: empty, no message.
  TTVGuideLstSearchParams none;
  EXPECT_EQ(LoadMacroFile((dir / "missing.dat").string(), false, none), "");

  // cut.dat keeps both entries, a and the cut-off b, so what was read before the break stays. The
  // packed case is given plain text and keeps nothing.
  const struct {
    const char* name;
    std::string bytes;
    bool packed;
    int kept;
  } damaged[] = {
      {"cut.dat", "<ROOT><SEARCHPARAMLIST><SEARCHPARAM><NAME>a</NAME></SEARCHPARAM><SEARCHPARAM><NAME>b", false, 2},
      {"notpacked.dat", "<ROOT/>", true, 0},
      {"garbage.dat", std::string("\x00\x01\xff<SEARCHPARAM>", 16), false, 0},
  };
  for (const auto& c : damaged) {
    const std::string file = (dir / c.name).string();
    std::ofstream(file, std::ios::binary) << c.bytes;
    TTVGuideLstSearchParams list;
    const std::string message = LoadMacroFile(file, c.packed, list);
    // Each damaged file gives the German message, disappears under its own name and is kept byte
    // for byte as .bad.
    EXPECT_NE(message.find("konnte nicht vollständig gelesen werden"), std::string::npos) << c.name;
    EXPECT_EQ(list.Count(), c.kept) << c.name;
    EXPECT_FALSE(FileExists(file)) << c.name;
    EXPECT_EQ(ReadWholeFile(ChangeFileExt(file, ".bad")), c.bytes) << c.name;
  }
  std::filesystem::remove_all(dir);
}
