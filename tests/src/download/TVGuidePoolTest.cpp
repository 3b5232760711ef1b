/*
 * Exercises TTVGuidePool through a fixture that wires it to a temporary data folder, scripted
 * channel data, a scripted download service, an event log and a counting dispatcher. Results from
 * the pool's workers come back as posts on the dispatcher, so tests drain it (RunUntilComplete,
 * Drain) before checking a day's guide. Some tests instead hold a worker inside a hanging fetch,
 * which keeps the main and deferred queues still while they are inspected. Each test adjusts
 * channels, settings and downloads first and then calls MakePool, because the pool is built over
 * those members.
 */
#include "download/TVGuidePool.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "download/PoolTestSupport.h"

namespace {

// Shared reference day; offsets such as kDay + 1 and kDay - 1 are the neighbouring days that the
// cache window adds.
const TDateTime kDay = EncodeDate(2026, 12, 10);

class PoolTest : public ::testing::Test {
 protected:
  // The pass phrase goes through a static setter before any pool exists, and the scripted
  // downloads write into the same temporary folder the pool reads from.
  void SetUp() override {
    TTVGuideFileSettings::SetPassPhrase(kTestPass);
    downloads.dataFolder = folder.Path();
  }

  // Returns a copy of the current settings with the data folder forced to the temporary folder, so
  // a test that edits settings cannot point the pool elsewhere.
  TTVGuidePoolSettings Settings() const {
    TTVGuidePoolSettings s = settings;
    s.DataFolder = folder.Path();
    return s;
  }

  // The lambda captures this, so the pool sees the fixture's settings as they stand whenever it
  // asks. Passing false for withDownloads hands the pool a null download service, so only local
  // files can load. Calling MakePool again replaces the previous pool.
  void MakePool(int threads = 3, bool withDownloads = true) {
    pool = std::make_unique<TTVGuidePool>(channels, nullptr, withDownloads ? &downloads : nullptr, events, dispatcher,
                                          [this] { return Settings(); }, threads);
  }

  // Drains the dispatcher until the day has completed (bounded).
  void RunUntilComplete(TDateTime day) {
    // Gives up after 2000 waits and fails the assertion, so a stuck pool ends the test instead of
    // hanging it.
    for (int i = 0; i < 2000 && !events.IsComplete(day); ++i) dispatcher.WaitAndDrain(50);
    ASSERT_TRUE(events.IsComplete(day));
  }

  std::string Url(const std::string& id, TDateTime day) {
    // Builds the address under which downloads.server holds a file; its base and extension match
    // the settings below.
    return ChannelDayURL("http://server/programme/", day, id, ".dat");
  }

  TPoolTempFolder folder;
  TTVGuideChannelData channels;
  TPoolEventLog events;
  TScriptedDownloads downloads;
  TCountingDispatcher dispatcher;
  // Defaults for every test; tests change fields before MakePool.
  TTVGuidePoolSettings settings{true, 0, 0, true, "", ".dat", "http://server/programme/"};
  // Declared last so it is destroyed first, before the dispatcher, downloads, log and channel data
  // it was built over.
  std::unique_ptr<TTVGuidePool> pool;
};

// Turns a literal list into the vector<string> that ChannelIDs() is compared with.
std::vector<std::string> Ids(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

TEST_F(PoolTest, QueueOperationsKeepTheirOrder) {
  TTVGuidePoolLstRequest q;
  TTVGuidePoolLstRequest other;
  TTVGuide a("a"), b("b");
  int n = 0;
  // Interleaves the requests of two guides as a1, b1, a2, b2, b3, a3, with IDs 1 to 6.
  for (auto [g, id] : {std::pair{&a, "a1"}, {&b, "b1"}, {&a, "a2"}, {&b, "b2"}, {&b, "b3"}, {&a, "a3"}}) {
    auto r = std::make_unique<TTVGuidePoolRequest>();
    r->ID = ++n;
    r->Guide = g;
    r->ChannelID = id;
    q.Append(std::move(r));
  }
  // Guide a's requests move to the front in their own order, while b's are left reversed: b1, b2,
  // b3 becomes b3, b2, b1.
  q.BringToFront(&a);
  EXPECT_EQ(q.ChannelIDs(), Ids({"a1", "a2", "a3", "b3", "b2", "b1"}));
  // MoveAllTo leaves the source empty; RemoveGuide then drops all three of b's requests, and
  // TakeFirst yields the head.
  q.MoveAllTo(other);
  EXPECT_EQ(q.Count(), 0);
  other.RemoveGuide(&b);
  EXPECT_EQ(other.ChannelIDs(), Ids({"a1", "a2", "a3"}));
  EXPECT_EQ(other.TakeFirst()->ChannelID, "a1");
}

TEST_F(PoolTest, RequestedCategoryComesFirstAndPromotionReordersIt) {
  AddCategory(channels, 1, {"A1", "A2"});
  AddCategory(channels, 2, {"B1", "B2", "B3"});
  // With one day before and one day after, three days are held: kDay, kDay + 1 and kDay - 1.
  settings.CacheDaysAfter = 1;
  settings.CacheDaysBefore = 1;
  // Hold the one worker inside its first request so the queues stand still.
  downloads.hang = true;
  // Only B1 is marked pending, so it is the one the single worker fetches and hangs in.
  downloads.pending.insert(TScriptedDownloads::Key("B1", kDay));
  MakePool(1);
  pool->RequestDate(2, kDay);
  ASSERT_TRUE(downloads.WaitInFetch(1));
  // Category 2 was requested, so its channels lead; B1 has already left the queue with the worker.
  EXPECT_EQ(pool->MainQueue().ChannelIDs(), Ids({"B2", "B3"}));
  // The day's other category first, then the neighbours' requests turned round.
  EXPECT_EQ(pool->DeferredQueue().ChannelIDs(),
            Ids({"A1", "A2", "B3", "B2", "B1", "A2", "A1", "B3", "B2", "B1", "A2", "A1"}));
  // The held order is the requested day, then the day after, then the day before, the same order
  // as the deferred requests.
  EXPECT_EQ(pool->HeldDays(), (std::vector<TDateTime>{kDay, kDay + 1, kDay - 1}));

  // A1 and A2 leave the deferred queue (12 - 2 = 10) and the unfinished B2 and B3 join it (10 + 2
  // = 12), so the count stays 12.
  pool->PromoteCategory(1, kDay);
  EXPECT_EQ(pool->MainQueue().ChannelIDs(), Ids({"A1", "A2"}));
  EXPECT_EQ(pool->DeferredQueue().Count(), 12);
  EXPECT_TRUE(pool->IsBusy());
  // IsBusy stays true above while the worker sits in the hanging fetch.
  pool.reset();  // returns although the download hangs
}

TEST_F(PoolTest, EvictionKeepsTheWindowAroundTheRequestedDay) {
  struct Case {
    bool enabled;
    int before, after;
    int second;  // offset of the second request
    std::vector<int> held;
  };
  // Each case gives cache on or off, days before and after, the offset of the second request and
  // the offsets that stay held; both sides are sorted, so order does not matter.
  const std::vector<Case> cases = {
      {true, 1, 1, 1, {0, 1, 2}},        // the day before the new one stays
      {true, 1, 1, 3, {3, 4, 2}},        // everything of the first window goes
      {true, 0, 0, 1, {1}},
      {true, 7, 7, 7, {}},               // checked below: 15 days held
      {false, 1, 1, 2, {2}},             // without cache only the requested day
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.enabled << " " << c.before << " " << c.after << " +" << c.second);
    settings.CacheEnabled = c.enabled;
    settings.CacheDaysBefore = c.before;
    settings.CacheDaysAfter = c.after;
    // A fresh log for each case, so the completion checks see only this pool's events.
    events = TPoolEventLog();
    MakePool(1);
    pool->RequestDate(0, kDay);
    pool->RequestDate(0, kDay + c.second);
    std::vector<int> held;
    // Held days become offsets from kDay; a one-day window around kDay + 3, for instance, keeps 2,
    // 3 and 4.
    for (TDateTime d : pool->HeldDays()) held.push_back(static_cast<int>(d - kDay));
    // Seven days each side around kDay + 7 span offsets 0 to 14, which is fifteen days.
    if (c.before == 7) {
      EXPECT_EQ(held.size(), 15u);
      for (int h : held) EXPECT_LE(std::abs(h - c.second), 7);
    } else {
      std::sort(held.begin(), held.end());
      std::vector<int> want = c.held;
      std::sort(want.begin(), want.end());
      EXPECT_EQ(held, want);
    }
    // A day without channels completes at once, fully loaded.
    EXPECT_EQ(pool->PercentLoaded(kDay + c.second), 100);
    EXPECT_FALSE(pool->IsLoading(kDay + c.second));
    EXPECT_TRUE(events.IsComplete(kDay + c.second));
    // A day that was never requested reports 0 percent.
    EXPECT_EQ(pool->PercentLoaded(kDay + 100), 0);
  }
}

TEST_F(PoolTest, LocalDayLoadsWithRefusedIdentifierAndMissingChannel) {
  // "../evil" has path parts and NODATA has no file; both must end as missing while the day still
  // completes.
  AddCategory(channels, 1, {"ARD", "../evil", "ZDF", "NODATA"});
  WriteLocalChannel(folder.Path(), "ARD", kDay);
  WriteLocalChannel(folder.Path(), "ZDF", kDay);
  // With no download service, everything comes from the files written above.
  MakePool(3, false);
  pool->RequestDate(1, kDay);
  RunUntilComplete(kDay);
  TTVGuide* guide = pool->GuideOf(kDay);
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->ChannelState("ARD"), kChannelLoaded);
  EXPECT_EQ(guide->ChannelState("ZDF"), kChannelLoaded);
  EXPECT_EQ(guide->ChannelState("../evil"), kChannelMissing);
  EXPECT_EQ(guide->ChannelState("NODATA"), kChannelMissing);
  EXPECT_EQ(pool->PercentLoaded(kDay), 100);
  EXPECT_FALSE(pool->IsBusy());
  EXPECT_EQ(pool->BusyCount(), 0);
  // Display names come from the channel data.
  EXPECT_EQ(guide->Days().Day(0)->Items(0)->DisplayName().substr(3), " TV");
  // The log records each category request with its number and the day in dd.mm.yyyy form.
  EXPECT_NE(std::find(events.lines.begin(), events.lines.end(), "category 1 10.12.2026"), events.lines.end());
}

TEST_F(PoolTest, StaleResponsesAfterClearAllAreDropped) {
  AddCategory(channels, 1, {"ARD", "ZDF", "RTL"});
  for (const char* id : {"ARD", "ZDF", "RTL"}) WriteLocalChannel(folder.Path(), id, kDay);
  MakePool(3, false);
  pool->RequestDate(1, kDay);
  // All three responses are posted but not yet merged, because nothing has drained the dispatcher.
  ASSERT_TRUE(dispatcher.WaitPosted(3));  // every response is in, none merged
  pool->ClearAll();
  // ClearAll reports its one held day as removed.
  EXPECT_EQ(events.removed.size(), 1u);
  EXPECT_FALSE(pool->HasDay(kDay));
  pool->RequestDate(1, kDay);  // merges the old responses first: they find no day
  TTVGuide* guide = pool->GuideOf(kDay);
  ASSERT_NE(guide, nullptr);
  EXPECT_TRUE(guide->Loading());
  // The new guide starts at 0 percent, because the stale responses added nothing to it.
  EXPECT_EQ(pool->PercentLoaded(kDay), 0);
  RunUntilComplete(kDay);
  EXPECT_EQ(guide->Days().Day(0)->Count(), 3);
  // Only one completion is logged, and it comes from the second request.
  EXPECT_EQ(events.completed.size(), 1u);
}

TEST_F(PoolTest, OneChannelMissingOnTheServerIsSettledWithoutData) {
  AddCategory(channels, 1, {"ARD", "ZDF", "GONE"});
  // All three channels are pending, so each must be downloaded; the server holds only ARD and ZDF,
  // so GONE gets a 404.
  for (const char* id : {"ARD", "ZDF", "GONE"}) downloads.pending.insert(TScriptedDownloads::Key(id, kDay));
  downloads.server[Url("ARD", kDay)] = ChannelBytes("ARD", kDay);
  downloads.server[Url("ZDF", kDay)] = ChannelBytes("ZDF", kDay);
  MakePool();
  pool->RequestDate(1, kDay);
  RunUntilComplete(kDay);
  TTVGuide* guide = pool->GuideOf(kDay);
  EXPECT_EQ(guide->ChannelState("ARD"), kChannelLoaded);
  EXPECT_EQ(guide->ChannelState("GONE"), kChannelMissing);
  // Drains the posts still queued after completion, so every note is present.
  dispatcher.Drain();
  // Workers finish in any order, so the notes are sorted before comparing.
  std::sort(downloads.notes.begin(), downloads.notes.end());
  EXPECT_EQ(downloads.notes,
            Ids({"failed GONE 404", "ok ARD", "ok ZDF", "started ARD", "started GONE", "started ZDF"}));
  // A failed download leaves no file behind.
  EXPECT_FALSE(FileExists(ChannelDayFilePath(folder.Path(), kDay, "GONE", ".dat")));
  // The workers run below everything else.
  EXPECT_EQ(downloads.fetchNice, std::set<int>{19});
}

TEST_F(PoolTest, DamagedDownloadIsFetchedAgainNextTime) {
  AddCategory(channels, 1, {"ARD", "ZDF"});
  WriteLocalChannel(folder.Path(), "ARD", kDay);  // the day folder already holds data
  std::string damaged = ChannelBytes("ZDF", kDay);
  // XOR on the middle byte damages the file, so it fails its check after download.
  damaged[damaged.size() / 2] ^= 0x5A;
  downloads.server[Url("ZDF", kDay)] = damaged;
  MakePool();
  pool->RequestDate(1, kDay);
  RunUntilComplete(kDay);
  EXPECT_EQ(pool->GuideOf(kDay)->ChannelState("ZDF"), kChannelMissing);
  // The damaged download is not kept on disk, so the next request has to fetch it again.
  EXPECT_FALSE(FileExists(ChannelDayFilePath(folder.Path(), kDay, "ZDF", ".dat")));

  downloads.server[Url("ZDF", kDay)] = ChannelBytes("ZDF", kDay);
  events.completed.clear();
  pool->ClearAll();
  pool->RequestDate(1, kDay);
  RunUntilComplete(kDay);
  EXPECT_EQ(pool->GuideOf(kDay)->ChannelState("ZDF"), kChannelLoaded);
  // ZDF is fetched once per request, twice in all; ARD exists locally and is never fetched.
  EXPECT_EQ(downloads.FetchCount(Url("ZDF", kDay)), 2);
  EXPECT_EQ(downloads.FetchCount(Url("ARD", kDay)), 0);
}

// The pool asks for the same address as the manager and the update: an
// identifier with a blank, "#" and "%" names its own file, not a fragment.
TEST_F(PoolTest, DownloadAddressIsPercentEncodedAndEveryOwnClaimIsReleased) {
  const std::string odd = "A B#%";
  AddCategory(channels, 1, {"ARD", odd});
  WriteLocalChannel(folder.Path(), "ARD", kDay);  // the day folder already holds data
  // The blank, "#" and "%" become %20, %23 and %25 in the address.
  const std::string url = "http://server/programme/10.12.2026.A%20B%23%25.dat";
  downloads.server[url] = ChannelBytes(odd, kDay);
  MakePool();
  pool->RequestDate(1, kDay);
  RunUntilComplete(kDay);
  EXPECT_EQ(downloads.FetchCount(url), 1);
  EXPECT_EQ(pool->GuideOf(kDay)->ChannelState(odd), kChannelLoaded);
  // One claim is taken for the one download, and one is released.
  EXPECT_EQ(downloads.taken, 1);
  EXPECT_EQ(downloads.released, 1);
}

TEST_F(PoolTest, DamagedLocalFileIsKeptUntilAVerifiedDownloadReplacesIt) {
  AddCategory(channels, 1, {"ARD"});
  const std::string path = ChannelDayFilePath(folder.Path(), kDay, "ARD", ".dat");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The file sits at the right path but holds content that does not read as channel data.
  WriteFileAtomic(path, "kaputt");
  MakePool();
  pool->RequestDate(1, kDay);  // the server has nothing
  RunUntilComplete(kDay);
  EXPECT_EQ(pool->GuideOf(kDay)->ChannelState("ARD"), kChannelMissing);
  // The unreadable file is still there, unchanged, after the failed attempt.
  EXPECT_EQ(ReadWholeFile(path), "kaputt");

  const std::string good = ChannelBytes("ARD", kDay);
  downloads.server[Url("ARD", kDay)] = good;
  events.completed.clear();
  pool->ClearAll();
  pool->RequestDate(1, kDay);
  RunUntilComplete(kDay);
  EXPECT_EQ(pool->GuideOf(kDay)->ChannelState("ARD"), kChannelLoaded);
  // After a verified download, the file holds the new bytes.
  EXPECT_EQ(ReadWholeFile(path), good);
}

TEST_F(PoolTest, DestroyingWhileEveryDownloadHangsReturns) {
  AddCategory(channels, 1, {"A", "B", "C", "D", "E"});
  // Five pending, hanging downloads meet three workers, so three fetches hang at once while two
  // requests wait.
  for (const char* id : {"A", "B", "C", "D", "E"}) downloads.pending.insert(TScriptedDownloads::Key(id, kDay));
  downloads.hang = true;
  MakePool(3);
  pool->RequestDate(1, kDay);
  ASSERT_TRUE(downloads.WaitInFetch(3));
  pool.reset();  // the hang ends only through StopWaiting
  // At least three posts are still in the dispatcher after destruction, and draining them runs
  // without the pool.
  EXPECT_GE(dispatcher.Drain(), 3u);  // posts after the pool is gone do nothing
}

TEST_F(PoolTest, RequestingALoadingDayTwiceAddsNoRequests) {
  AddCategory(channels, 1, {"A", "B"});
  AddCategory(channels, 2, {"C"});
  downloads.hang = true;
  downloads.pending.insert(TScriptedDownloads::Key("A", kDay));
  MakePool(1);
  pool->RequestDate(1, kDay);
  ASSERT_TRUE(downloads.WaitInFetch(1));
  // Counts both queues while the single worker hangs on A.
  const int queued = pool->MainQueue().Count() + pool->DeferredQueue().Count();
  pool->RequestDate(2, kDay);
  // The second request for the same day only reorders: category 2's C moves into the main queue,
  // and the total stays the same.
  EXPECT_EQ(pool->MainQueue().Count() + pool->DeferredQueue().Count(), queued);
  EXPECT_EQ(pool->MainQueue().ChannelIDs(), Ids({"C"}));
  // There is still one held day.
  EXPECT_EQ(pool->HeldDays().size(), 1u);
}

TEST_F(PoolTest, UnknownDayWithoutLocalFilesIsNotDownloadedAndInactiveChannelsAreNotAsked) {
  AddCategory(channels, 1, {"ARD", "ZDF", "HIDDEN"});
  // An inactive channel is left out of the channels the day expects.
  channels.FindChannel("HIDDEN")->ACTIVE = false;
  downloads.server[Url("ARD", kDay)] = ChannelBytes("ARD", kDay);
  MakePool();
  pool->RequestDate(1, kDay);
  RunUntilComplete(kDay);
  // The day has no local files, so ARD is not downloaded even though the server holds it, and it
  // ends as missing.
  EXPECT_EQ(downloads.FetchCount(Url("ARD", kDay)), 0);
  EXPECT_EQ(pool->GuideOf(kDay)->ChannelState("ARD"), kChannelMissing);
  EXPECT_EQ(pool->GuideOf(kDay)->ExpectedChannels(), Ids({"ARD", "ZDF"}));
}

}  // namespace
