#pragma once
// The reminder list file "REMINDERLIST": writing its bytes, reading them, and
// saving it whole with the previous version kept as ".old".
#include <string>
#include <string_view>

#include "reminders/OrvanoReminderNote.h"

// The file's bytes for the list in its order.
std::string ReminderListFileText(TOrvanoReminderList& list);

struct TReminderReadResult {
  // The document element was "REMINDERLIST"; an empty text counts as an empty list.
  bool rootOk = true;
  int read = 0;
};
// Adds every reminder of the text to `list` (each with a new Id) and sorts it.
TReminderReadResult ReadReminderListText(std::string_view bytes, TOrvanoReminderList& list);

// Writes atomically, keeping ".old". Throws EFileError.
void SaveReminderListFile(const std::string& path, std::string_view bytes);
