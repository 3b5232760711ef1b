// The manager on an injected clock: due reminders, missed ones, the file's
// safety and the outside kinds, with fakes for everything it shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "reminders/ReminderFakes.h"
#include "reminders/ReminderListFile.h"
#include "reminders/ReminderTestData.h"
#include "support/TestHelpers.h"

namespace fs = std::filesystem;

namespace {
const TDateTime kNow = EncodeDateTime(2026, 12, 14, 18, 0, 0);

// Each test gets its own folder and list path. Start creates the manager, so a test can prepare
// the file or the fakes first.
class ReminderManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeTestFolder("quovix-rem-", folder_));
    file_ = (folder_ / "Remindlist.xml").string();
  }
  void TearDown() override {
    // The manager goes first, so its thread and its last save finish before the folder is removed.
    manager_.reset();
    fs::remove_all(folder_);
  }
  TReminderManagerDeps Deps() {
    TReminderManagerDeps d;
    d.dispatcher = &dispatcher_;
    d.clock = &clock_;
    d.ui = &ui_;
    d.sound = &sound_;
    d.calendar = &calendar_;
    // The service is wired only when a test sets withService_ before Start.
    d.service = withService_ ? &service_ : nullptr;
    // Read on each call, so the path set by the test before Start is what the manager sees.
    d.soundFile = [this] { return soundFile_; };
    d.onOpenGuide = [this](const std::string& channel, TDateTime day, TDateTime) {
      opened_.push_back(channel + "@" + FormatDate(day));
    };
    return d;
  }
  void Start() { manager_ = std::make_unique<TReminderManager>(file_, Deps()); }
  // Drains posted work until `done` holds (bounded by the dispatcher's wait).
  bool DrainUntil(const std::function<bool()>& done) {
    // At most 100 rounds, each waiting up to 100 for posted work; returns whether done finally
    // held.
    for (int i = 0; i < 100 && !done(); ++i) dispatcher_.WaitAndDrain(100);
    return done();
  }
  void WriteList(const std::vector<std::unique_ptr<TOrvanoReminderNote>>& notes) {
    TOrvanoReminderList list;
    // Clones, so the caller keeps its notes, for instance as the expected pointers.
    for (const auto& n : notes) list.Add(n->Clone());
    // Written before Start, so the manager finds it when it loads.
    WriteFileAtomic(file_, ReminderListFileText(list));
  }
  // Starts with one reminder due at once; returns when the due thread has handed
  // it over and gone to sleep.
  void StartWithDue(std::unique_ptr<TOrvanoReminderNote> note) {
    std::vector<std::unique_ptr<TOrvanoReminderNote>> notes;
    notes.push_back(std::move(note));
    WriteList(notes);
    Start();
    clock_.AwaitWaits(1);
  }
  std::string FileText() { return ReadWholeFile(file_); }

  fs::path folder_;
  std::string file_;
  TQueuedDispatcher dispatcher_;
  TFakeReminderClock clock_{kNow};
  TFakeReminderUi ui_;
  TFakeSound sound_;
  TFakeCalendar calendar_;
  TFakeService service_;
  bool withService_ = false;
  std::string soundFile_;
  std::vector<std::string> opened_;
  std::unique_ptr<TReminderManager> manager_;
};

TEST_F(ReminderManagerTest, DueWithinTheLookAheadIsShownNow) {
  Start();
  // Half a second ahead is within the look-ahead, so it is handed over without moving the clock.
  manager_->Add(MakeNote("Bald", kNow + 0.5 * kOneSecond), true);
  ASSERT_TRUE(DrainUntil([&] { return ui_.notifications.size() == 1; }));
  EXPECT_EQ(ui_.notifications[0], "Bald");
  // A reminder handed over leaves the list.
  EXPECT_EQ(manager_->List().Count(), 0);
}

TEST_F(ReminderManagerTest, TwoDueTogetherAreBothHandedOverInOrder) {
  Start();
  manager_->Add(MakeNote("Erste", kNow + 60 * kOneSecond), true);
  manager_->Add(MakeNote("Zweite", kNow + 60 * kOneSecond), true);
  dispatcher_.Drain();
  EXPECT_TRUE(ui_.notifications.empty());
  // 59.5 seconds brings both within the look-ahead of their 60-second time; they keep the order
  // they were added in.
  clock_.Advance(59.5);
  ASSERT_TRUE(DrainUntil([&] { return ui_.notifications.size() == 2; }));
  EXPECT_EQ(ui_.notifications, (std::vector<std::string>{"Erste", "Zweite"}));
}

TEST_F(ReminderManagerTest, OutsideKindsPopWithoutWindowOrSound) {
  withService_ = true;
  soundFile_ = (folder_ / "reminder.wav").string();
  // The sound file has to exist; the missing-file test shows a missing one plays nothing.
  WriteFileAtomic(soundFile_, "RIFF");
  Start();
  // SMS, calendar and mail kinds due at 30 seconds; kind 0 at 40 seconds plays the sound only.
  for (uint8_t kind : {3, 4, 5}) manager_->Add(MakeNote("K" + std::to_string(kind), kNow + 30 * kOneSecond, kind), true);
  manager_->Add(MakeNote("Ton", kNow + 40 * kOneSecond, 0), true);
  dispatcher_.Drain();
  // 45 seconds passes both due times.
  clock_.Advance(45);
  // Waits for both the empty list and the sound, which may come in separate drains.
  ASSERT_TRUE(DrainUntil([&] { return manager_->List().Count() == 0 && !sound_.played.empty(); }));
  EXPECT_TRUE(ui_.notifications.empty());
  EXPECT_EQ(sound_.played, std::vector<std::string>{soundFile_});
}

TEST_F(ReminderManagerTest, MissingSoundFilePlaysNothing) {
  soundFile_ = (folder_ / "fehlt.wav").string();
  // Kind 0 with a missing sound file is still taken off the list, with nothing played or shown.
  StartWithDue(MakeNote("Ton", kNow + 0.5 * kOneSecond, 0));
  dispatcher_.Drain();
  EXPECT_EQ(manager_->List().Count(), 0);
  EXPECT_TRUE(sound_.played.empty());
  EXPECT_TRUE(ui_.notifications.empty());
}

TEST_F(ReminderManagerTest, PostAfterTheManagerIsGoneDoesNothing) {
  StartWithDue(MakeNote("Spät", kNow + 0.5 * kOneSecond));
  // The manager goes before its posted hand-over runs; the queued work must then show nothing.
  manager_.reset();
  dispatcher_.Drain();
  EXPECT_TRUE(ui_.notifications.empty());
}

TEST_F(ReminderManagerTest, DueDuringShutdownIsKeptAndReportedMissedNextTime) {
  StartWithDue(MakeNote("Spät", kNow + 0.5 * kOneSecond));
  manager_.reset();  // the hand-over never ran
  dispatcher_.Drain();
  // The reminder that was never handed over stays in the saved file.
  EXPECT_NE(FileText().find("Spät"), std::string::npos);
  // Drops the old waiter's pointers before the clock moves.
  clock_.WaiterGone();
  // Two seconds on, the reminder is past due at the next start and counts as missed.
  clock_.Advance(2);
  Start();
  ASSERT_TRUE(DrainUntil([&] { return !ui_.messages.empty(); }));
  EXPECT_NE(ui_.messages[0].find("Spät"), std::string::npos) << ui_.messages[0];
  EXPECT_TRUE(ui_.notifications.empty());
}

TEST_F(ReminderManagerTest, MissedAtStartListsTenAndDropsOutsideKinds) {
  std::vector<std::unique_ptr<TOrvanoReminderNote>> notes;
  std::vector<const TOrvanoReminderNote*> expected;
  for (int i = 0; i < 16; ++i) {
    // Sixteen past reminders, from 20 minutes down to 5 minutes ago, earliest first.
    notes.push_back(MakeNote("V" + std::to_string(i), kNow - (20 - i) * kOneMinute));
    expected.push_back(notes.back().get());
  }
  // A missed calendar reminder is dropped quietly: it is not in the message and is not removed
  // from the calendar.
  notes.push_back(MakeNote("Kalender", kNow - kOneMinute, 4));
  notes.push_back(MakeNote("Zukunft", kNow + 1.0));
  WriteList(notes);
  Start();
  ASSERT_TRUE(DrainUntil([&] { return !ui_.messages.empty(); }));
  EXPECT_EQ(ui_.messages[0], MissedRemindersText(expected));
  EXPECT_NE(ui_.messages[0].find("\r\n\r\nund 6 weitere"), std::string::npos);
  EXPECT_TRUE(calendar_.removed.empty());
  // Only the future reminder remains; the file reflects that after the next drain.
  EXPECT_EQ(manager_->List().Count(), 1);
  dispatcher_.Drain();
  EXPECT_EQ(FileText().find("Kalender"), std::string::npos);
  EXPECT_NE(FileText().find("Zukunft"), std::string::npos);
}

TEST_F(ReminderManagerTest, SavesOncePerTurnKeepingOld) {
  Start();
  for (int i = 0; i < 3; ++i) manager_->Add(MakeNote("N" + std::to_string(i), kNow + 1.0 + i), true);
  // Nothing is written yet: the save waits for the posted turn.
  EXPECT_FALSE(FileExists(file_));
  dispatcher_.Drain();
  const std::string three = FileText();
  EXPECT_NE(three.find("N2"), std::string::npos);
  manager_->Add(MakeNote("N3", kNow + 2.0), true);
  dispatcher_.Drain();
  // The previous contents move to the .old file before the new save.
  EXPECT_EQ(ReadWholeFile(ChangeFileExt(file_, ".old")), three);
  EXPECT_NE(FileText().find("N3"), std::string::npos);
}

TEST_F(ReminderManagerTest, UnreadableFileIsSetAsideNeverOverwritten) {
  struct TCase {
    const char* name;
    std::function<void(const std::string&)> make;
    std::function<void(const std::string&)> check;
  };
  const std::vector<TCase> cases = {
      {"directory",
       [](const std::string& p) {
         fs::create_directory(p);
         std::ofstream(p + "/inhalt") << "x";
       },
       [](const std::string& p) { EXPECT_TRUE(FileExists(p + "/inhalt")); }},
      {"foreign root", [](const std::string& p) { WriteFileAtomic(p, "<reminderlist/>"); },
       [](const std::string& p) { EXPECT_EQ(ReadWholeFile(p), "<reminderlist/>"); }},
      {"no xml", [](const std::string& p) { WriteFileAtomic(p, "\x01\x02kaputt"); },
       [](const std::string& p) { EXPECT_EQ(ReadWholeFile(p), "\x01\x02kaputt"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears both paths between cases; remove_all is needed because one case leaves a directory.
    fs::remove_all(file_);
    fs::remove_all(file_ + ".bad");
    ui_.messages.clear();
    c.make(file_);
    Start();
    // The set-aside name is already known before the message is shown.
    EXPECT_EQ(manager_->SetAsidePath(), file_ + ".bad");
    ASSERT_TRUE(DrainUntil([&] { return !ui_.messages.empty(); }));
    EXPECT_EQ(ui_.messages[0],
              "Die Erinnerungsliste konnte nicht gelesen werden und wurde als " + file_ + ".bad gesichert.");
    // A new reminder and then destruction force a save to the original path, while the .bad copy
    // stays as it was.
    manager_->Add(MakeNote("Neu", kNow + 1.0), true);
    manager_.reset();
    c.check(file_ + ".bad");
    EXPECT_NE(FileText().find("Neu"), std::string::npos);
  }
}

TEST_F(ReminderManagerTest, HasReminderFoldsCaseAndAllowsOneMillisecond) {
  Start();
  auto n = MakeNote("X", kNow + 1.0, 1, "AbC");
  const TDateTime start = n->StartTime;
  const int32_t id = manager_->Add(std::move(n), true)->Id;
  // The /86400 turns seconds into days: 0.4 ms over the start still matches, while 2 ms below does
  // not, so the tolerance is one millisecond.
  EXPECT_EQ(manager_->IdOfTelecast("abc", "ard", start + 0.0004 / 86400), id);
  // Aid and channel are compared without case; a different aid doesn't match.
  EXPECT_FALSE(manager_->HasReminder("abc", "ARD", start + 0.002 / 86400));
  EXPECT_FALSE(manager_->HasReminder("abd", "ARD", start));
  manager_->DeleteByIds({id});
  EXPECT_FALSE(manager_->HasReminder("abc", "ARD", start));
}

TEST_F(ReminderManagerTest, SetUpDialogChecksTheTimeAndKinds) {
  Start();
  auto tc = MakeTelecast("Film", kNow + 30 * kOneMinute);
  // The start is 30 minutes away, so 60 minutes ahead is refused with the past-time message; the
  // second try, kind 2 at 10 minutes, is taken.
  ui_.choices = {{1, 60}, {2, 10}};
  EXPECT_TRUE(manager_->SetUpReminder(*tc, 0));
  EXPECT_EQ(ui_.dialogTitles[0], "Erinnerung an: Film");
  EXPECT_EQ(ui_.messages[0],
            "Der Erinnerungszeitpunkt liegt in der Vergangenheit.\r\nBitte wählen Sie einen anderen Zeitpunkt");
  // Kinds 3 and 5 are disabled here, where no notification service is wired.
  EXPECT_EQ(ui_.lastEnabled, (std::array<bool, 6>{true, true, true, false, true, false}));
  ASSERT_EQ(manager_->List().Count(), 1);
  EXPECT_EQ(manager_->List().Items(0)->RemindKind, 2);
  // Setting up the same telecast a second time is refused with a message.
  EXPECT_FALSE(manager_->SetUpReminder(*tc, 0));
  EXPECT_EQ(ui_.messages.back(), "Für diese Sendung wurde bereits eine Erinnerung eingerichtet!");
}

TEST_F(ReminderManagerTest, SetUpSeveralSkipsTheLateOnesWhenAllowed) {
  Start();
  // It starts in two minutes, sooner than the five-minute lead chosen below.
  auto late = MakeTelecast("Jetzt", kNow + 2 * kOneMinute);
  auto a = MakeTelecast("A", kNow + 1.0);
  auto b = MakeTelecast("B", kNow + 2.0);
  b->SetAid("B");
  ui_.choices = {{1, 5}};
  // Yes to the question about the late telecast: it is skipped and the other two go on, so the
  // title counts 2.
  ui_.answers = {TReminderAnswer::Yes};
  EXPECT_TRUE(manager_->SetUpReminders({late.get(), a.get(), b.get()}, {0, 0, 0}));
  EXPECT_EQ(ui_.questions[0].substr(0, 33), "Eine angegebenen Sendung liegt in");
  EXPECT_EQ(ui_.dialogTitles[0], "Erinnerung an 2 Sendungen");
  EXPECT_EQ(manager_->List().Count(), 2);
  // All of them already have reminders, so the call is refused; an empty day list is accepted.
  EXPECT_FALSE(manager_->SetUpReminders({a.get(), b.get()}, {}));
  EXPECT_EQ(ui_.messages.back(), "Es wurden bereits für alle angegebenen Sendungen Erinnerungen eingerichtet!");
}

TEST_F(ReminderManagerTest, ChangeKindRegistersNewBeforeRemovingOld) {
  withService_ = true;
  Start();
  auto tc = MakeTelecast("Serie", kNow + 1.0);
  // Starts as kind 1; the failed calendar change below leaves it there and reports the calendar's
  // error.
  const int32_t id = manager_->Add(MakeReminder(*tc, 1, 5, 0), true)->Id;
  calendar_.fail = true;
  EXPECT_FALSE(manager_->ChangeKind(id, 4, true));
  EXPECT_EQ(manager_->List().Items(0)->RemindKind, 1);
  EXPECT_NE(ui_.messages.back().find("konnte leider nicht an Ihr Kalenderprogramm übergeben werden.\r\n"
                                     "kein Kalenderprogramm"),
            std::string::npos);
  calendar_.fail = false;
  EXPECT_TRUE(manager_->ChangeKind(id, 4, true));
  // Moving from calendar to SMS removes the calendar entry once and rebuilds the text as plain SMS
  // text.
  EXPECT_TRUE(manager_->ChangeKind(id, 3, true));
  EXPECT_EQ(calendar_.removed, std::vector<std::string>{"Serie"});
  const std::string sms = manager_->List().Items(0)->Text;
  EXPECT_EQ(sms.find('<'), std::string::npos);
  EXPECT_EQ(sms.rfind("Erinnerung: ", 0), 0u);
  // Changing to the kind it already has returns false.
  EXPECT_FALSE(manager_->ChangeKind(id, 3, true));
}

TEST_F(ReminderManagerTest, DeleteMarkedAsksAndKeepsWhatWasRefused) {
  withService_ = true;
  Start();
  const int32_t sms = manager_->Add(MakeNote("SMS", kNow + 1.0, 3, "s"), true)->Id;
  const int32_t mail = manager_->Add(MakeNote("Mail", kNow + 1.0, 5, "m"), true)->Id;
  const int32_t plain = manager_->Add(MakeNote("Fenster", kNow + 1.0, 1, "p"), true)->Id;
  // The service refuses to delete the mail job, which leads to the question of deleting it locally
  // anyway.
  service_.deleteOk = false;
  // Two questions are asked in all: the mail notice, then the local delete after the refusal,
  // where No keeps the reminder.
  ui_.answers = {TReminderAnswer::Yes, TReminderAnswer::No};
  manager_->DeleteMarked({sms, mail, plain});
  ASSERT_EQ(ui_.questions.size(), 2u);
  EXPECT_EQ(ui_.questions[0].rfind("Es soll eine Erinnerung gelöscht werden, die per E-Mail gemeldet werden soll:\r\n"
                                   "Mail (",
                                   0),
            0u);
  EXPECT_NE(ui_.questions[1].find("Soll die Erinnerung trotzdem in dieser Anwendung gelöscht werden?"),
            std::string::npos);
  EXPECT_GE(manager_->List().IndexOfId(sms), 0);
  EXPECT_GE(manager_->List().IndexOfId(mail), 0);
  // Of the three, only the plain window reminder is gone.
  EXPECT_LT(manager_->List().IndexOfId(plain), 0);
  const int32_t other = manager_->Add(MakeNote("Anderes", kNow + 1.0, 0, "o"), true)->Id;
  ui_.answers = {TReminderAnswer::No};
  // A single plain reminder gets the short question; No keeps it.
  manager_->DeleteMarked({other});
  EXPECT_EQ(ui_.questions.back(), "Soll die markierte Erinnerung wirklich gelöscht werden?");
  EXPECT_GE(manager_->List().IndexOfId(other), 0);
}

TEST_F(ReminderManagerTest, EmptyListShowsTheMessageInsteadOfTheWindow) {
  Start();
  // With an empty list, a message is shown instead of the window.
  manager_->ShowWindow();
  EXPECT_EQ(ui_.messages.back(), "Es wurden keine Erinnerungen eingerichtet!");
  manager_->Add(MakeNote("X", kNow + 1.0), true);
  manager_->ShowWindow();
  // With one reminder the window is shown, once.
  EXPECT_EQ(ui_.windowShown, 1);
}
}  // namespace
