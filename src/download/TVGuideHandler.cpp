/*
 * Drives the TV guide window by turning a date choice into folders, downloads and a displayed day,
 * and reacts to the pool's per-day callbacks. It also keeps the user's channel data loaded, merged
 * with the server's list and saved. The pool is built over the one channel data object, so that
 * object is refilled in place rather than replaced. The handler shows either a pool guide or its
 * own empty guide named after the current day, and callbacks for any day other than FCurrentDate
 * are dropped. Every dialog runs through Guarded, which counts open dialogs so that a guide
 * completing meanwhile is handled from the event loop once the last dialog closes.
 */
#include "download/TVGuideHandler.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/FileUtils.h"
#include "core/Format.h"
#include "core/MainThread.h"
#include "core/StrUtils.h"
#include "guidedata/ChannelDayPath.h"
#include "guidedata/TVGuideChannelDataFile.h"
#include "guidedata/TVGuideParserChannelList.h"
#include "logging/Logging.h"
#include "shell/settings/IniFileMediaManager.h"

namespace {

// Used when the settings give a cache thread count of 0.
constexpr int32_t kPoolThreadsDefault = 3;

const char* const kNoChannelsQuestion =
    "Es wurden noch keine Fernsehsender ausgewählt, für die die Programmdaten heruntergeladen && angezeigt werden "
    "sollen!\r\nMöchten Sie jetzt die verfügbaren Sender herunterladen und Sender auswählen?";
const char* const kFoldersFailed =
    "Achtung: Die notwendigen Dateiordner konnten nicht angelegt werden. Bitte überprüfen Sie, ob Sie Schreibrechte "
    "für das Installationsverzeichnis des Programms haben.";
const char* const kNoDataFound =
    "Für das ausgewählte Datum konnten keine Daten gefunden werden. Bitte versuchen Sie es zu einem späteren "
    "Zeitpunkt nochmal.";
const char* const kNoConnection =
    "Es konnte keine aktive Internetverbindung gefunden werden!\r\nSollte eine Verbindung bestehen, überprüfen Sie "
    "bitte Ihre Einstellungen.";

// Yes/no text for log lines about the packed setting.
std::string BoolText(bool b) { return b ? "True" : "False"; }

// Errors from create_directories are ignored. The result is whether the folder exists afterwards,
// so an already existing folder counts as success.
bool MakeFolders(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return DirectoryExists(folder);
}

// A day folder name: eight digits that make a valid date.
bool DayFolderDate(std::string_view name, TDateTime& day) {
  if (name.size() != 8 || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // Read as day, month, year from two, two and four digits. Only combinations that TryEncodeDate
  // accepts make a day folder.
  const int d = StrToIntDef(name.substr(0, 2), 0), m = StrToIntDef(name.substr(2, 2), 0),
            y = StrToIntDef(name.substr(4, 4), 0);
  return TryEncodeDate(y, m, d, day);
}

// The pool keeps a reference to the channel data, so the object stays.
void ReplaceChannelData(TTVGuideChannelData& target, const TTVGuideChannelData& source) {
  target.Root().Clear();
  source.Root().DeepCloneInto(target.Root());
}

}  // namespace

TDateTime DayFromPath(std::string_view path, bool dotted) {
  // Slashes and backslashes both separate parts, so either kind of path works.
  std::string p = ReplaceAll(path, "/", "\\");
  const std::vector<std::string> parts = SplitString(p, '\\');
  // The parts are walked from the last one back, so the deepest date-shaped folder wins.
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    const std::string& s = *it;
    int d = 0, m = 0, y = 0;
    // Dotted parts are ten characters long; the characters at positions 2 and 5 are skipped
    // without being checked. Eight-character parts are still accepted when dotted is set.
    if (dotted && s.size() == 10) {
      d = StrToIntDef(s.substr(0, 2), 0);
      m = StrToIntDef(s.substr(3, 2), 0);
      y = StrToIntDef(s.substr(6, 4), 0);
    } else if (s.size() == 8) {
      d = StrToIntDef(s.substr(0, 2), 0);
      m = StrToIntDef(s.substr(2, 2), 0);
      y = StrToIntDef(s.substr(4, 4), 0);
    } else {
      continue;
    }
    TDateTime day = 0;
    // A zero field, including one StrToIntDef could not read, skips the part instead of encoding a
    // date.
    if (d != 0 && m != 0 && y != 0 && TryEncodeDate(y, m, d, day)) return day;
  }
  // 0 is the "no day" value.
  return 0;
}

// The depth goes up before the dialog and comes down in TLeave's destructor, so it also falls when
// f throws. When it reaches zero with a completion waiting in FDeferredComplete, that completion
// is posted rather than run here. The result is whatever f returns.
template <class F>
auto TTVGuideHandler::Guarded(F&& f) {
  ++FDialogDepth;
  struct TLeave {
    TTVGuideHandler* h;
    ~TLeave() {
      if (--h->FDialogDepth == 0 && h->FDeferredComplete != 0) h->PostDeferredComplete();
    }
  } leave{this};
  return f();
}

TTVGuideHandler::TTVGuideHandler(TTVGuideHandlerEnvironment environment)
    : FEnv(std::move(environment)), FAlive(std::make_shared<TTVGuideHandler*>(this)) {
  if (!FEnv.now) FEnv.now = [] { return Now(); };
  FChannelData = std::make_unique<TTVGuideChannelData>();
  FEmptyGuide = std::make_unique<TTVGuide>(std::string());
  FDisplayed = FEmptyGuide.get();
  auto& tv = IniFileMediaManager().TVGuide();
  // The pool keeps a reference to *FChannelData. Its settings come through the lambda each time
  // the pool asks, so changes in the settings object take effect without rebuilding the pool. A
  // thread count of 0 falls back to kPoolThreadsDefault.
  FPool = std::make_unique<TTVGuidePool>(*FChannelData, nullptr, FEnv.poolDownloads, static_cast<ITVGuidePoolEvents&>(*this), *FEnv.dispatcher,
                                         [this] { return PoolSettings(); },
                                         tv.CacheThreadCount() ? tv.CacheThreadCount() : kPoolThreadsDefault);
  // Old day folders are removed before any day is requested.
  if (tv.DeleteOldProgramDataOnStartUp()) DeleteOldData(FEnv.now(), tv.DeleteOldProgramDataDays());
}

TTVGuideHandler::~TTVGuideHandler() {
  // Resetting FAlive first makes any still-queued deferred task do nothing.
  FAlive.reset();
  // Workers first: nothing may arrive for a day or window that is gone.
  FPool.reset();
  // FDisplayed may point into the pool or at the empty guide, both of which are freed here.
  FDisplayed = nullptr;
  FEmptyGuide.reset();
  FChannelData.reset();
}

TTVGuidePoolSettings TTVGuideHandler::PoolSettings() const {
  auto& tv = IniFileMediaManager().TVGuide();
  TTVGuidePoolSettings s;
  s.CacheEnabled = tv.CacheEnabled();
  s.CacheDaysBefore = tv.CacheDaysBefore();
  s.CacheDaysAfter = tv.ChacheDaysAfter();
  s.DownloadManagerActive = tv.DownloadManagerActive();
  s.DataFolder = DataFolder();
  s.FileExtension = tv.FileExtension();
  // Without a baseAddress function the pool gets an empty address.
  s.BaseAddress = FEnv.baseAddress ? FEnv.baseAddress() : std::string();
  return s;
}

std::string TTVGuideHandler::DataFolder() const { return IniFileMediaManager().TVGuide().Directory(); }
std::string TTVGuideHandler::ChannelDataFileName() const {
  return IniFileMediaManager().TVGuide().ChannelDataFileName();
}

void TTVGuideHandler::Log(const std::string& text, int level) {
  // Without an injected log function, the level goes to the current logger as a TLogLevel; this
  // code uses levels 0, 1 and 2.
  if (FEnv.log)
    FEnv.log(text, level);
  else
    TLogging::LogCurrent(text, static_cast<TLogLevel>(level));
}

void TTVGuideHandler::StartupProgress(const std::string& text, int percent, bool final) {
  // Works only while the start-up progress shows; a final call ends that state, so later calls do
  // nothing.
  if (!FStartupShowing) return;
  if (FEnv.startupProgress) FEnv.startupProgress(text, percent, final);
  if (final) FStartupShowing = false;
}

TDateTime TTVGuideHandler::TVDay(TDateTime moment) {
  // Before the settings object exists, or with the setting off, TVDayOf decides the day.
  if (IniFileMediaManagerExists() && IniFileMediaManager().TVGuide().DayIsMidnightTillMidnight())
    return DateOf(moment);
  return TVDayOf(moment);
}

// Calendar takes the calendar's own date; every other choice counts from today's TV day.
TDateTime TTVGuideHandler::DateForControl(TDateTime now, TDateTime calendar, TTVGuideDateControl control) {
  const TDateTime today = TVDay(now);
  switch (control) {
    case TTVGuideDateControl::Calendar:
      return DateOf(calendar);
    case TTVGuideDateControl::Today:
      return today;
    case TTVGuideDateControl::Tomorrow:
      return today + 1;
    case TTVGuideDateControl::DayAfterTomorrow:
      return today + 2;
    case TTVGuideDateControl::InOneWeek:
      return today + 7;
    case TTVGuideDateControl::Saturday: {
      // The Saturday returned always lies ahead. On a Wednesday (4) it is today + 3, on a Sunday
      // today + 6, and on a Saturday itself the following one, today + 7.
      const int dow = DayOfWeek(today);  // 1 Sunday .. 7 Saturday
      if (dow == 7) return today + 7;
      if (dow == 1) return today + 6;
      return today + (7 - dow);
    }
  }
  // Reached only for a value outside the enum.
  return today;
}

// Compares whole days, so two moments on the same date are equal.
bool TTVGuideHandler::SameDay(TDateTime a, TDateTime b) const { return std::floor(a) == std::floor(b); }

int32_t TTVGuideHandler::CategoryForRequests() const {
  // The window's selected category wins. The stored setting is used when no view is set or the
  // window has no selection.
  const int32_t selected = FEnv.view ? FEnv.view->SelectedCategory() : kNoCategory;
  return selected != kNoCategory ? selected : IniFileMediaManager().TVGuide().SelectedChannelCategory();
}

bool TTVGuideHandler::DayHoldsData(TDateTime date) const {
  // A day counts as held when its folder has at least one file with the configured extension.
  return FolderHoldsFileWith(ChannelDayFolder(DataFolder(), date), IniFileMediaManager().TVGuide().FileExtension());
}

void TTVGuideHandler::SelectDate(TTVGuideDateControl control) {
  TDateTime date;
  try {
    // Any exception while working out the date falls back to today's calendar date.
    date = DateForControl(FEnv.now(), FEnv.view->CalendarDate(), control);
  } catch (const std::exception&) {
    date = Today();
  }
  // The calendar is set only when it shows another day.
  if (!SameDay(FEnv.view->CalendarDate(), date)) FEnv.view->SetCalendarDate(date);
  FCurrentDate = date;
  // Busy is cleared on both the normal path and the exception path.
  FEnv.view->SetBusy(true);
  try {
    OpenDate(false, date);
  } catch (...) {
    FEnv.view->SetBusy(false);
    throw;
  }
  FEnv.view->SetBusy(false);
}

void TTVGuideHandler::RequestUpdate(TTVGuideDateControl control) {
  // Without a connection only a message appears and nothing else changes. With one,
  // FUpdateRequested makes OpenDate skip the data check and open the period dialog in update mode.
  if (FEnv.downloads->HasInternetConnection()) {
    FUpdateRequested = true;
    SelectDate(control);
  } else {
    Guarded([&] { FEnv.dialogs->Message(TTVGuideMessageKind::Information, kNoConnection); });
  }
}

int TTVGuideHandler::OpenDate(bool updateChannelList, TDateTime date) {
  // The time of day is dropped, so folder names and comparisons use the date only.
  date = DateOf(date);
  // Channel data is loaded on the first date opened.
  if (!FChannelDataLoaded) LoadChannelData();
  if (!FUpdateRequested) FEnv.view->ShowLoading();
  int result = 0;
  // The channel list is fetched on request, or when no channel exists. In the second case the user
  // is asked first, and No shows the date as it is and returns 1.
  if (!FChannelData->HasChannels() || updateChannelList) {
    if (!FChannelData->HasChannels() && !updateChannelList) {
      const bool yes = Guarded([&] { return FEnv.dialogs->Confirm(TTVGuideMessageKind::Information, kNoChannelsQuestion); });
      if (!yes) {
        ShowDate(date);
        return 1;
      }
    }
    if (!UpdateChannelList()) return 1;
    SaveChannelData();
    result = 2;
    // Even after a successful list update the user may have chosen no channel.
    if (!FChannelData->HasChannels()) return 3;
  }
  if (!MakeFolders(ChannelDayFolder(DataFolder(), date))) {
    Guarded([&] { FEnv.dialogs->Message(TTVGuideMessageKind::Warning, kFoldersFailed); });
    return 1;
  }
  // With data present, or right after a failed update, the day is shown at once. The failed case
  // still warns that nothing was found, and the flag is cleared so the next open asks again. Only
  // a day without data and without a preceding failure reaches the period dialog.
  if (!FUpdateRequested) {
    const bool noData = !DayHoldsData(date);
    if (!(noData && !FLastUpdateFailed)) {
      if (noData) Guarded([&] { FEnv.dialogs->Message(TTVGuideMessageKind::Warning, kNoDataFound); });
      FLastUpdateFailed = false;
      FCurrentDate = date;
      Refresh(result == 2);
      return result;
    }
  }
  // Mode 1 is an update request and mode 0 a day without data. An update request always fetches
  // everything, not only the missing files. The request flag is consumed here.
  const int mode = FUpdateRequested ? 1 : 0;
  bool missingOnly = FUpdateRequested ? false : IniFileMediaManager().TVGuide().DownloadMissingOnly();
  FUpdateRequested = false;
  TDateTime first = date, last = date;
  std::vector<std::string> channels = ActiveChannelIDs(*FChannelData);
  const bool ok = Guarded(
      [&] { return FEnv.dialogs->AskPeriod(mode, missingOnly, first, last, channels, *FChannelData); });
  if (ok) {
    // The inclusive day count of the chosen range, limited to 1..255: a first day of 10 and a last
    // day of 12 give 3.
    const int days = std::clamp(static_cast<int>(std::floor(last) - std::floor(first)) + 1, 1, 255);
    DownloadDays(days, missingOnly, DateOf(first));
    FCurrentDate = date;
    // Refresh(true) drops all held days so the new files are read.
    Refresh(true);
  } else {
    ShowDate(date);
  }
  return result;
}

int TTVGuideHandler::DownloadDays(int days, bool missingOnly, TDateTime first) {
  // With the download manager active, downloads are only queued and the result is 0.
  if (IniFileMediaManager().TVGuide().DownloadManagerActive()) {
    FEnv.downloads->QueueAll(days, missingOnly, first);
    return 0;
  }
  return DownloadChannels(days, ActiveChannelIDs(*FChannelData), missingOnly, first);
}

int TTVGuideHandler::DownloadChannels(int days, const std::vector<std::string>& channels, bool missingOnly,
                                      TDateTime first) {
  if (IniFileMediaManager().TVGuide().DownloadManagerActive()) {
    FEnv.downloads->Queue(days, channels, missingOnly, first);
    return 0;
  }
  bool failed = false;
  // The synchronous run counts as a dialog, so a guide completing during it asks afterwards. Its
  // failure flag is read later by OpenDate and OnGuideComplete.
  const int result =
      Guarded([&] {
        return FEnv.downloads->RunSynchronous(days, channels, missingOnly, first, failed,
                                              FEnv.dialogs->UpdateProgress(), FEnv.dialogs->UpdateUI());
      });
  FLastUpdateFailed = failed;
  return result;
}

void TTVGuideHandler::ShowDate(TDateTime date) {
  FCurrentDate = DateOf(date);
  // The pool is asked for the day first. If that day is not displayed yet, the empty guide named
  // after it shows until the pool reports the guide.
  FPool->RequestDate(CategoryForRequests(), FCurrentDate);
  // Search text survives when the setting says so, or once when FKeepSearchTextOnce is set; that
  // flag is cleared every time.
  if (!IniFileMediaManager().TVGuide().RememberSearchKeyword() && !FKeepSearchTextOnce) FEnv.view->ClearSearchText();
  FKeepSearchTextOnce = false;
  if (FDisplayed == nullptr || FDisplayed->Name() != ChannelDayFolderName(FCurrentDate)) DisplayEmpty(FCurrentDate);
}

bool TTVGuideHandler::OpenStartDate(TDateTime date) {
  date = TVDay(date);
  if (!FChannelDataLoaded) LoadChannelData();
  // Returns false when there is nothing to load or the pool already holds the day. The stored
  // category is used because the window's selection is not consulted here.
  if (!FChannelData->HasChannels() || !DayHoldsData(date) || FPool->HasDay(date)) return false;
  FCurrentDate = date;
  FPool->RequestDate(IniFileMediaManager().TVGuide().SelectedChannelCategory(), date);
  return true;
}

void TTVGuideHandler::Refresh(bool dropAllDays) {
  // Updates are resumed on both paths.
  FEnv.view->SuspendUpdates(true);
  try {
    if (dropAllDays) FPool->ClearAll();
    ShowDate(FCurrentDate);
  } catch (...) {
    FEnv.view->SuspendUpdates(false);
    throw;
  }
  FEnv.view->SuspendUpdates(false);
}

// ---- pool callbacks

void TTVGuideHandler::DisplayEmpty(TDateTime date) {
  // The single empty guide is renamed to the day's folder name, so ShowDate's name check sees that
  // day as displayed.
  FEmptyGuide->SetName(ChannelDayFolderName(date));
  FDisplayed = FEmptyGuide.get();
  FEnv.view->ShowGuide(*FEmptyGuide, date);
}

void TTVGuideHandler::DisplayGuide(TTVGuide& guide, TDateTime date) {
  // The same guide again only takes over new channels, and a guide without any channel is shown
  // once more.
  if (FDisplayed == &guide) {
    FEnv.view->TakeOverChannels(guide);
    if (!guide.HasAnyChannel()) FEnv.view->ShowGuide(guide, date);
    return;
  }
  if (FStartupShowing && FEnv.startupProgress) FEnv.startupProgress("Programmdaten werden geladen...", -1, false);
  FDisplayed = &guide;
  // Events of the displayed guide come to this handler, where a changed channel tree saves the
  // channel data.
  guide.SetEvents(static_cast<ITVGuideEvents*>(this));
  FEnv.view->ShowGuide(guide, date);
  // Only today's TV day scrolls to the current time.
  if (SameDay(date, TVDay(FEnv.now()))) FEnv.view->ScrollToNow();
}

void TTVGuideHandler::OnGuideCreated(TTVGuide& guide, TDateTime date) {
  if (!SameDay(date, FCurrentDate)) return;
  DisplayGuide(guide, date);
}

void TTVGuideHandler::OnChannelArrived(TTVGuide& guide, int32_t categoryID, const std::string& channelID,
                                       TDateTime date) {
  // Channels of another day, or of a guide that is not displayed, are ignored.
  if (!SameDay(date, FCurrentDate) || FDisplayed != &guide) return;
  FEnv.view->AddChannel(guide, categoryID, channelID);
}

void TTVGuideHandler::OnCategoryComplete(TTVGuide& guide, int32_t categoryID, TDateTime date) {
  if (!SameDay(date, FCurrentDate)) return;
  // Only the category the requests use matters. During start-up a completing category may bring
  // its guide on screen.
  if (categoryID != CategoryForRequests()) return;
  if (FStartupShowing && FDisplayed != &guide) DisplayGuide(guide, date);
  FEnv.view->ShowCategory(categoryID);
  if (FDisplayed == &guide) FEnv.view->TakeOverChannels(guide);
}

void TTVGuideHandler::OnGuideRemoved(TTVGuide& guide) {
  if (FDisplayed == &guide) DisplayEmpty(FCurrentDate);
}

void TTVGuideHandler::PostDeferredComplete() {
  // Later, from the event loop: what the closed dialog leads to (often the
  // same day shown again, which asks by itself) comes first.
  std::weak_ptr<TTVGuideHandler*> alive = FAlive;
  // The task holds only the weak pointer, so it does nothing once the handler is destroyed.
  FEnv.dispatcher->Post([alive] {
    if (auto h = alive.lock()) (*h)->RunDeferredComplete();
  });
}

void TTVGuideHandler::RunDeferredComplete() {
  // Cleared before the checks, so one deferred completion runs at most once.
  const TDateTime date = FDeferredComplete;
  FDeferredComplete = 0;
  if (date == 0 || !SameDay(date, FCurrentDate)) return;
  TTVGuide* guide = FPool->GuideOf(date);
  // The guide is looked up again because the pool may have dropped the day or be reloading it.
  if (guide != nullptr && !guide->Loading()) OnGuideComplete(*guide, date);
}

void TTVGuideHandler::OnGuideComplete(TTVGuide& completed, TDateTime date) {
  if (!SameDay(date, FCurrentDate)) return;
  TTVGuide* guide = &completed;
  if (FStartupShowing && FDisplayed != guide) DisplayGuide(*guide, date);
  auto& ini = IniFileMediaManager();
  // The missing-data question comes only with synchronous downloads, a guide with some channels,
  // no failed last update and at least one missing channel.
  if (!ini.TVGuide().DownloadManagerActive() && guide->HasAnyChannel() && !FLastUpdateFailed &&
      !guide->MissingChannels().empty()) {
    if (FDialogDepth > 0) {
      // Another dialog is open: ask once it has closed.
      FDeferredComplete = date;
      return;
    }
    FDeferredComplete = 0;
    // In the user's channel order, not in the order the pool's workers finished.
    const std::vector<std::string> missing = guide->MissingChannels();
    auto listed = [](const std::vector<std::string>& ids, const std::string& id) {
      return std::any_of(ids.begin(), ids.end(), [&](const std::string& x) { return SameText(x, id); });
    };
    std::vector<std::string> list;
    for (const std::string& id : ActiveChannelIDs(*FChannelData))
      if (listed(missing, id)) list.push_back(id);
    // Missing IDs that are not among the active channels are appended after them.
    for (const std::string& id : missing)
      if (!listed(list, id)) list.push_back(id);
    // Gaps the user chose to keep (no channel checked) are not asked about again.
    const bool settled = SameDay(FSettledDay, date) && FSettledMissing == list;
    // settled is true for the same day and the same list as the last recorded answer, and then no
    // dialog opens.
    bool accepted = false, noneChosen = false;
    bool missingOnly = false;
    TDateTime first = date, last = date;
    std::vector<std::string> chosen = list;
    // In mode 2 the user can uncheck channels. An accepted dialog with none left counts as keeping
    // the gaps, not as a download.
    if (!settled && ini.MessageDialogs().ShowConfirmDownloadDataForEmptyTvGuideChannels()) {
      accepted = Guarded([&] { return FEnv.dialogs->AskPeriod(2, missingOnly, first, last, chosen, *FChannelData); });
      noneChosen = accepted && chosen.empty();
      accepted = accepted && !chosen.empty();
    }
    // A dialog runs the event loop: the day may have been dropped or reloaded meanwhile.
    auto lookUpAgain = [&] {
      guide = FPool->GuideOf(date);
      return guide != nullptr && !guide->Loading() && SameDay(date, FCurrentDate);
    };
    // After an accepted dialog the download goes ahead regardless. Otherwise the handler stops if
    // the day is no longer current and loaded.
    if (!accepted && !lookUpAgain()) return;
    // The answer is recorded, so the same day and list are not asked about again; the channels are
    // only marked.
    if (settled || noneChosen) {
      FSettledDay = date;
      FSettledMissing = list;
      FEnv.view->MarkChannelsWithoutData(list);
    } else if (!accepted) {
      if (ini.MessageDialogs().ShowConfirmDeleteEmptyTvGuideChannels()) {
        std::string text = "Für folgende Sender liegen keine Programmdaten vor:\r\n\r\n";
        // At most ten names are listed; with 13 missing channels the text adds "und 3 weitere
        // Sender...".
        for (size_t i = 0; i < list.size() && i < 10; ++i)
          text += "   - " + FChannelData->ChannelDisplayName(list[i], false) + "\r\n";
        if (list.size() > 10) text += Format("und %d weitere Sender...\r\n", {static_cast<int>(list.size() - 10)});
        text += "\r\nSollen diese Sender aus der Senderliste entfernt werden?";
        bool checked = false;
        const bool yes = Guarded([&] { return FEnv.dialogs->AskYesNoWithCheck(text, checked); });
        // A ticked check box turns this question off for later.
        ini.MessageDialogs().SetShowConfirmDeleteEmptyTvGuideChannels(!checked);
        if (yes) {
          // After removal every day is dropped and the date is shown again, so nothing below runs.
          for (const std::string& id : list) FChannelData->RemoveChannel(id);
          SaveChannelData();
          FEnv.view->RefreshChannelList();
          Refresh(true);
          return;
        }
        // The No path checks the day again because the dialog ran the event loop.
        if (!lookUpAgain()) return;
      }
      FEnv.view->MarkChannelsWithoutData(list);
    } else {
      const int days = std::clamp(static_cast<int>(std::floor(last) - std::floor(first)) + 1, 1, 255);
      // A result of 2 means every download failed. Refresh(true) follows either way.
      if (DownloadChannels(days, chosen, false, DateOf(first)) == 2)
        Guarded([&] {
          FEnv.dialogs->Message(TTVGuideMessageKind::Error, "Es konnten keine Daten aus dem Internet geladen werden!");
        });
      Refresh(true);
      return;
    }
  }
  // guide may be the one looked up again rather than the completed one.
  if (FDisplayed != guide)
    DisplayGuide(*guide, date);
  else
    FEnv.view->TakeOverChannels(*guide);
  if (SameDay(FCurrentDate, TVDay(FEnv.now()))) ShowRunningFavourites(*guide, false);
}

void TTVGuideHandler::ShowRunningFavourites(TTVGuide& guide, bool showNone) {
  // Without favourites only the explicit request lists what runs now.
  if (!showNone) return;
  // Telecasts running at now are collected, and favourites are formatted with title, channel and
  // time. The lines are sorted and the first ten listed: 13 favourites give ten lines and "... und
  // 3 weitere".
  TTeleCastingList running(false);
  guide.TelecastsAt(running, false, FEnv.now());
  std::vector<std::string> lines;
  for (int i = 0; i < running.Count(); ++i) {
    const TTeleCasting* t = running.Items(i);
    if (!t->IsFavourite()) continue;
    lines.push_back(Format("  - %s auf %s %s", {t->Titel(), t->ChannelDisplayName(), FormatTime(t->Zeit())}));
  }
  if (lines.empty()) {
    Guarded([&] {
      FEnv.dialogs->Message(TTVGuideMessageKind::Information,
                            "Derzeit laufen keine als Favoriten gekennzeichneten Sendungen.");
    });
    return;
  }
  std::sort(lines.begin(), lines.end());
  // The heading is singular or plural by the number of lines.
  std::string text = lines.size() == 1 ? "Folgende Sendung läuft zur Zeit:" : "Folgende Sendungen laufen zur Zeit:";
  text += "\r\n\r\n";
  for (size_t i = 0; i < lines.size() && i < 10; ++i) text += lines[i] + "\r\n";
  if (lines.size() > 10) text += Format("\r\n... und %d weitere", {static_cast<int>(lines.size() - 10)});
  Guarded([&] { FEnv.dialogs->Message(TTVGuideMessageKind::Information, text); });
}

// ---- channel list

bool TTVGuideHandler::UpdateChannelList() {
  // A false download ends here; DownloadChannelList has already shown its error.
  std::string document;
  if (!Guarded([&] { return FEnv.downloads->DownloadChannelList(document, FEnv.dialogs->ChannelListProgress()); }))
    return false;
  // The server list is parsed into a separate object, so a parse failure leaves the user's data
  // untouched.
  TTVGuideChannelData fresh;
  try {
    TTVGuideParserChannelList parser;
    parser.ParseChannelList(document, fresh);
  } catch (const std::exception& e) {
    // A failed or empty list changes nothing and never offers to delete.
    const std::string text =
        Format("Beim Empfangen der Daten ist ein Fehler aufgetreten: \r\n\r\n%s", {std::string(e.what())});
    Log(text, 2);
    Guarded([&] { FEnv.dialogs->Message(TTVGuideMessageKind::Error, text); });
    return false;
  }
  std::vector<std::string> have;
  FChannelData->ChannelNames(have, true);
  // The offer holds only channels the user does not have yet, in non-empty categories, all
  // unticked; ChooseChannels ticks the user's choice.
  auto available = fresh.Clone();
  for (const std::string& id : have) available->RemoveChannel(id);
  available->RemoveEmptyCategories();
  available->SetAllActive(false);
  bool changed = false;
  std::vector<std::string> added;
  if (available->HasChannels()) {
    if (Guarded([&] { return FEnv.dialogs->ChooseChannels(*available); })) {
      TLstTVGuideChannel active(false);
      available->ActiveChannelsInto(active, true);
      for (int i = 0; i < active.Count(); ++i) added.push_back(active.Items(i)->ID);
      if (!added.empty()) {
        // Merged only when at least one channel was ticked.
        FChannelData->MergeFrom(*available);
        changed = true;
      }
    }
  } else {
    Guarded([&] {
      FEnv.dialogs->Message(TTVGuideMessageKind::Information,
                            "Es stehen aktuell keine weiteren Fernsehsender zur Verfügung.");
    });
  }
  // Names and order follow the server list whether or not channels were added.
  FChannelData->UpdateAllFrom(fresh);
  FChannelData->ReorderLike(fresh);

  std::vector<std::string> goneChannels;
  std::vector<std::string> mine;
  FChannelData->ChannelNames(mine, true);
  // Channels and categories the server no longer lists are collected; the category with
  // kFavouritesCategoryID is never collected.
  for (const std::string& id : mine)
    if (fresh.FindChannel(id) == nullptr) goneChannels.push_back(id);
  TCategoryNameList categories;
  FChannelData->Root().AllInto(categories);
  std::vector<std::pair<int32_t, std::string>> goneCategories;
  for (const auto& [key, c] : categories)
    if (c->ID != kFavouritesCategoryID && fresh.FindCategory(c->ID) == nullptr) goneCategories.emplace_back(c->ID, c->NAME);
  if (!goneChannels.empty() || !goneCategories.empty()) {
    std::string text;
    if (!goneCategories.empty()) {
      text += goneCategories.size() == 1
                  ? std::string("Die folgende Kategorie ist nicht mehr vorhanden:")
                  : Format("Die folgendenden %d Kategorien sind nicht mehr vorhanden:",
                           {static_cast<int>(goneCategories.size())});
      for (const auto& c : goneCategories) text += "\r\n  - " + c.second;
    }
    if (!goneChannels.empty()) {
      if (!text.empty()) text += "\r\n\r\n";
      text += goneChannels.size() == 1 ? std::string("Der folgende Sender ist nicht mehr vorhanden:")
                                       : Format("Die folgendenden %d Sender sind nicht mehr vorhanden:",
                                                {static_cast<int>(goneChannels.size())});
      for (const auto& id : goneChannels) text += "\r\n  - " + FChannelData->ChannelDisplayName(id, false);
    }
    text += "\r\n\r\nSollen die angegebenen Daten jetzt gelöscht werden?";
    if (Guarded([&] { return FEnv.dialogs->Confirm(TTVGuideMessageKind::Warning, text); })) {
      // The display is cleared before channels and categories are deleted.
      FEnv.view->ClearDisplay();
      for (const auto& id : goneChannels) FChannelData->RemoveChannel(id);
      for (const auto& c : goneCategories) FChannelData->Root().DeleteByID(c.first);
      changed = true;
    }
  }
  auto& ini = IniFileMediaManager();
  // This runs only after newly added channels and outside the first start. For the current day, or
  // today's TV day when none is set, channels without a day file are offered for download. A
  // channel whose ID cannot form a path is skipped.
  if (changed && !ini.Global().IsFirstStart() && !added.empty()) {
    const TDateTime day = FCurrentDate != 0 ? FCurrentDate : TVDay(FEnv.now());
    std::vector<std::string> fetch;
    for (const auto& id : added) {
      std::string path;
      try {
        path = ChannelDayFilePath(DataFolder(), day, id, ini.TVGuide().FileExtension());
      } catch (const EChannelIDError&) {
        continue;
      }
      if (!FileExists(path)) fetch.push_back(id);
    }
    if (!fetch.empty()) {
      bool missingOnly = false;
      TDateTime first = day, last = day;
      // With the question turned off, the download starts for that one day without asking.
      const bool ask = ini.MessageDialogs().ShowConfirmDownloadDataForEmptyTvGuideChannels();
      if (!ask || Guarded([&] { return FEnv.dialogs->AskPeriod(2, missingOnly, first, last, fetch, *FChannelData); })) {
        // Checked again because the dialog can uncheck every channel.
        if (!fetch.empty()) {
          const int days = std::clamp(static_cast<int>(std::floor(last) - std::floor(first)) + 1, 1, 255);
          DownloadChannels(days, fetch, missingOnly, DateOf(first));
        }
      }
    }
  }
  // True when channels were added or gone data was deleted.
  return changed;
}

// ---- channel data file

void TTVGuideHandler::LoadChannelData() {
  // Loading goes into a fresh object that is copied into FChannelData only on success, so a
  // damaged file leaves the current data as it was.
  auto& tv = IniFileMediaManager().TVGuide();
  const std::string file = ChannelDataFileName();
  const bool packed = tv.ChannelDataPacked();
  const std::string pass = TIniFileSectionTVGuide::ChannelListPassPhrase();
  if (FileExists(file)) {
    const std::string line = Format("Lade Sender-Daten... (%s / Packed: %s)", {file, BoolText(packed)});
    Log(line, 0);
    if (FStartupShowing && FEnv.startupProgress) FEnv.startupProgress(line, -1, false);
    TTVGuideChannelDataFastLoader loader;
    auto fresh = std::make_unique<TTVGuideChannelData>();
    try {
      loader.LoadFromFile(file, packed, pass, *fresh);
      ReplaceChannelData(*FChannelData, *fresh);
    } catch (const std::exception& e) {
      Log(Format("Fehler beim Laden der Sender-Daten: %s (%s / Packed: %s)", {std::string(e.what()), file, BoolText(packed)}),
          2);
      // Set the damaged file aside so the next save cannot rotate the last
      // good copy away, then fall back to that copy.
      const std::string bad = ChangeFileExt(file, ".bad");
      // Any earlier .bad file is replaced.
      std::remove(bad.c_str());
      std::rename(file.c_str(), bad.c_str());
      const std::string old = ChangeFileExt(file, ".old");
      if (FileExists(old)) {
        auto previous = std::make_unique<TTVGuideChannelData>();
        try {
          loader.LoadFromFile(old, packed, pass, *previous);
          ReplaceChannelData(*FChannelData, *previous);
          Log(Format("Sender-Daten aus %s übernommen", {old}), 1);
          // The flag is set before saving because SaveChannelData refuses to write until data
          // counts as loaded. That save writes the recovered copy as the main file.
          FChannelDataLoaded = true;
          SaveChannelData();
        } catch (const std::exception& e2) {
          Log(Format("Fehler beim Laden der Sender-Daten: %s (%s / Packed: %s)",
                     {std::string(e2.what()), old, BoolText(packed)}),
              2);
        }
      }
    }
  } else {
    Log(Format("Sender-Datei nicht gefunden (%s / Packed: %s)", {file, BoolText(packed)}), 0);
    // Without a channel data file, the channel IDs kept in the settings are taken over; IDs that
    // are not plain are logged and dropped.
    std::vector<std::string> legacy;
    for (const std::string& id : tv.ChannelList()) {
      if (IsPlainChannelID(id))
        legacy.push_back(id);
      else
        Log(Format("Sender-Kennung verworfen: %s", {id}), 1);
    }
    if (!legacy.empty()) {
      Log(Format("Übernehme Sender-Daten aus Ini-Datei (%d Sender)", {static_cast<int>(legacy.size())}), 0);
      FChannelData->Reset();
      // Every taken-over channel goes into the category with kFavouritesCategoryID, which is
      // created when missing. Duplicates are skipped, and INDEX follows the order of first
      // appearance.
      TRecTVGuideChannelCategory* own = FChannelData->FindCategory(kFavouritesCategoryID);
      if (own == nullptr) {
        auto c = std::make_unique<TRecTVGuideChannelCategory>();
        c->ID = kFavouritesCategoryID;
        c->NAME = std::string(kFavouritesCategoryName);
        own = FChannelData->Root().Add(std::move(c));
      }
      int index = 0;
      for (const std::string& id : legacy) {
        if (own->channels.IndexOfID(id) >= 0) continue;
        auto r = std::make_unique<TRecTVGuideChannel>();
        r->ID = id;
        r->ACTIVE = true;
        r->INDEX = index++;
        own->channels.Add(std::move(r));
      }
      FChannelDataLoaded = true;
      // The old list goes only once the new file is safely written.
      if (SaveChannelData()) tv.SetChannelList({});
    }
  }
  // Set on every path, also when neither file could be read, so later saves write whatever the
  // object holds.
  FChannelDataLoaded = true;
}

bool TTVGuideHandler::SaveChannelData() {
  // Before the first load nothing is written, so an object that was never filled does not replace
  // the file.
  if (!FChannelDataLoaded) return false;
  auto& tv = IniFileMediaManager().TVGuide();
  const std::string file = ChannelDataFileName();
  const bool packed = tv.ChannelDataPacked();
  try {
    TTVGuideChannelDataFastSaver saver;
    saver.SaveToFile(file, packed, TIniFileSectionTVGuide::ChannelListPassPhrase(), *FChannelData);
    // Errors are logged and reported as false, and LoadChannelData clears the settings list only
    // on true.
    return true;
  } catch (const std::exception& e) {
    Log(Format("Fehler beim Speichern der Sender-Daten: %s (%s / Packed: %s)",
               {std::string(e.what()), file, BoolText(packed)}),
        2);
    return false;
  }
}

void TTVGuideHandler::ReloadChannelData() {
  // Before the first load there is nothing to reload.
  if (!FChannelDataLoaded) return;
  FEnv.view->ClearDisplay();
  LoadChannelData();
  // A hidden window only gets its data reloaded; a visible one drops the held days and opens the
  // current date again.
  if (FEnv.view->IsWindowVisible()) {
    FPool->ClearAll();
    OpenDate(false, FCurrentDate);
  }
}

void TTVGuideHandler::MoveChannel(int32_t categoryID, const std::string& channelID, const std::string& beforeID) {
  TRecTVGuideChannelCategory* c = FChannelData->FindCategory(categoryID);
  if (c == nullptr) return;
  // With [A,B,C,D], moving A before C gives from 0 and to 2, then Move(0, 1) and [B,A,C,D]. Moving
  // D before B gives Move(3, 1) and [A,D,B,C]. An empty or unknown beforeID passes -1, and a move
  // onto itself does nothing.
  const int from = c->channels.IndexOfID(channelID);
  const int to = beforeID.empty() ? -1 : c->channels.IndexOfID(beforeID);
  if (from < 0 || from == to) return;
  c->channels.Move(from, to < 0 ? -1 : (to > from ? to - 1 : to));
  // INDEX is renumbered from the list, so the stored order matches it.
  for (int i = 0; i < c->channels.Count(); ++i) c->channels.Items(i)->INDEX = i;
  SaveChannelData();
}

int TTVGuideHandler::DeleteOldData(TDateTime now, int days) {
  if (days < 1) days = 1;
  // A TV day of 20 and days 7 give a limit of 13: a folder dated 13 goes and one dated 14 stays.
  const TDateTime limit = std::floor(TVDay(now)) - days;
  const std::string folder = DataFolder();
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  // Paths are collected first and removed after closedir, so the directory is not changed while it
  // is read. Only eight-digit names that encode a real date count.
  std::vector<std::string> doomed;
  while (dirent* e = ::readdir(dir)) {
    TDateTime day = 0;
    if (!DayFolderDate(e->d_name, day) || day > limit) continue;
    struct stat st {};
    const std::string path = folder + "/" + e->d_name;
    // lstat: a link is never followed, nor removed as if it were a day.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    doomed.push_back(path);
  }
  ::closedir(dir);
  int removed = 0;
  for (const std::string& path : doomed) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);  // does not follow links inside
    // Only folders removed without error are counted; failures are logged and skipped.
    if (!ec) ++removed;
    else
      Log(Format("Alte Programmdaten konnten nicht gelöscht werden: %s (%s)", {path, ec.message()}), 1);
  }
  return removed;
}

// ---- window status

std::string TTVGuideHandler::StatusText(TDateTime date) const {
  // Empty when the pool does not hold the day.
  if (!FPool->HasDay(date)) return {};
  const TTVGuide* guide = FPool->GuideOf(date);
  const int failed = guide != nullptr ? guide->DownloadFailedCount() : 0;
  // A failed download is said, never passed over as "vollständig".
  std::string told;
  if (failed > 0) told = Format(", %d Sender ohne Daten (Download fehlgeschlagen)", {failed});
  // Once loading ends, failures are reported with the plain "geladen" text, and a guide without
  // any channel reports no data. While loading, the percentage is followed by any failure note.
  if (!FPool->IsLoading(date)) {
    if (failed > 0) return "TV-Programm geladen" + told;
    return guide != nullptr && !guide->HasAnyChannel() ? "Keine Programmdaten vorhanden" : "TV-Programm vollständig geladen";
  }
  return Format("TV-Programm wird geladen (%s)", {std::to_string(FPool->PercentLoaded(date)) + "%"}) + told;
}

std::string TTVGuideHandler::CategoryLoadingCaption(int32_t categoryID) const {
  std::vector<std::string> ids = ActiveCategoryChannelIDs(*FChannelData, categoryID);
  const int total = static_cast<int>(ids.size());
  // RemoveSettled leaves the unsettled IDs, so the first number counts settled channels: 12 active
  // with 5 left show "(7 / 12)".
  FPool->RemoveSettled(ids, FCurrentDate);
  return Format("Programmdaten werden geladen... (%d / %d)", {total - static_cast<int>(ids.size()), total});
}

int TTVGuideHandler::ChannelState(const std::string& channelID) const {
  // kChannelNotSettled when no guide is displayed.
  return FDisplayed ? FDisplayed->ChannelState(channelID) : kChannelNotSettled;
}
