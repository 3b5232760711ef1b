/*
 * Holds the program-wide application object and its registry of optional subsystems, and drives
 * start-up, tray, closing, second-instance and clock handling. The constructor creates the ini
 * manager, sets up a socket notifier for instance messages and publishes itself through
 * gApplication, which OrvanoTVGuideApplication() asserts on. RunStartup runs inside the splash: it
 * routes progress to the splash, creates the main window and logger, runs the first-start wizard
 * and clock setup, creates the subsystems, and leaves it to the guide handler's loading when the
 * splash closes. FinishStart then shows the guide or interim window. The destructor releases
 * subsystems before the ini manager and logger, and clears the global pointer last.
 */
#include "shell/OrvanoTVGuideApplication.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>

#include "core/FileUtils.h"
#include "instance/InstanceMessage.h"
#include "instance/MemoryMappedFile.h"
#include "logging/Assertion.h"
#include "logging/CmdParams.h"
#include "process/ProcessStart.h"
#include "shell/FormInterimGuide.h"
#include "shell/FormLog.h"
#include "shell/FormMessage.h"
#include "shell/FormOrvanoTVGuideMain.h"
#include "shell/ProgramEntry.h"
#include "shell/ShellRules.h"
#include "shell/settings/IniFileMediaManager.h"
#include "shell/settings/OpenInBrowser.h"

#ifndef QUOVIX_VERSION_TEXT
#define QUOVIX_VERSION_TEXT "0.0.0.0"
#endif

namespace {
// Set only when the constructor completes and cleared at the end of the destructor, so
// OrvanoTVGuideApplicationExists is false during both.
TOrvanoTVGuideApplication* gApplication = nullptr;
}

TShellSubsystems& ShellSubsystems() {
  // A function-local static built on first use; empty members leave the matching feature switched
  // off.
  static TShellSubsystems subsystems;
  return subsystems;
}

TOrvanoTVGuideApplication& OrvanoTVGuideApplication() {
  QUOVIX_ASSERT(gApplication != nullptr);
  return *gApplication;
}

bool OrvanoTVGuideApplicationExists() { return gApplication != nullptr; }

TOrvanoTVGuideApplication::TOrvanoTVGuideApplication(TMemoryMappedFile* instanceBlock,
                                                     IMainThreadDispatcher& dispatcher,
                                                     const std::string& iniFileName)
    : instanceBlock_(instanceBlock), dispatcher_(dispatcher) {
  // At most one application object may exist at a time.
  QUOVIX_ASSERT(gApplication == nullptr);
  CreateIniFileMediaManager(iniFileName);
  instanceMessage_ = RegisterInstanceMessage(kInstanceMessageName);
  try {
    receiver_ = std::make_unique<TInstanceMessageReceiver>();
    // The notifier watches the receiver's descriptor for reads; each activation drains every
    // pending message.
    receiverNotifier_ = new QSocketNotifier(receiver_->Fd(), QSocketNotifier::Read, this);
    connect(receiverNotifier_, &QSocketNotifier::activated, this, [this] { ReceiveInstanceMessages(); });
  } catch (const std::exception& e) {
    // A second start then cannot reach us; the program itself still works.
    TLogging::LogCurrent(std::string("TOrvanoTVGuideApplication.Create: ") + e.what(), llError);
  }
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    // Any state other than active, such as inactive or hidden, notifies the deactivate
    // subscribers.
    if (state != Qt::ApplicationActive) AppDeactivated();
  });
  gApplication = this;
}

TOrvanoTVGuideApplication::~TOrvanoTVGuideApplication() {
  // The notifier goes before the receiver whose descriptor it watches.
  delete receiverNotifier_;
  receiverNotifier_ = nullptr;
  receiver_.reset();
  subscribers_.clear();
  reminderManager_.reset();
  interimWindow_.reset();
  guideHandler_.reset();
  shopping_.reset();
  autoUpdate_.reset();
  mainWindow_.reset();
  FreeIniFileMediaManager();
  if (logger_) {
    // The final message is written before the logger stops; after the reset Log does nothing.
    Log("Programm beendet", llInfo);
    logger_->FlushAndStop();
    logger_.reset();
  }
  logWindow_.reset();
  // The check-finished callback captures this and the registry is static, so it is cleared before
  // the object goes away.
  if (IExactTimeService* t = ShellSubsystems().exactTime) t->SetOnCheckFinished({});
  gApplication = nullptr;
}

ITVGuideHandler* TOrvanoTVGuideApplication::GuideHandler() {
  // Created lazily and only if a factory is registered; if the factory returns null, the next call
  // tries again, and Initialize runs only on the instance that is kept.
  if (!guideHandler_ && ShellSubsystems().guideHandler) {
    guideHandler_ = ShellSubsystems().guideHandler();
    if (guideHandler_) guideHandler_->Initialize();
  }
  return guideHandler_.get();
}

void TOrvanoTVGuideApplication::RunStartup(TfrmSplash& splash) {
  // Lets the splash paint before the first slow step.
  QCoreApplication::processEvents();
  // Captures the splash by reference; CloseSplash clears this callback again.
  SetProgressCallback([&splash](const std::string& text, int32_t percent, bool close, TProgressPoll poll,
                                void* context) { splash.Progress(text, percent, close, std::move(poll), context); });
  // No display name: Qt would append it to every window title.
  SetBrowserErrorPresenter([](const std::string& message) {
    auto show = [message] {
      TMessageParams p;
      p.text = message;
      p.type = TMsgDlgType::mtError;
      MessageDlg(p);
    };
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application instance the message is dropped.
    if (app == nullptr) return;
    // A late failure arrives on the reaping thread: shown on ours.
    if (QThread::currentThread() == app->thread())
      show();
    else
      QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
  });
  mainWindow_ = std::make_unique<TfrmOrvanoTVGuideMain>(*this);
  if (IsDebugMode()) {
    logWindow_ = std::make_unique<TfrmLog>();
    TfrmLog* window = logWindow_.get();
    // In debug mode log lines appear in the log window; otherwise the logger runs without a
    // display.
    CreateLogger([window](TLoggingRichEdit& writer) { window->Display(writer); }, window);
    logWindow_->show();
  } else {
    CreateLogger({}, nullptr);
  }
  splash.repaint();
  QCoreApplication::processEvents();

  auto& subsystems = ShellSubsystems();
  auto& global = IniFileMediaManager().Global();
  // Without the wizard the flag stays, so the first start with it still shows it.
  if (global.IsFirstStart() && subsystems.firstStartWizard) {
    try {
      subsystems.firstStartWizard();
    } catch (const std::exception& e) {
      Log(std::string("Erste Schritte: ") + e.what(), llError);
    }
    // The flag is cleared even when the wizard throws, so a failing wizard does not run again at
    // every start.
    global.SetIsFirstStart(false);
  }
  if (IExactTimeService* exact = subsystems.exactTime) {
    if (subsystems.configureExactTime) subsystems.configureExactTime();
    exact->SetOnCheckFinished([this] { ClockCheckFinished(); });
    if (global.SyncInternetOnStartApplication()) {
      // The one-off clock adjustment is armed only together with a start-up check;
      // ClockCheckFinished uses and resets it.
      if (global.SyncWithSystemTimeOnStartApplication()) adjustClockOnce_ = true;
      exact->StartCheck();
    }
  }
  // The exception leaves through the splash's RunStartWork and is rethrown by its Execute.
  if (!CreateSubsystems()) throw EStartAborted();
  ITVGuideHandler* handler = GuideHandler();
  // With no handler, or when loading does not start, the splash closes here; otherwise the loading
  // must end it through the close flag of a progress report.
  if (handler == nullptr || !handler->StartLoading(Now())) splash.CloseSplash();
}

bool TOrvanoTVGuideApplication::CreateSubsystems() {
  auto& subsystems = ShellSubsystems();
  auto& ini = IniFileMediaManager();
  // Makes sure the guide handler exists before the other subsystems are created.
  GuideHandler();
  if (subsystems.shopping) shopping_ = subsystems.shopping();
  if (subsystems.reminderManager)
    reminderManager_ = subsystems.reminderManager(
        ini.Reminder().Remindlist(),
        [this](const std::string& text, TDateTime date, TDateTime start) { GoToTelecast(text, date, start); });
  if (subsystems.autoUpdate) {
    const int32_t stored = ini.AutoUpdate().IntervalInHours();
    // A stored interval of 2147483647 switches off the start-up check; for example, 24 with
    // CheckAtStartup set gives atStartup true.
    const bool atStartup = stored < 2147483647 && ini.AutoUpdate().CheckAtStartup();
    autoUpdate_ = subsystems.autoUpdate(ini.AutoUpdate().StartupTimeoffsetInMinutes(), UpdateIntervalHours(stored),
                                        atStartup);
  }
  // Log-off and shut-down are allowed: Qt's session handling asks nothing we
  // would refuse, and SIGTERM closes the program in order (entry routine).
  return true;
}

void TOrvanoTVGuideApplication::FinishStart() {
  if (mainWindow_) {
    // Installed only now, and TraySingleClick asserts it, so tray clicks are handled only after
    // start-up has finished.
    mainWindow_->SetShowFromTrayCallback([this] { ShowFromTray(); });
    mainWindow_->LeaveTray();
  }
  if (guideHandler_) {
    // An unusable guide store still leaves the (empty) guide window to reach.
    if (guideHandler_->IsGuideStoreUsable())
      guideHandler_->ShowGuideWindowForToday();
    else
      guideHandler_->ShowGuideWindow();
  } else {
    Interim().BringToFront();
  }
  // Never without a window: a guide that showed nothing still leaves one.
  if (guideHandler_ == nullptr && !Interim().isVisible()) Interim().show();
}

TfrmInterimGuide& TOrvanoTVGuideApplication::Interim() {
  if (!interimWindow_) {
    interimWindow_ = std::make_unique<TfrmInterimGuide>(*this);
    // The interim window is created once and reused by every later call.
    interimWindow_->RestoreBounds({});
  }
  return *interimWindow_;
}

void TOrvanoTVGuideApplication::Log(const std::string& text, TLogLevel level) {
  // CR and LF are stripped so each entry stays on one line; before CreateLogger and after teardown
  // nothing is logged.
  if (logger_) logger_->Add(RemoveCrLf(text), level);
}

void TOrvanoTVGuideApplication::LogFormat(std::string_view format, std::initializer_list<FormatArg> args,
                                          TLogLevel level) {
  Log(Format(format, args), level);
}

void TOrvanoTVGuideApplication::LogInfo(const std::string& text) { Log(text, llInfo); }

void TOrvanoTVGuideApplication::ReportProgress(const std::string& text, int32_t percent, bool close,
                                               TProgressPoll poll, void* context) {
  // Progress text is logged at info level even when no callback is set.
  if (progress_) progress_(text, percent, close, std::move(poll), context);
  Log(text, llInfo);
}

void TOrvanoTVGuideApplication::SetProgressCallback(TProgressCallback callback) { progress_ = std::move(callback); }

bool TOrvanoTVGuideApplication::IsDebugMode() const { return IsSwitchSet("debug"); }

void TOrvanoTVGuideApplication::CreateLogger(TThreadLogger::TDisplayCallback display, QWidget*) {
  logger_ = std::make_unique<TThreadLogger>(IsDebugMode(), dispatcher_, std::move(display));
  Log("Programm gestartet", llInfo);
}

std::string TOrvanoTVGuideApplication::GetVersionText() const { return QUOVIX_VERSION_TEXT; }

bool TOrvanoTVGuideApplication::CanShowOptions() const { return static_cast<bool>(ShellSubsystems().showOptions); }

bool TOrvanoTVGuideApplication::ShowOptions(QWidget* owner, int page) {
  // A call while the dialog is open returns true without opening a second one; with no options
  // provider it returns false.
  if (!CanShowOptions() || optionsOpen_) return optionsOpen_;
  optionsOpen_ = true;
  bool confirmed = false;
  try {
    confirmed = ShellSubsystems().showOptions(owner, page);
  } catch (...) {
    // The flag is reset before rethrowing, so the dialog can be opened again later.
    optionsOpen_ = false;
    throw;
  }
  optionsOpen_ = false;
  // Only a confirmed dialog tells the guide that settings changed.
  if (confirmed && guideHandler_) guideHandler_->SettingsChanged();
  return confirmed;
}

void TOrvanoTVGuideApplication::RegisterDeactivateSubscriber(TAppDeactivateSubscriber* subscriber) {
  subscribers_.push_back(subscriber);
}

void TOrvanoTVGuideApplication::UnregisterDeactivateSubscriber(TAppDeactivateSubscriber* subscriber) {
  subscribers_.erase(std::remove(subscribers_.begin(), subscribers_.end(), subscriber), subscribers_.end());
}

void TOrvanoTVGuideApplication::AppDeactivated() {
  const auto copy = subscribers_;  // a subscriber may unregister itself
  for (auto* s : copy) s->AppDeactivate();
}

void TOrvanoTVGuideApplication::MinimizeToTray() {
  const bool tray = mainWindow_ && mainWindow_->TrayAvailable();
  if (!tray) {
    // No notification area: a normal minimised window is the only way back.
    if (guideHandler_ == nullptr) Interim().showMinimized();
    return;
  }
  if (guideHandler_)
    guideHandler_->HideGuideWindow();
  else
    Interim().hide();
  if (shopping_) shopping_->HideWindows();
  // If the tray cannot be entered, the guide window is shown again so the program is not left
  // without a visible window.
  if (!mainWindow_->GoToTray()) ShowGuideWindow();
}

void TOrvanoTVGuideApplication::ShowFromTray() {
  if (mainWindow_) mainWindow_->LeaveTray();
  ShowGuideWindow();
}

void TOrvanoTVGuideApplication::ShowGuideWindow() {
  if (guideHandler_)
    guideHandler_->ShowGuideWindow();
  else
    Interim().BringToFront();
}

void TOrvanoTVGuideApplication::BringGuideToFront() {
  if (guideHandler_)
    guideHandler_->BringGuideWindowToFront();
  else if (interimWindow_)
    interimWindow_->BringToFront();
}

void TOrvanoTVGuideApplication::CloseMainWindow() {
  closing_ = true;
  if (mainWindow_) mainWindow_->close();
  // Not quit(): Qt 6 would first close every window, and the guide window
  // would ask its close question again.
  QCoreApplication::exit(0);
}

namespace {
TMessageParams CloseQuestion() {
  TMessageParams p;
  p.text = "Soll das Programm wirklich beendet werden?";
  p.type = TMsgDlgType::mtConfirmation;
  p.buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
  // Yes is the default button and No answers a cancel.
  p.defaultIndex = 0;
  p.cancelIndex = 1;
  p.checkCaption = "Dieses Fenster nicht mehr anzeigen";
  p.checked = false;
  return p;
}
}  // namespace

bool TOrvanoTVGuideApplication::StoreCloseAnswer(const TMessageResult& r) {
  try {
    // A checked "don't show again" box turns the confirmation off; if writing that fails, it is
    // logged and the answer still counts.
    IniFileMediaManager().MessageDialogs().SetShowConfirmAppClose(!r.checked);
  } catch (const std::exception& e) {
    Log(std::string("ConfirmClose: ") + e.what(), llError);
  }
  return r.result == mrYes;
}

bool TOrvanoTVGuideApplication::ConfirmClose() {
  auto& dialogs = IniFileMediaManager().MessageDialogs();
  if (!dialogs.ShowConfirmAppClose()) return true;
  // A second close while the question is open (the tray's "Beenden", another
  // window) waits for that answer instead of stacking a second question.
  if (closeQuestionOpen_) return false;
  closeQuestionOpen_ = true;
  // The guard clears the flag on every way out, including an exception from MessageDlg.
  struct TReset {
    bool& flag;
    ~TReset() { flag = false; }
  } reset{closeQuestionOpen_};
  return StoreCloseAnswer(MessageDlg(CloseQuestion()));
}

bool TOrvanoTVGuideApplication::AskClose(std::function<void(bool yes)> answer) {
  // False means no question is needed and the caller may close at once; true means the answer
  // arrives through the callback, or an open question is already waiting.
  if (!IniFileMediaManager().MessageDialogs().ShowConfirmAppClose()) return false;
  // A second close while the question is open waits for that answer.
  if (closeQuestionOpen_) return true;
  closeQuestionOpen_ = true;
  MessageDlgThen(CloseQuestion(), [this, answer = std::move(answer)](const TMessageResult& r) {
    // The flag is cleared before the answer runs, so the answer handler may ask again.
    closeQuestionOpen_ = false;
    const bool yes = StoreCloseAnswer(r);
    if (answer) answer(yes);
  });
  return true;
}

void TOrvanoTVGuideApplication::CheckForUpdates() {
  if (autoUpdate_) autoUpdate_->CheckForUpdatesInteractive();
}

void TOrvanoTVGuideApplication::ExitFromTray() {
  // Quitting from the tray closes the guide or interim window, so that window's own close handling
  // runs.
  if (guideHandler_)
    guideHandler_->CloseGuideWindow();
  else
    Interim().close();
}

void TOrvanoTVGuideApplication::GoToTelecast(const std::string& text, TDateTime date, TDateTime start) {
  // The window comes back: the tray icon goes, as after a click on it.
  if (guideHandler_ && mainWindow_ && mainWindow_->IsInTray()) mainWindow_->LeaveTray();
  if (guideHandler_) guideHandler_->GoToTelecast(text, date, start);
}

void TOrvanoTVGuideApplication::ShowShopping() {
  if (shopping_) shopping_->ShowSearch();
}

bool TOrvanoTVGuideApplication::HelpRequest(int context) {
  if (context != 1) return false;
  const std::string file = IniFileMediaManager().Global().HelpFileName();
  // Opened with the platform's default open command; a failure is only logged.
  const auto r = StartProcess({kDefaultOpenCommand, file});
  if (!r.Ok()) {
    Log("Hilfe konnte nicht geöffnet werden: " + file + ": " + r.error, llError);
    return false;
  }
  return true;
}

void TOrvanoTVGuideApplication::OpenServiceLink(bool forum) {
  if (ShellSubsystems().serviceLink) OpenInBrowser(ShellSubsystems().serviceLink(forum));
}

void TOrvanoTVGuideApplication::ReceiveInstanceMessages() {
  // receiver_ is checked on each pass, and the loop ends when Receive returns nothing left.
  while (receiver_) {
    const auto m = receiver_->Receive();
    if (!m) break;
    HandleInstanceMessage(m->message);
  }
}

void TOrvanoTVGuideApplication::HandleInstanceMessage(uint32_t message) {
  // Other message ids, or a missing instance block, are ignored.
  if (message != instanceMessage_ || instanceBlock_ == nullptr) return;
  try {
    // TakeInstanceCommand is applied to the shared block, and any command other than BringToFront
    // is ignored.
    if (TakeInstanceCommand(*instanceBlock_) != TInstanceCommand::BringToFront) return;
    Log("Zweiter Programmstart: Fenster nach vorne", llInfo);
    // The tray is left first so that the window brought to the front is visible.
    if (mainWindow_ && mainWindow_->IsInTray()) ShowFromTray();
    BringGuideToFront();
  } catch (...) {
    // A second start must never disturb the running one.
  }
}

TDateTime TOrvanoTVGuideApplication::ExactNow() const {
  // Falls back to the local clock when no exact-time service is registered.
  if (IExactTimeService* t = ShellSubsystems().exactTime) return t->ExactNow();
  return Now();
}

void TOrvanoTVGuideApplication::ClockCheckTimer() {
  IExactTimeService* t = ShellSubsystems().exactTime;
  if (t == nullptr || !mainWindow_) return;
  const int32_t interval = IniFileMediaManager().Global().SyncInternetTimeInterval();
  const TDateTime now = t->ExactNow();
  // Polled every 10 s by the main window's timer; the last-check time moves only when a check
  // actually starts.
  if (!ClockCheckDue(interval, now, mainWindow_->LastTimeCheck())) return;
  t->StartCheck();
  mainWindow_->SetLastTimeCheck(now);
}

void TOrvanoTVGuideApplication::ClockCheckFinished() {
  IExactTimeService* t = ShellSubsystems().exactTime;
  if (t == nullptr) return;
  const int32_t diff = IniFileMediaManager().Global().SyncInternetTimeWithSystemDiff();
  const TDateTime exact = t->ExactNow();
  // ShouldSetSystemClock weighs the one-off flag, the configured allowed difference, and the exact
  // against the local time.
  if (ShouldSetSystemClock(adjustClockOnce_, diff, exact, Now())) {
    try {
      t->SetSystemClock(exact);
    } catch (const std::exception& e) {
      Log(std::string("Systemzeit konnte nicht gesetzt werden: ") + e.what(), llWarning);
    }
  }
  // The one-off flag holds only for the first finished check, whether or not the clock was set.
  adjustClockOnce_ = false;
}
