/*
 * Tests keyword lists and search parameters, keyword checks by masks and by regular expression,
 * and the time, category and channel filters. It also covers matching a telecast in chosen fields,
 * the days a date setting covers, and a pre-filter that must never reject a saved file holding a
 * hit. Helpers build keyword lists from ";"-separated text and bare telecasts at Monday 14
 * December 2026, 20:15. The pre-filter tests save a telecast with TTeleCastsSaver and run
 * FileMayMatch and Candidates on that text, with a random run tying it to MatchesTelecast.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/DateTime.h"
#include "guidedata/TeleCastFiles.h"
#include "guidedata/TeleCasting.h"
#include "search/TVGuideSearchCheck.h"
#include "search/TVGuideSearchParams.h"

namespace {

// Combination 0 lets any word match and 1 needs all of them, as the cases below show; other values
// fail.
TTVGuideSearchParamsKeywords Words(const char* text, uint8_t combination = 0) {
  TTVGuideSearchParamsKeywords k;
  k.SetFromText(text);
  k.Combination = combination;
  return k;
}

std::unique_ptr<TTeleCasting> Telecast(const char* title, TDateTime start = EncodeDateTime(2026, 12, 14, 20, 15)) {
  auto t = std::make_unique<TTeleCasting>();
  t->SetTitel(title);
  t->SetZeit(start);
  return t;
}

}  // namespace

TEST(SearchParams, KeywordTextsAndCopies) {
  TTVGuideSearchParamsKeywords k = Words("a; b");
  ASSERT_EQ(k.Count(), 2);
  EXPECT_EQ(k.Items()[0], "a");
  EXPECT_EQ(k.Items()[1], " b");  // items are not trimmed one by one
  EXPECT_TRUE(k.Active());
  EXPECT_EQ(k.GetAsText(";"), "a; b");
  // IndexOf ignores case.
  EXPECT_EQ(k.IndexOf("A"), 0);
  // Items of blanks only leave the list inactive.
  TTVGuideSearchParamsKeywords empty = Words("  ;  ");
  EXPECT_FALSE(empty.Active());

  TTVGuideSearchParams p;
  // Defaults are Id -1, active keywords and a title-only search.
  EXPECT_EQ(p.Id, -1);
  EXPECT_TRUE(p.Keywords.Active());
  EXPECT_EQ(p.SearchTypes, TSmallSet{stTitle});
  p.Name = "Krimi";
  p.Id = 7;
  p.Keywords.SetFromText("Tatort");
  p.Times.Mode = 2;
  // Clone(false) leaves the name empty; Clone(true) keeps name and id and copies the keyword and
  // time settings.
  auto without = p.Clone(false), with = p.Clone(true);
  EXPECT_EQ(without->Name, "");
  EXPECT_EQ(with->Name, "Krimi");
  EXPECT_EQ(with->Id, 7);
  EXPECT_TRUE(with->Keywords.Equals(p.Keywords));
  EXPECT_TRUE(with->Times.Equals(p.Times));
  // Reset(false) keeps the name but clears the keywords.
  p.Reset(false);
  EXPECT_EQ(p.Name, "Krimi");
  EXPECT_EQ(p.KeywordText(), "");
}

TEST(SearchCheck, MaskAndTextKeywordTests) {
  // Per case: words, combination, whether keywords are active, the text, then the expected mask
  // and regex results. A word at the very start passes the mask check but not the regex one,
  // umlauts differ in case under both, and a blank text fails.
  struct Case {
    const char* words;
    uint8_t combination;
    bool active;
    const char* text;
    bool masks, regex;
  } cases[] = {
      {"tatort", 0, true, "TATORT: Reifezeugnis", true, false},  // at the very start: no char before it
      {"tatort", 0, true, "Der Tatort", true, true},
      {"Äpfel", 0, true, "grüne äpfel", false, false},
      {"äpfel", 0, true, "grüne äpfel", true, true},
      {"krimi;doku", 0, true, "Eine Doku", true, true},
      {"krimi;doku", 1, true, "Eine Doku", false, false},
      {"krimi;doku", 1, true, "Ein Krimi als Doku", true, true},
      {"krimi", 2, true, "Ein Krimi", false, false},  // unknown combination fails
      {"krimi", 0, false, "gar nichts", true, true},  // inactive passes
      {"krimi", 0, true, "   ", false, false},
      {"a.c", 0, true, "xabc", true, true},  // regex: "." is an operator; mask: literal
  };
  for (const auto& c : cases) {
    TTVGuideSearchParamsKeywords k = Words(c.words, c.combination);
    k.SetActive(c.active);
    TLstMaskSearch masks;
    masks.Build(k.Items().Strings());
    const bool maskResult = TTVGuideCheckKeyWords::CheckMasks(k, masks, c.text);
    // The table's masks column is not used for "a.c": the mask check takes "." literally and must
    // fail on "xabc".
    if (std::string(c.words) == "a.c")
      EXPECT_FALSE(maskResult) << c.words;
    else
      EXPECT_EQ(maskResult, c.masks) << c.words << " / " << c.text;
    EXPECT_EQ(TTVGuideCheckKeyWords::CheckText(k, c.text, true), c.regex) << c.words << " / " << c.text;
  }
  // Active but with no words, the check passes any text.
  TTVGuideSearchParamsKeywords activeEmpty;
  activeEmpty.SetActive(true);
  EXPECT_TRUE(TTVGuideCheckKeyWords::CheckText(activeEmpty, "x", true));
  // With the last argument false, the word matches at the very start of the text, where the check
  // with true fails.
  EXPECT_TRUE(TTVGuideCheckKeyWords::CheckText(Words("tatort"), "TaTort", false));
}

TEST(SearchCheck, MalformedAndRunawayExpressionsRaiseInsteadOfHanging) {
  EXPECT_THROW(TTVGuideCheckKeyWords::CheckText(Words("(doku"), "eine doku", true), ERegexError);
  EXPECT_THROW(TTVGuideCheckKeyWords::CheckText(Words("["), "x", true), ERegexError);
  // Catastrophic backtracking ends at the match limit.
  const std::string text = " " + std::string(40, 'a') + "!";
  EXPECT_THROW(TTVGuideCheckKeyWords::CheckText(Words("(a+)+$"), text, true), ERegexError);
}

// Mode 2 uses the bounds. From alone matches only that minute, both bounds include the upper end
// and do not wrap past midnight, To alone rejects later times, and no bounds pass all. Mode 1 uses
// day blocks: night ends before 6:00, evening reaches 23:59, and morning with afternoon excludes
// 18:00. Mode 0 and the unknown mode 9 pass every time.
TEST(SearchCheck, TimeFilter) {
  struct Case {
    uint8_t mode;
    TSmallSet blocks, bounds;
    int fromH, fromM, toH, toM;
    int h, m;
    bool match;
  } cases[] = {
      {2, {}, {bdFrom}, 20, 15, 0, 0, 20, 15, true},
      {2, {}, {bdFrom}, 20, 15, 0, 0, 20, 16, false},
      {2, {}, {bdFrom, bdTo}, 22, 0, 2, 0, 23, 0, false},  // no wrap past midnight
      {2, {}, {bdFrom, bdTo}, 22, 0, 2, 0, 1, 0, false},
      {2, {}, {bdFrom, bdTo}, 18, 0, 22, 0, 22, 0, true},
      {2, {}, {bdTo}, 0, 0, 12, 0, 12, 1, false},
      {2, {}, {}, 0, 0, 0, 0, 3, 0, true},
      {1, {tbNight}, {}, 0, 0, 0, 0, 5, 59, true},
      {1, {tbNight}, {}, 0, 0, 0, 0, 6, 0, false},
      {1, {tbEvening}, {}, 0, 0, 0, 0, 23, 59, true},
      {1, {tbMorning, tbAfternoon}, {}, 0, 0, 0, 0, 18, 0, false},
      {0, {}, {}, 0, 0, 0, 0, 4, 0, true},
      {9, {}, {}, 0, 0, 0, 0, 4, 0, true},
  };
  for (const auto& c : cases) {
    TTVGuideSearchParamsTimes t;
    t.Mode = c.mode;
    t.Blocks = c.blocks;
    t.Bounds = c.bounds;
    t.TimeFrom = EncodeTime(c.fromH, c.fromM, 0);
    t.TimeTo = EncodeTime(c.toH, c.toM, 0);
    EXPECT_EQ(TTVGuideCheckTimes::CheckTime(t, EncodeDateTime(2026, 12, 14, c.h, c.m)), c.match)
        << int(c.mode) << " " << c.h << ":" << c.m;
  }
}

// Title searches the title, description the Ut and Hinweis texts, persons the director as "Regie:
// <name>" and the first six actors, and genre the Char text; an empty type set searches the title.
TEST(SearchCheck, MatchesTelecastLooksInTheChosenFields) {
  auto t = Telecast("Tatort");
  t->SetUt("Reifezeugnis");
  t->SetHinweis("Wiederholung");
  t->SetChar("Krimireihe");
  t->SetKategorie("Serie");
  t->SetReg("Petersen");
  // Seven actors, so the seventh shows the limit of six.
  for (const char* name : {"Eins", "Zwei", "Drei", "Vier", "Fünf", "Sechs", "Siebter"})
    t->Actors().Add(std::make_unique<TTeleCastingActor>("", name));
  struct Case {
    const char* text;
    TSmallSet types;
    bool match;
  } cases[] = {
      {"tatort", {stTitle}, true},
      {"tatort", {}, true},  // empty types search the title
      {"reife", {stTitle}, false},
      {"reife", {stDescription}, true},
      {"wiederh", {stDescription}, true},
      {"sechs", {stPersons}, true},
      {"siebter", {stPersons}, false},  // only six names are searched
      {"Regie: Peter", {stPersons}, true},
      {"krimi", {stGenre}, true},
      {"krimi", {stTitle, stDescription}, false},
      {"?atort", {stTitle}, true},
      {"?tatort", {stTitle}, false},  // needs one character before the word
      {"tat*", {stTitle}, true},
  };
  for (const auto& c : cases) {
    TTVGuideSearchParams p;
    p.Keywords.SetFromText(c.text);
    p.SearchTypes = c.types;
    auto pattern = BuildSearchPattern(p);
    EXPECT_EQ(MatchesTelecast(p, pattern.get(), *t), c.match) << c.text;
  }
  // The pattern is built once. Categories and times are checked on each MatchesTelecast call, so
  // changing them afterwards takes effect; categories compare without case, "SERIE" against
  // "Serie".
  TTVGuideSearchParams p;
  p.Keywords.SetFromText("tatort");
  auto pattern = BuildSearchPattern(p);
  p.Categories.SetFromText("SERIE");
  EXPECT_TRUE(MatchesTelecast(p, pattern.get(), *t));
  p.Categories.SetFromText("Film");
  EXPECT_FALSE(MatchesTelecast(p, pattern.get(), *t));
  p.Categories.SetActive(false);
  EXPECT_TRUE(MatchesTelecast(p, pattern.get(), *t));
  p.Times.Mode = 1;
  p.Times.Blocks = {tbMorning};
  // 20:15 lies outside the morning block.
  EXPECT_FALSE(MatchesTelecast(p, pattern.get(), *t));
  // No words: everything in the time and categories passes.
  TTVGuideSearchParams all;
  // No words give no pattern, and a null pattern passes.
  EXPECT_EQ(BuildSearchPattern(all), nullptr);
  EXPECT_TRUE(MatchesTelecast(all, nullptr, *t));
  all.Keywords.SetFromText("[abc");
  EXPECT_THROW(BuildSearchPattern(all), EMaskError);
}

// Inactive or active-but-empty lists pass any channel; listed names compare without case.
TEST(SearchCheck, ChannelRestriction) {
  TTVGuideSearchParams p;
  EXPECT_TRUE(ChannelPasses(p, "ard"));
  p.Channels.SetActive(true);  // active but empty: all channels
  EXPECT_TRUE(ChannelPasses(p, "ard"));
  p.Channels.SetFromText("ARD;zdf");
  EXPECT_TRUE(ChannelPasses(p, "ard"));
  EXPECT_FALSE(ChannelPasses(p, "arte"));
}

TEST(SearchCheck, CollectDays) {
  // mon is Monday 14 December 2026 and sat the Saturday of that week.
  const TDateTime mon = EncodeDate(2026, 12, 14), sat = EncodeDate(2026, 12, 19);
  auto d = [](int y, int m, int day) { return EncodeDate(y, m, day); };
  // Mode 0 takes days from Days: 0 today, 1 tomorrow, 2 the day after, 3 this week's weekdays, or
  // next week's on a weekend, and 4 the next weekend, a Saturday giving the following one; empty
  // gives today. Mode 1 takes whole weeks from Monday, so weeks 0 and 1 seen from Saturday are the
  // 14 days from mon. In mode 2, To alone gives today, From alone that one day, and a To before
  // From spans a year turn, here from December 2025. Weekdays 6 and 7 are Saturday and Sunday, and
  // an empty weekday set filters nothing.
  struct Case {
    const char* name;
    TDateTime today;
    uint8_t mode;
    TSmallSet days, weeks, bounds;
    TDateTime from, to;
    bool weekDaysOn;
    TSmallSet weekDays;
    std::vector<TDateTime> expected;
  } cases[] = {
      {"empty days give today", mon, 0, {}, {}, {}, 0, 0, false, {}, {mon}},
      {"today tomorrow after", mon, 0, {0, 1, 2}, {}, {}, 0, 0, false, {}, {mon, mon + 1, mon + 2}},
      {"weekdays from monday", mon, 0, {3}, {}, {}, 0, 0, false, {}, {mon, mon + 1, mon + 2, mon + 3, mon + 4}},
      {"weekend from saturday is the next", sat, 0, {4}, {}, {}, 0, 0, false, {}, {sat + 7, sat + 8}},
      {"weekdays on saturday are next week", sat, 0, {3}, {}, {}, 0, 0, false, {}, {mon + 7, mon + 8, mon + 9, mon + 10, mon + 11}},
      {"this and next week", sat, 1, {}, {0, 1}, {}, 0, 0, false, {}, {}},
      {"only the to bound gives today", mon, 2, {}, {}, {bdTo}, d(2026, 12, 20), d(2026, 12, 24), false, {}, {mon}},
      {"from alone is one day", mon, 2, {}, {}, {bdFrom}, d(2026, 12, 20), d(2026, 12, 24), false, {}, {d(2026, 12, 20)}},
      {"year turn behind us", d(2026, 6, 10), 2, {}, {}, {bdFrom, bdTo}, d(2026, 12, 30), d(2026, 1, 2), false, {},
       {d(2025, 12, 30), d(2025, 12, 31), d(2026, 1, 1), d(2026, 1, 2)}},
      {"year turn ahead", d(2026, 12, 30), 2, {}, {}, {bdFrom, bdTo}, d(2026, 12, 30), d(2027, 1, 1), false, {},
       {d(2026, 12, 30), d(2026, 12, 31), d(2027, 1, 1)}},
      {"weekdays filter", mon, 2, {}, {}, {bdFrom, bdTo}, mon, mon + 6, true, {6, 7}, {sat, sat + 1}},
      {"weekday filter with empty set", mon, 0, {0}, {}, {}, 0, 0, true, {}, {mon}},
  };
  for (auto& c : cases) {
    TTVGuideSearchParamsDates dates;
    dates.Mode = c.mode;
    dates.Days = c.days;
    dates.Weeks = c.weeks;
    dates.Bounds = c.bounds;
    dates.DayFrom = c.from;
    dates.DayTo = c.to;
    dates.IncludeWeekDays = c.weekDaysOn;
    dates.WeekDays = c.weekDays;
    std::vector<std::string> progress;
    // The empty braces pass no stop callback; progress collects the status texts.
    auto days = CollectDays(dates, c.today, {}, [&](const std::string& s) { progress.push_back(s); });
    if (c.mode == 1) {
      ASSERT_EQ(days.size(), 14u) << c.name;
      EXPECT_EQ(days.front(), mon) << c.name;
      EXPECT_EQ(days.back(), mon + 13) << c.name;
    } else {
      EXPECT_EQ(days, c.expected) << c.name;
    }
    // Without the weekday filter, the last status is the day count followed by " gefunden".
    if (!days.empty() && !c.weekDaysOn) {
      EXPECT_EQ(progress.back(), std::to_string(days.size()) + " gefunden");
    }
  }
  // This and next month from 14 December give all of December and January, 31 days each.
  TTVGuideSearchParamsDates months;
  months.Mode = 1;
  months.Weeks = {swThisMonth, swNextMonth};
  EXPECT_EQ(CollectDays(months, mon).size(), 31u + 31u);

  // With a leap day as From and today in 2026, CollectDays throws EDateRangeError rather than
  // returning days.
  TTVGuideSearchParamsDates leap;
  leap.Mode = 2;
  leap.Bounds = {bdFrom};
  leap.DayFrom = d(2024, 2, 29);
  EXPECT_THROW(CollectDays(leap, mon), EDateRangeError);

  TTVGuideSearchParamsDates longRange;
  longRange.Mode = 2;
  longRange.Bounds = {bdFrom, bdTo};
  longRange.DayFrom = d(2026, 1, 1);
  longRange.DayTo = d(2026, 12, 31);
  int asked = 0;
  // The stop callback answers true on its third call, and collecting ends with three days of the
  // year-long range.
  EXPECT_EQ(CollectDays(longRange, mon, [&] { return ++asked >= 3; }).size(), 3u);
}

TEST(SearchPreFilter, KeepsFilesThatHoldHits) {
  // Saves a one-telecast list dated 14 December as the text the pre-filter reads.
  auto fileOf = [](const TTeleCasting& t) {
    TTeleCastingList list;
    list.Add(t.Clone());
    return TTeleCastsSaver().SaveToString(list, EncodeDate(2026, 12, 14), "Das Erste");
  };
  struct Case {
    const char* title;
    const char* search;
    TSmallSet types;
  } hits[] = {
      {"Tat im Fort", "Tat*ort", {stTitle}},
      {"(Doku) Meer", "(Doku", {stTitle}},
      {"Tom & Jerry", "tom & jerry", {stTitle}},
      {"Größe zählt", "größe", {stTitle}},
      {"Quote \"x\" <y>", "\"x\" <y", {stTitle}},
      {"Film", "Regie: Hitch", {stPersons}},
      {"Film", "Mit Anna", {stPersons}},
  };
  for (const auto& c : hits) {
    auto t = Telecast(c.title);
    t->SetReg("Hitchcock");
    t->Actors().Add(std::make_unique<TTeleCastingActor>("", "Anna"));
    TTVGuideSearchParams p;
    p.Keywords.SetFromText(c.search);
    p.SearchTypes = c.types;
    // Only a real hit is checked, so the test shows the pre-filter keeping a file it must not
    // drop.
    ASSERT_TRUE(MatchesTelecast(p, BuildSearchPattern(p).get(), *t)) << c.search;
    const TSearchPreFilter filter(p.KeywordText(), p.SearchTypes);
    EXPECT_TRUE(FileMayMatch(filter, fileOf(*t))) << c.search;
  }
  const TSearchPreFilter tatort("tatort", {stTitle});
  // A file without the word is rejected, while an empty keyword text lets any file through.
  EXPECT_FALSE(FileMayMatch(tatort, fileOf(*Telecast("Polizeiruf"))));
  EXPECT_TRUE(FileMayMatch(TSearchPreFilter("", {stTitle}), "anything"));
}

TEST(SearchPreFilter, NeverSkipsAHitOnRandomMasksAndTexts) {
  // Seed 24 fixes the cases. Titles and searches come from an alphabet of special characters, with
  // random type bits from 0 to 15; masks that fail to build are skipped, and only real hits go
  // further.
  std::mt19937 rng(24);
  const std::vector<std::string> alphabet = {"a", "b", "A", "B", " ", "&", "<", "\"", "'", "*",
                                              "?", "[", "]", "-", "!", "ä", "(", ".", ",", ":"};
  auto pick = [&](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  int hits = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::string title = pick(1 + rng() % 12), search = pick(1 + rng() % 5);
    TTVGuideSearchParams p;
    p.Keywords.SetFromText(search);
    p.SearchTypes = TSmallSet::FromBits(static_cast<uint8_t>(rng() % 16));
    std::unique_ptr<TMaskSearch> pattern;
    try {
      pattern = BuildSearchPattern(p);
    } catch (const EMaskError&) {
      continue;
    }
    auto t = Telecast(title.c_str());
    // Every field gets the title, so any chosen type can hit.
    t->SetUt(title);
    t->SetChar(title);
    t->SetReg(title);
    t->Actors().Add(std::make_unique<TTeleCastingActor>("", title));
    if (!MatchesTelecast(p, pattern.get(), *t)) continue;
    ++hits;
    TTeleCastingList list;
    list.Add(t->Clone());
    const std::string file = TTeleCastsSaver().SaveToString(list, EncodeDate(2026, 12, 14), "x");
    const TSearchPreFilter filter(p.KeywordText(), p.SearchTypes);
    // The pre-filter may let misses through but must keep every hit.
    ASSERT_TRUE(FileMayMatch(filter, file)) << "search [" << search << "] title [" << title << "]";
    // The candidate text holds the telecast, and it still matches there.
    std::string candidates;
    ASSERT_TRUE(filter.Candidates(file, candidates));
    // An empty candidates text stands for the whole file. Either way it must load as a channel
    // with the one telecast, which must still match.
    auto channel = TTypeManagerChannel().LoadStream(candidates.empty() ? file : candidates);
    ASSERT_TRUE(channel && channel->Telecasts().Count() == 1) << candidates;
    ASSERT_TRUE(MatchesTelecast(p, pattern.get(), *channel->Telecasts().Items(0))) << search;
  }
  // More than 200 hits make sure the check ran on enough cases.
  EXPECT_GT(hits, 200);
}

// Folding covers ASCII letters only: digits match themselves, and "Ä" and "ä" in Windows-1252 stay
// different.
TEST(SearchPreFilter, FoldedSearch) {
  EXPECT_TRUE(ContainsTextFolded("xxTaToRt", "tatort"));
  EXPECT_TRUE(ContainsTextFolded("a1b", "1B"));
  EXPECT_FALSE(ContainsTextFolded("tator", "tatort"));
  EXPECT_FALSE(ContainsTextFolded(Utf8ToWin1252("Ä"), Utf8ToWin1252("ä")));
}
