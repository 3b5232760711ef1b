#pragma once
// The application object: owns the long-lived parts of the guide program, runs
// the start-up work in the splash window, the tray behaviour and the shutdown.
#include <QObject>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/DateTime.h"
#include "core/Format.h"
#include "core/StartupProgress.h"
#include "logging/Logging.h"
#include "logging/ThreadLogger.h"
#include "shell/FormOrvanoTVGuideSplash.h"
#include "shell/ShellSubsystems.h"

class IMainThreadDispatcher;
class QSocketNotifier;
class QWidget;
class TfrmInterimGuide;
class TfrmLog;
class TfrmOrvanoTVGuideMain;
class TInstanceMessageReceiver;
class TMemoryMappedFile;

// Told when the application loses activation (the guide displays close their hints).
class TAppDeactivateSubscriber {
 public:
  virtual ~TAppDeactivateSubscriber() = default;
  virtual void AppDeactivate() = 0;
};

// Raised when start-up decides the process ends at once.
class EStartAborted : public std::exception {
 public:
  const char* what() const noexcept override { return "start aborted"; }
};

class TOrvanoTVGuideApplication : public QObject {
  Q_OBJECT

 public:
  using TProgressCallback = TStartupProgressCallback;

  // Creating a second one is an assertion failure. An empty file name means the
  // settings file beside the program.
  TOrvanoTVGuideApplication(TMemoryMappedFile* instanceBlock, IMainThreadDispatcher& dispatcher,
                            const std::string& iniFileName = {});
  ~TOrvanoTVGuideApplication() override;

  // Null while the guide handler does not exist in this build.
  ITVGuideHandler* GuideHandler();
  bool CreateSubsystems();
  // The splash's start-up work.
  void RunStartup(TfrmSplash& splash);
  void FinishStart();

  void Log(const std::string& text, TLogLevel level);
  void LogFormat(std::string_view format, std::initializer_list<FormatArg> args, TLogLevel level);
  void LogInfo(const std::string& text);
  void ReportProgress(const std::string& text, int32_t percent, bool close, TProgressPoll poll, void* context);
  void SetProgressCallback(TProgressCallback callback);
  bool HasProgressCallback() const { return static_cast<bool>(progress_); }
  bool IsDebugMode() const;
  void CreateLogger(TThreadLogger::TDisplayCallback display, QWidget* logWindow);
  TThreadLogger* Logger() const { return logger_.get(); }
  std::string GetVersionText() const;

  bool CanShowOptions() const;
  bool ShowOptions(QWidget* owner, int page);
  void RegisterDeactivateSubscriber(TAppDeactivateSubscriber* subscriber);
  void UnregisterDeactivateSubscriber(TAppDeactivateSubscriber* subscriber);
  void MinimizeToTray();
  void ShowFromTray();
  void CloseMainWindow();
  // Set once the program is to end; the entry routine then skips what is left.
  bool Closing() const { return closing_; }
  bool ConfirmClose();
  // The quit question without waiting for it: false when none is asked (close
  // now); otherwise `answer` runs once the user has answered (a close while
  // one is open waits for that one and is not answered itself).
  bool AskClose(std::function<void(bool yes)> answer);
  bool CanCheckForUpdates() const { return autoUpdate_ != nullptr; }
  void CheckForUpdates();
  void ExitFromTray();
  void GoToTelecast(const std::string& text, TDateTime date, TDateTime start);
  // Null while the reminders do not exist in this build.
  IReminderManager* ReminderManager() const { return reminderManager_.get(); }
  bool CanShowShopping() const { return shopping_ != nullptr; }
  // Null while the shopping search does not exist in this build.
  IShopping* Shopping() const { return shopping_.get(); }
  void ShowShopping();
  // Help command 1 shows the help file; true when it was started.
  bool HelpRequest(int context);
  void OpenServiceLink(bool forum);

  // A registered message that reached this instance.
  void HandleInstanceMessage(uint32_t message);
  uint32_t InstanceMessage() const { return instanceMessage_; }
  // The main window's 10-second timer and the end of a clock check.
  void ClockCheckTimer();
  void ClockCheckFinished();
  TDateTime ExactNow() const;
  bool AdjustClockOnce() const { return adjustClockOnce_; }

  TfrmOrvanoTVGuideMain* MainWindow() const { return mainWindow_.get(); }
  TfrmInterimGuide* InterimWindow() const { return interimWindow_.get(); }
  TfrmLog* LogWindow() const { return logWindow_.get(); }

 private:
  // Stores the check box; true for "&Ja".
  bool StoreCloseAnswer(const struct TMessageResult& r);
  void ReceiveInstanceMessages();
  void AppDeactivated();
  void ShowGuideWindow();
  void BringGuideToFront();
  TfrmInterimGuide& Interim();

  TMemoryMappedFile* instanceBlock_;
  IMainThreadDispatcher& dispatcher_;
  uint32_t instanceMessage_ = 0;
  std::unique_ptr<TInstanceMessageReceiver> receiver_;
  QSocketNotifier* receiverNotifier_ = nullptr;
  std::vector<TAppDeactivateSubscriber*> subscribers_;
  bool adjustClockOnce_ = false;
  TProgressCallback progress_;
  std::unique_ptr<TThreadLogger> logger_;
  std::unique_ptr<TfrmLog> logWindow_;
  std::unique_ptr<TfrmOrvanoTVGuideMain> mainWindow_;
  std::unique_ptr<TfrmInterimGuide> interimWindow_;
  std::unique_ptr<ITVGuideHandler> guideHandler_;
  std::unique_ptr<IShopping> shopping_;
  std::unique_ptr<IReminderManager> reminderManager_;
  std::unique_ptr<IAutoUpdate> autoUpdate_;
  bool optionsOpen_ = false;
  bool closing_ = false;
  bool closeQuestionOpen_ = false;
};

TOrvanoTVGuideApplication& OrvanoTVGuideApplication();
bool OrvanoTVGuideApplicationExists();
