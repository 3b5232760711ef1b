#pragma once
// The reminder manager: the list and its file, the due-time thread and the
// outside registrations. Windows and messages go through IReminderUi, so this
// file stays free of widgets and is tested with fakes.
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/MainThread.h"
#include "logging/Logging.h"
#include "reminders/OrvanoReminderNote.h"
#include "shell/ShellSubsystems.h"

class ISoundPlayer;
class TTeleCasting;

// The clock the due thread runs on; tests inject one they move by hand.
class IReminderClock {
 public:
  virtual ~IReminderClock() = default;
  virtual TDateTime Now() = 0;
  // Waits on `cv` (with `lock` held) until notified or until `deadline` by this
  // clock; may return early, callers re-check.
  virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TDateTime deadline) = 0;
};

class TSystemReminderClock : public IReminderClock {
 public:
  TDateTime Now() override;
  // Wakes at least every few seconds, so a clock that is set still fires on time.
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TDateTime deadline) override;
};

enum class TReminderAnswer { Yes, No, Cancel };

struct TReminderChoice {
  uint8_t kind = rkSoundAndWindow;
  int32_t leadMinutes = 5;
};

// What the manager shows. Runs on the user-interface thread only.
class IReminderUi {
 public:
  virtual ~IReminderUi() = default;
  // Queued behind a notification that is still shown.
  virtual void ShowNotification(const TOrvanoReminderNote& note) = 0;
  virtual void ShowMessage(const std::string& text, bool warning) = 0;
  virtual TReminderAnswer Ask(const std::string& text, bool withCancel) = 0;
  // The calendar's success note with its "Dieses Fenster nicht mehr anzeigen" box.
  virtual void CalendarSuccess(const std::string& text) = 0;
  // The set-up dialog; `accept` decides whether a choice may close it. False
  // when cancelled.
  virtual bool SetUpDialog(const std::string& title, const std::array<bool, kReminderKindCount>& enabled,
                           const std::function<bool(const TReminderChoice&)>& accept, TReminderChoice& choice) = 0;
  // Brought to the front when already open.
  virtual void ShowRemindersWindow() = 0;
  virtual bool RemindersWindowOpen() const = 0;
  virtual void RemoveRow(int32_t id) = 0;
  // The list changed (here or elsewhere): an open reminders window shows it again.
  virtual void ListChanged() {}
};

// Kind 4: the calendar entry.
class IReminderCalendar {
 public:
  virtual ~IReminderCalendar() = default;
  // False with a reason for the user.
  virtual bool Add(const TOrvanoReminderNote& note, std::string& error) = 0;
  virtual bool Remove(const TOrvanoReminderNote& note) = 0;
};

// Kinds 3 and 5: the notification service. Each shows its own messages.
class IReminderNotifyService {
 public:
  virtual ~IReminderNotifyService() = default;
  // Whether the kind (rkSms, rkEMail) can be chosen now.
  virtual bool Offers(uint8_t) const { return true; }
  virtual bool RegisterSms(TOrvanoReminderNote& note, bool silent) = 0;
  // Sets ExternalId on success.
  virtual bool AddMailJob(TOrvanoReminderNote& note, bool silent) = 0;
  // Empties ExternalId on success.
  virtual bool DeleteMailJob(TOrvanoReminderNote& note) = 0;
};

struct TReminderManagerDeps {
  IMainThreadDispatcher* dispatcher = nullptr;
  // None: the system clock.
  IReminderClock* clock = nullptr;
  IReminderUi* ui = nullptr;
  ISoundPlayer* sound = nullptr;
  IReminderCalendar* calendar = nullptr;
  // None until the service exists: kinds 3 and 5 are then unavailable.
  IReminderNotifyService* service = nullptr;
  // Read on every use.
  std::function<std::string()> soundFile;
  std::function<void(const std::string&, TLogLevel)> log;
  // Takes the missed reminders; none: one message lists them.
  std::function<void(std::vector<std::unique_ptr<TOrvanoReminderNote>>&)> onMissed;
  std::function<void(const std::string& channelId, TDateTime day, TDateTime start)> onOpenGuide;
};

class TReminderManager : public IReminderManager {
 public:
  // Reads the file (an unreadable one is set aside as ".bad"), handles missed
  // reminders and starts the due thread.
  TReminderManager(const std::string& fileName, TReminderManagerDeps deps);
  // Stops the thread and writes the list.
  ~TReminderManager() override;

  const std::string& FileName() const { return fileName_; }
  TOrvanoReminderList& List() { return list_; }
  // Kinds that can be chosen now.
  std::array<bool, kReminderKindCount> AvailableKinds() const;

  TOrvanoReminderNote* Add(std::unique_ptr<TOrvanoReminderNote> note, bool silent) override;
  int32_t IdOfTelecast(const std::string& aid, const std::string& channelId, TDateTime start) override;
  bool HasReminder(const std::string& aid, const std::string& channelId, TDateTime start) override;
  bool HasEqual(const TOrvanoReminderNote& note);
  // Matched by Id; the others of `notes` are ignored.
  void DeleteReminders(const std::vector<const TOrvanoReminderNote*>& notes, bool removeOutside);
  void DeleteByIds(const std::vector<int32_t>& ids) override;
  bool ChangeKind(int32_t id, uint8_t kind, bool removeOld);
  void ShowWindow() override;
  bool SetUpReminder(const TTeleCasting& telecast, TDateTime day) override;
  bool SetUpReminders(const std::vector<const TTeleCasting*>& telecasts, const std::vector<TDateTime>& days) override;
  uint64_t ChangeCount() const override { return changeCount_; }

  // The reminders window's actions with their questions.
  void DeleteMarked(const std::vector<int32_t>& ids);
  bool ChangeKindAsked(int32_t id, uint8_t kind);
  // Copies for a window.
  std::vector<std::unique_ptr<TOrvanoReminderNote>> Snapshot();
  // The notification's link and button.
  void OpenGuide(const TOrvanoReminderNote& note);
  // Main thread: what the due thread handed over.
  void HandleDue(const TOrvanoReminderNote& note);
  // Writes the list now (also when a save is already queued).
  void SaveNow();
  // The path the unreadable file was moved to; empty when none.
  const std::string& SetAsidePath() const { return badPath_; }

 private:
  void Log(const std::string& text, TLogLevel level);
  void ReadFile();
  void HandleMissed();
  void Changed();
  void Wake();
  void Run(std::stop_token stop);
  bool RegisterOutside(TOrvanoReminderNote& note, bool silent);
  void RemoveOutside(TOrvanoReminderNote& note, uint8_t kind, bool& ok);
  std::unique_ptr<TOrvanoReminderNote> CopyOf(int32_t id);
  void RemoveFromList(int32_t id);
  void RebuildIndex();

  std::string fileName_;
  TReminderManagerDeps deps_;
  TSystemReminderClock systemClock_;
  IReminderClock* clock_;
  TOrvanoReminderList list_;
  // Guarded by the list's lock.
  std::unordered_map<std::string, std::vector<std::pair<TDateTime, int32_t>>> index_;
  bool indexDirty_ = true;
  std::atomic<uint64_t> changeCount_{0};
  bool savePending_ = false;
  // Set when an unreadable file could not be set aside: it is never overwritten.
  bool saveDisabled_ = false;
  std::string badPath_;
  // The due thread's wake-up. Lock order: wakeLock_, then the list's lock.
  std::mutex wakeLock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  // Due reminders posted to the user-interface thread and not yet handled there.
  // Lock order: wakeLock_, then pendingLock_, then the list's lock.
  std::mutex pendingLock_;
  std::vector<std::shared_ptr<TOrvanoReminderNote>> pendingDue_;
  std::jthread thread_;
};

// The texts of the deletion questions of the reminders window.
std::string ReminderListedLines(const std::vector<const TOrvanoReminderNote*>& notes);
