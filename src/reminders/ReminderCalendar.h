#pragma once
// Kind 4: an iCalendar entry (RFC 5545) kept in the program folder and handed
// to the user's calendar program. Removal hands over a cancelling copy.
#include <functional>
#include <string>
#include <string_view>

#include "reminders/ReminderManager.h"

// The event's UID: stable for the same aid, channel and start.
std::string ReminderCalendarUid(const TOrvanoReminderNote& note);
// The whole file: CR LF line ends, lines folded at 75 octets, text escaped.
// `cancel` gives the cancelling copy (METHOD:CANCEL, SEQUENCE 1). `stamp` is UTC.
std::string ReminderCalendarText(const TOrvanoReminderNote& note, bool cancel, time_t stamp);
// A TEXT value escaped: "\" ";" "," and line breaks; other control characters dropped.
std::string CalendarEscape(std::string_view text);
// Folds one content line (without its CR LF) at 75 octets, never inside a UTF-8 sequence.
std::string CalendarFold(std::string_view line);

class TReminderCalendar : public IReminderCalendar {
 public:
  // `open` hands a file to the calendar program; it returns an error text, empty
  // on success. None: xdg-open through the process start.
  TReminderCalendar(std::string folder, std::function<std::string(const std::string& path)> open = {});
  bool Add(const TOrvanoReminderNote& note, std::string& error) override;
  bool Remove(const TOrvanoReminderNote& note) override;
  std::string PathOf(const TOrvanoReminderNote& note, bool cancel) const;

 private:
  std::string folder_;
  std::function<std::string(const std::string&)> open_;
};
