/*
 * Keeps the reminder list in memory and on disk and fires each reminder when its time comes. The
 * constructor loads the file, setting an unreadable one aside, then removes reminders already past
 * and starts a background thread. That thread pops due reminders and posts them to the main thread
 * through the dispatcher, where HandleDue plays a sound or shows a notification. Every list change
 * goes through Changed, which bumps a counter, wakes the thread and queues one save per event-loop
 * turn. Calendar, SMS and mail kinds are registered with the outside adapters before a reminder is
 * stored or changes kind. Posted closures hold a weak copy of alive_, so they do nothing once the
 * destructor has reset it.
 */
#include "reminders/ReminderManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "core/FileUtils.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "guidedata/TeleCasting.h"
#include "platform/SoundPlayer.h"
#include "reminders/ReminderListFile.h"

namespace fs = std::filesystem;

TDateTime TSystemReminderClock::Now() { return ::Now(); }

void TSystemReminderClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                                     TDateTime deadline) {
  // TDateTime counts days, so the difference times kMSecsPerDay gives milliseconds; for example, a
  // deadline half a minute ahead gives about 30000.
  const double ms = (deadline - Now()) * kMSecsPerDay;
  if (ms <= 0) return;
  // The wait is capped at 5000 ms, so a changed system clock is noticed within about five seconds.
  // The +1 keeps a sub-millisecond remainder, which truncates to 0, from becoming a zero wait.
  // With 30000 ms left, the thread waits 5001 ms and Run then re-checks and waits again.
  cv.wait_for(lock, std::chrono::milliseconds(static_cast<int64_t>(std::min(ms, 5000.0)) + 1));
}

namespace {
// A case-insensitive lookup key: the lowercased aid and channel id joined by the 0x1F byte, so
// "ab"+"c" and "a"+"bc" give different keys.
std::string IndexKey(std::string_view aid, std::string_view channelId) {
  std::string key = AsciiLowerCase(aid);
  key += '\x1f';
  key += AsciiLowerCase(channelId);
  return key;
}

// Start times within one millisecond count as the same, which absorbs rounding in the
// fractional-day double; starts 0.5 ms apart match, starts 2 ms apart do not.
bool SameStart(TDateTime a, TDateTime b) { return std::fabs(a - b) * kMSecsPerDay <= 1.0; }
}  // namespace

TReminderManager::TReminderManager(const std::string& fileName, TReminderManagerDeps deps)
    : fileName_(fileName), deps_(std::move(deps)), clock_(deps_.clock ? deps_.clock : &systemClock_) {
  // Every posted closure goes through the dispatcher, so construction fails without one.
  if (!deps_.dispatcher) throw std::invalid_argument("TReminderManager.Create: no main-thread dispatcher");
  ReadFile();
  // This runs before the thread starts, so past reminders are reported once as missed and never
  // reach the due thread.
  HandleMissed();
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

TReminderManager::~TReminderManager() {
  {
    std::lock_guard<std::mutex> g(wakeLock_);
    // stopping_ is set under wakeLock_. Run holds that lock except while waiting, so it cannot
    // miss the flag between its loop check and its wait.
    stopping_ = true;
  }
  thread_.request_stop();
  wake_.notify_all();
  // The thread must be gone before alive_ is reset below, because Run copies alive_ for each post.
  if (thread_.joinable()) thread_.join();
  // Only now: the due thread copies the token until it ends.
  alive_.reset();
  // Handed over but never shown: back into the list, so the next start reports them missed.
  {
    std::lock_guard<std::mutex> g(pendingLock_);
    for (const auto& note : pendingDue_) list_.Add(note->Clone());
    pendingDue_.clear();
  }
  // The save is written directly because any save that is still queued will do nothing once alive_
  // is reset.
  SaveNow();
}

void TReminderManager::Log(const std::string& text, TLogLevel level) {
  if (deps_.log) deps_.log(text, level);
}

void TReminderManager::ReadFile() {
  std::error_code ec;
  const auto status = fs::status(fileName_, ec);
  // A missing file, or an error while probing it, starts an empty list and sets nothing aside.
  if (ec || !fs::exists(status)) return;
  std::string bytes;
  // Only regular files up to 64 MiB (64 << 20 bytes) are read; a directory, an oversize file or a
  // failed read counts as unreadable.
  bool good = fs::is_regular_file(status) && TryReadWholeFile(fileName_, bytes, size_t(64) << 20);
  if (good) {
    TOrvanoReminderList read;
    const TReminderReadResult r = ReadReminderListText(bytes, read);
    // Only rootOk decides whether the parsed text is accepted.
    good = r.rootOk;
    if (good) {
      // Extract(0) hands each note over to list_ while the temporary list is guarded, so the loop
      // ends when that list is empty.
      auto g = read.Guard();
      while (g->Count() > 0) list_.Add(std::unique_ptr<TOrvanoReminderNote>(g->Extract(0)));
    }
  }
  if (good) return;
  // Never overwritten and never blocking a start: set aside, begin empty.
  // An older set-aside copy stays too.
  badPath_ = fileName_ + ".bad";
  std::error_code probe;
  // Takes the first free name: name.bad, then name.bad.1 and onward. The loop stops at
  // name.bad.999 whether or not that path exists.
  for (int n = 1; fs::exists(fs::symlink_status(badPath_, probe)) && n < 1000; ++n)
    badPath_ = fileName_ + ".bad." + std::to_string(n);
  std::error_code moveError;
  fs::rename(fileName_, badPath_, moveError);
  // When the file cannot be moved, saving is switched off for the rest of the run so the
  // unreadable file is never overwritten, and SetAsidePath stays empty.
  if (moveError) {
    saveDisabled_ = true;
    Log("TReminderManager.Create: " + fileName_ + " unreadable and not movable: " + moveError.message(), llError);
    badPath_.clear();
    return;
  }
  Log("TReminderManager.Create: " + fileName_ + " unreadable, set aside as " + badPath_, llError);
  if (deps_.ui && deps_.dispatcher) {
    // The message is posted to the main thread; the weak copy of alive_ turns it into a no-op if
    // the manager is destroyed first.
    std::weak_ptr<int> alive = alive_;
    const std::string text =
        Format("Die Erinnerungsliste konnte nicht gelesen werden und wurde als %s gesichert.", {badPath_});
    deps_.dispatcher->Post([this, alive, text] {
      if (alive.lock()) deps_.ui->ShowMessage(text, true);
    });
  }
}

void TReminderManager::HandleMissed() {
  const TDateTime now = clock_->Now();
  std::vector<std::unique_ptr<TOrvanoReminderNote>> missed;
  bool any = false;
  {
    auto g = list_.Guard();
    // Only the front of the list is examined, so removal stops at the first reminder whose
    // RemindTime is not before now; this relies on the list being ordered by RemindTime.
    while (g->Count() > 0 && g->Items(0)->RemindTime < now) {
      std::unique_ptr<TOrvanoReminderNote> n(g->Extract(0));
      any = true;
      // Every past reminder leaves the list, but only those of a kind accepted by
      // IsLocalReminderKind are reported; the others are dropped silently.
      if (IsLocalReminderKind(n->RemindKind)) missed.push_back(std::move(n));
    }
    // The index is marked stale even when nothing was removed.
    indexDirty_ = true;
  }
  if (any) Changed();
  // When onMissed is set, it receives the vector, even an empty one, and no message is shown.
  if (deps_.onMissed) {
    deps_.onMissed(missed);
    return;
  }
  if (missed.empty() || !deps_.ui || !deps_.dispatcher) return;
  std::vector<const TOrvanoReminderNote*> view;
  for (const auto& n : missed) view.push_back(n.get());
  const std::string text = MissedRemindersText(view);
  std::weak_ptr<int> alive = alive_;
  deps_.dispatcher->Post([this, alive, text] {
    if (alive.lock()) deps_.ui->ShowMessage(text, false);
  });
}

// Every mutation of the list ends here. savePending_ merges saves: the first call posts one save,
// and later calls before it runs only bump the counter and wake the thread. SaveNow clears the
// flag again.
void TReminderManager::Changed() {
  ++changeCount_;
  // Wakes Run so it recomputes its deadline, for example when a new reminder is due before the
  // current first one.
  Wake();
  if (savePending_ || !deps_.dispatcher) return;
  savePending_ = true;
  std::weak_ptr<int> alive = alive_;
  // One write (and one refresh of an open window) per turn of the event loop,
  // however many changes came.
  deps_.dispatcher->Post([this, alive] {
    if (!alive.lock()) return;
    SaveNow();
    if (deps_.ui && deps_.ui->RemindersWindowOpen()) deps_.ui->ListChanged();
  });
}

void TReminderManager::SaveNow() {
  // The flag is cleared first, so a change after this point queues a fresh save.
  savePending_ = false;
  if (saveDisabled_) return;
  // Write errors are logged rather than thrown, so a failed save cannot escape a posted closure or
  // the destructor.
  try {
    SaveReminderListFile(fileName_, ReminderListFileText(list_));
  } catch (const std::exception& e) {
    Log(std::string("TReminderManager.Save: ") + e.what(), llError);
  }
}

void TReminderManager::Wake() {
  { std::lock_guard<std::mutex> g(wakeLock_); }
  wake_.notify_all();
}

void TReminderManager::Run(std::stop_token stop) {
  std::unique_lock<std::mutex> lock(wakeLock_);
  // wakeLock_ is held for the whole loop except inside WaitUntil. Each pass pops at most one
  // reminder and loops again immediately, so several reminders due at once are posted one after
  // another before any wait.
  while (!stopping_ && !stop.stop_requested()) {
    std::unique_ptr<TOrvanoReminderNote> due;
    {
      auto g = list_.Guard();
      due = list_.PopDue(1.0, clock_->Now());
      // Popping changed the list, so the telecast index must be rebuilt on its next use.
      if (due) indexDirty_ = true;
    }
    if (due) {
      // The closure owns the reminder; a post after the manager is gone does nothing.
      std::shared_ptr<TOrvanoReminderNote> note(std::move(due));
      {
        std::lock_guard<std::mutex> g(pendingLock_);
        // Recorded before posting, so the destructor can put the reminder back into the list if
        // the post never runs.
        pendingDue_.push_back(note);
      }
      std::weak_ptr<int> alive = alive_;
      deps_.dispatcher->Post([this, alive, note] {
        if (!alive.lock()) return;
        {
          std::lock_guard<std::mutex> g(pendingLock_);
          // Taken out of pendingDue_ before it is handled, so the destructor will not restore a
          // reminder that has already been shown.
          std::erase(pendingDue_, note);
        }
        HandleDue(*note);
        // Changed queues the save that makes the removal permanent and refreshes an open window.
        Changed();
      });
      continue;
    }
    TDateTime first = 0;
    // Waits until one second before the first RemindTime, or one day ahead when the list is empty;
    // a first reminder at 20:15:00 gives a deadline of 20:14:59.
    const TDateTime deadline = list_.FirstRemindTime(first) ? first - kOneSecond : clock_->Now() + 1.0;
    clock_->WaitUntil(lock, wake_, deadline);
  }
}

void TReminderManager::HandleDue(const TOrvanoReminderNote& note) {
  // The row goes first, so an open window no longer lists the fired reminder.
  if (deps_.ui && deps_.ui->RemindersWindowOpen()) deps_.ui->RemoveRow(note.Id);
  const uint8_t kind = note.RemindKind;
  if (kind == rkSound || kind == rkSoundAndWindow) {
    const std::string file = deps_.soundFile ? deps_.soundFile() : std::string();
    // A sound plays only with a player set and an existing file named by soundFile, which is read
    // anew on each call. The kinds SMS, mail and calendar do nothing here.
    if (deps_.sound && !file.empty() && FileExists(file)) deps_.sound->Play(file);
  }
  if ((kind == rkWindow || kind == rkSoundAndWindow) && deps_.ui) deps_.ui->ShowNotification(note);
}

void TReminderManager::OpenGuide(const TOrvanoReminderNote& note) {
  if (deps_.onOpenGuide) deps_.onOpenGuide(note.ChannelId, note.AtDay, note.StartTime);
}

std::array<bool, kReminderKindCount> TReminderManager::AvailableKinds() const {
  const auto offers = [this](uint8_t kind) { return deps_.service != nullptr && deps_.service->Offers(kind); };
  // Indexed by kind: the first three kinds are always available. SMS and mail are available only
  // when the service exists and offers them, and the calendar kind only with a calendar adapter.
  return {true, true, true, offers(rkSms), deps_.calendar != nullptr, offers(rkEMail)};
}

bool TReminderManager::RegisterOutside(TOrvanoReminderNote& note, bool silent) {
  // Returns whether the reminder may be stored. SMS and mail depend on the service, the calendar
  // kind on the calendar adapter, and every other kind needs no outside step. silent suppresses
  // the calendar messages here and is passed on to the service.
  switch (note.RemindKind) {
    case rkSms:
      return deps_.service && deps_.service->RegisterSms(note, silent);
    case rkEMail:
      return deps_.service && deps_.service->AddMailJob(note, silent);
    case rkCalendar: {
      if (!deps_.calendar) return false;
      std::string error;
      if (deps_.calendar->Add(note, error)) {
        if (!silent && deps_.ui)
          deps_.ui->CalendarSuccess(Format("Der Termin für %s (%s) wurde an Ihr Kalenderprogramm übergeben.",
                                           {note.Caption, ReminderLongDateText(note.RemindTime)}));
        return true;
      }
      Log("TReminderManager.Add: calendar: " + error, llWarning);
      if (!silent && deps_.ui)
        deps_.ui->ShowMessage(
            Format("Der Termin für %s (%s) konnte leider nicht an Ihr Kalenderprogramm übergeben werden.",
                   {note.Caption, ReminderLongDateText(note.RemindTime)}) +
                "\r\n" + error,
            true);
      return false;
    }
    default:
      return true;
  }
}

TOrvanoReminderNote* TReminderManager::Add(std::unique_ptr<TOrvanoReminderNote> note, bool silent) {
  // A null note, or a kind at or above kReminderKindCount, is refused with nullptr before anything
  // is registered outside.
  if (!note || note->RemindKind >= kReminderKindCount) return nullptr;
  // No lock here: the outside call may show messages.
  if (!RegisterOutside(*note, silent)) return nullptr;
  TOrvanoReminderNote* added;
  {
    auto g = list_.Guard();
    added = list_.Add(std::move(note));
    indexDirty_ = true;
  }
  Changed();
  return added;
}

void TReminderManager::RebuildIndex() {
  index_.clear();
  auto g = list_.Guard();
  // Groups (start, id) pairs by lowercased aid and channel, so a lookup compares start times
  // within one bucket only.
  for (const TOrvanoReminderNote* n : g.List()) index_[IndexKey(n->Aid, n->ChannelId)].emplace_back(n->StartTime, n->Id);
  indexDirty_ = false;
}

int32_t TReminderManager::IdOfTelecast(const std::string& aid, const std::string& channelId, TDateTime start) {
  auto g = list_.Guard();
  // The index is rebuilt lazily, on the first lookup after any change. The result is -1 when no
  // reminder matches, otherwise the id of the first entry in the bucket with a matching start.
  if (indexDirty_) RebuildIndex();
  const auto it = index_.find(IndexKey(aid, channelId));
  if (it == index_.end()) return -1;
  for (const auto& [time, id] : it->second)
    if (SameStart(time, start)) return id;
  return -1;
}

bool TReminderManager::HasReminder(const std::string& aid, const std::string& channelId, TDateTime start) {
  return IdOfTelecast(aid, channelId, start) >= 0;
}

bool TReminderManager::HasEqual(const TOrvanoReminderNote& note) {
  return HasReminder(note.Aid, note.ChannelId, note.StartTime);
}

std::unique_ptr<TOrvanoReminderNote> TReminderManager::CopyOf(int32_t id) {
  auto g = list_.Guard();
  const int i = list_.IndexOfId(id);
  // A clone, so the caller can keep using it after the guard is released; nullptr for an unknown
  // id.
  return i >= 0 ? g->Items(i)->Clone() : nullptr;
}

void TReminderManager::RemoveFromList(int32_t id) {
  bool removed = false;
  {
    auto g = list_.Guard();
    const int i = list_.IndexOfId(id);
    if (i >= 0) {
      g->Delete(i);
      indexDirty_ = true;
      removed = true;
    }
  }
  // The window row is removed even when the id was no longer in the list, but Changed runs only
  // when something was actually deleted.
  if (deps_.ui && deps_.ui->RemindersWindowOpen()) deps_.ui->RemoveRow(id);
  if (removed) Changed();
}

void TReminderManager::DeleteReminders(const std::vector<const TOrvanoReminderNote*>& notes, bool removeOutside) {
  // The ids are taken up front, and each note is looked up again by id, so a note deleted
  // meanwhile is skipped.
  std::vector<int32_t> ids;
  for (const auto* n : notes) ids.push_back(n->Id);
  for (int32_t id : ids) {
    // Outside calls run on a copy with the lock released.
    auto copy = CopyOf(id);
    if (!copy) continue;
    if (copy->RemindKind == rkCalendar && removeOutside && deps_.calendar) deps_.calendar->Remove(*copy);
    if (copy->RemindKind == rkEMail && removeOutside) {
      // A mail reminder whose server job cannot be deleted, or that has no service to delete it,
      // stays in the list.
      if (!deps_.service || !deps_.service->DeleteMailJob(*copy)) continue;
    }
    RemoveFromList(id);
  }
}

void TReminderManager::DeleteByIds(const std::vector<int32_t>& ids) {
  std::vector<std::unique_ptr<TOrvanoReminderNote>> copies;
  for (int32_t id : ids)
    if (auto c = CopyOf(id)) copies.push_back(std::move(c));
  std::vector<const TOrvanoReminderNote*> view;
  for (const auto& c : copies) view.push_back(c.get());
  DeleteReminders(view, true);
}

void TReminderManager::RemoveOutside(TOrvanoReminderNote& note, uint8_t kind, bool& ok) {
  // ok turns false only when a mail job could not be deleted; removing a calendar entry leaves it
  // true.
  ok = true;
  if (kind == rkCalendar && deps_.calendar) deps_.calendar->Remove(note);
  if (kind == rkEMail && deps_.service) ok = deps_.service->DeleteMailJob(note);
}

bool TReminderManager::ChangeKind(int32_t id, uint8_t kind, bool removeOld) {
  // Refuses an out-of-range or unavailable kind, an unknown id and a change to the same kind.
  if (kind >= kReminderKindCount || !AvailableKinds()[kind]) return false;
  auto old = CopyOf(id);
  if (!old || old->RemindKind == kind) return false;
  auto changed = old->Clone();
  changed->RemindKind = kind;
  changed->Text = ReminderTextFromFields(*old, kind);
  // ExternalId is kept only when the new kind is mail, and AddMailJob sets it on success.
  if (kind != rkEMail) changed->ExternalId.clear();
  // The new kind first: when it fails the old one still works.
  if (!RegisterOutside(*changed, false)) return false;
  if (removeOld) {
    bool ok = true;
    RemoveOutside(*old, old->RemindKind, ok);
  }
  bool found = false;
  {
    auto g = list_.Guard();
    const int i = list_.IndexOfId(id);
    // Overwrites the stored note in place under the guard; when the id has vanished meanwhile,
    // nothing is stored and the result is false.
    if (i >= 0) {
      g->Items(i)->Assign(*changed);
      found = true;
    }
  }
  if (found) Changed();
  return found;
}

void TReminderManager::ShowWindow() {
  if (!deps_.ui) return;
  // An open window is brought to the front even when the list is empty; a closed window with an
  // empty list gives a message instead.
  if (deps_.ui->RemindersWindowOpen() || list_.Count() > 0)
    deps_.ui->ShowRemindersWindow();
  else
    deps_.ui->ShowMessage("Es wurden keine Erinnerungen eingerichtet!", false);
}

std::vector<std::unique_ptr<TOrvanoReminderNote>> TReminderManager::Snapshot() {
  std::vector<std::unique_ptr<TOrvanoReminderNote>> out;
  auto g = list_.Guard();
  for (const TOrvanoReminderNote* n : g.List()) out.push_back(n->Clone());
  return out;
}

bool TReminderManager::SetUpReminder(const TTeleCasting& telecast, TDateTime day) {
  if (!deps_.ui) return false;
  // Refuses a telecast that already has a reminder, using the same one-millisecond start match as
  // IdOfTelecast.
  if (HasReminder(telecast.Aid(), telecast.Sender(), telecast.Zeit())) {
    deps_.ui->ShowMessage("Für diese Sendung wurde bereits eine Erinnerung eingerichtet!", false);
    return false;
  }
  // The dialog may outlive the caller's telecast (the guide reloads meanwhile).
  const auto copy = telecast.Clone();
  const TDateTime start = copy->Zeit();
  TReminderChoice choice;
  const bool ok = deps_.ui->SetUpDialog(
      Format("Erinnerung an: %s", {copy->Titel()}), AvailableKinds(),
      [this, start](const TReminderChoice& c) {
        // Rejects a lead time that puts the reminder in the past; for a start at 20:15 with 5
        // minutes of lead, the choice is accepted only before 20:10.
        if (start - c.leadMinutes * kOneMinute > clock_->Now()) return true;
        deps_.ui->ShowMessage(
            "Der Erinnerungszeitpunkt liegt in der Vergangenheit.\r\nBitte wählen Sie einen anderen Zeitpunkt", true);
        return false;
      },
      choice);
  if (!ok) return false;
  Add(MakeReminder(*copy, choice.kind, choice.leadMinutes, day), false);
  // True once the dialog was accepted, even if Add then refused the reminder.
  return true;
}

bool TReminderManager::SetUpReminders(const std::vector<const TTeleCasting*>& telecasts,
                                      const std::vector<TDateTime>& days) {
  if (!deps_.ui) return false;
  struct TItem {
    std::unique_ptr<TTeleCasting> tc;
    TDateTime day;
  };
  std::vector<TItem> items;
  for (size_t i = 0; i < telecasts.size(); ++i) {
    const TTeleCasting* t = telecasts[i];
    // Null entries and telecasts that already have a reminder are skipped; if days is shorter than
    // telecasts, the missing day becomes 0.
    if (!t || HasReminder(t->Aid(), t->Sender(), t->Zeit())) continue;
    items.push_back({t->Clone(), i < days.size() ? days[i] : 0});
  }
  if (items.empty()) {
    deps_.ui->ShowMessage("Es wurden bereits für alle angegebenen Sendungen Erinnerungen eingerichtet!", false);
    return false;
  }
  const TDateTime now = clock_->Now();
  // Late means starting within the next five minutes or already started; at 20:11, a start at
  // 20:15 is late and a start at 20:17 is not.
  const auto tooLate = [now](const TItem& it) { return !(now < it.tc->Zeit() - 5 * kOneMinute); };
  const size_t late = std::count_if(items.begin(), items.end(), tooLate);
  if (late == items.size()) {
    deps_.ui->ShowMessage(
        "Alle angegebenen Sendungen liegen in der Vergangenheit oder beginnen innerhalb der nächsten 5 Minuten!\r\n"
        "Es können keine Erinnerungen eingerichtet werden.",
        true);
    return false;
  }
  if (late > 0) {
    const std::string q =
        late == 1 ? std::string("Eine angegebenen Sendung liegt in der Vergangenheit oder beginnt innerhalb der "
                                "nächsten 5 Minuten!\r\nFür diese Sendung kann keine Erinnerung eingerichtet "
                                "werden.\r\nSendung ignorieren und weitermachen?")
                  : Format("%d der %d angegebenen Sendungen liegen in der Vergangenheit oder beginnen innerhalb der "
                           "nächsten 5 Minuten!\r\nFür diese Sendungen können keine Erinnerungen eingerichtet "
                           "werden.\r\nSendungen ignorieren und weitermachen?",
                           {static_cast<int>(late), static_cast<int>(items.size())});
    if (deps_.ui->Ask(q, false) != TReminderAnswer::Yes) return false;
    std::erase_if(items, tooLate);
  }
  // A single remaining telecast goes through the single-telecast dialog, which checks for a
  // duplicate again.
  if (items.size() == 1) return SetUpReminder(*items[0].tc, items[0].day);
  // The accept check uses the earliest start, so one lead time is valid for every selected
  // telecast.
  TDateTime earliest = items[0].tc->Zeit();
  for (const auto& it : items) earliest = std::min(earliest, it.tc->Zeit());
  TReminderChoice choice;
  const bool ok = deps_.ui->SetUpDialog(
      Format("Erinnerung an %d Sendungen", {static_cast<int>(items.size())}), AvailableKinds(),
      [this, earliest](const TReminderChoice& c) {
        if (earliest - c.leadMinutes * kOneMinute > clock_->Now()) return true;
        deps_.ui->ShowMessage(
            "Der Erinnerungszeitpunkt liegt in der Vergangenheit.\r\nBitte wählen Sie einen anderen Zeitpunkt", true);
        return false;
      },
      choice);
  if (!ok) return false;
  for (const auto& it : items)
    if (!Add(MakeReminder(*it.tc, choice.kind, choice.leadMinutes, it.day), false)) break;
  return true;
}

std::string ReminderListedLines(const std::vector<const TOrvanoReminderNote*>& notes) {
  std::string text;
  // At most ten notes are listed, each on a new line, followed by a count of the rest; 13 notes
  // give ten lines plus "und 3 weitere".
  const size_t shown = std::min<size_t>(notes.size(), 10);
  for (size_t i = 0; i < shown; ++i)
    text += Format("\r\n%s (%s)", {notes[i]->Caption, ReminderDateTimeText(notes[i]->RemindTime)});
  if (notes.size() > shown) text += Format("\r\nund %d weitere", {static_cast<int>(notes.size() - shown)});
  return text;
}

void TReminderManager::DeleteMarked(const std::vector<int32_t>& ids) {
  if (!deps_.ui) return;
  std::vector<std::unique_ptr<TOrvanoReminderNote>> copies;
  for (int32_t id : ids)
    if (auto c = CopyOf(id)) copies.push_back(std::move(c));
  if (copies.empty()) return;
  // Groups the marked reminders by kind and asks one question for each group with outside state;
  // Cancel on any question aborts the whole deletion.
  std::vector<const TOrvanoReminderNote*> calendar, mail, sms, rest;
  for (const auto& c : copies) {
    switch (c->RemindKind) {
      case rkCalendar: calendar.push_back(c.get()); break;
      case rkEMail: mail.push_back(c.get()); break;
      case rkSms: sms.push_back(c.get()); break;
      default: rest.push_back(c.get()); break;
    }
  }
  bool asked = false, removeCalendar = false, removeMail = false;
  if (!calendar.empty()) {
    asked = true;
    const bool one = calendar.size() == 1;
    const std::string q =
        (one ? std::string("Es soll eine Erinnerung gelöscht werden, die als Kalender-Termin eingetragen wurde:")
             : Format("Es sollen %d Erinnerungen gelöscht werden, die als Kalender-Termin eingetragen wurden:",
                      {static_cast<int>(calendar.size())})) +
        ReminderListedLines(calendar) + "\r\n\r\n" +
        (one ? "Soll diese Erinnerung auch im Kalender gelöscht werden?"
             : "Sollen diese Erinnerungen auch im Kalender gelöscht werden?");
    const TReminderAnswer a = deps_.ui->Ask(q, true);
    if (a == TReminderAnswer::Cancel) return;
    removeCalendar = a == TReminderAnswer::Yes;
  }
  if (!mail.empty()) {
    asked = true;
    const bool one = mail.size() == 1;
    const std::string q =
        (one ? std::string("Es soll eine Erinnerung gelöscht werden, die per E-Mail gemeldet werden soll:")
             : Format("Es sollen %d Erinnerungen gelöscht werden, die per E-Mail gemeldet werden sollen:",
                      {static_cast<int>(mail.size())})) +
        ReminderListedLines(mail) + "\r\n\r\n" +
        (one ? "Soll diese Erinnerung auch vom Mail-Server gelöscht werden?"
             : "Sollen diese Erinnerungen auch vom Mail-Server gelöscht werden?");
    const TReminderAnswer a = deps_.ui->Ask(q, true);
    if (a == TReminderAnswer::Cancel) return;
    removeMail = a == TReminderAnswer::Yes;
  }
  if (!sms.empty()) {
    asked = true;
    const bool one = sms.size() == 1;
    const std::string q =
        (one ? std::string("Es soll eine Erinnerung gelöscht werden, die per SMS gemeldet werden soll:")
             : Format("Es sollen %d SMS-Erinnerungen gelöscht werden:", {static_cast<int>(sms.size())})) +
        ReminderListedLines(sms) + "\r\n\r\n" +
        "Das zeitgesteuerte Versenden der SMS wurde bereits auf unserem Server eingetragen und kann nicht mehr "
        "rückgängig gemacht werden.\r\n" +
        (one ? "Soll die Erinnerung trotzdem in dieser Anwendung gelöscht werden?"
             : "Sollen die Erinnerungen trotzdem in dieser Anwendung gelöscht werden?");
    const TReminderAnswer a = deps_.ui->Ask(q, true);
    if (a == TReminderAnswer::Cancel) return;
    // No keeps the SMS reminders in the app by emptying their group before deletion.
    if (a == TReminderAnswer::No) sms.clear();
  }
  // Only when no group question was asked does one plain confirmation cover all marked reminders.
  if (!asked) {
    const std::string q = copies.size() == 1
                              ? std::string("Soll die markierte Erinnerung wirklich gelöscht werden?")
                              : Format("Sollen die markierten %d Erinnerungen wirklich gelöscht werden?",
                                       {static_cast<int>(copies.size())});
    if (deps_.ui->Ask(q, false) != TReminderAnswer::Yes) return;
  }
  DeleteReminders(calendar, removeCalendar);
  DeleteReminders(mail, removeMail);
  // SMS reminders are never removed outside, so they join the rest, which is deleted with
  // removeOutside false.
  rest.insert(rest.end(), sms.begin(), sms.end());
  DeleteReminders(rest, false);
}

bool TReminderManager::ChangeKindAsked(int32_t id, uint8_t kind) {
  if (!deps_.ui) return false;
  auto old = CopyOf(id);
  if (!old || old->RemindKind == kind) return false;
  bool removeOld = false;
  // Asks the question that fits the old kind. For SMS it asks only whether to go on at all; for
  // calendar and mail it asks whether to remove the old outside entry. Any other old kind asks
  // nothing, and ChangeKind still validates the new kind.
  switch (old->RemindKind) {
    case rkSms:
      if (deps_.ui->Ask("Das zeitgesteuerte Versenden der SMS wurde bereits auf unserem Server eingetragen und kann "
                        "nicht mehr rückgängig gemacht werden.\r\nMöchten Sie trotzdem die Erinnerungsart ändern?",
                        false) != TReminderAnswer::Yes)
        return false;
      break;
    case rkCalendar:
      removeOld = deps_.ui->Ask("Soll diese Erinnerung aus dem Kalender gelöscht werden?", false) ==
                  TReminderAnswer::Yes;
      break;
    case rkEMail:
      removeOld = deps_.ui->Ask("Soll diese Erinnerung auch auf dem Mail-Server gelöscht werden?\r\nHinweis: Falls "
                                "die Erinnerung jetzt auch auf dem Mail-Server gelöscht wird, erhalten Sie zum "
                                "angegebenen Zeitpunkt keine Erinnerungs-E-Mail!",
                                false) == TReminderAnswer::Yes;
      break;
    default:
      break;
  }
  return ChangeKind(id, kind, removeOld);
}
