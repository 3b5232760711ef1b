#pragma once
// The reminders as the guide program runs them: the manager with its windows,
// the sound player and the calendar entry, behind IReminderManager.
#include <functional>
#include <memory>
#include <string>

#include "shell/ShellSubsystems.h"

// `goToTelecast` gets the channel, the day and the start.
std::unique_ptr<IReminderManager> CreateReminderSubsystem(
    const std::string& file, std::function<void(const std::string&, TDateTime, TDateTime)> goToTelecast);
