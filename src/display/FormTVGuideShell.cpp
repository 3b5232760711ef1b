/*
 * Builds the TV guide window and wires it to the application. TTVGuideWindowShellImpl's
 * constructor fills a TTVGuideWindowHooks set of callbacks for the TfrmTVGuide window, then
 * creates the TTVGuideHandler with an environment pointing at that window, the dialogs, the
 * download manager and the dispatcher. TTVGuideWindowShell forwards its calls to that handler and
 * window. Initialize must run after construction and before the other calls that rely on the
 * download manager. RegisterTVGuideWindow puts a factory for the shell and a service-link lookup
 * into ShellSubsystems().
 */
#include "FormTVGuideShell.h"

#include "DialogTVGuideProgramDialogs.h"
#include "FormAbout.h"
#include "FormOrvanoTVGuideDownloadManagerProgress.h"
#include "FormOrvanoTVGuideMain.h"
#include "FormTVGuide.h"
#include "IniFileMediaManager.h"
#include "OpenInBrowser.h"
#include "OrvanoDat.h"
#include "OrvanoTVGuideApplication.h"
#include "QtMainThreadDispatcher.h"
#include "TVGuideHandler.h"
#include "TVGuideHandlerDownloads.h"
#include "ProxySettingsFromIni.h"
#include "ThreadDownload.h"

namespace {

// The links menu and the picture server of the service configuration.
void ReadServiceConfiguration(TTVGuideWindowHooks& hooks) {
  // A failure in loading or reading only logs a warning; the hook fields keep whatever was set
  // before the throw, so Links may be partly filled.
  try {
    std::unique_ptr<TOrvanoDat> dat;
    LoadServiceConfiguration(dat);
    for (const TDatWWW& w : dat->WWWs()) hooks.Links.emplace_back(w.Name, w.Link);
    hooks.ImageBaseAddress = dat->TVGuide().LinkProgramImages;
    hooks.HomePage = dat->Common().LinkHome;
  } catch (const std::exception& e) {
    OrvanoTVGuideApplication().Log(std::string("Dienstkonfiguration: ") + e.what(), llWarning);
  }
}

}  // namespace

class TTVGuideWindowShellImpl {
 public:
  // dispatcher_, dialogs_ and progress_ are declared before downloads_, so they are already
  // constructed when downloads_ receives them here.
  TTVGuideWindowShellImpl()
      : downloads_(
            dispatcher_, [this](const std::string& text) { dialogs_.Message(TTVGuideMessageKind::Error, text); },
            &progress_) {
    TOrvanoTVGuideApplication& app = OrvanoTVGuideApplication();
    TTVGuideWindowHooks hooks;
    // These hooks capture this and use handler_, which is created only at the end of this
    // constructor; ChannelData is the only hook that checks it for null.
    hooks.SelectDate = [this](TTVGuideDateControl c) { handler_->SelectDate(c); };
    hooks.UpdateProgrammeData = [this] { handler_->RequestUpdate(TTVGuideDateControl::Calendar); };
    hooks.EditChannels = [this] {
      // Channel data is reloaded only when OpenDate returns 1.
      if (handler_->OpenDate(true, handler_->CurrentDate()) == 1) handler_->ReloadChannelData();
    };
    hooks.StatusText = [this](TDateTime d) { return handler_->StatusText(d); };
    hooks.ChannelDisplayName = [this](const std::string& id) {
      return handler_->ChannelData().ChannelDisplayName(id, false);
    };
    // Without a notification area a minimised window is the way back.
    hooks.Minimize = [this, &app] {
      if (app.MainWindow() != nullptr && app.MainWindow()->TrayAvailable())
        app.MinimizeToTray();
      else
        window_->showMinimized();
    };
    hooks.ConfirmClose = [&app] { return app.ConfirmClose(); };
    hooks.Closed = [&app] { app.CloseMainWindow(); };
    if (app.CanShowOptions()) hooks.ShowOptions = [this, &app](int page) { app.ShowOptions(window_.get(), page); };
    // The hook is installed when a reminder manager exists now or the subsystem is registered; at
    // call time it does nothing if the application still has none.
    if (app.ReminderManager() != nullptr || ShellSubsystems().reminderManager)
      hooks.ShowReminders = [&app] {
        if (IReminderManager* r = app.ReminderManager()) r->ShowWindow();
      };
    if (app.CanShowShopping()) hooks.ShowShopping = [&app] { app.ShowShopping(); };
    if (app.CanCheckForUpdates()) hooks.CheckForUpdates = [&app] { app.CheckForUpdates(); };
    hooks.ShowInfo = [this, &app] {
      auto* about = new TfrmAbout(app.GetVersionText(), nullptr);
      about->setAttribute(Qt::WA_DeleteOnClose);
      about->show();
      (void)this;
    };
    hooks.OpenServiceLink = [&app](bool forum) { app.OpenServiceLink(forum); };
    hooks.OpenLink = [](const std::string& address) { OpenInBrowser(address); };
    ReadServiceConfiguration(hooks);
    pictures_ = std::make_unique<TThreadDownloadFetcher>(
        dispatcher_, ProxySettingsFromIni(IniFileMediaManager().Proxy()));
    hooks.Pictures = pictures_.get();
    hooks.Log = [&app](const std::string& text, int level) { app.Log(text, static_cast<TLogLevel>(level)); };
    hooks.SetUpReminder = [&app](const TTeleCasting& copy, TDateTime day) {
      if (IReminderManager* r = app.ReminderManager()) r->SetUpReminder(copy, day);
    };
    hooks.Version = app.GetVersionText();
    hooks.ChannelData = [this]() -> const TTVGuideChannelData* {
      return handler_ != nullptr && handler_->ChannelDataLoaded() ? &handler_->ChannelData() : nullptr;
    };
    window_ = std::make_unique<TfrmTVGuide>(std::move(hooks));
    dialogs_.SetOwner(window_.get());

    TTVGuideHandlerEnvironment env;
    env.view = window_.get();
    env.dialogs = &dialogs_;
    env.downloads = &downloads_;
    env.poolDownloads = &downloads_.PoolSide();
    env.dispatcher = &dispatcher_;
    env.baseAddress = [this] { return downloads_.BaseAddress(); };
    env.log = [](const std::string& text, int level) {
      if (OrvanoTVGuideApplicationExists()) OrvanoTVGuideApplication().Log(text, static_cast<TLogLevel>(level));
    };
    // A negative percent asks for a progress display that polls the pool's startup progress for
    // total and done; any other value is reported as a fixed percentage with the final flag.
    env.startupProgress = [this](const std::string& text, int percent, bool final) {
      if (!OrvanoTVGuideApplicationExists() || !OrvanoTVGuideApplication().HasProgressCallback()) return;
      if (percent < 0) {
        OrvanoTVGuideApplication().ReportProgress(
            text, -1, false,
            [this](void*, int32_t& total, int32_t& done) {
              const auto [max, pos] = handler_->Pool().StartupProgress();
              total = max;
              done = pos;
            },
            nullptr);
      } else {
        OrvanoTVGuideApplication().ReportProgress(text, percent, final, {}, nullptr);
      }
    };
    handler_ = std::make_unique<TTVGuideHandler>(env);
  }

  ~TTVGuideWindowShellImpl() {
    // Workers first (the pool's, then the manager's), then days, then the window.
    handler_.reset();
    // The progress form drops its manager before downloads_ is stopped.
    progress_.SetManager(nullptr);
    downloads_.Stop();
    window_.reset();
  }

  TQtMainThreadDispatcher dispatcher_;
  TTVGuideProgramDialogs dialogs_;
  TfrmOrvanoTVGuideDownloadManagerProgress progress_;
  TTVGuideHandlerManagerDownloads downloads_;
  std::unique_ptr<TThreadDownloadFetcher> pictures_;
  std::unique_ptr<TfrmTVGuide> window_;
  std::unique_ptr<TTVGuideHandler> handler_;
  // Set by Initialize from the result of starting downloads; read by ShowGuideWindowForToday.
  bool serviceReady_ = false;
};

TTVGuideWindowShell::TTVGuideWindowShell() : impl_(std::make_unique<TTVGuideWindowShellImpl>()) {}
TTVGuideWindowShell::~TTVGuideWindowShell() = default;

void TTVGuideWindowShell::Initialize() {
  TTVGuideHandler& h = *impl_->handler_;
  // Channel data must be loaded first, since starting the downloads takes it.
  h.LoadChannelData();
  impl_->serviceReady_ = impl_->downloads_.Start(h.ChannelData());
  impl_->progress_.SetManager(impl_->downloads_.Manager());
}

bool TTVGuideWindowShell::StartLoading(TDateTime now) {
  TTVGuideHandler& h = *impl_->handler_;
  h.SetStartupProgressShowing(true);
  // The startup progress is shown before OpenStartDate and hidden again only when nothing started
  // loading; the return value tells the caller which case happened.
  const bool loading = h.OpenStartDate(now);
  if (!loading) h.SetStartupProgressShowing(false);
  return loading;
}

bool TTVGuideWindowShell::IsGuideStoreUsable() const { return impl_->handler_->ChannelDataLoaded(); }

void TTVGuideWindowShell::ShowGuideWindowForToday() {
  impl_->window_->BringToFront();
  TTVGuideHandler& h = *impl_->handler_;
  const TDateTime today = TTVGuideHandler::TVDay(Now());
  // Nothing is scheduled when today is already loaded and is the date on show.
  if (h.Pool().HasDay(today) && h.CurrentDate() == today) return;
  // Without the service configuration nothing can be fetched: the start shows
  // what is on disk instead of asking questions whose "Ja" can only fail.
  if (!impl_->serviceReady_) {
    // The posted lambdas hold a reference to the handler, which stays valid because impl_ owns it
    // until the shell is destroyed.
    impl_->dispatcher_.Post([&h, today] { h.ShowDate(today); });
    return;
  }
  // From the event loop, so the window is up before any question.
  impl_->dispatcher_.Post([&h] { h.SelectDate(TTVGuideDateControl::Today); });
}

void TTVGuideWindowShell::ShowGuideWindow() { impl_->window_->BringToFront(); }
void TTVGuideWindowShell::BringGuideWindowToFront() { impl_->window_->BringToFront(); }
void TTVGuideWindowShell::HideGuideWindow() { impl_->window_->hide(); }
void TTVGuideWindowShell::CloseGuideWindow() { impl_->window_->close(); }

// Only the date is used; the string and the second time are ignored.
void TTVGuideWindowShell::GoToTelecast(const std::string&, TDateTime date, TDateTime) {
  impl_->window_->BringToFront();
  impl_->handler_->ShowDate(date);
}

void RegisterTVGuideWindow() {
  ShellSubsystems().guideHandler = [] { return std::make_unique<TTVGuideWindowShell>(); };
  // The forum and homepage of the service configuration, read afresh on each use.
  ShellSubsystems().serviceLink = [](bool forum) -> std::string {
    // Returns an empty string after logging when the configuration cannot be loaded.
    try {
      std::unique_ptr<TOrvanoDat> dat;
      LoadServiceConfiguration(dat);
      return forum ? dat->Common().LinkForum : dat->Common().LinkHome;
    } catch (const std::exception& e) {
      OrvanoTVGuideApplication().Log(std::string("Dienstkonfiguration: ") + e.what(), llWarning);
      return {};
    }
  };
}
