/*
 * Builds the guide window and connects it to the application, the guide handler, the search
 * handler and the service configuration. TTVGuideWindowShellImpl fills a TTVGuideWindowHooks with
 * callbacks, creates the window from it, then the handler, which gets the window as its view, then
 * the search handler. Many hooks reach handler_ or search_ only when called, so they need
 * construction to be finished first. TTVGuideWindowShell forwards to the impl: Initialize loads
 * the channel data and macros and starts the downloads, and the other methods open days and move
 * the window. RegisterTVGuideWindow makes the shell available through ShellSubsystems.
 */
#include "display/window/FormTVGuideShell.h"

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "display/hint/ThreadDownload.h"
#include "display/recommendation/FormTVGuideRecommendation.h"
#include "display/search/TVGuideSearchHandler.h"
#include "display/views/DisplayFonts.h"
#include "display/window/FormTVGuide.h"
#include "download/DialogTVGuideProgramDialogs.h"
#include "download/FormOrvanoTVGuideDownloadManagerProgress.h"
#include "download/TVGuideHandler.h"
#include "download/TVGuideHandlerDownloads.h"
#include "guidedata/ChannelDayPath.h"
#include "guidedata/TeleCastFiles.h"
#include "shell/FormAbout.h"
#include "shell/FormOrvanoTVGuideMain.h"
#include "shell/OrvanoTVGuideApplication.h"
#include "shell/QtMainThreadDispatcher.h"
#include "shell/serviceconfig/OrvanoDat.h"
#include "shell/settings/IniFileMediaManager.h"
#include "shell/settings/OpenInBrowser.h"
#include "shell/settings/ProxySettingsFromIni.h"

namespace {

// The links menu and the picture server of the service configuration.
void ReadServiceConfiguration(TTVGuideWindowHooks& hooks) {
  // Runs once, while the window's hooks are being built. A std::exception is logged as a warning,
  // and the hooks keep whatever was filled before the failure, for example links but no home page.
  try {
    std::unique_ptr<TOrvanoDat> dat;
    LoadServiceConfiguration(dat);
    for (const TDatWWW& w : dat->WWWs()) hooks.Links.emplace_back(w.Name, w.Link);
    for (const TDatInternetResearch& r : dat->InternetResearches()) hooks.ResearchNames.push_back(r.Name);
    hooks.ImageBaseAddress = dat->TVGuide().LinkProgramImages;
    hooks.HomePage = dat->Common().LinkHome;
    hooks.RecommendationEnabled = dat->EMailRecommendation().Enabled;
  } catch (const std::exception& e) {
    OrvanoTVGuideApplication().Log(std::string("Dienstkonfiguration: ") + e.what(), llWarning);
  }
}

// The service configuration read afresh for one search, as every user of it does.
template <class F>
void WithServiceConfiguration(F&& use) {
  // Loads the configuration fresh on every call. A load error is thrown again as runtime_error
  // with a readable prefix, while exceptions thrown inside use pass through unchanged. The callers
  // catch std::exception and show its text.
  std::unique_ptr<TOrvanoDat> dat;
  try {
    LoadServiceConfiguration(dat);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("Die Dienstkonfiguration kann nicht gelesen werden: ") + e.what());
  }
  use(*dat);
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
    // handler_ does not exist until the end of this constructor. Hooks like this one must not be
    // called before then.
    hooks.SelectDate = [this](TTVGuideDateControl c) { handler_->SelectDate(c); };
    hooks.UpdateProgrammeData = [this] { handler_->RequestUpdate(TTVGuideDateControl::Calendar); };
    hooks.EditChannels = [this] {
      // The channel list update rewrites the records the side bar's tree
      // points into (between its questions): the tree lets go meanwhile.
      window_->DetachChannelTree();
      // Channel data is reloaded only when OpenDate returns 1. The list is refreshed afterwards in
      // every case.
      if (handler_->OpenDate(true, handler_->CurrentDate()) == 1) handler_->ReloadChannelData();
      window_->RefreshChannelList();
    };
    hooks.StatusText = [this](TDateTime d) { return StatusText(d); };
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
    hooks.AskClose = [&app](std::function<void(bool)> answer) { return app.AskClose(std::move(answer)); };
    hooks.Closed = [&app] { app.CloseMainWindow(); };
    // Hooks that are only set on some conditions stay empty otherwise. Their menu items and
    // buttons then come up disabled or hidden.
    if (app.CanShowOptions()) hooks.ShowOptions = [this, &app](int page) { app.ShowOptions(window_.get(), page); };
    // Set when a reminder manager exists now or a reminder subsystem is registered. When called,
    // the manager is looked up again, and nothing happens if there still is none.
    if (app.ReminderManager() != nullptr || ShellSubsystems().reminderManager)
      hooks.ShowReminders = [&app] {
        if (IReminderManager* r = app.ReminderManager()) r->ShowWindow();
      };
    // The shopping search comes after the guide handler: the hooks ask for it when used.
    if (app.CanShowShopping() || ShellSubsystems().shopping) {
      hooks.ShowShopping = [&app] { app.ShowShopping(); };
      hooks.ShopSearch = [&app](const std::string& text, int mode) {
        if (IShopping* shopping = app.Shopping()) shopping->Search(text, mode);
      };
    }
    if (app.CanCheckForUpdates()) hooks.CheckForUpdates = [&app] { app.CheckForUpdates(); };
    hooks.ShowInfo = [&app] {
      // Shown without waiting in a loop of its own; it deletes itself on close.
      auto* about = new TfrmAbout(app.GetVersionText(), nullptr);
      about->setAttribute(Qt::WA_DeleteOnClose);
      about->PrepareModal();
      about->show();
    };
    hooks.OpenServiceLink = [&app](bool forum) { app.OpenServiceLink(forum); };
    // If HelpRequest returns false, an error message is shown.
    hooks.ShowHelp = [this, &app] {
      if (!app.HelpRequest(1)) dialogs_.Message(TTVGuideMessageKind::Error, "Die Hilfe konnte nicht geöffnet werden.");
    };
    // The Help menu asks this each time it opens. It is false without a settings manager or when
    // the help file is missing.
    hooks.HelpAvailable = [] {
      return IniFileMediaManagerExists() && FileExists(IniFileMediaManager().Global().HelpFileName());
    };
    hooks.OpenLink = [](const std::string& address) { OpenInBrowser(address); };
    hooks.Research = [this](int index, const std::string& text) {
      try {
        WithServiceConfiguration([&](const TOrvanoDat& dat) {
          // The list may have changed since the menu was made: an index beyond it does nothing.
          if (index < 0 || index >= dat.InternetResearches().Count()) return;
          OpenInBrowser(SearchAddress(dat.InternetResearches().Items(index), text));
        });
      } catch (const std::exception& e) {
        dialogs_.Message(TTVGuideMessageKind::Error, e.what());
      }
    };
    // Reads the file name afresh and trims it, then joins it to the program folder. A name that is
    // missing on disk opens nothing, silently. Configuration errors are shown as a message.
    hooks.OpenDocument = [this](bool licence) {
      try {
        WithServiceConfiguration([&](const TOrvanoDat& dat) {
          const std::string name =
              Trim(licence ? dat.Common().FileNameLicenceAgreement : dat.Common().FileNamePrivacyStatement);
          // A name from the file stays a plain name inside the program folder.
          if (!IsPlainChannelID(name)) return;
          std::string folder = ProgramFolder();
          // Adds a slash only when one is missing: folder "prog" and name "terms.html" give
          // "prog/terms.html".
          if (!folder.empty() && folder.back() != '/') folder += '/';
          if (FileExists(folder + name)) OpenInBrowser(folder + name);
        });
      } catch (const std::exception& e) {
        dialogs_.Message(TTVGuideMessageKind::Error, e.what());
      }
    };
    // Returns null until the handler has loaded channel data.
    hooks.EditableChannelData = [this]() -> TTVGuideChannelData* {
      return handler_ != nullptr && handler_->ChannelDataLoaded() ? &handler_->ChannelData() : nullptr;
    };
    hooks.MoveChannel = [this](int32_t category, const std::string& channelID, const std::string& beforeID) {
      handler_->MoveChannel(category, channelID, beforeID);
    };
    hooks.CategorySelected = [this](int32_t category) {
      // Promotes the category only once the pool holds the current day.
      if (handler_->Pool().HasDay(handler_->CurrentDate())) handler_->Pool().PromoteCategory(category, handler_->CurrentDate());
    };
    // Maximum is the number of active channels in the category. RemoveSettled takes the settled
    // ones out of ids, so Position counts the settled channels. Example: 12 channels of which 9
    // are settled leave 3 in ids, giving 9 of 12 with a caption. With every channel settled, or
    // with none in the category, no caption is set.
    hooks.LoadProgress = [this](int32_t category) {
      TTVGuideLoadProgress p;
      // Nothing shows before the pool holds the day (a question may still be open).
      if (handler_ == nullptr || !handler_->ChannelDataLoaded() || !handler_->Pool().HasDay(handler_->CurrentDate()))
        return p;
      std::vector<std::string> ids = ActiveCategoryChannelIDs(handler_->ChannelData(), category);
      p.Maximum = static_cast<int>(ids.size());
      handler_->Pool().RemoveSettled(ids, handler_->CurrentDate());
      p.Position = p.Maximum - static_cast<int>(ids.size());
      if (p.Position < p.Maximum) p.Caption = handler_->CategoryLoadingCaption(category);
      return p;
    };
    hooks.DayHint = [this](TDateTime day) { return StatusText(day); };
    // True only when the day's folder holds a file with the guide's file extension.
    hooks.DayHasData = [this](TDateTime day) {
      return handler_ != nullptr &&
             FolderHoldsFileWith(ChannelDayFolder(handler_->DataFolder(), day),
                                 IniFileMediaManager().TVGuide().FileExtension());
    };
    // Read before the hooks are moved into the window below, because later changes to this local
    // would no longer reach it.
    ReadServiceConfiguration(hooks);
    // The picture fetcher takes the proxy from the settings now. SettingsChanged passes it any
    // later change.
    pictures_ = std::make_unique<TThreadDownloadFetcher>(
        dispatcher_, ProxySettingsFromIni(IniFileMediaManager().Proxy()));
    hooks.Pictures = pictures_.get();
    hooks.Log = [&app](const std::string& text, int level) { app.Log(text, static_cast<TLogLevel>(level)); };
    hooks.SetUpReminder = [&app](const TTeleCasting& copy, TDateTime day) {
      if (IReminderManager* r = app.ReminderManager()) r->SetUpReminder(copy, day);
    };
    hooks.RecommendTelecast = [this](const TTeleCasting& copy) { Recommend(&copy); };
    // Set only when recommendations are enabled, so the top bar's link and the File menu item stay
    // hidden otherwise.
    if (hooks.RecommendationEnabled) hooks.RecommendProgram = [this] { Recommend(nullptr); };
    hooks.Version = app.GetVersionText();
    // The window's print actions depend on this: Print does nothing while it returns null.
    hooks.ChannelData = [this]() -> const TTVGuideChannelData* {
      return handler_ != nullptr && handler_->ChannelDataLoaded() ? &handler_->ChannelData() : nullptr;
    };
    hooks.ExtendedSearch = [this](const std::string& text, bool description) {
      search_->SearchFor(text, description);
    };
    hooks.RunSearchMacro = [this](int32_t id, TDateTime first, TDateTime last) { search_->RunMacro(id, first, last); };
    window_ = std::make_unique<TfrmTVGuide>(std::move(hooks));
    // The dialogs can only be given their owner once the window exists.
    dialogs_.SetOwner(window_.get());
    progress_.OnFinished = [this] {
      if (window_) window_->DataOnDiskChanged();
    };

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
    // Does nothing without the application or its progress callback. A negative percent reports
    // progress whose total and done values are pulled from the pool's StartupProgress each time
    // they are requested. Any other percent is reported as a fixed value.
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
    // The handler comes after the window, because env.view must point at it. The search comes
    // last, because its callbacks use handler_.
    handler_ = std::make_unique<TTVGuideHandler>(env);
    CreateSearch();
  }

  void CreateSearch() {
    TOrvanoTVGuideApplication& app = OrvanoTVGuideApplication();
    TTVGuideSearchEnvironment env;
    env.dispatcher = &dispatcher_;
    env.channelData = [this]() -> const TTVGuideChannelData* {
      return handler_ != nullptr && handler_->ChannelDataLoaded() ? &handler_->ChannelData() : nullptr;
    };
    // The data source is built fresh on each call. Channel names are added only once channel data
    // is loaded.
    env.source = [this] {
      TSearchDataSource source;
      source.DataFolder = handler_->DataFolder();
      source.FileExtension = IniFileMediaManager().TVGuide().FileExtension();
      source.PassPhrase = TTVGuideFileSettings::PassPhrase();
      if (handler_->ChannelDataLoaded()) handler_->ChannelData().ChannelNames(source.ChannelIDs, true);
      return source;
    };
    // The hit is logged first. The window is then raised and the day shown before the jump.
    env.openHit = [this, &app](const std::string& channelID, TDateTime day, TDateTime start) {
      app.Log("Suchtreffer geöffnet: " + channelID + " " + FormatDateTimeShort(start), llInfo);
      window_->BringToFront();
      handler_->ShowDate(day);
      // Waits for the channel's data while the day is still loading.
      window_->SelectChannelAndJump(channelID, start);
    };
    if (app.ReminderManager() != nullptr || ShellSubsystems().reminderManager)
      env.setUpReminders = [&app](const std::vector<std::pair<const TTeleCasting*, TDateTime>>& chosen) {
        IReminderManager* r = app.ReminderManager();
        if (r == nullptr) return;
        std::vector<const TTeleCasting*> telecasts;
        std::vector<TDateTime> days;
        for (const auto& [t, d] : chosen) {
          telecasts.push_back(t);
          days.push_back(d);
        }
        r->SetUpReminders(telecasts, days);
      };
    // Works on a clone, so the live channel data is never changed. The clone is set all inactive,
    // and then every channel carrying one of the given ids is made active. On cancel, or without
    // loaded data, it returns false and ids stay as they were. On OK, ids is replaced by the IDs
    // of the clone's active channels.
    env.chooseChannels = [this](std::vector<std::string>& ids) {
      if (!handler_->ChannelDataLoaded()) return false;
      std::unique_ptr<TTVGuideChannelData> copy = handler_->ChannelData().Clone();
      copy->SetAllActive(false);
      for (const std::string& id : ids) {
        TLstTVGuideChannel same(false);
        copy->ChannelsWithID(id, same);
        for (int i = 0; i < same.Count(); ++i) same.Items(i)->ACTIVE = true;
      }
      if (!dialogs_.ChooseChannels(*copy)) return false;
      TLstTVGuideChannel active(false);
      copy->ActiveChannelsInto(active, true);
      ids.clear();
      for (int i = 0; i < active.Count(); ++i) ids.push_back(active.Items(i)->ID);
      return true;
    };
    env.macroFile = IniFileMediaManager().TVGuide().SearchMacrosFilename();
    env.macrosPacked = IniFileMediaManager().TVGuide().SearchMacrosPacked();
    env.categoryFile = IniFileMediaManager().TVGuide().SearchMacrosCategoryFileName();
    env.message = [this](const std::string& text) { dialogs_.Message(TTVGuideMessageKind::Error, text); };
    env.log = [&app](const std::string& text) { app.Log(text, llInfo); };
    search_ = std::make_unique<TTVGuideSearchHandler>(std::move(env));
    // Each change rebuilds the list of macro ids and names and passes it to the window, which
    // sorts it and fills the five search submenus. A null macro list yields an empty list, which
    // disables those submenus.
    search_->OnChanged = [this] {
      std::vector<std::pair<int32_t, std::string>> names;
      if (TTVGuideLstSearchParams* macros = search_->Macros())
        for (int i = 0; i < macros->Count(); ++i) names.emplace_back(macros->Items(i)->Id, macros->Items(i)->Name);
      window_->SetSearchMacros(std::move(names));
    };
  }

  ~TTVGuideWindowShellImpl() {
    // The search's workers and window first: they read the channel data.
    search_.reset();
    // Workers first (the pool's, then the manager's), then days, then the window.
    handler_.reset();
    // The progress window loses its manager and its finish callback before the downloads stop and
    // the window is destroyed. The members still left are then destroyed in reverse declaration
    // order.
    progress_.SetManager(nullptr);
    progress_.OnFinished = nullptr;
    downloads_.Stop();
    window_.reset();
  }

  // A service configuration error takes precedence over the handler's own status. Without a
  // handler the text is empty.
  std::string StatusText(TDateTime day) const {
    // From the start on, while nothing can be opened or fetched.
    if (!downloads_.ServiceError().empty()) return "Quovix.dat kann nicht gelesen werden: keine TV-Daten";
    return handler_ != nullptr ? handler_->StatusText(day) : std::string();
  }

  // The recommendation window for a telecast or, with none, for the program;
  // the home page is read afresh like every value of the service configuration.
  void Recommend(const TTeleCasting* telecast) {
    std::string homePage;
    try {
      WithServiceConfiguration([&](const TOrvanoDat& dat) { homePage = Trim(dat.Common().LinkHome); });
    } catch (const std::exception& e) {
      dialogs_.Message(TTVGuideMessageKind::Error, e.what());
      return;
    }
    OpenRecommendation(telecast, homePage, window_.get());
  }

  TQtMainThreadDispatcher dispatcher_;
  TTVGuideProgramDialogs dialogs_;
  TfrmOrvanoTVGuideDownloadManagerProgress progress_;
  TTVGuideHandlerManagerDownloads downloads_;
  std::unique_ptr<TThreadDownloadFetcher> pictures_;
  std::unique_ptr<TfrmTVGuide> window_;
  std::unique_ptr<TTVGuideHandler> handler_;
  std::unique_ptr<TTVGuideSearchHandler> search_;
  // Stays false until Initialize stores the result of starting the downloads.
  // ShowGuideWindowForToday uses it to choose between showing only what is on disk and fetching.
  bool serviceReady_ = false;
};

// All the wiring happens in the impl's constructor. Loading and downloading wait for Initialize.
TTVGuideWindowShell::TTVGuideWindowShell() : impl_(std::make_unique<TTVGuideWindowShellImpl>()) {}
TTVGuideWindowShell::~TTVGuideWindowShell() = default;

// The order is: channel data (with the splash progress on only meanwhile), then the search macros,
// then the downloads started with that channel data, then the progress window attached to their
// manager.
void TTVGuideWindowShell::Initialize() {
  TTVGuideHandler& h = *impl_->handler_;
  // Still inside the start-up: the splash shows the channel data loading.
  h.SetStartupProgressShowing(true);
  h.LoadChannelData();
  h.SetStartupProgressShowing(false);
  impl_->search_->LoadMacros();
  impl_->serviceReady_ = impl_->downloads_.Start(h.ChannelData());
  impl_->progress_.SetManager(impl_->downloads_.Manager());
}

// The start-up progress stays on only when OpenStartDate reports that a day is loading. The same
// flag is returned.
bool TTVGuideWindowShell::StartLoading(TDateTime now) {
  TTVGuideHandler& h = *impl_->handler_;
  h.SetStartupProgressShowing(true);
  const bool loading = h.OpenStartDate(now);
  if (!loading) h.SetStartupProgressShowing(false);
  return loading;
}

bool TTVGuideWindowShell::IsGuideStoreUsable() const { return impl_->handler_->ChannelDataLoaded(); }

// The window is always raised first. When the pool already holds today and today is shown, nothing
// more happens. The posted calls reference the handler owned by impl_, which lives as long as the
// shell.
void TTVGuideWindowShell::ShowGuideWindowForToday() {
  impl_->window_->BringToFront();
  TTVGuideHandler& h = *impl_->handler_;
  const TDateTime today = TTVGuideHandler::TVDay(Now());
  if (h.Pool().HasDay(today) && h.CurrentDate() == today) return;
  // Without the service configuration nothing can be fetched: the start shows
  // what is on disk instead of asking questions whose "Ja" can only fail.
  if (!impl_->serviceReady_) {
    impl_->dispatcher_.Post([&h, today] { h.ShowDate(today); });
    return;
  }
  // From the event loop, so the window is up before any question.
  impl_->dispatcher_.Post([&h] { h.SelectDate(TTVGuideDateControl::Today); });
}

// A proxy change reaches both the guide downloads and the picture fetcher, when it exists.
void TTVGuideWindowShell::SettingsChanged() {
  impl_->downloads_.ProxyChanged();
  if (impl_->pictures_) impl_->pictures_->SetProxy(ProxySettingsFromIni(IniFileMediaManager().Proxy()));
}

void TTVGuideWindowShell::ShowGuideWindow() { impl_->window_->BringToFront(); }
void TTVGuideWindowShell::BringGuideWindowToFront() { impl_->window_->BringToFront(); }
void TTVGuideWindowShell::HideGuideWindow() { impl_->window_->hide(); }
void TTVGuideWindowShell::CloseGuideWindow() { impl_->window_->close(); }

// The same steps as opening a search hit, without the log entry.
void TTVGuideWindowShell::GoToTelecast(const std::string& channelID, TDateTime date, TDateTime start) {
  impl_->window_->BringToFront();
  impl_->handler_->ShowDate(date);
  // Waits for the channel's data when the day is still loading.
  impl_->window_->SelectChannelAndJump(channelID, start);
}

// The factory creates a fresh shell on each call. The service-link lookup reads the configuration
// each time. On failure it logs a warning and returns an empty string.
void RegisterTVGuideWindow() {
  ShellSubsystems().guideHandler = [] { return std::make_unique<TTVGuideWindowShell>(); };
  ShellSubsystems().registerFonts = [] { RegisterDisplayFonts(); };
  // The forum and homepage of the service configuration, read afresh on each use.
  ShellSubsystems().serviceLink = [](bool forum) -> std::string {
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
