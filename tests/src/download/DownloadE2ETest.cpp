// The manager against the real data server: what it fetches (counted in the
// server's access log), what it stores, what its window says, and what it
// leaves alone when a download goes wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "core/FileUtils.h"
#include "core/MainThread.h"
#include "download/ChannelDayFetcher.h"
#include "download/DataServerProcess.h"
#include "download/DownloadTestSupport.h"
#include "download/PoolTestSupport.h"
#include "download/TVGuidePoolDownloads.h"
#include "download/TVGuideUpdateSendungen.h"
#include "guidedata/ChannelDayPath.h"
#include "guidedata/TeleCastFiles.h"
#include "shell/settings/IniFileMediaManager.h"

namespace {

// kDay and kDayText name the same day, the one TDataServerProcess passes to the generator as
// --today; the generator also writes the following day, which the tests reach as kDay + 1.
const TDateTime kDay = EncodeDate(2025, 3, 10);
const std::string kDayText = "10.03.2025";

// This is the decoded request path as the access log records it, so it keys the maps from Gets().
// Appended to server.data it names the file on disk, and followed by a fault spec it forms a
// --fault rule.
std::string ServerPath(const std::string& channel, TDateTime day) {
  return "/programme/" + ChannelDayServerName(day, channel, ".dat");
}

// Each test builds its own TDataServerProcess member, so every test gets a fresh temporary folder
// with freshly generated data and its own access log.
class DownloadE2E : public ::testing::Test {
 protected:
  // Generation ran in the server member's constructor before SetUp; without data no test can do
  // anything meaningful.
  void SetUp() override { ASSERT_TRUE(server.generated); }

  // The order matters: the server must be serving before LoadDownloadSettings, because ServeFor
  // writes the Quovix.dat that settings are read from. The ini values are written first and then
  // asserted, to prove they reached the settings.
  void Start(const std::vector<std::string>& faults = {}, int threads = 3, int timeoutMs = 15000) {
    ASSERT_TRUE(server.Start(faults));
    SetProgramFilePath(server.app + "/Quovix");
    TTVGuideFileSettings::SetPassPhrase("");
    ini = std::make_unique<TIniFileMediaManager>(server.app + "/Quovix.ini");
    ini->IniFile().WriteValue("TVGuide", "DownloadManagerThreadCount", std::to_string(threads));
    ini->IniFile().WriteValue("TVGuide", "DownloadManagerTimeout", std::to_string(timeoutMs));
    // The pass phrase comes from the Quovix.dat the data server wrote.
    settings = LoadDownloadSettings(*ini, server.app + "/Quovix.dat");
    ASSERT_EQ(settings.ThreadCount, threads);
    ASSERT_EQ(settings.ReadTimeoutMs, timeoutMs);
    ASSERT_EQ(settings.DataFolder, server.app + "/tvdata");
    // ChannelsOn returns the IDs sorted, so tests that pick ids[i] by index always pick the same
    // channels. At least 6 are required because tests index up to ids[5].
    ids = server.ChannelsOn(kDayText);
    ASSERT_GE(ids.size(), 6u);
    std::vector<std::string> names;
    // Each entry is "ID:Name ID", which is why log lines read "Lade Sender Name ID".
    for (const auto& id : ids) names.push_back(id + ":Name " + id);
    FillChannels(channels, {names});
    // The manager gets the dispatcher, channels, settings and recording view. Its posts to the
    // view only take effect when the dispatcher is drained.
    manager = std::make_unique<TTVGuideDownloadManager>(dispatcher, channels, settings, &view);
  }
  void TearDown() override {
    // The manager is destroyed while the server still runs; only then is the server process
    // stopped.
    manager.reset();
    server.Stop();
  }
  void WaitUntilIdle() {
    // Waiting for idle alone is not enough, because view updates posted by the workers sit in the
    // dispatcher until Drain handles them.
    manager->WaitUntilIdle();
    dispatcher.Drain();
  }
  // Drains the posts until the window's log holds `n` lines.
  void WaitForStarted(size_t n) {
    while (view.log.size() < n) dispatcher.WaitAndDrain(1000);
  }
  // This is the local file the manager stores a channel day under; it defaults to kDay.
  std::string File(const std::string& id, TDateTime day = kDay) { return manager->FileNameOf(id, day); }
  // Returns the file names in the day's folder, or an empty set when nothing has created the
  // folder yet.
  std::set<std::string> FilesInDay(TDateTime day) {
    std::set<std::string> names;
    const std::string folder = ChannelDayFolder(settings.DataFolder, day);
    if (!DirectoryExists(folder)) return names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
  }

  TDataServerProcess server;
  std::unique_ptr<TIniFileMediaManager> ini;
  TTVGuideDownloadSettings settings;
  std::vector<std::string> ids;
  TTVGuideChannelData channels;
  TQueuedDispatcher dispatcher;
  TRecordingView view;
  std::unique_ptr<TTVGuideDownloadManager> manager;
};

TEST_F(DownloadE2E, FetchesEveryQueuedChannelDayOnceAndEveryStoredFileLoads) {
  Start();
  manager->QueueAll(2, true, kDay);
  WaitUntilIdle();

  const auto gets = server.Gets();
  size_t fetched = 0;
  for (const auto& id : ids)
    for (const TDateTime day : {kDay, kDay + 1}) {
      if (!FileExists(server.data + ServerPath(id, day))) continue;  // the generator's gap
      ++fetched;
      // count() is checked before at() so an unrequested file reads as 0 instead of throwing, and
      // the expectation fails with the channel ID.
      EXPECT_EQ(gets.count(ServerPath(id, day)) ? gets.at(ServerPath(id, day)) : 0, 1) << id;
      TTypeManagerChannel reader;  // the pass phrase the configuration handed over
      auto channel = reader.LoadFile(File(id, day));
      ASSERT_TRUE(channel) << id << ": " << reader.LastError();
      EXPECT_GT(channel->Telecasts().Count(), 0);
    }
  // The generator writes 6 channels × 2 days = 12 channel days, so at least 11 allows at most one
  // generator gap.
  EXPECT_GE(fetched, 11u);
  EXPECT_EQ(view.position, view.maximum);
  EXPECT_EQ(view.caption, "100% Quovix-Download");
  EXPECT_EQ(view.button, "&Schließen");
  EXPECT_FALSE(view.visible);  // finished: hidden, log cleared
  EXPECT_TRUE(view.log.empty());

  // Everything is there now: missing-only opens no window and fetches nothing.
  const int shown = view.shown;
  const std::set<std::string> before = FilesInDay(kDay);
  manager->QueueAll(1, true, kDay);
  // An unchanged view.shown means no window was opened; an unchanged GET map means no request
  // reached the server.
  EXPECT_EQ(view.shown, shown);
  EXPECT_EQ(manager->PendingCount(), 0);
  EXPECT_EQ(server.Gets(), gets);
}

TEST_F(DownloadE2E, AFailedDownloadKeepsTheOldFileAndSaysWhy) {
  // One channel per fault, the last one healthy.
  const struct {
    const char* fault;
    const char* text;
  } cases[] = {
      {"status=404", "fehlgeschlagen (Fehlercode: iyNotFound / Fehlerklasse: EInternetHttpError / Fehlertext: Der Server antwortete mit dem Status 404.)"},
      {"status=500,times=1", "fehlgeschlagen (Fehlercode: iyInternalServerError / Fehlerklasse: EInternetHttpError / Fehlertext: Der Server antwortete mit dem Status 500.)"},
      {"cut=100", "fehlgeschlagen (Fehlercode: iyUnknown / Fehlerklasse: EInternetTransferError / Fehlertext: "},
      {"damage", "fehlgeschlagen (Fehlercode: iyOK / Fehlerklasse: EChannelFileError / Fehlertext: "},
      {"delay=5000", "fehlgeschlagen (Fehlercode: iyUnknown / Fehlerklasse: EInternetTransferError / Fehlertext: Zeitüberschreitung: 500 ms lang keine Daten vom Server)"},
  };
  std::vector<std::string> faults;
  ids = server.ChannelsOn(kDayText);
  // Five faulty channels need a sixth, ids[5], that stays healthy.
  ASSERT_GT(ids.size(), std::size(cases));
  // This builds rules such as "/programme/10.03.2025.<ids[0]>.dat status=404", pairing ids[i] with
  // cases[i].
  for (size_t i = 0; i < std::size(cases); ++i) faults.push_back(ServerPath(ids[i], kDay) + " " + cases[i].fault);
  // The 500 ms read timeout is what makes delay=5000 fail with the "500 ms lang keine Daten" text.
  ASSERT_NO_FATAL_FAILURE(Start(faults, 3, 500));
  for (size_t i = 0; i <= std::size(cases); ++i) WriteFileAtomic(File(ids[i]), "alte Datei " + ids[i], {.createFolders = true});

  std::vector<std::string> queued(ids.begin(), ids.begin() + std::size(cases) + 1);
  // Passing false means not missing-only, so the existing old files are fetched again.
  manager->Queue(1, queued, false, kDay);
  while (view.finished.size() < queued.size()) dispatcher.WaitAndDrain(1000);
  const std::vector<std::string>& lines = view.finished;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].fault);
    // Only the prefix of each expected text is compared, because the cut and damage texts go on
    // with variable detail.
    const std::string start = "Lade Sender Name " + ids[i] + " (" + server.base + "programme/" + kDayText + "." + ids[i] + ".dat)... ";
    bool found = false;
    for (const auto& line : lines)
      if (line.rfind(start, 0) == 0) {
        found = true;
        EXPECT_EQ(line.substr(start.size(), std::string(cases[i].text).size()), cases[i].text);
      }
    EXPECT_TRUE(found);
    // Every failed download must leave the previous file untouched.
    EXPECT_EQ(ReadWholeFile(File(ids[i])), "alte Datei " + ids[i]);
  }
  WaitUntilIdle();
  // The healthy sixth channel is the control case: its old file was replaced.
  EXPECT_NE(ReadWholeFile(File(ids[std::size(cases)])), "alte Datei " + ids[std::size(cases)]);
  // Nothing half-written stays behind.
  std::set<std::string> expected;
  for (const auto& id : queued) expected.insert(id + ".dat");
  // Exactly one .dat per queued channel means no temporary or partial file remains.
  EXPECT_EQ(FilesInDay(kDay), expected);
  // A failure is not retried.
  EXPECT_EQ(server.Gets().at(ServerPath(ids[1], kDay)), 1);
}

// Packed with the right pass phrase but not a whole document: a text cut off
// inside a tag, and random bytes behind a plausible head. Neither replaces the
// good day on disk; both fail with the usual text.
TEST_F(DownloadE2E, AProperlyPackedButDamagedDocumentNeverReplacesAGoodFile) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // This reader uses the configured pass phrase to unpack the server's genuine file.
  TTypeManagerChannel reader(std::string(), settings.PassPhrase);
  auto channel = reader.LoadFile(server.data + ServerPath(ids[0], kDay));
  ASSERT_TRUE(channel) << reader.LastError();
  TTeleCastsSaver saver;
  const std::string whole = saver.SaveToString(channel->Telecasts(), kDay, ids[0]);
  // The cut is found from the first "<titel>" in the second half, and +4 keeps only "<tit", so the
  // text ends inside a tag.
  std::string cut = whole.substr(0, whole.find("<titel>", whole.size() / 2) + 4);
  std::mt19937 random(7);
  std::string noise = "<root>\r\n<prgspalte>\r\n<sendername>X</sendername>\r\n<sendung>";
  // The seed of 7 makes the 20000 noise bytes identical on every run.
  for (int i = 0; i < 20000; ++i) noise += static_cast<char>(random() & 0xFF);
  const std::string served[] = {cut, noise};
  for (size_t i = 0; i < 2; ++i) {
    std::string bytes = served[i];
    // Both documents are packed with the right pass phrase, so only their content is bad.
    ProtectChannelText(bytes, settings.PassPhrase);
    WriteFileAtomic(server.data + ServerPath(ids[i], kDay), bytes);
  }
  // The good days the user has.
  std::string good[2];
  for (size_t i = 0; i < 2; ++i) {
    // Both user files get a copy of ids[2]'s packed server file, a day known to load.
    good[i] = ReadWholeFile(server.data + ServerPath(ids[2], kDay));
    WriteFileAtomic(File(ids[i]), good[i], {.createFolders = true});
  }
  view.active = true;  // the window keeps its log until it is left
  manager->Queue(1, {ids[0], ids[1]}, false, kDay);
  WaitUntilIdle();
  // Exactly one finished line per queued channel is expected.
  ASSERT_EQ(view.finished.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(ids[i]);
    EXPECT_EQ(ReadWholeFile(File(ids[i])), good[i]);
    bool told = false;
    // The line whose URL names this channel decides whether the damage text was reported.
    for (const auto& line : view.finished)
      if (line.find(" (" + server.base + "programme/" + kDayText + "." + ids[i] + ".dat)... ") != std::string::npos)
        told = line.find("fehlgeschlagen (Fehlercode: iyOK / Fehlerklasse: EChannelFileError / Fehlertext: "
                         "document damaged: ") != std::string::npos;
    EXPECT_TRUE(told);
  }
  EXPECT_EQ(FilesInDay(kDay), (std::set<std::string>{ids[0] + ".dat", ids[1] + ".dat"}));
}

// The pool claims a channel day the manager is fetching, and the user queues it
// again meanwhile: one GET. And the other way round.
TEST_F(DownloadE2E, AChannelDayIsNeverFetchedTwiceAtOnce) {
  // A single worker and a 700 ms delay keep each transfer running long enough to claim and requeue
  // the same day while it is still being fetched.
  ASSERT_NO_FATAL_FAILURE(Start({ServerPath("SUED", kDay) + " delay=700", ServerPath("NORD1", kDay) + " delay=700"}, 1));
  ASSERT_TRUE(std::find(ids.begin(), ids.end(), "SUED") != ids.end());
  ASSERT_TRUE(std::find(ids.begin(), ids.end(), "NORD1") != ids.end());

  manager->Queue(1, {"SUED"}, false, kDay);
  WaitForStarted(1);  // a worker has it
  // The test expects Claim to answer 2 for a day that the manager's worker already holds.
  EXPECT_EQ(manager->Claim("SUED", true, kDay), 2);
  manager->Queue(1, {"SUED"}, false, kDay);
  // Requeuing a day that is already in progress adds nothing to the pending count.
  EXPECT_EQ(manager->PendingCount(), 0);
  EXPECT_TRUE(manager->WaitWhileInProgress("SUED", kDay, {}));
  EXPECT_TRUE(FileExists(File("SUED")));

  // Pool first: claimed, fetched by the pool's own fetcher, re-queued meanwhile.
  manager->Queue(1, {"NORD1"}, false, kDay);
  // Either outcome is possible: the pool gets 1 if it claims before a worker starts, or 2 if a
  // worker is already fetching. Both branches are accepted.
  const int claim = manager->Claim("NORD1", true, kDay);
  if (claim == 1) {
    manager->Queue(1, {"NORD1"}, false, kDay);
    // Once the pool holds the claim, a further claim also gets 2.
    EXPECT_EQ(manager->Claim("NORD1", false, kDay), 2);
    TChannelDayFetcher fetcher(settings.PassPhrase, settings.ReadTimeoutMs);
    std::string error;
    const std::string url = manager->URLOf("NORD1", kDay);
    // The pool's own fetch is bracketed by ReportStarted and ReportSucceeded, so the manager sees
    // the day in progress and then done.
    manager->ReportStarted("NORD1", url, kDay);
    EXPECT_TRUE(fetcher.Fetch(TProxySettings(), url, File("NORD1"), error)) << error;
    manager->ReportSucceeded("NORD1", url, kDay);
  } else {
    EXPECT_EQ(claim, 2);  // the manager's worker was quicker
  }
  WaitUntilIdle();
  const auto gets = server.Gets();
  // Despite the overlapping requests, the server saw a single GET for each day.
  EXPECT_EQ(gets.at(ServerPath("SUED", kDay)), 1);
  EXPECT_EQ(gets.at(ServerPath("NORD1", kDay)), 1);
  EXPECT_TRUE(FileExists(File("NORD1")));
}

namespace {
// TSilentUI answers the download question with 1, discards errors and measures width in
// characters, so the update can run on a thread without user input.
struct TSilentUI : ITVGuideUpdateUI {
  int AskDownloadAll(const std::string&, bool&) override { return 1; }
  void ShowError(const std::string&) override {}
  int TextWidth(const std::string& text) override { return static_cast<int>(text.size()); }
};
}  // namespace

// The guide pool (queued days, a missing file of a day that holds others, a
// stored file that does not load), the manager and an explicit update all want
// the same day at once: every channel day is fetched once.
TEST_F(DownloadE2E, PoolManagerAndUpdateFetchEachChannelDayOnce) {
  // Every programme request is delayed 250 ms and only 2 workers run, so the three requesters
  // overlap on the same days.
  ASSERT_NO_FATAL_FAILURE(Start({"/programme/* delay=250"}, 2));
  // This gives ids[0] a stored file that does not load as a channel.
  WriteFileAtomic(File(ids[0]), "kein Kanal", {.createFolders = true});
  TTVGuidePoolManagerDownloads poolDownloads(manager.get());
  TPoolEventLog events;
  TTVGuidePoolSettings poolSettings;
  poolSettings.CacheEnabled = false;
  poolSettings.DataFolder = settings.DataFolder;
  poolSettings.BaseAddress = settings.BaseAddress;
  auto pool = std::make_unique<TTVGuidePool>(channels, nullptr, &poolDownloads, events, dispatcher,
                                             [&] { return poolSettings; }, 3, false);
  TSilentUI ui;
  TTVGuideUpdateSendungen update(settings.DataFolder + "/", nullptr, nullptr, TProxySettings(), settings.BaseAddress,
                                 settings.PassPhrase, ui, *ini);
  // The update goes through the manager's claims, so it can see days the manager or the pool is
  // already fetching.
  update.Claims = manager.get();

  manager->Queue(1, {ids[0], ids[1], ids[2]}, false, kDay);
  pool->RequestDate(1, kDay);
  int result = -1;
  // The update runs on its own thread because this thread must keep draining the dispatcher until
  // the pool reports the day complete.
  std::thread explicitUpdate([&] { result = update.Run(1, ids, true, kDay); });
  while (!events.IsComplete(kDay)) dispatcher.WaitAndDrain(1000);
  explicitUpdate.join();
  WaitUntilIdle();
  pool.reset();

  EXPECT_EQ(result, 0);
  const auto gets = server.Gets();
  for (const auto& id : ids) {
    // Each channel must be requested exactly once, even though the pool, the manager and the
    // update all wanted it.
    EXPECT_EQ(gets.count(ServerPath(id, kDay)) ? gets.at(ServerPath(id, kDay)) : 0, 1) << id;
    TTypeManagerChannel reader;
    EXPECT_TRUE(reader.LoadFile(File(id))) << id << ": " << reader.LastError();
  }
  // No channel day may stay marked as in progress after all three finish.
  EXPECT_EQ(manager->InProgressCount(), 0);
}

TEST_F(DownloadE2E, CancelEmptiesTheQueueAndStoppingEndsRunningTransfers) {
  // A 60 s delay against a 120 s timeout keeps both transfers hanging until they are cancelled.
  ASSERT_NO_FATAL_FAILURE(Start({"/programme/* delay=60000"}, 2, 120000));
  manager->Queue(2, ids, false, kDay);
  // Two log lines mean both workers have started a transfer.
  WaitForStarted(2);
  manager->CancelPressed();
  EXPECT_EQ(manager->PendingCount(), 0);
  // Cancel only empties the queue; the two running transfers still count as in progress.
  EXPECT_EQ(manager->InProgressCount(), 2);
  EXPECT_FALSE(view.visible);
  EXPECT_TRUE(view.log.empty());
  // The two running transfers wait for the server; destruction cancels them.
  manager.reset();
  // The cancelled transfers store nothing for either day.
  EXPECT_TRUE(FilesInDay(kDay).empty());
  EXPECT_TRUE(FilesInDay(kDay + 1).empty());
  size_t requests = 0;
  for (const auto& [path, n] : server.Gets()) requests += static_cast<size_t>(n);
  // At most the two transfers that had started reach the server; the queued ones never do.
  EXPECT_LE(requests, 2u);
}

TEST_F(DownloadE2E, IdentifiersWithBlanksHashesAndPercentSignsFetchTheirOwnFile) {
  // The ID mixes a blank, a hash, a question mark and a literal "%25"; the copied SUED file is
  // stored under exactly that name.
  const std::string odd = "A B#?%25";
  std::filesystem::copy_file(server.data + ServerPath("SUED", kDay), server.data + "/programme/" + kDayText + "." + odd + ".dat");
  ASSERT_NO_FATAL_FAILURE(Start());
  manager->Queue(1, {odd}, false, kDay);
  WaitUntilIdle();
  // The access log records decoded paths, so the raw ID must appear, requested exactly once.
  EXPECT_EQ(server.Gets().at("/programme/" + kDayText + "." + odd + ".dat"), 1);
  // The content proves the manager fetched this file, not SUED's or another channel's.
  EXPECT_EQ(ReadWholeFile(File(odd)), ReadWholeFile(server.data + ServerPath("SUED", kDay)));
}

}  // namespace
