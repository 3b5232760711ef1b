/*
 * Tests TTVGuideHandler in two setups. HandlerTest wires the handler to fakes: TFakeView records
 * what is shown, TScriptedDialogs answers each question from queues of scripted answers,
 * TFakeHandlerDownloads writes the files of the channels in serverHas straight into the data
 * folder, and a TCountingDispatcher whose queued work the test drains by hand. HandlerServerTest
 * instead starts a data server process and uses the manager-backed downloads, so real transfers,
 * faults and progress can be checked. The cases cover the TV-day date of each quick control,
 * removal of old day folders, loading, migrating and restoring the channel data, the questions
 * about channels without data, channel list updates and the status text.
 */
#include "download/TVGuideHandler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <memory>
#include <thread>

#include "download/DataServerProcess.h"
#include "download/PoolTestSupport.h"
#include "download/TVGuideHandlerDownloads.h"
#include "guidedata/TVGuideChannelDataFile.h"
#include "shell/settings/IniFileMediaManager.h"

namespace fs = std::filesystem;

namespace {

// 10.12.2026 is a Thursday.
const TDateTime kToday = EncodeDate(2026, 12, 10);

// shownChannels ends as the union of the channels taken from a guide's first day and of those
// added one by one later.
struct TFakeView : ITVGuideHandlerView {
  std::vector<std::string> lines;
  std::set<std::string> shownChannels;
  std::vector<std::string> withoutData;
  TTVGuide* shown = nullptr;
  TDateTime calendar = 0;
  int32_t category = kNoCategory;
  void ShowGuide(TTVGuide& g, TDateTime d) override {
    shown = &g;
    lines.push_back("show " + FormatDate(d));
  }
  void TakeOverChannels(TTVGuide& g) override {
    // A guide with no days has nothing to take over.
    if (g.Days().Count() == 0) return;
    for (int i = 0; i < g.Days().Day(0)->Count(); ++i) shownChannels.insert(g.Days().Day(0)->Items(i)->Name());
  }
  void AddChannel(TTVGuide&, int32_t, const std::string& id) override { shownChannels.insert(id); }
  void ShowCategory(int32_t c) override { lines.push_back("category " + std::to_string(c)); }
  void MarkChannelsWithoutData(const std::vector<std::string>& ids) override { withoutData = ids; }
  void ScrollToNow() override {}
  int32_t SelectedCategory() const override { return category; }
  TDateTime CalendarDate() const override { return calendar; }
  void SetCalendarDate(TDateTime d) override { calendar = d; }
  void SetBusy(bool) override {}
  void ShowLoading() override {}
  void ClearSearchText() override {}
  void ClearDisplay() override { lines.push_back("clear"); }
  void RefreshChannelList() override { lines.push_back("channels refreshed"); }
  void SuspendUpdates(bool) override {}
  bool IsWindowVisible() const override { return true; }
  void ShowWindow() override {}
  void BringWindowToFront() override {}
  void HideWindow() override {}
  void CloseWindow() override {}
};

// Stands in for a progress window: the work runs on a thread of its own, as
// under the real window; `cancelAt` presses "&Abbrechen" once the main gauge
// has reached that position.
struct TFakeProgress : TProgressHandlerBase {
  std::atomic<bool> canceled{false};
  std::atomic<int> lastMain{-1};
  int runs = 0, cancelAt = -1;
  bool otherThread = false;
  void AttachDialog(TProgressDialogBase*) override {}
  bool ShouldContinue() override { return !canceled; }
  void SetMainPosition(int position) override {
    lastMain = position;
    // With cancelAt 2, positions 0 and 1 pass and position 2 sets canceled, so ShouldContinue
    // answers false from then on.
    if (cancelAt >= 0 && position >= cancelAt) canceled = true;
  }
  void SetMainMessage(const std::string&) override {}
  void SetSubPosition(int) override {}
  void SetSubMessage(const std::string&) override {}
  void RunWithDialog(std::function<void()> callback) override {
    ++runs;
    // Each run starts uncanceled, so a cancel from an earlier run does not carry over.
    canceled = false;
    const auto caller = std::this_thread::get_id();
    // Capturing by reference holds because the thread is joined before RunWithDialog returns; the
    // join also makes otherThread visible to the caller.
    std::thread worker([&] {
      otherThread = std::this_thread::get_id() != caller;
      callback();
    });
    worker.join();
  }
};

struct TFakeUpdateUI : ITVGuideUpdateUI {
  std::vector<std::string> asked, errors;
  int AskDownloadAll(const std::string& text, bool&) override {
    asked.push_back(text);
    // Every call is recorded and answered with 1.
    return 1;
  }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  int TextWidth(const std::string& text) override { return static_cast<int>(text.size()); }
};

struct TScriptedDialogs : ITVGuideHandlerDialogs {
  TFakeProgress updateProgress, channelListProgress;
  TFakeUpdateUI updateUI;
  TProgressHandlerBase* UpdateProgress() override { return &updateProgress; }
  ITVGuideUpdateUI& UpdateUI() override { return updateUI; }
  TProgressHandlerBase* ChannelListProgress() override { return &channelListProgress; }

  std::vector<std::string> texts;
  // Each queue is read front first by Next, and an empty queue answers false, so a question
  // without a scripted answer is declined.
  std::deque<bool> confirms, periods, yesNo;
  std::vector<int> periodModes;
  int periodDays = 1;
  bool chooseAll = true;
  bool check = false;
  bool uncheckAll = false;  // the user unticks every channel of the missing-channel question
  void Message(TTVGuideMessageKind, const std::string& text) override { texts.push_back(text); }
  bool Confirm(TTVGuideMessageKind, const std::string& text) override {
    texts.push_back(text);
    return Next(confirms);
  }
  bool AskYesNoWithCheck(const std::string& text, bool& checked) override {
    // Any question asked while the period dialog is open marks the dialogs as nested.
    if (open) nested = true;
    texts.push_back(text);
    checked = check;
    return Next(yesNo);
  }
  bool AskPeriod(int mode, bool&, TDateTime& first, TDateTime& last, std::vector<std::string>& channels,
                 const TTVGuideChannelData&) override {
    if (open) nested = true;
    open = true;
    periodModes.push_back(mode);
    // Mode 2 with uncheckAll returns the dialog with no channel ticked.
    if (mode == 2 && uncheckAll) channels.clear();
    // The range is inclusive: periodDays 3 from Thursday gives Saturday as the last day.
    last = first + periodDays - 1;
    // whileAsking runs while `open` is still true, so questions raised from it count as nested.
    if (whileAsking) whileAsking();
    open = false;
    return Next(periods);
  }
  // Runs while the period dialog is open, as its event loop would.
  std::function<void()> whileAsking;
  bool open = false, nested = false;
  bool ChooseChannels(TTVGuideChannelData& available) override {
    texts.push_back("Verfügbare Sender");
    // With chooseAll every available channel is made active; otherwise none is.
    available.SetAllActive(chooseAll);
    return true;
  }
  static bool Next(std::deque<bool>& q) {
    if (q.empty()) return false;
    const bool b = q.front();
    q.pop_front();
    return b;
  }
};

// Stands in for the manager: queued days are "fetched" from a set of files the
// server holds, straight into the data folder.
struct TFakeHandlerDownloads : ITVGuideHandlerDownloads {
  std::string dataFolder;
  std::set<std::string> serverHas;  // channel IDs with data on the server
  std::string channelList;
  bool channelListOk = true;
  std::vector<std::string> calls;
  // Only channels in serverHas get a file for each of the `days` days from `first`; the rest stay
  // without data.
  void Fetch(int days, const std::vector<std::string>& channels, TDateTime first) {
    for (int d = 0; d < days; ++d)
      for (const auto& id : channels)
        if (serverHas.count(id)) WriteLocalChannel(dataFolder, id, first + d);
  }
  void QueueAll(int days, bool, TDateTime first) override {
    calls.push_back("QueueAll " + std::to_string(days));
    // QueueAll has no channel list of its own, so it uses every channel in serverHas.
    Fetch(days, std::vector<std::string>(serverHas.begin(), serverHas.end()), first);
  }
  void Queue(int days, const std::vector<std::string>& channels, bool, TDateTime first) override {
    calls.push_back("Queue " + std::to_string(days));
    Fetch(days, channels, first);
  }
  int RunSynchronous(int days, const std::vector<std::string>& channels, bool, TDateTime first, bool& failed,
                     TProgressHandlerBase*, ITVGuideUpdateUI&) override {
    calls.push_back("Run " + std::to_string(days));
    Fetch(days, channels, first);
    failed = false;
    return 0;
  }
  bool DownloadChannelList(std::string& document, TProgressHandlerBase*) override {
    document = channelList;
    return channelListOk;
  }
  bool HasInternetConnection() override { return true; }
};

std::string ChannelListDocument(const std::vector<std::pair<std::string, int>>& channels) {
  // The document always has categories 1 and 2; each channel gets the name ID plus " TV", an INDEX
  // counting from 1 in the given order and the given category.
  std::string doc = "<SENDERLIST><CATEGORYNAMES><CATEGORY ID=\"1\" INDEX=\"1\">Vollprogramme</CATEGORY>"
                    "<CATEGORY ID=\"2\" INDEX=\"2\">Sport</CATEGORY></CATEGORYNAMES><SENDERNAMES>";
  int index = 1;
  for (const auto& [id, cat] : channels)
    doc += "<SENDERNAME NAME=\"" + id + " TV\" INDEX=\"" + std::to_string(index++) + "\" CATEGORYID=\"" +
           std::to_string(cat) + "\">" + id + "</SENDERNAME>";
  return doc + "</SENDERNAMES></SENDERLIST>";
}

class HandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pass phrase is set before anything loads, and the program path is moved into the fresh
    // folder so Quovix.ini and data/ are created there.
    TTVGuideFileSettings::SetPassPhrase(kTestPass);
    dir = folder.Path() + "/";
    saved = ProgramFilePath();
    SetProgramFilePath(dir + "Quovix");
    downloads.dataFolder = dir + "tvdata";
  }
  void TearDown() override {
    // The handler is destroyed before the settings manager it was made after, the reverse of Make.
    handler.reset();
    if (IniFileMediaManagerExists()) FreeIniFileMediaManager();
    SetProgramFilePath(saved);
  }
  void Ini(const std::string& text) { WriteFileAtomic(dir + "Quovix.ini", text); }
  void Make() {
    // A manager that already exists is reused, so a test writes Ini before its first Make.
    if (!IniFileMediaManagerExists()) CreateIniFileMediaManager(dir + "Quovix.ini");
    TTVGuideHandlerEnvironment env;
    env.view = &view;
    env.dialogs = &dialogs;
    env.downloads = &downloads;
    env.dispatcher = &dispatcher;
    // The clock reads the fixture's `now` on each call, so a test can move the time after Make.
    env.now = [this] { return now; };
    env.log = [this](const std::string& text, int) { log.push_back(text); };
    handler = std::make_unique<TTVGuideHandler>(env);
  }
  void SaveChannels(const std::vector<std::string>& ids) {
    TTVGuideChannelData data;
    AddCategory(data, 1, ids);
    TTVGuideChannelDataFastSaver saver;
    // Writes the channels as category 1 to the file the handler loads, protected with the channel
    // list pass phrase.
    saver.SaveToFile(dir + "data/tvchannels.dat", false, TIniFileSectionTVGuide::ChannelListPassPhrase(), data);
  }
  void RunUntilComplete(TDateTime day) {
    // At most 2000 rounds; each round stops early once the day exists, is no longer loading and
    // nothing is left in the dispatcher.
    for (int i = 0; i < 2000; ++i) {
      TTVGuide* g = handler->Pool().GuideOf(day);
      if (g != nullptr && !g->Loading() && dispatcher.Pending() == 0) return;
      dispatcher.WaitAndDrain(50);
    }
    FAIL() << "day did not complete";
  }
  std::vector<std::string> Names() {
    std::vector<std::string> ids;
    handler->ChannelData().ChannelNames(ids, true);
    return ids;
  }

  TPoolTempFolder folder;
  std::string dir, saved;
  // 14:00 is after the 06:00 start of the TV day, so "today" is kToday itself.
  TDateTime now = kToday + 14 * kOneHour;
  TFakeView view;
  TScriptedDialogs dialogs;
  TFakeHandlerDownloads downloads;
  TCountingDispatcher dispatcher;
  std::vector<std::string> log;
  std::unique_ptr<TTVGuideHandler> handler;
};

TEST_F(HandlerTest, DateOfEachQuickNavigationControl) {
  Make();
  struct Case {
    TDateTime now;
    TTVGuideDateControl control;
    TDateTime want;
  };
  const TDateTime thu = kToday;  // Thursday
  const std::vector<Case> cases = {
      {thu + 3 * kOneHour, TTVGuideDateControl::Today, thu - 1},  // 03:00 still belongs to Wednesday
      {thu + 6 * kOneHour, TTVGuideDateControl::Today, thu},      // 06:00 starts the new TV day
      {thu + 6 * kOneHour - kOneMinute, TTVGuideDateControl::Tomorrow, thu},
      {thu + 12 * kOneHour, TTVGuideDateControl::DayAfterTomorrow, thu + 2},
      {thu + 12 * kOneHour, TTVGuideDateControl::InOneWeek, thu + 7},
      {thu - 3 + 12 * kOneHour, TTVGuideDateControl::Saturday, thu + 2},  // Monday
      {thu + 1 + 12 * kOneHour, TTVGuideDateControl::Saturday, thu + 2},  // Friday
      {thu + 2 + 12 * kOneHour, TTVGuideDateControl::Saturday, thu + 9},  // Saturday: a week on
      {thu + 3 + 12 * kOneHour, TTVGuideDateControl::Saturday, thu + 9},  // Sunday: six days on
      {thu + 3 + 2 * kOneHour, TTVGuideDateControl::Saturday, thu + 9},   // Sunday 02:00 is Saturday's TV day
  };
  // A time before 06:00 still belongs to the previous date. Saturday gives the next Saturday after
  // the TV day, a whole week on when the TV day already is a Saturday: Sunday 02:00 belongs to
  // Saturday thu + 2, so the answer is thu + 9.
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatDateTimeShort(c.now));
    EXPECT_EQ(TTVGuideHandler::DateForControl(c.now, 0, c.control), c.want);
  }
  // The calendar control takes the given calendar date as it is, whatever the time.
  EXPECT_EQ(TTVGuideHandler::DateForControl(thu, thu + 4, TTVGuideDateControl::Calendar), thu + 4);
}

TEST_F(HandlerTest, MidnightTillMidnightKeepsTheCalendarDay) {
  // With this setting a day runs from midnight, so 03:00 stays on the calendar date.
  Ini("[TVGuide]\r\nDayIsMidnightTillMidnight=1\r\n");
  Make();
  EXPECT_EQ(TTVGuideHandler::DateForControl(kToday + 3 * kOneHour, 0, TTVGuideDateControl::Today), kToday);
}

TEST_F(HandlerTest, DeleteOldDataRemovesOnlyOldDayFolders) {
  Make();
  const std::string data = handler->DataFolder();
  auto makeDays = [&] {
    // Every day from 40 days back to 3 days ahead gets a folder with a subfolder, so removal has
    // to delete whole trees.
    for (int d = -40; d <= 3; ++d) fs::create_directories(ChannelDayFolder(data, kToday + d) + "/sub");
    fs::create_directories(data + "/ImageCache");
    fs::create_directories(data + "/31022026");  // eight digits, no date
    fs::create_directories(dir + "elsewhere/keep");
    std::error_code ec;
    // A symlink named like a day folder with an "x" added, and one taking the place of day -36,
    // both point outside the data folder; neither they nor the target's contents may go.
    fs::create_directory_symlink(dir + "elsewhere", ChannelDayFolder(data, kToday - 35) + "x", ec);
    fs::remove_all(ChannelDayFolder(data, kToday - 36));
    fs::create_directory_symlink(dir + "elsewhere", ChannelDayFolder(data, kToday - 36), ec);
  };
  struct Case {
    int days;
    int oldestKept;  // days back
  };
  // Today minus the setting's days is the newest day deleted.
  for (const Case& c : std::vector<Case>{{7, 6}, {1, 0}, {0, 0}, {-3, 0}, {100, 40}}) {
    SCOPED_TRACE(c.days);
    makeDays();
    handler->DeleteOldData(now, c.days);
    for (int d = -40; d <= 3; ++d) {
      // Day -36 is a symlink and is checked on its own below.
      if (d == -36) continue;
      EXPECT_EQ(fs::exists(ChannelDayFolder(data, kToday + d)), d >= -c.oldestKept) << d;
    }
    EXPECT_TRUE(fs::exists(data + "/ImageCache"));
    EXPECT_TRUE(fs::exists(data + "/31022026"));
    EXPECT_TRUE(fs::is_symlink(ChannelDayFolder(data, kToday - 36)));
    EXPECT_TRUE(fs::exists(dir + "elsewhere/keep"));
  }
}

TEST_F(HandlerTest, LegacyChannelListMovesIntoTheChannelDataOnce) {
  // Of the old list, "../x" is dropped and "KAKA" is expected as "KABEL1".
  Ini("[TVGuide]\r\nChannelList=ARD;ZDF;../x;KAKA\r\n");
  Make();
  handler->LoadChannelData();
  EXPECT_EQ(Names(), (std::vector<std::string>{"ARD", "ZDF", "KABEL1"}));
  EXPECT_TRUE(FileExists(dir + "data/tvchannels.dat"));
  // The old list is cleared from the ini once written to the channel data, so the move is not
  // repeated.
  EXPECT_TRUE(IniFileMediaManager().TVGuide().ChannelList().empty());
}

TEST_F(HandlerTest, LegacyListStaysWhenTheChannelDataCannotBeWritten) {
  Ini("[TVGuide]\r\nChannelList=ARD;ZDF\r\n");
  // A file named data stops the folder from being created, so the channel data cannot be saved and
  // the old list must stay in the ini.
  WriteFileAtomic(dir + "data", "a file where the folder should be");
  Make();
  handler->LoadChannelData();
  EXPECT_EQ(Names(), (std::vector<std::string>{"ARD", "ZDF"}));
  EXPECT_EQ(IniFileMediaManager().TVGuide().ChannelList(), (std::vector<std::string>{"ARD", "ZDF"}));
}

TEST_F(HandlerTest, DamagedChannelDataFallsBackToTheOldCopy) {
  SaveChannels({"ARD", "ZDF"});
  SaveChannels({"ARD", "ZDF", "RTL"});  // the first becomes ".old"
  // The current file is damaged; the handler is expected to load the ".old" copy, keep the damaged
  // bytes as ".bad" and write the copy back.
  WriteFileAtomic(dir + "data/tvchannels.dat", "damaged");
  Make();
  handler->LoadChannelData();
  EXPECT_EQ(Names(), (std::vector<std::string>{"ARD", "ZDF"}));
  EXPECT_EQ(ReadWholeFile(dir + "data/tvchannels.bad"), "damaged");
  // Written back from the copy, and the copy is still there.
  TTVGuideChannelData reread;
  TTVGuideChannelDataFastLoader().LoadFromFile(dir + "data/tvchannels.dat", false,
                                               TIniFileSectionTVGuide::ChannelListPassPhrase(), reread);
  EXPECT_EQ(reread.ChannelCount(), 2);
  EXPECT_TRUE(FileExists(dir + "data/tvchannels.old"));
}

TEST_F(HandlerTest, EmptyDayAsksForAPeriodDownloadsAndShowsEveryChannel) {
  SaveChannels({"ARD", "ZDF", "RTL"});
  downloads.serverHas = {"ARD", "ZDF", "RTL"};
  // The one period question is answered yes for three days; since the day has no data it is asked
  // in mode 0 and all channels are queued for three days.
  dialogs.periods = {true};
  dialogs.periodDays = 3;
  Make();
  view.category = 1;
  handler->SelectDate(TTVGuideDateControl::Today);
  EXPECT_EQ(dialogs.periodModes, std::vector<int>{0});
  EXPECT_EQ(downloads.calls, std::vector<std::string>{"QueueAll 3"});
  RunUntilComplete(kToday);
  EXPECT_EQ(view.shown, handler->Pool().GuideOf(kToday));
  EXPECT_EQ(view.shownChannels, (std::set<std::string>{"ARD", "ZDF", "RTL"}));
  EXPECT_EQ(handler->StatusText(kToday), "TV-Programm vollständig geladen");
  // The following day is in the pool as well.
  EXPECT_TRUE(handler->Pool().HasDay(kToday + 1));
}

TEST_F(HandlerTest, DeclinedPeriodShowsTheEmptyDay) {
  SaveChannels({"ARD"});
  Make();
  // No period answers are scripted, so the question is declined and nothing is downloaded.
  handler->SelectDate(TTVGuideDateControl::Tomorrow);
  EXPECT_EQ(dialogs.periodModes, std::vector<int>{0});
  EXPECT_TRUE(downloads.calls.empty());
  RunUntilComplete(kToday + 1);
  EXPECT_EQ(handler->Pool().GuideOf(kToday + 1)->ChannelState("ARD"), kChannelMissing);
}

class ChannelsWithoutData : public HandlerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ChannelsWithoutData, AreOfferedForRemoval) {
  const bool yes = GetParam();
  std::vector<std::string> ids = {"ARD"};
  // Twelve channels have no file, more than the ten the question lists by name, so the text ends
  // with "und 2 weitere Sender".
  for (int i = 1; i <= 12; ++i) ids.push_back("LEER" + std::to_string(i));
  SaveChannels(ids);
  WriteLocalChannel(dir + "tvdata", "ARD", kToday);
  // With the download manager off, a day that has some data asks the period question in mode 2,
  // declined here, and then the removal question, answered by the parameter.
  Ini("[TVGuide]\r\nDownloadManagerActive=0\r\n");
  dialogs.periods = {false};
  dialogs.yesNo = {yes};
  Make();
  handler->SelectDate(TTVGuideDateControl::Today);
  RunUntilComplete(kToday);
  dispatcher.Drain();
  ASSERT_FALSE(dialogs.texts.empty());
  std::string want = "Für folgende Sender liegen keine Programmdaten vor:\r\n\r\n";
  for (int i = 1; i <= 10; ++i) want += "   - LEER" + std::to_string(i) + " TV\r\n";
  want += "und 2 weitere Sender...\r\n\r\nSollen diese Sender aus der Senderliste entfernt werden?";
  EXPECT_EQ(dialogs.texts.front(), want);
  EXPECT_EQ(dialogs.periodModes, std::vector<int>{2});
  if (yes) {
    EXPECT_EQ(Names(), std::vector<std::string>{"ARD"});
    TTVGuideChannelData saved;
    TTVGuideChannelDataFastLoader().LoadFromFile(dir + "data/tvchannels.dat", false,
                                                 TIniFileSectionTVGuide::ChannelListPassPhrase(), saved);
    EXPECT_EQ(saved.ChannelCount(), 1);
  } else {
    // Declining keeps all 13 channels and marks the 12 without data in the view.
    EXPECT_EQ(Names().size(), 13u);
    EXPECT_EQ(view.withoutData.size(), 12u);
  }
}

// Runs the case once for each answer.
INSTANTIATE_TEST_SUITE_P(Answer, ChannelsWithoutData, ::testing::Bool());

TEST_F(HandlerTest, QuestionOfADayCompletingBehindAnOpenDialogWaitsForIt) {
  SaveChannels({"ARD", "LEER"});
  WriteLocalChannel(dir + "tvdata", "ARD", kToday);
  Ini("[TVGuide]\r\nDownloadManagerActive=0\r\n");
  Make();
  handler->SelectDate(TTVGuideDateControl::Today);  // loads in the background
  // The day started loading above completes from inside the update's period dialog; its own period
  // question and removal question must wait until that dialog has closed instead of opening within
  // it.
  dialogs.whileAsking = [this] {
    dialogs.whileAsking = nullptr;
    RunUntilComplete(kToday);
  };
  handler->RequestUpdate(TTVGuideDateControl::Today);
  dispatcher.Drain();
  EXPECT_FALSE(dialogs.nested);
  // Mode 1 is the update asked for; mode 2 is the completed day's question, asked afterwards.
  EXPECT_EQ(dialogs.periodModes, (std::vector<int>{1, 2}));
  EXPECT_EQ(dialogs.texts.size(), 1u);  // then the removal question, once
}

TEST_F(HandlerTest, NoChannelCheckedKeepsTheChannelsAndDoesNotAskAgain) {
  SaveChannels({"ARD", "LEER"});
  WriteLocalChannel(dir + "tvdata", "ARD", kToday);
  Ini("[TVGuide]\r\nDownloadManagerActive=0\r\n");
  dialogs.periods = {true, true};
  dialogs.yesNo = {true};
  // The mode 2 dialog is confirmed with every channel unticked: nothing is downloaded, no removal
  // question follows and LEER is only marked.
  dialogs.uncheckAll = true;
  Make();
  handler->SelectDate(TTVGuideDateControl::Today);
  RunUntilComplete(kToday);
  dispatcher.Drain();
  EXPECT_EQ(dialogs.periodModes, std::vector<int>{2});
  EXPECT_TRUE(dialogs.texts.empty());  // no removal question
  EXPECT_TRUE(downloads.calls.empty());
  EXPECT_EQ(Names(), (std::vector<std::string>{"ARD", "LEER"}));
  EXPECT_EQ(view.withoutData, std::vector<std::string>{"LEER"});
  handler->Refresh(true);
  RunUntilComplete(kToday);
  dispatcher.Drain();
  // The refresh does not ask the period question again for the same day.
  EXPECT_EQ(dialogs.periodModes, std::vector<int>{2});
  EXPECT_TRUE(dialogs.texts.empty());
  EXPECT_EQ(view.shown, handler->Pool().GuideOf(kToday));
}

// The period dialog runs the event loop; the day shown behind it can be
// dropped meanwhile, and what follows must not use the old one.
TEST_F(HandlerTest, DayDroppedWhileAskingIsLookedUpAgain) {
  SaveChannels({"ARD", "LEER"});
  WriteLocalChannel(dir + "tvdata", "ARD", kToday);
  Ini("[TVGuide]\r\nDownloadManagerActive=0\r\n");
  dialogs.periods = {false};
  dialogs.yesNo = {false};
  Make();
  TTVGuide* dropped = nullptr;
  // While the dialog is open the whole pool is cleared; `dropped` keeps the old guide's address
  // only to compare.
  dialogs.whileAsking = [&] {
    dialogs.whileAsking = nullptr;
    dropped = handler->Pool().GuideOf(kToday);
    handler->Pool().ClearAll();
  };
  handler->SelectDate(TTVGuideDateControl::Today);
  // Drains until the dialog has run and dropped the day.
  for (int i = 0; i < 2000 && dropped == nullptr; ++i) dispatcher.WaitAndDrain(50);
  dispatcher.Drain();
  ASSERT_NE(dropped, nullptr);
  EXPECT_TRUE(dialogs.texts.empty());  // the dropped day asks nothing more
  EXPECT_NE(view.shown, dropped);
  EXPECT_TRUE(view.withoutData.empty());
}

TEST_F(HandlerTest, StatusOfADayWithoutAnyDataSaysSo) {
  SaveChannels({"ARD"});
  Make();
  handler->SelectDate(TTVGuideDateControl::Today);  // "Nein" to the period question
  RunUntilComplete(kToday);
  EXPECT_EQ(handler->StatusText(kToday), "Keine Programmdaten vorhanden");
  // A day never opened has an empty status.
  EXPECT_EQ(handler->StatusText(kToday + 5), "");
}

TEST_F(HandlerTest, MoveChannelReordersAndSaves) {
  SaveChannels({"A", "B", "C"});
  Make();
  handler->LoadChannelData();
  // In category 1 "C" is moved in front of "A", and the saved file holds C, A, B.
  handler->MoveChannel(1, "C", "A");
  TTVGuideChannelData saved;
  TTVGuideChannelDataFastLoader().LoadFromFile(dir + "data/tvchannels.dat", false,
                                               TIniFileSectionTVGuide::ChannelListPassPhrase(), saved);
  std::vector<std::string> ids;
  saved.ChannelNames(ids, true);
  EXPECT_EQ(ids, (std::vector<std::string>{"C", "A", "B"}));
}

TEST_F(HandlerTest, FailedChannelListChangesNothing) {
  SaveChannels({"ARD", "ZDF"});
  const std::string before = ReadWholeFile(dir + "data/tvchannels.dat");
  // Both a failed download and an empty channel list must leave the file, the channel data and
  // OpenDate's result of 1 unchanged, and no text may speak of deleting ("gelöscht").
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    downloads.channelListOk = ok;  // false: the download failed; true: an empty answer
    downloads.channelList = ok ? "<SENDERLIST></SENDERLIST>" : "";
    dialogs.texts.clear();
    // The handler is made once and reused for the second round.
    if (!handler) Make();
    EXPECT_EQ(handler->OpenDate(true, kToday), 1);
    EXPECT_EQ(ReadWholeFile(dir + "data/tvchannels.dat"), before);
    for (const auto& t : dialogs.texts) EXPECT_EQ(t.find("gelöscht"), std::string::npos) << t;
    EXPECT_EQ(Names().size(), 2u);
  }
}

TEST_F(HandlerTest, ChannelListUpdateAddsChosenAndOffersToDropVanished) {
  SaveChannels({"ARD", "OLD"});
  downloads.channelList = ChannelListDocument({{"ARD", 1}, {"ZDF", 1}, {"SPORT1", 2}});
  // The first text comes from choosing channels, where all are made active; the second is the
  // question about OLD, confirmed, so OLD is dropped and ZDF and SPORT1 added.
  dialogs.confirms = {true};
  Make();
  handler->LoadChannelData();
  EXPECT_TRUE(handler->UpdateChannelList());
  auto names = Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ARD", "SPORT1", "ZDF"}));
  ASSERT_EQ(dialogs.texts.size(), 2u);
  EXPECT_EQ(dialogs.texts[1],
            "Der folgende Sender ist nicht mehr vorhanden:\r\n  - OLD TV\r\n\r\nSollen die angegebenen Daten jetzt "
            "gelöscht werden?");
}

TEST_F(HandlerTest, NoChannelsYetAsksFirst) {
  Make();
  // With no channel data OpenDate asks once; the unscripted confirm declines and the result is 1.
  EXPECT_EQ(handler->OpenDate(false, kToday), 1);
  ASSERT_EQ(dialogs.texts.size(), 1u);
  EXPECT_EQ(dialogs.texts[0],
            "Es wurden noch keine Fernsehsender ausgewählt, für die die Programmdaten heruntergeladen && angezeigt "
            "werden sollen!\r\nMöchten Sie jetzt die verfügbaren Sender herunterladen und Sender auswählen?");
}

// The real pool and download manager against the real data server.
class HandlerServerTest : public ::testing::Test {
 protected:
  const TDateTime kServerDay = EncodeDate(2025, 3, 10);
  void SetUp() override {
    // Every test here needs the server's generated data.
    ASSERT_TRUE(server.generated);
    saved = ProgramFilePath();
    SetProgramFilePath(server.app + "/Quovix");
  }
  void TearDown() override {
    handler.reset();
    downloads.reset();
    if (IniFileMediaManagerExists()) FreeIniFileMediaManager();
    SetProgramFilePath(saved);
  }
  void Make(const std::vector<std::string>& faults = {}, bool damageServiceConfig = false) {
    // `faults` are handed to the server to make chosen paths fail, as the status test does with
    // 404 and 500.
    ASSERT_TRUE(server.Start(faults));
    // program-channels writes channel data for every channel into the program folder before the
    // handler loads it.
    ASSERT_EQ(RunToEnd({TDataServerProcess::kExe, "program-channels", "--data", server.data, "--program",
                        server.app + "/Quovix", "--all"}),
              0);
    CreateIniFileMediaManager(server.app + "/Quovix.ini");
    if (damageServiceConfig) WriteFileAtomic(server.app + "/Quovix.dat", "kaputt");
    downloads = std::make_unique<TTVGuideHandlerManagerDownloads>(
        dispatcher, [this](const std::string& text) { dialogs.texts.push_back(text); });
    TTVGuideHandlerEnvironment env;
    env.view = &view;
    env.dialogs = &dialogs;
    env.downloads = downloads.get();
    env.poolDownloads = &downloads->PoolSide();
    env.dispatcher = &dispatcher;
    env.now = [this] { return kServerDay + 12 * kOneHour; };
    env.baseAddress = [this] { return downloads->BaseAddress(); };
    handler = std::make_unique<TTVGuideHandler>(env);
    handler->LoadChannelData();
    // Start fails exactly when the service configuration was damaged.
    ASSERT_EQ(downloads->Start(handler->ChannelData()), !damageServiceConfig);
  }
  void RunUntilComplete(TDateTime day) {
    for (int i = 0; i < 4000; ++i) {
      TTVGuide* g = handler->Pool().GuideOf(day);
      // Beyond the day being loaded, the pool must not be busy and the manager must be idle, so no
      // transfer is still running.
      if (g != nullptr && !g->Loading() && !handler->Pool().IsBusy() && downloads->Manager()->IsIdle()) return;
      dispatcher.WaitAndDrain(50);
    }
    FAIL() << "day did not complete";
  }

  TDataServerProcess server{6};
  std::string saved;
  TFakeView view;
  TScriptedDialogs dialogs;
  TCountingDispatcher dispatcher;
  std::unique_ptr<TTVGuideHandlerManagerDownloads> downloads;
  std::unique_ptr<TTVGuideHandler> handler;
};

// A proxy chosen while the program runs is what the next transfer of the pool
// and of the manager uses, without waiting for the next queued download.
TEST_F(HandlerServerTest, ProxyChangedWhileRunningReachesPoolAndManager) {
  Make();
  EXPECT_FALSE(downloads->PoolProxy().UsesProxy);
  auto& proxy = IniFileMediaManager().Proxy();
  proxy.SetUsesProxy(true);
  proxy.SetServer("127.0.0.2");
  proxy.SetPort(3128);
  // One call reaches both places; the pool's setting and the manager's are then compared field by
  // field.
  downloads->ProxyChanged();
  for (const TProxySettings& p : {downloads->PoolProxy(), downloads->Manager()->Proxy()}) {
    EXPECT_TRUE(p.UsesProxy);
    EXPECT_EQ(p.Server, "127.0.0.2");
    EXPECT_EQ(p.Port, 3128);
  }
  proxy.SetUsesProxy(false);
  downloads->ProxyChanged();
  EXPECT_FALSE(downloads->PoolProxy().UsesProxy);
  EXPECT_FALSE(downloads->Manager()->Proxy().UsesProxy);
}

TEST_F(HandlerServerTest, EmptyDayIsFetchedOnceThroughTheManagerAndShownWhole) {
  Make();
  dialogs.periods = {true};
  dialogs.periodDays = 1;
  handler->SelectDate(TTVGuideDateControl::Today);
  EXPECT_EQ(dialogs.periodModes, std::vector<int>{0});
  RunUntilComplete(kServerDay);
  const std::vector<std::string> ids = server.ChannelsOn("10.03.2025");
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(view.shownChannels, std::set<std::string>(ids.begin(), ids.end()));
  const auto gets = server.Gets();
  // Gets maps each requested path to its count; a path never asked for counts 0, so each channel
  // file must be asked for exactly once.
  for (const auto& id : ids) EXPECT_EQ(gets.count("/programme/10.03.2025." + id + ".dat") ? gets.at("/programme/10.03.2025." + id + ".dat") : 0, 1) << id;
  // Nothing of the next day was queued, so the prefetched neighbour is read from disk only.
  for (const auto& [path, n] : gets) EXPECT_EQ(path.find("11.03.2025"), std::string::npos) << path;
  EXPECT_TRUE(handler->Pool().HasDay(kServerDay + 1));
}

TEST_F(HandlerServerTest, WithoutTheManagerTheDayIsFetchedInsideTheProgressDialogAndShown) {
  Make();
  IniFileMediaManager().TVGuide().SetDownloadManagerActive(false);
  dialogs.periods = {true};
  dialogs.periodDays = 1;
  handler->SelectDate(TTVGuideDateControl::Today);
  EXPECT_EQ(dialogs.periodModes, std::vector<int>{0});
  RunUntilComplete(kServerDay);
  const std::vector<std::string> all = ActiveChannelIDs(handler->ChannelData());
  std::vector<std::string> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  ASSERT_EQ(server.ChannelsOn("10.03.2025"), sorted);  // the server holds every channel of the day
  EXPECT_EQ(dialogs.updateProgress.runs, 1);
  EXPECT_TRUE(dialogs.updateProgress.otherThread);
  // The main gauge ends at the number of active channels.
  EXPECT_EQ(dialogs.updateProgress.lastMain, static_cast<int>(all.size()));
  EXPECT_EQ(downloads->Manager()->PendingCount(), 0);
  // Every channel day asked for once, nothing of the neighbouring day (the pool
  // does not download while the manager is off), no further question.
  const auto gets = server.Gets();
  for (const auto& id : all) {
    const auto it = gets.find("/programme/10.03.2025." + id + ".dat");
    EXPECT_EQ(it == gets.end() ? 0 : it->second, 1) << id;
  }
  for (const auto& [path, n] : gets) EXPECT_EQ(path.find("11.03.2025"), std::string::npos) << path;
  EXPECT_FALSE(handler->LastUpdateFailed());
  EXPECT_EQ(dialogs.periodModes, std::vector<int>{0});
  EXPECT_TRUE(dialogs.updateUI.asked.empty());
  EXPECT_TRUE(dialogs.texts.empty());
  EXPECT_EQ(view.shownChannels, std::set<std::string>(all.begin(), all.end()));
  EXPECT_EQ(view.shown, handler->Pool().GuideOf(kServerDay));
  EXPECT_TRUE(handler->Pool().HasDay(kServerDay + 1));
}

TEST_F(HandlerServerTest, CancelOfTheSynchronousUpdateEndsBetweenFiles) {
  Make();
  IniFileMediaManager().TVGuide().SetDownloadManagerActive(false);
  dialogs.updateProgress.cancelAt = 2;  // pressed once two files have arrived
  // Two days are asked for, but the cancel at the second file ends the run with 0 and no failure
  // flag; exactly two files are requested and both are stored, so no transfer is cut off halfway.
  EXPECT_EQ(handler->DownloadDays(2, false, kServerDay), 0);
  int fetched = 0;
  for (const auto& [path, n] : server.Gets())
    if (path.rfind("/programme/", 0) == 0) fetched += n;
  EXPECT_EQ(fetched, 2);
  EXPECT_FALSE(handler->LastUpdateFailed());
  int stored = 0;
  for (const auto& id : ActiveChannelIDs(handler->ChannelData()))
    for (TDateTime d : {kServerDay, kServerDay + 1})
      stored += FileExists(ChannelDayFilePath(handler->DataFolder(), d, id, ".dat")) ? 1 : 0;
  EXPECT_EQ(stored, 2);
}

// Channels whose download failed are counted in the status, not passed over
// as a complete day.
TEST_F(HandlerServerTest, TheStatusSaysHowManyChannelsFailedToDownload) {
  const std::vector<std::string> ids = server.ChannelsOn("10.03.2025");
  ASSERT_GE(ids.size(), 3u);
  // The first channel answers 404 and the second 500; the third loads normally, so the status
  // counts two.
  Make({"/programme/10.03.2025." + ids[0] + ".dat status=404", "/programme/10.03.2025." + ids[1] + ".dat status=500"});
  dialogs.periods = {true};
  dialogs.periodDays = 1;
  handler->SelectDate(TTVGuideDateControl::Today);
  RunUntilComplete(kServerDay);
  const TTVGuide* guide = handler->Pool().GuideOf(kServerDay);
  ASSERT_NE(guide, nullptr);
  EXPECT_TRUE(guide->DownloadFailed(ids[0]));
  EXPECT_TRUE(guide->DownloadFailed(ids[1]));
  EXPECT_FALSE(guide->DownloadFailed(ids[2]));
  EXPECT_EQ(handler->StatusText(kServerDay), "TV-Programm geladen, 2 Sender ohne Daten (Download fehlgeschlagen)");
}

// Without a readable service configuration a confirmed download says why it
// cannot run, instead of doing nothing, and the day still opens.
TEST_F(HandlerServerTest, AnUnreadableServiceConfigurationIsToldWhenADownloadIsAsked) {
  Make({}, true);
  const std::string text = downloads->ServiceError();
  // The message starts with the configuration file's name and the fixed German text; what follows
  // it is not checked.
  EXPECT_EQ(text.rfind("Die Dienstkonfiguration (Quovix.dat) kann nicht gelesen werden: ", 0), 0u) << text;
  dialogs.periods = {true};
  dialogs.periodDays = 1;
  handler->SelectDate(TTVGuideDateControl::Today);
  EXPECT_EQ(dialogs.periodModes, std::vector<int>{0});
  // The confirmed period shows the configuration error instead of downloading.
  EXPECT_EQ(dialogs.texts, std::vector<std::string>{text});
  // Drains until the day is in the pool and no longer loading, at most 4000 rounds.
  for (int i = 0; i < 4000 && !(handler->Pool().HasDay(kServerDay) && !handler->Pool().IsLoading(kServerDay)); ++i)
    dispatcher.WaitAndDrain(50);
  EXPECT_FALSE(handler->Pool().IsLoading(kServerDay));
  // The synchronous update says so as well.
  IniFileMediaManager().TVGuide().SetDownloadManagerActive(false);
  // The synchronous path returns 2, shows the error a second time and sends no request to the
  // server.
  EXPECT_EQ(handler->DownloadDays(1, false, kServerDay), 2);
  ASSERT_EQ(dialogs.texts.size(), 2u);
  EXPECT_EQ(dialogs.texts[1].rfind("Die Dienstkonfiguration (Quovix.dat) kann nicht gelesen werden: ", 0), 0u);
  EXPECT_TRUE(server.Gets().empty());
}

TEST_F(HandlerServerTest, ChannelListErrorChangesNothing) {
  Make({"/senderliste.xml status=500"});
  const std::string file = server.app + "/data/tvchannels.dat";
  const std::string before = ReadWholeFile(file);
  // A 500 for the channel list runs the progress once, shows one error text and leaves the file
  // unchanged.
  EXPECT_EQ(handler->OpenDate(true, kServerDay), 1);
  EXPECT_EQ(dialogs.channelListProgress.runs, 1);
  ASSERT_EQ(dialogs.texts.size(), 1u);
  EXPECT_EQ(dialogs.texts[0].rfind("Beim Empfangen der Daten ist ein Fehler aufgetreten: \r\n\r\n", 0), 0u);
  EXPECT_EQ(ReadWholeFile(file), before);
}

TEST(DayFromPathTest, ReadsTheLastDayPart) {
  struct Case {
    const char* path;
    bool dotted;
    TDateTime want;
  };
  // The last day folder in the path counts; `dotted` chooses between "ddmmyyyy" and "dd.mm.yyyy",
  // the other form gives 0, as do an impossible date like 31.02, no day folder at all and the
  // empty path.
  const std::vector<Case> cases = {
      {"C:\\tvdata\\10122026\\ARD.dat", false, EncodeDate(2026, 12, 10)},
      {"/x/10122026/11122026/ARD.dat", false, EncodeDate(2026, 12, 11)},
      {"/x/10.12.2026/ARD.dat", true, EncodeDate(2026, 12, 10)},
      {"/x/10.12.2026/ARD.dat", false, 0},
      {"/x/31022026/ARD.dat", false, 0},
      {"/x/10122026/abcdefgh", false, EncodeDate(2026, 12, 10)},
      {"", false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DayFromPath(c.path, c.dotted), c.want) << c.path;
}

}  // namespace
