/*
 * Test doubles for the reminder manager's injected services. The clock's time moves only when a
 * test calls Advance. The user-interface, sound, calendar and notification-service fakes record
 * their calls in public vectors and answer from fields the test presets. The clock also keeps the
 * mutex and condition variable that the manager's waiting thread last slept on, so Advance can
 * wake it. It counts those sleeps, so AwaitWaits lets a test block until that thread has settled
 * again. A test sets answers, choices, fail, ok or deleteOk before driving the manager, then reads
 * the recorded lists.
 */
#pragma once
// Fakes around the reminder manager: a clock moved by hand, a recording user
// interface, sound player, calendar and notification service.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/SoundPlayer.h"
#include "reminders/ReminderManager.h"

class TFakeReminderClock : public IReminderClock {
 public:
  explicit TFakeReminderClock(TDateTime now) : now_(now) {}
  TDateTime Now() override { return now_.load(); }
  // Sleeps at most once per call: any notify or spurious wake-up returns whether or not the
  // deadline has passed, and looping again is left to the caller. A deadline already reached
  // returns at once, and the caller's lock is held throughout.
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TDateTime deadline) override {
    {
      std::lock_guard<std::mutex> g(meta_);
      mutex_ = lock.mutex();
      cv_ = &cv;
      // Counted before the deadline check, so a call that returns at once still counts as a wait
      // for AwaitWaits.
      ++waits_;
    }
    // Wakes AwaitWaits callers only after meta_ is released by the inner scope.
    waited_.notify_all();
    if (Now() < deadline) cv.wait(lock);
  }
  // Moves the clock and wakes the waiting thread; no wake-up is lost, since the
  // waiter holds its mutex from the check until it sleeps.
  void Advance(double seconds) {
    // Seconds are scaled by kOneSecond into the clock's own units, so Advance(59.5) moves it 59.5
    // seconds.
    now_ = now_.load() + seconds * kOneSecond;
    std::mutex* m;
    std::condition_variable* cv;
    {
      // The pointers are copied under meta_ and meta_ is released before the waiter's mutex is
      // taken, so the two locks are never held together.
      std::lock_guard<std::mutex> g(meta_);
      m = mutex_;
      cv = cv_;
    }
    // Null before the first WaitUntil or after WaiterGone: then only the time moves.
    if (m) {
      std::lock_guard<std::mutex> g(*m);
      cv->notify_all();
    }
  }
  // Its waiter ended with its manager: later moves wake nobody.
  void WaiterGone() {
    std::lock_guard<std::mutex> g(meta_);
    mutex_ = nullptr;
    cv_ = nullptr;
  }
  // Blocks until the thread has gone to sleep `count` times in all.
  void AwaitWaits(int count) {
    std::unique_lock<std::mutex> g(meta_);
    // The count only grows over the clock's life, so waiting for 1 again after the first sleep
    // returns at once.
    waited_.wait(g, [&] { return waits_ >= count; });
  }
  int Waits() {
    std::lock_guard<std::mutex> g(meta_);
    return waits_;
  }

 private:
  // Atomic because the manager's thread reads Now() while the test thread advances it.
  std::atomic<TDateTime> now_;
  std::mutex meta_;
  std::condition_variable waited_;
  // The last waiter's mutex and condition variable, guarded by meta_; these are borrowed pointers,
  // not owned.
  std::mutex* mutex_ = nullptr;
  std::condition_variable* cv_ = nullptr;
  int waits_ = 0;
};

class TFakeReminderUi : public IReminderUi {
 public:
  void ShowNotification(const TOrvanoReminderNote& note) override { notifications.push_back(note.Caption); }
  void ShowMessage(const std::string& text, bool) override { messages.push_back(text); }
  TReminderAnswer Ask(const std::string& text, bool) override {
    questions.push_back(text);
    // An empty queue answers Yes, so tests that ignore questions need not preset answers.
    if (answers.empty()) return TReminderAnswer::Yes;
    const TReminderAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  void CalendarSuccess(const std::string& text) override { messages.push_back(text); }
  // Records the title and the enabled kinds, then plays the user. Each preset choice is passed
  // through the manager's accept check until one passes, like a user retrying after a refusal.
  bool SetUpDialog(const std::string& title, const std::array<bool, kReminderKindCount>& enabled,
                   const std::function<bool(const TReminderChoice&)>& accept, TReminderChoice& out) override {
    dialogTitles.push_back(title);
    lastEnabled = enabled;
    for (const auto& c : choices) {
      if (accept(c)) {
        out = c;
        return true;
      }
    }
    return false;
  }
  void ShowRemindersWindow() override { ++windowShown; }
  bool RemindersWindowOpen() const override { return windowOpen; }
  void RemoveRow(int32_t id) override { removedRows.push_back(id); }
  void ListChanged() override {
    ++listChanges;
    // Hook for a test to refresh an open window in step with list changes.
    if (onListChanged) onListChanged();
  }
  int listChanges = 0;
  std::function<void()> onListChanged;

  std::vector<std::string> notifications, messages, questions, dialogTitles;
  std::deque<TReminderAnswer> answers;
  // Tried in order until one is accepted; none accepted: cancelled.
  std::vector<TReminderChoice> choices;
  std::array<bool, kReminderKindCount> lastEnabled{};
  int windowShown = 0;
  bool windowOpen = false;
  std::vector<int32_t> removedRows;
};

class TFakeSound : public ISoundPlayer {
 public:
  void Play(const std::string& file) override { played.push_back(file); }
  std::vector<std::string> played;
};

class TFakeCalendar : public IReminderCalendar {
 public:
  bool Add(const TOrvanoReminderNote& note, std::string& error) override {
    added.push_back(note.Caption);
    // The error text is set only on failure; the manager's message to the user then carries it.
    if (fail) error = "kein Kalenderprogramm";
    return !fail;
  }
  bool Remove(const TOrvanoReminderNote& note) override {
    removed.push_back(note.Caption);
    return true;
  }
  bool fail = false;
  std::vector<std::string> added, removed;
};

class TFakeService : public IReminderNotifyService {
 public:
  bool RegisterSms(TOrvanoReminderNote& n, bool) override {
    log.push_back("sms " + n.Caption);
    return ok;
  }
  bool AddMailJob(TOrvanoReminderNote& n, bool) override {
    log.push_back("mail " + n.Caption);
    // A successful mail job stamps an external id; DeleteMailJob clears it again only when
    // deleteOk holds.
    if (ok) n.ExternalId = "J1";
    return ok;
  }
  bool DeleteMailJob(TOrvanoReminderNote& n) override {
    log.push_back("delete " + n.Caption);
    if (deleteOk) n.ExternalId.clear();
    return deleteOk;
  }
  bool ok = true, deleteOk = true;
  std::vector<std::string> log;
};
