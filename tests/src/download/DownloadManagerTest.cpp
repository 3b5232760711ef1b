// The manager's sets, its claim contract and what its window shows, without
// workers of its own (the tests play the workers).
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "core/FileUtils.h"
#include "core/MainThread.h"
#include "download/DownloadTestSupport.h"
#include "support/TestHelpers.h"

namespace {

// A fixed day; tests add whole numbers to reach the following days and add 0.75 to give a time of
// day within kDay.
const TDateTime kDay = EncodeDate(2026, 12, 3);

class DownloadManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeTestFolder("quovix-dlm-", folder));
    // ZDF is listed in both categories and ARTE is inactive, so the active channels the tests
    // expect are ARD, ZDF and RTL, each once. ARD and RTL get the display names that appear in the
    // log lines.
    FillChannels(channels, {{"ARD:Das Erste", "ZDF", "-ARTE"}, {"ZDF", "RTL:RTL Television"}});
    settings.DataFolder = folder.string();
    settings.BaseAddress = "http://127.0.0.1:1/programme/";
    settings.PassPhrase = "geheim";
    // With zero threads the manager starts no workers, so every Claim and Report below comes from
    // the test itself.
    settings.ThreadCount = 0;
    manager = std::make_unique<TTVGuideDownloadManager>(dispatcher, channels, settings, &view);
  }
  void TearDown() override {
    // The manager is destroyed before the folder it writes into is removed.
    manager.reset();
    std::filesystem::remove_all(folder);
  }
  // Looks with take=false, so listing moves nothing to in-progress; an answer of 1 means pending
  // for that day. SAT1 is not in the channel list and so is never listed.
  std::vector<std::string> Pending(TDateTime day) {
    std::vector<std::string> out;
    for (const char* ch : {"ARD", "ZDF", "ARTE", "RTL", "SAT1"})
      if (manager->Claim(ch, false, day) == 1) out.emplace_back(ch);
    return out;
  }

  std::filesystem::path folder;
  TTVGuideChannelData channels;
  TTVGuideDownloadSettings settings;
  // Holds the manager's posts; the view changes only when a test calls Drain, which returns how
  // many posts it ran.
  TQueuedDispatcher dispatcher;
  TRecordingView view;
  std::unique_ptr<TTVGuideDownloadManager> manager;
};

TEST_F(DownloadManagerTest, QueueAllTakesEachActiveChannelOnceAndShowsTheWindow) {
  // Starting at 0.75 into kDay still queues kDay and kDay+1, as the next two lines show, so the
  // time of day does not shift which days are queued.
  manager->QueueAll(2, false, kDay + 0.75);
  EXPECT_EQ(Pending(kDay), (std::vector<std::string>{"ARD", "ZDF", "RTL"}));
  EXPECT_EQ(Pending(kDay + 1), (std::vector<std::string>{"ARD", "ZDF", "RTL"}));
  // Three active channels over two days gives six; the gauge maximum is that count and the caption
  // starts at 0%.
  EXPECT_EQ(manager->PendingCount(), 6);
  EXPECT_TRUE(view.visible);
  EXPECT_EQ(view.maximum, 6);
  EXPECT_EQ(view.position, 0);
  EXPECT_EQ(view.caption, "0% Quovix-Download");
  EXPECT_EQ(view.button, "&Abbrechen");

  manager->QueueAll(1, false, kDay);  // the same channel days again
  EXPECT_EQ(manager->PendingCount(), 6);
}

TEST_F(DownloadManagerTest, MissingOnlySkipsStoredFilesAndOpensNoWindowWhenNothingIsLeft) {
  // Stores a file for each active channel on kDay, at the name the manager itself derives, so
  // missingOnly finds all three present.
  for (const char* ch : {"ARD", "ZDF", "RTL"}) WriteFileAtomic(manager->FileNameOf(ch, kDay), "x", {.createFolders = true});
  manager->QueueAll(1, true, kDay);
  EXPECT_EQ(manager->PendingCount(), 0);
  EXPECT_EQ(view.shown, 0);

  // Over two days, kDay is still skipped and kDay+1 queues three, which opens the window once.
  manager->QueueAll(2, true, kDay);
  EXPECT_EQ(Pending(kDay), std::vector<std::string>{});
  EXPECT_EQ(Pending(kDay + 1), (std::vector<std::string>{"ARD", "ZDF", "RTL"}));
  EXPECT_EQ(view.shown, 1);
}

TEST_F(DownloadManagerTest, ClaimMovesPendingToInProgressAndQueueSkipsItThen) {
  manager->Queue(1, {"ARD", "ZDF"}, false, kDay);
  const struct {
    const char* channel;
    bool take;
    int answer;
  } cases[] = {
      {"ARD", false, 1},  // looking does not take
      {"ARD", true, 1},   // now in progress, the caller's
      {"ARD", false, 2},  {"ARD", true, 2},
      {"SAT1", true, 0},  // unknown
  };
  // Answers read as 0 for not held, 1 for pending and 2 for in progress. Taking a pending entry
  // answers 1 and moves it; taking one already in progress answers 2 and leaves it. The streamed
  // values label a failing case.
  for (const auto& c : cases) EXPECT_EQ(manager->Claim(c.channel, c.take, kDay), c.answer) << c.channel << c.take;
  EXPECT_EQ(manager->InProgressCount(), 1);
  EXPECT_EQ(manager->PendingCount(), 1);

  manager->Queue(1, {"ARD"}, false, kDay);  // still downloading: not queued again
  EXPECT_EQ(manager->Claim("ARD", false, kDay), 2);
  EXPECT_EQ(manager->PendingCount(), 1);

  EXPECT_EQ(manager->Claim("ZDF", true, kDay), 1);
  EXPECT_EQ(manager->PendingCount(), 0);
  EXPECT_FALSE(manager->IsIdle());
  // A success and a failure both end the in-progress entry; once both are in, nothing is held and
  // Claim answers 0.
  manager->ReportSucceeded("ARD", "u1", kDay);
  manager->ReportFailed("ZDF", "u2", "kaputt", kDay);
  EXPECT_TRUE(manager->IsIdle());
  EXPECT_EQ(manager->Claim("ARD", true, kDay), 0);
}

TEST_F(DownloadManagerTest, LogLinesLabelsAndProgressFollowTheNotifications) {
  manager->Queue(1, {"ARD", "RTL", "XYZ"}, false, kDay);
  // Queue takes IDs as given, so XYZ is queued although it is not in the channel list.
  for (const char* ch : {"ARD", "RTL", "XYZ"}) ASSERT_EQ(manager->Claim(ch, true, kDay), 1);
  manager->ReportStarted("ARD", "http://s/a", kDay);
  manager->ReportStarted("XYZ", "http://s/x", kDay);
  manager->ReportStarted("RTL", "http://s/r", kDay);
  manager->ReportFailed("XYZ", "http://s/x", "Fehlercode: iyNotFound", kDay);
  manager->ReportSucceeded("ARD", "http://s/a", kDay);
  // Five reports give five posts; the view has seen none of them until now.
  EXPECT_EQ(dispatcher.Drain(), 5u);

  // Lines keep their start order (ARD, XYZ, RTL), and each is completed in place when its result
  // arrives. XYZ has no display name, so its ID is shown.
  EXPECT_EQ(view.log, (std::vector<std::string>{"Lade Sender Das Erste (http://s/a)... erfolgreich",
                                                "Lade Sender XYZ (http://s/x)... fehlgeschlagen (Fehlercode: iyNotFound)",
                                                "Lade Sender RTL Television (http://s/r)... "}));
  EXPECT_EQ(view.label, "Lade Sender RTL Television (http://s/r)... ");
  EXPECT_EQ(view.position, 3);
  // With nothing pending the caption reads 100% and the button becomes Schließen, even though RTL
  // has not reported yet.
  EXPECT_EQ(view.caption, "100% Quovix-Download");
  EXPECT_EQ(view.button, "&Schließen");
  // RTL still runs: not finished although nothing is pending.
  EXPECT_TRUE(view.visible);

  manager->ReportSucceeded("RTL", "http://s/r", kDay);
  dispatcher.Drain();
  // The last result empties the manager, so the window hides and its log and label are cleared.
  EXPECT_FALSE(view.visible);
  EXPECT_TRUE(view.log.empty());
  EXPECT_EQ(view.label, "");
}

TEST_F(DownloadManagerTest, AnActiveWindowHidesOnlyOnceTheUserLeavesIt) {
  manager->Queue(1, {"ARD"}, false, kDay);
  ASSERT_EQ(manager->Claim("ARD", true, kDay), 1);
  // The user is in the window, so the finish asks the view to hide once it is inactive instead of
  // hiding it, and the log stays until WindowHidden is called.
  view.active = true;
  manager->ReportStarted("ARD", "u", kDay);
  manager->ReportSucceeded("ARD", "u", kDay);
  dispatcher.Drain();
  EXPECT_EQ(view.hideWhenInactive, 1);
  EXPECT_TRUE(view.visible);
  EXPECT_EQ(view.log.size(), 1u);
  manager->WindowHidden();
  EXPECT_TRUE(view.log.empty());
}

TEST_F(DownloadManagerTest, TheButtonEmptiesTheQueueWhileRunningItemsFinishIntoAHiddenLog) {
  manager->Queue(2, {"ARD", "ZDF"}, false, kDay);
  ASSERT_EQ(manager->Claim("ARD", true, kDay), 1);
  manager->ReportStarted("ARD", "u", kDay);
  dispatcher.Drain();
  // The button drops the pending ZDF and hides and clears the window, while ARD stays in progress.
  manager->CancelPressed();
  EXPECT_FALSE(view.visible);
  EXPECT_TRUE(view.log.empty());
  EXPECT_EQ(manager->PendingCount(), 0);
  EXPECT_EQ(manager->InProgressCount(), 1);
  // The running item still reports, but the hidden window gets no line for it.
  manager->ReportSucceeded("ARD", "u", kDay);
  dispatcher.Drain();
  EXPECT_TRUE(manager->IsIdle());
  EXPECT_TRUE(view.log.empty());
}

TEST_F(DownloadManagerTest, PostsArrivingAfterTheManagerIsGoneDoNothing) {
  manager->Queue(1, {"ARD"}, false, kDay);
  ASSERT_EQ(manager->Claim("ARD", true, kDay), 1);
  manager->ReportStarted("ARD", "u", kDay);
  manager.reset();
  // The Started post still runs when drained, but with its manager gone it leaves the view
  // untouched.
  EXPECT_EQ(dispatcher.Drain(), 1u);
  EXPECT_TRUE(view.log.empty());
}

TEST_F(DownloadManagerTest, NamesThatAreNoPlainFileNamesAreNeverQueued) {
  // A parent reference, a path separator and an empty name are refused; "A B#?%" is a plain file
  // name and is kept.
  manager->Queue(1, {"../x", "a/b", "", "A B#?%"}, false, kDay);
  EXPECT_EQ(manager->PendingCount(), 1);
  // The URL is the base, the day as dd.mm.yyyy, the percent-encoded ID and .dat: space becomes
  // %20, # %23, ? %3F and % %25.
  EXPECT_EQ(manager->URLOf("A B#?%", kDay), "http://127.0.0.1:1/programme/03.12.2026.A%20B%23%3F%25.dat");
}

// Many threads claim the same channel days while one re-queues them: every
// channel day is handed out exactly once.
TEST_F(DownloadManagerTest, ConcurrentClaimsHandEachChannelDayOutOnce) {
  std::vector<std::string> ids;
  for (int i = 0; i < 50; ++i) ids.push_back("C" + std::to_string(i));
  // Fifty IDs over three days gives 150 channel days.
  manager->Queue(3, ids, false, kDay);
  std::atomic<int> taken{0};
  // Holds the threads until all are created, so their claims overlap with the re-queue below.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      for (int d = 0; d < 3; ++d)
        for (const std::string& id : ids)
          if (manager->Claim(id, true, kDay + d) == 1) ++taken;
    });
  go = true;
  manager->Queue(3, ids, false, kDay);  // re-queue while the claims run
  for (auto& t : threads) t.join();
  // A re-queue may have put back what was not yet claimed, never what was.
  EXPECT_EQ(taken + manager->PendingCount(), 150);
  // Each take that answered 1 moved one entry to in-progress, so the two counts agree.
  EXPECT_EQ(manager->InProgressCount(), taken.load());
}

}  // namespace

namespace {

// Every path registers its channel day the same way; the answer depends on
// what the manager already holds, and a failure is remembered until a success.
TEST_F(DownloadManagerTest, ClaimForFetchRegistersEveryPathOnceAndRemembersFailures) {
  manager->Queue(1, {"ARD"}, false, kDay);
  const struct {
    const char* channel;
    bool queuedOnly;
    TFetchClaim answer;
  } cases[] = {
      {"ZDF", true, TFetchClaim::None},    // unknown, only a queued one asked for
      {"ARD", true, TFetchClaim::Queued},  // queued: now the caller's
      {"ARD", false, TFetchClaim::Busy},
      {"ZDF", false, TFetchClaim::Taken},  // unknown: registered for the caller
      {"ZDF", false, TFetchClaim::Busy},
      {"ZDF", true, TFetchClaim::Busy},
  };
  // None: only a queued entry was asked for and none exists. Queued: a pending entry was taken.
  // Taken: an unknown entry was registered for the caller. Busy: the entry is already in progress,
  // whichever flag is passed.
  for (const auto& c : cases)
    EXPECT_EQ(manager->ClaimForFetch(c.channel, kDay, c.queuedOnly), c.answer) << c.channel << c.queuedOnly;
  // ARD was taken from the queue and ZDF was registered, so both are in progress and nothing is
  // pending.
  EXPECT_EQ(manager->PendingCount(), 0);
  EXPECT_EQ(manager->InProgressCount(), 2);
  // Queued again while taken: skipped, as for the manager's own workers.
  manager->Queue(1, {"ZDF"}, false, kDay);
  EXPECT_EQ(manager->PendingCount(), 0);

  // Releasing with false and reporting a failure both end the entry and mark it failed.
  manager->ReleaseFetch("ZDF", kDay, false);
  manager->ReportFailed("ARD", "u", "kaputt", kDay);
  EXPECT_EQ(manager->InProgressCount(), 0);
  EXPECT_TRUE(manager->FetchFailed("ZDF", kDay));
  EXPECT_TRUE(manager->FetchFailed("ARD", kDay));
  EXPECT_FALSE(manager->FetchFailed("RTL", kDay));
  // A failed entry can be taken again; releasing it with true clears its failure mark.
  ASSERT_EQ(manager->ClaimForFetch("ZDF", kDay, false), TFetchClaim::Taken);
  manager->ReleaseFetch("ZDF", kDay, true);
  EXPECT_FALSE(manager->FetchFailed("ZDF", kDay));
  EXPECT_TRUE(manager->IsIdle());
  // Runs the posts the reports left while the manager still exists.
  dispatcher.Drain();
}

}  // namespace
