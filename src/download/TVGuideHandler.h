#pragma once
// The controller of the TV guide: decides what happens when the user opens a
// date (fetch first? which period? drop channels without data?), keeps the
// displayed day in step with the pool, loads and saves the user's channel data,
// updates the channel list from the server and deletes old data at start-up.
// Everything here runs on the user-interface thread; no widgets.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/DateTime.h"
#include "download/TVGuidePool.h"
#include "download/TVGuideUpdateSendungen.h"
#include "guidedata/TVGuide.h"
#include "guidedata/TVGuideChannelData.h"

class IMainThreadDispatcher;

// The guide window as the handler drives it.
class ITVGuideHandlerView {
 public:
  virtual ~ITVGuideHandlerView() = default;
  // Displays a day (the empty guide while the day is not held yet).
  virtual void ShowGuide(TTVGuide& guide, TDateTime date) = 0;
  virtual void TakeOverChannels(TTVGuide& guide) = 0;
  virtual void AddChannel(TTVGuide& guide, int32_t categoryID, const std::string& channelID) = 0;
  virtual void ShowCategory(int32_t categoryID) = 0;
  virtual void MarkChannelsWithoutData(const std::vector<std::string>& channelIDs) = 0;
  virtual void ScrollToNow() = 0;
  // The category the window shows; kNoCategory when none is selected.
  virtual int32_t SelectedCategory() const = 0;
  virtual TDateTime CalendarDate() const = 0;
  virtual void SetCalendarDate(TDateTime date) = 0;
  virtual void SetBusy(bool busy) = 0;
  virtual void ShowLoading() = 0;
  virtual void ClearSearchText() = 0;
  // The display empties itself (channels and categories are about to go).
  virtual void ClearDisplay() = 0;
  virtual void RefreshChannelList() = 0;
  virtual void SuspendUpdates(bool suspend) = 0;
  virtual bool IsWindowVisible() const = 0;
  virtual void ShowWindow() = 0;
  virtual void BringWindowToFront() = 0;
  virtual void HideWindow() = 0;
  virtual void CloseWindow() = 0;
};

enum class TTVGuideMessageKind { Information, Warning, Error };

// The handler's dialogs; each returns once the user has answered.
class ITVGuideHandlerDialogs {
 public:
  virtual ~ITVGuideHandlerDialogs() = default;
  virtual void Message(TTVGuideMessageKind kind, const std::string& text) = 0;
  // Yes/No; true for Yes.
  virtual bool Confirm(TTVGuideMessageKind kind, const std::string& text) = 0;
  // "&Ja"/"&Nein" with the check box "Dieses Fenster nicht mehr anzeigen".
  virtual bool AskYesNoWithCheck(const std::string& text, bool& checked) = 0;
  // The period dialog, modes 0 (no data), 1 (update request), 2 (channels
  // without data: unchecked channels leave `channels`).
  virtual bool AskPeriod(int mode, bool& missingOnly, TDateTime& first, TDateTime& last,
                         std::vector<std::string>& channels, const TTVGuideChannelData& data) = 0;
  // "Verfügbare Sender": sets ACTIVE of the channels the user ticked.
  virtual bool ChooseChannels(TTVGuideChannelData& available) = 0;
  // The modal progress of a synchronous update ("TV Programm - Daten
  // Aktualisierung") and that update's question; owned by the dialogs.
  virtual TProgressHandlerBase* UpdateProgress() = 0;
  virtual ITVGuideUpdateUI& UpdateUI() = 0;
  // The window shown while the channel list downloads ("TV Programm - Sender").
  virtual TProgressHandlerBase* ChannelListProgress() = 0;
};

// Downloads as the handler starts them.
class ITVGuideHandlerDownloads {
 public:
  virtual ~ITVGuideHandlerDownloads() = default;
  virtual void QueueAll(int days, bool missingOnly, TDateTime first) = 0;
  virtual void Queue(int days, const std::vector<std::string>& channels, bool missingOnly, TDateTime first) = 0;
  // The synchronous update inside `progress` (its work off this thread): 0, 1
  // (some failed) or 2 (all failed); `failed` tells whether any download failed.
  virtual int RunSynchronous(int days, const std::vector<std::string>& channels, bool missingOnly, TDateTime first,
                             bool& failed, TProgressHandlerBase* progress, ITVGuideUpdateUI& ui) = 0;
  // The channel list document, downloaded inside `progress`; false after the
  // error has been shown.
  virtual bool DownloadChannelList(std::string& document, TProgressHandlerBase* progress) = 0;
  virtual bool HasInternetConnection() = 0;
};

// The quick navigation of the window.
enum class TTVGuideDateControl { Calendar, Today, Tomorrow, DayAfterTomorrow, InOneWeek, Saturday };

inline constexpr int32_t kNoCategory = -999999999;

struct TTVGuideHandlerEnvironment {
  ITVGuideHandlerView* view = nullptr;
  ITVGuideHandlerDialogs* dialogs = nullptr;
  ITVGuideHandlerDownloads* downloads = nullptr;
  ITVGuidePoolDownloads* poolDownloads = nullptr;  // may be null: no download from the pool
  IMainThreadDispatcher* dispatcher = nullptr;
  std::function<TDateTime()> now;                    // default: Now()
  std::function<std::string()> baseAddress;         // "LINKPROGRAMS"
  // The application's start-up progress: text, percent (-1 open), final.
  std::function<void(const std::string&, int, bool)> startupProgress;
  std::function<void(const std::string&, int)> log;  // default: the current logger
};

class TTVGuideHandler : private ITVGuidePoolEvents, private ITVGuideEvents {
 public:
  // Reads the settings object; deletes old day folders when the settings say so.
  explicit TTVGuideHandler(TTVGuideHandlerEnvironment environment);
  // Stops the pool's workers first, then frees days and channel data.
  ~TTVGuideHandler() override;
  TTVGuideHandler(const TTVGuideHandler&) = delete;
  TTVGuideHandler& operator=(const TTVGuideHandler&) = delete;

  void SelectDate(TTVGuideDateControl control);
  void RequestUpdate(TTVGuideDateControl control);
  // 0 done, 1 stopped, 2 channel list updated, 3 still no channel selected.
  int OpenDate(bool updateChannelList, TDateTime date);
  void ShowDate(TDateTime date);
  bool OpenStartDate(TDateTime date);
  void Refresh(bool dropAllDays);
  int DownloadDays(int days, bool missingOnly, TDateTime first);
  int DownloadChannels(int days, const std::vector<std::string>& channels, bool missingOnly, TDateTime first);
  bool UpdateChannelList();
  void LoadChannelData();
  bool SaveChannelData();
  void ReloadChannelData();
  // Deletes the day folders of `days` days before today and older (a count
  // below 1 counts as 1); never today or later, nothing else, no links.
  int DeleteOldData(TDateTime now, int days);
  void ShowRunningFavourites(TTVGuide& guide, bool showNone);
  void MoveChannel(int32_t categoryID, const std::string& channelID, const std::string& beforeChannelID);

  std::string StatusText(TDateTime date) const;
  std::string CategoryLoadingCaption(int32_t categoryID) const;
  int ChannelState(const std::string& channelID) const;

  // The TV day of a moment ("DayIsMidnightTillMidnight" respected).
  static TDateTime TVDay(TDateTime moment);
  static TDateTime DateForControl(TDateTime now, TDateTime calendar, TTVGuideDateControl control);

  // Start-up: true while the application's start-up progress shows.
  void SetStartupProgressShowing(bool showing) { FStartupShowing = showing; }
  bool ChannelDataLoaded() const { return FChannelDataLoaded; }
  TTVGuideChannelData& ChannelData() { return *FChannelData; }
  TTVGuidePool& Pool() { return *FPool; }
  TTVGuide* DisplayedGuide() const { return FDisplayed; }
  TDateTime CurrentDate() const { return FCurrentDate; }
  bool LastUpdateFailed() const { return FLastUpdateFailed; }
  std::string ChannelDataFileName() const;
  std::string DataFolder() const;

 private:
  // ITVGuidePoolEvents
  void OnGuideCreated(TTVGuide& guide, TDateTime date) override;
  void OnChannelArrived(TTVGuide& guide, int32_t categoryID, const std::string& channelID, TDateTime date) override;
  void OnCategoryComplete(TTVGuide& guide, int32_t categoryID, TDateTime date) override;
  void OnGuideComplete(TTVGuide& guide, TDateTime date) override;
  void OnGuideRemoved(TTVGuide& guide) override;
  bool StartupProgressShowing() override { return FStartupShowing; }
  void StartupProgress(const std::string& text, int percent, bool final) override;
  void Log(const std::string& text, int level) override;

  // ITVGuideEvents (the displayed guide's relay)
  void OnChannelTreeChanged(TTVGuide&, TTVGuideArgument) override { SaveChannelData(); }

  void DisplayGuide(TTVGuide& guide, TDateTime date);
  void DisplayEmpty(TDateTime date);
  bool SameDay(TDateTime a, TDateTime b) const;
  int32_t CategoryForRequests() const;
  bool DayHoldsData(TDateTime date) const;
  TTVGuidePoolSettings PoolSettings() const;
  // Runs a dialog; a guide completing meanwhile asks afterwards.
  template <class F>
  auto Guarded(F&& f);
  void RunDeferredComplete();
  void PostDeferredComplete();

  TTVGuideHandlerEnvironment FEnv;
  std::unique_ptr<TTVGuideChannelData> FChannelData;
  std::unique_ptr<TTVGuide> FEmptyGuide;
  std::unique_ptr<TTVGuidePool> FPool;
  TTVGuide* FDisplayed = nullptr;
  TDateTime FCurrentDate = 0;
  bool FChannelDataLoaded = false;
  bool FLastUpdateFailed = false;
  bool FUpdateRequested = false;
  bool FKeepSearchTextOnce = false;
  bool FStartupShowing = false;
  int FDialogDepth = 0;
  TDateTime FDeferredComplete = 0;
  // The day and channels whose missing data the user has answered for.
  TDateTime FSettledDay = 0;
  std::vector<std::string> FSettledMissing;
  std::shared_ptr<TTVGuideHandler*> FAlive;
};

// The day a path names (a part "DDMMYYYY", or "DD.MM.YYYY" when `dotted`),
// looking from the last part to the first; 0 when none.
TDateTime DayFromPath(std::string_view path, bool dotted);
