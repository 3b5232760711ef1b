/*
 * Runs PrintRun end to end and checks its results. Each TRun builds a print job from a test day
 * and a channel tree, runs it in its own program folder, records every progress label and every
 * path handed to the open callback, and reads back the written page. The tests count pages,
 * progress labels and table markers and compare pages with golden files; they cover duplicate and
 * missing channels, escaping, cancelling, write errors and the page count formula. A second group
 * checks which channels AllChannelsToPrint and ChannelGroupToPrint mark for printing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/FileUtils.h"
#include "printing/PrintTestData.h"

namespace {

// The page file against its golden copy; QUOVIX_UPDATE_GOLDEN=1 rewrites the copy.
void ExpectGolden(const std::string& page, const std::string& name) {
  // The golden copy is read from the source tree, so a rewrite lands where the next run looks for
  // it.
  const std::string golden = std::string(QUOVIX_SOURCE_DIR) + "/tests/src/printing/golden/" + name;
  // Only the variable's presence is checked, so any value, even "0", rewrites the copy; the
  // comparison below then passes against what was just written.
  if (std::getenv("QUOVIX_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << page;
  std::string expected;
  ASSERT_TRUE(TryReadWholeFile(golden, expected)) << golden;
  EXPECT_EQ(page, expected) << name;
}

size_t CountOf(const std::string& s, const std::string& what) {
  size_t n = 0;
  // The next search starts one past the last hit, so overlapping hits count: "aa" occurs twice in
  // "aaa".
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// The folder member removes its directory when the TRun goes, so every run starts with no
// templates and no earlier page.
struct TRun {
  TPrintTestFolder folder;
  TRecordingProgress progress;
  std::vector<std::string> opened;
  TPrintRunResult result;
  std::string page;
  TRun(std::shared_ptr<TDaysChannels> days, std::shared_ptr<TTVGuideChannelData> tree, int columns,
       TRowSet rows = kAllRows) {
    TPrintJob job{days, tree, TestDay(), columns, rows};
    result = PrintRun(progress, job, folder.Environment(), [this](const std::string& p) { opened.push_back(p); });
    // The page is read only when a path came back; runs that write nothing leave page empty.
    if (!result.PagePath.empty()) page = ReadWholeFile(result.PagePath);
  }
};

TEST(PrintRun, SevenChannelsThreePerPage) {
  TRun run(PrintTestDay(7), PrintTestTree(ChannelIDs(7)), 3);
  // Seven channels at three per page round up to three pages: 3 + 3 + 1.
  EXPECT_EQ(run.result.Pages, 3);
  EXPECT_EQ(run.opened, std::vector<std::string>{run.folder.Folder() + "data/quovixtvprogramm.html"});
  EXPECT_EQ(run.progress.With("page: "), (std::vector<std::string>{"Seite 1 von 3", "Seite 2 von 3", "Seite 3 von 3"}));
  // Channel progress is shown once per page, at that page's last channel: 3, 6, then 7.
  EXPECT_EQ(run.progress.With("channel: "),
            (std::vector<std::string>{"Sender 3 von 7", "Sender 6 von 7", "Sender 7 von 7"}));
  EXPECT_EQ(run.progress.lines.front(), "status: Ermittle Sender...");
  EXPECT_TRUE(run.progress.With("error: ").empty());
  EXPECT_EQ(CountOf(run.page, "<table class=\"default\""), 3u);
  // Every page but the last is wrapped in <p>...</p>, whose stylesheet rule breaks the page after
  // it: two wrapped tables of three.
  EXPECT_EQ(CountOf(run.page, "<p><table class=\"default\""), 2u);
  EXPECT_EQ(CountOf(run.page, "</table></p>"), 2u);
  ExpectGolden(run.page, "seven-by-three.html");
}

TEST(PrintRun, SixChannelsThreePerPageGiveTwoTables) {
  TRun run(PrintTestDay(6), PrintTestTree(ChannelIDs(6)), 3);
  // Six divides evenly into two pages, and only the first of them is wrapped in <p>.
  EXPECT_EQ(run.result.Pages, 2);
  EXPECT_EQ(run.progress.With("page: "), (std::vector<std::string>{"Seite 1 von 2", "Seite 2 von 2"}));
  EXPECT_EQ(CountOf(run.page, "<table class=\"default\""), 2u);
  EXPECT_EQ(CountOf(run.page, "<p><table class=\"default\""), 1u);
  ExpectGolden(run.page, "six-by-three.html");
}

TEST(PrintRun, OnlyTipWithoutTipsGivesHeaderRowsOnly) {
  auto days = PrintTestDay(4);
  for (TChannel* c : *days->Day(0))
    for (TTeleCasting* t : c->Telecasts()) t->SetTipp("0");
  // No telecast has a tip and only the row set RowSetWith(0, 0) is printed, so no <td> cell
  // appears; the four channel headers still fill two pages of two.
  TRun run(days, PrintTestTree(ChannelIDs(4)), 2, RowSetWith(0, 0));
  EXPECT_EQ(run.result.Pages, 2);
  EXPECT_EQ(CountOf(run.page, "<td"), 0u);
  EXPECT_EQ(CountOf(run.page, "<th>c"), 4u);
  ExpectGolden(run.page, "only-tip-without-tips.html");
}

TEST(PrintRun, ChannelCheckedTwiceIsPrintedOnce) {
  auto tree = PrintTestTree(ChannelIDs(3));
  auto fav = std::make_unique<TRecTVGuideChannel>();
  fav->ID = "C2";  // the same channel, other letters
  tree->Root().Items(0)->channels.Add(std::move(fav));  // the favourites category comes first
  // The favourites' "C2" comes first and keeps its spelling; the later "c2" counts as the same
  // channel and is dropped, giving three channels.
  EXPECT_EQ(CollectPrintChannels(*tree), (std::vector<std::string>{"C2", "c1", "c3"}));
  TRun run(PrintTestDay(3), tree, 10);
  // Ten per page puts all three channels on one page, so the duplicate gives one header and one
  // channel label.
  EXPECT_EQ(CountOf(run.page, "<th>c2 Name</th>"), 1u);
  EXPECT_EQ(CountOf(run.page, "<th>c"), 3u);
  EXPECT_EQ(run.progress.With("channel: "), std::vector<std::string>{"Sender 3 von 3"});
}

TEST(PrintRun, ChannelsWithoutDataAreCountedAndNoneLeftWritesNothing) {
  TRun some(PrintTestDay(2), PrintTestTree({"c1", "x", "c2", "y"}), 4);
  // "x" and "y" have no data in the two-channel day: both are counted in one error line, and c1
  // and c2 still fit on one page of four.
  EXPECT_EQ(some.result.Ignored, 2);
  EXPECT_EQ(some.progress.With("error: "), std::vector<std::string>{"2 Sender ignoriert (Programmdaten fehlen)"});
  EXPECT_EQ(some.result.Pages, 1);

  // Without any day every channel is ignored, so no page is written and the open callback is never
  // called.
  TRun none(nullptr, PrintTestTree({"c1"}), 4);
  EXPECT_EQ(none.result.Ignored, 1);
  EXPECT_TRUE(none.result.PagePath.empty());
  EXPECT_TRUE(none.opened.empty());
  EXPECT_FALSE(FileExists(none.folder.Folder() + "data/quovixtvprogramm.html"));
}

TEST(PrintRun, DataTextsAreEscapedInHeaderAndCells) {
  auto days = PrintTestDay(1);
  TChannel* c = days->Day(0)->Items(0);
  c->SetDisplayName("<script>alert('x')</script> & Ö");
  c->Telecasts().Items(0)->SetTitel("Tom & Jerry <live>");
  c->Telecasts().Items(0)->SetUt("Ł");
  TRun run(days, PrintTestTree({"c1"}), 4);
  // In the header, markup and quotes become entities and "Ö" a named entity; in the file, "Ł"
  // becomes a numeric reference. No raw "<script" may survive anywhere.
  EXPECT_NE(run.page.find("<th>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &Ouml;</th>"),
            std::string::npos);
  EXPECT_NE(run.page.find("<strong>Tom &amp; Jerry &lt;live&gt;</strong>"), std::string::npos);
  EXPECT_NE(run.page.find("<span class=small>&#321;</span>"), std::string::npos);
  EXPECT_EQ(run.page.find("<script"), std::string::npos);
}

TEST(PrintRun, CancelBetweenPagesWritesNoPage) {
  TPrintTestFolder folder;
  TRecordingProgress progress;
  // CancelRequested counts its calls and answers true on the call whose count equals
  // cancelAfterPages; the default -1 never matches, so only this test cancels.
  progress.cancelAfterPages = 1;
  TPrintJob job{PrintTestDay(7), PrintTestTree(ChannelIDs(7)), TestDay(), 3, kAllRows};
  const auto result = PrintRun(progress, job, folder.Environment(), nullptr);
  EXPECT_TRUE(result.Cancelled);
  // Cancelling after the first page leaves one page label and no page file.
  EXPECT_EQ(progress.With("page: ").size(), 1u);
  EXPECT_FALSE(FileExists(folder.Folder() + "data/quovixtvprogramm.html"));
}

TEST(PrintRun, WriteErrorIsAMessageNotACrash) {
  TPrintTestFolder folder;
  // A plain file called "data" stands where the data folder should be, so saving the page must
  // fail.
  std::ofstream((folder.dir / "data").string()) << "x";
  TRecordingProgress progress;
  bool opened = false;
  TPrintJob job{PrintTestDay(2), PrintTestTree(ChannelIDs(2)), TestDay(), 3, kAllRows};
  const auto result = PrintRun(progress, job, folder.Environment(), [&](const std::string&) { opened = true; });
  EXPECT_FALSE(opened);
  // rfind with position 0 is a prefix check: the error text must begin with the German message.
  EXPECT_EQ(result.Error.rfind("Die Druckseite konnte nicht gespeichert werden:", 0), 0u);
}

TEST(PrintRun, CopyOfTheDayOutlivesTheOriginal) {
  auto days = PrintTestDay(2);
  // The copy must stay valid on its own; the page built from it still holds the copied telecasts
  // and headers after the original is released.
  std::shared_ptr<TDaysChannels> copy = CopyDays(*days);
  days.reset();  // the pool frees the guide's lists
  TRun run(copy, PrintTestTree(ChannelIDs(2)), 4);
  EXPECT_EQ(CountOf(run.page, "Morgen 2"), 1u);
  EXPECT_EQ(CountOf(run.page, "<th>c2 Name</th>"), 1u);
}

TEST(PrintRun, PageCounts) {
  const int cases[][3] = {{7, 3, 3}, {6, 3, 2}, {1, 1000, 1}, {0, 3, 0}, {1000, 1, 1000}};
  // Each case is channels, channels per page and expected pages: the count rounds up, and zero
  // channels give zero pages.
  for (const auto& c : cases) EXPECT_EQ(PrintPageCount(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
}

}  // namespace

namespace {

// Category 1 {a, b off, m} with sub-category 2 {s, t off}; category 3 {m, u off}:
// "m" stands in two categories, as a channel does among the favourites.
std::shared_ptr<TTVGuideChannelData> EntriesTree() {
  auto tree = std::make_shared<TTVGuideChannelData>();
  auto category = [](int32_t id, std::vector<std::pair<std::string, bool>> channels) {
    auto c = std::make_unique<TRecTVGuideChannelCategory>();
    c->ID = id;
    for (const auto& [channelID, active] : channels) {
      auto ch = std::make_unique<TRecTVGuideChannel>();
      ch->ID = channelID;
      ch->ACTIVE = active;
      c->channels.Add(std::move(ch));
    }
    return c;
  };
  auto first = category(1, {{"a", true}, {"b", false}, {"m", true}});
  first->categories.Add(category(2, {{"s", true}, {"t", false}}));
  tree->Root().Add(std::move(first));
  // "M" is "m" of the first category in other letters; it is printed for its own group but dropped
  // from the full list as a duplicate.
  tree->Root().Add(category(3, {{"M", true}, {"u", false}}));
  return tree;
}

int ChannelNodes(const TTVGuideChannelData& data) {
  std::vector<std::string> ids;
  // Counts the IDs ChannelNames yields with its flag set to true; the tests use it to show that a
  // copy keeps every node of the tree.
  data.ChannelNames(ids, true);
  return static_cast<int>(ids.size());
}

TEST(PrintEntries, TheUsersActiveChannelsOfTheTreeOrOfTheGroupEachOnce) {
  const auto tree = EntriesTree();
  struct TCase {
    const char* entry;
    int32_t category;  // 0: "Alle Sender ausdrucken..."
    std::vector<std::string> printed;
  };
  const TCase cases[] = {
      {"all channels", 0, {"a", "m", "s"}},
      {"group with a sub-category", 1, {"a", "m"}},
      {"sub-category", 2, {"s"}},
      {"group holding a channel of another", 3, {"M"}},
  };
  for (const auto& c : cases) {
    // Category 0 selects the whole tree; inactive channels ("b", "t", "u") are never printed, and
    // each channel appears once.
    const auto copy = c.category == 0 ? AllChannelsToPrint(*tree) : ChannelGroupToPrint(*tree, c.category);
    ASSERT_NE(copy, nullptr) << c.entry;
    EXPECT_EQ(CollectPrintChannels(*copy), c.printed) << c.entry;
    // Only the marks differ: the copy keeps every channel node, so the unprinted ones are still
    // there to be marked.
    EXPECT_EQ(ChannelNodes(*copy), ChannelNodes(*tree)) << c.entry;  // the rest stays to be marked
  }
  // An unknown category gives no copy at all.
  EXPECT_EQ(ChannelGroupToPrint(*tree, 99), nullptr);
  // The marks are set on the copy only; the guide's tree keeps "b" inactive and "M" active.
  EXPECT_FALSE(tree->FindCategory(1)->channels.Items(1)->ACTIVE);  // the guide's own tree is untouched
  EXPECT_TRUE(tree->FindCategory(3)->channels.Items(0)->ACTIVE);
}

}  // namespace
