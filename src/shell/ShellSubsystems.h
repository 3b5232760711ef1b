#pragma once
// The subsystems the application object drives but that are built elsewhere.
// Each one registers a factory here; while a factory is missing, start-up skips
// that subsystem and the menu items that need it stay disabled.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DateTime.h"

class QWidget;

// The guide handler and the guide window it owns.
class ITVGuideHandler {
 public:
  virtual ~ITVGuideHandler() = default;
  // Loads channel data, prepares search and favourites.
  virtual void Initialize() = 0;
  // Starts loading the guide for `now`. False when nothing is to be loaded (the
  // splash is then closed at once); otherwise the handler reports progress and
  // closes the splash itself.
  virtual bool StartLoading(TDateTime now) = 0;
  virtual bool IsGuideStoreUsable() const = 0;
  virtual void ShowGuideWindowForToday() = 0;
  // Restored if minimised, brought to the foreground.
  virtual void ShowGuideWindow() = 0;
  // Topmost and at once not topmost again, then the application to the front.
  virtual void BringGuideWindowToFront() = 0;
  virtual void HideGuideWindow() = 0;
  // Goes through the guide window's close query (ConfirmClose).
  virtual void CloseGuideWindow() = 0;
  virtual void GoToTelecast(const std::string& text, TDateTime date, TDateTime start) = 0;
  // The user changed the settings (the proxy among them) while the program runs.
  virtual void SettingsChanged() {}
};

class TTeleCasting;
class TOrvanoReminderNote;

// The reminders: the views' marks and "An Sendung erinnern...", the favourites'
// reminders, the reminders window.
class IReminderManager {
 public:
  virtual ~IReminderManager() = default;
  virtual bool HasReminder(const std::string& aid, const std::string& channelId, TDateTime start) = 0;
  // -1 when the telecast has none.
  virtual int32_t IdOfTelecast(const std::string& aid, const std::string& channelId, TDateTime start) = 0;
  // The set-up dialog on a copy of the telecast; true when confirmed.
  virtual bool SetUpReminder(const TTeleCasting& telecast, TDateTime day) = 0;
  virtual bool SetUpReminders(const std::vector<const TTeleCasting*>& telecasts,
                              const std::vector<TDateTime>& days) = 0;
  // Takes the reminder; none (and the reminder freed) when its outside
  // registration failed.
  virtual TOrvanoReminderNote* Add(std::unique_ptr<TOrvanoReminderNote> note, bool silent) = 0;
  virtual void DeleteByIds(const std::vector<int32_t>& ids) = 0;
  // The reminders window "Erinnerungen".
  virtual void ShowWindow() = 0;
  // Grows with every change of the list, so views know when marks may differ.
  virtual uint64_t ChangeCount() const = 0;
};

class IAutoUpdate {
 public:
  virtual ~IAutoUpdate() = default;
  virtual void CheckForUpdatesInteractive() = 0;
};

class IShopping {
 public:
  virtual ~IShopping() = default;
  // The window "Shopping".
  virtual void ShowSearch() = 0;
  virtual void HideWindows() = 0;
  // Opens the search page of a shop for the text: mode 0 the price comparison,
  // 1 eBay, 2 Amazon (the views' modes).
  virtual void Search(const std::string& text, int mode) = 0;
};

// The exact-time service with its background check.
class IExactTimeService {
 public:
  virtual ~IExactTimeService() = default;
  virtual TDateTime ExactNow() = 0;
  virtual void StartCheck() = 0;
  // Runs on the user-interface thread when a check has finished.
  virtual void SetOnCheckFinished(std::function<void()> handler) = 0;
  // Starts setting the clock without waiting for it; a failure is logged.
  virtual void SetSystemClock(TDateTime exact) = 0;
  // The options dialog's button: asks a time server and sets the clock, allowed
  // to ask for authentication. 0 no connection, 1 failed, 2 set.
  virtual uint8_t SetSystemClockNow() = 0;
};

struct TShellSubsystems {
  std::function<std::unique_ptr<ITVGuideHandler>()> guideHandler;
  std::function<std::unique_ptr<IShopping>()> shopping;
  // The reminder list file; the go-to-telecast call-back.
  std::function<std::unique_ptr<IReminderManager>(
      const std::string& file, std::function<void(const std::string&, TDateTime, TDateTime)> goToTelecast)>
      reminderManager;
  // Start-up delay in minutes, interval in hours (2147483647 never), check at start.
  std::function<std::unique_ptr<IAutoUpdate>(int32_t delayMinutes, int32_t intervalHours, bool checkAtStartup)>
      autoUpdate;
  // Shows "Quovix - Erste Schritte" modally.
  std::function<void()> firstStartWizard;
  // Hands the proxy settings to the exact-time service before it is used.
  std::function<void()> configureExactTime;
  IExactTimeService* exactTime = nullptr;
  // The options dialog at a page; true when confirmed.
  std::function<bool(QWidget* owner, int page)> showOptions;
  // The links of the service configuration: the forum (true) or the homepage.
  std::function<std::string(bool forum)> serviceLink;
  // Registers the fonts the windows draw with, once Qt's application exists.
  std::function<void()> registerFonts;
};

// Filled by the program's entry routine before the application object exists.
TShellSubsystems& ShellSubsystems();
