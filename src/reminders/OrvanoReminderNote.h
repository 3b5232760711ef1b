#pragma once
// A reminder, the sorted thread-safe list of them and the texts made for each
// kind. No windows here: the manager and its windows build on this.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/DateTime.h"
#include "lists/LstBase.h"

class TTeleCasting;

// Reminder kinds: 0 sound, 1 window, 2 both, 3 SMS, 4 calendar entry, 5 e-mail.
inline constexpr uint8_t kReminderKindCount = 6;
inline constexpr uint8_t rkSound = 0, rkWindow = 1, rkSoundAndWindow = 2, rkSms = 3, rkCalendar = 4, rkEMail = 5;
// The name shown wherever a kind is chosen or listed; empty beyond 5.
std::string_view ReminderKindName(uint8_t kind);
// Kinds 0 to 2 act locally at the due time; the others are handed out at creation.
inline bool IsLocalReminderKind(uint8_t kind) { return kind <= rkSoundAndWindow; }

class TOrvanoReminderNote {
 public:
  // Takes the next run-wide Id.
  TOrvanoReminderNote();
  TOrvanoReminderNote(const TOrvanoReminderNote&) = delete;
  TOrvanoReminderNote& operator=(const TOrvanoReminderNote&) = delete;

  // Every field, Id included.
  void Assign(const TOrvanoReminderNote& source);
  std::unique_ptr<TOrvanoReminderNote> Clone() const;

  int32_t Id = 0;
  std::string ExternalId;
  TDateTime RemindTime = 0;
  std::string Aid;
  std::string Text;
  std::string Caption;
  uint8_t RemindKind = 0;
  std::string ChannelId;
  std::string ChannelName;
  TDateTime StartTime = 0;
  int32_t Duration = 0;
  TDateTime AtDay = 0;
};

// Owning, sorted by RemindTime (earliest first; equal times keep their order).
// Single operations lock themselves; whoever walks the items holds Guard().
class TOrvanoReminderList : public TThreadedLstOf<TOrvanoReminderNote> {
 public:
  TOrvanoReminderList() : TThreadedLstOf<TOrvanoReminderNote>(true) {}
  TOrvanoReminderNote* Add(std::unique_ptr<TOrvanoReminderNote> note);
  TOrvanoReminderNote* Items(int index);
  std::unique_ptr<TOrvanoReminderNote> Extract(int index);
  std::unique_ptr<TOrvanoReminderNote> Extract(const TOrvanoReminderNote* note);
  int IndexOfId(int32_t id);
  // Empties itself, then adds a clone of every reminder of `other`.
  void AssignCopies(TOrvanoReminderList& other);
  // The first reminder when it is due before now + `seconds`, taken out; else none.
  std::unique_ptr<TOrvanoReminderNote> PopDue(double seconds, TDateTime now);
  // RemindTime of the first reminder; false when empty.
  bool FirstRemindTime(TDateTime& out);
  void Sort();
};

// The texts of the TV day rule: a day of 0 becomes the start's date, or the day
// before when the start is earlier than 06:00.
TDateTime ReminderDayOf(TDateTime start);
// Builds the reminder for a telecast (lead time in minutes, day 0 for none).
std::unique_ptr<TOrvanoReminderNote> MakeReminder(const TTeleCasting& telecast, uint8_t kind, int32_t leadMinutes,
                                                  TDateTime day);
// The Text of a kind from the stored fields alone (for a changed kind and for
// reminders whose telecast is gone); kinds 4 and 5 lose what only the telecast had.
std::string ReminderTextFromFields(const TOrvanoReminderNote& note, uint8_t kind);
// The first N - 3 code points and "..." when the text has more than N.
std::string ShortenText(std::string_view text, size_t maxChars);
// HTML for the notification window: data escaped; a stored Text of an older
// file keeps only <br>, <b>, </b> and the title link, everything else escaped.
std::string SafeReminderMarkup(std::string_view storedText);
// With no channel name the title is no link.
std::string NotificationMarkup(const TOrvanoReminderNote& note);

// The plain text under the title in the desktop's notification: when and where
// the telecast runs ("Beginn am 14.12.2026 um 20:15 Uhr auf Nordwelle Eins").
std::string DesktopNotificationBody(const TOrvanoReminderNote& note);

// The message for reminders missed at start-up; empty when there are none.
std::string MissedRemindersText(const std::vector<const TOrvanoReminderNote*>& missed);

// "system short date and long time"
std::string ReminderDateTimeText(TDateTime dt);
std::string ReminderLongDateText(TDateTime dt);

// The lead times of the set-up dialog in minutes, and their names ("1 Min" ... "24 Stunden").
const std::vector<int32_t>& ReminderLeadTimes();
std::string ReminderLeadTimeName(int32_t minutes);
