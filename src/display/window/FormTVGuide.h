#pragma once
// The guide window: the programme view with its inspector bar (quick
// navigation, search, channels, categories, times of day), the main menu and
// the view switch. The guide handler drives it through ITVGuideHandlerView;
// what the window cannot do itself it asks through the hooks below, and a
// menu item whose hook is missing is shown disabled.
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/views/TVGuideParameter.h"
#include "download/TVGuideHandler.h"
#include "lists/HashedStringList.h"
#include "shell/FormOrvanoCustomBase.h"

class QAction;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QProgressBar;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QWidget;
class TCaptionLabel;
class TTVGuideDisplayStandard;
class TTVGuideDisplayNavigator;
class THintScrollBox;
class TTVGuideInspectorBar;
class TTVGuideInspectorBarCheckboxes;
class TTVGuideInspectorBarTreeChannels;
class TWeekNavigatorWidget;
class QStackedWidget;
class TThreadCleanCache;
class TfrmTVGuideCoolHintTeleCasting;
class IPictureFetcher;

// What the 50 ms timer shows while a category loads.
struct TTVGuideLoadProgress {
  std::string Caption;
  int Maximum = 0;
  int Position = 0;
};

struct TTVGuideWindowHooks {
  std::function<void(TTVGuideDateControl)> SelectDate;
  std::function<void()> UpdateProgrammeData;  // "&Programmdaten aktualisieren..."
  std::function<void()> EditChannels;         // "Weitere Sender..." and the channel choice
  std::function<std::string(TDateTime)> StatusText;
  std::function<void()> Minimize;             // to the tray
  // The quit question: false when none is asked (the window closes now);
  // otherwise the answer comes later.
  std::function<bool(std::function<void(bool yes)> answer)> AskClose;
  std::function<void()> Closed;               // the program ends
  std::function<void(int page)> ShowOptions;
  std::function<void()> ShowReminders;
  std::function<void()> ShowShopping;
  std::function<void()> CheckForUpdates;
  std::function<void()> ShowInfo;
  std::function<void(bool forum)> OpenServiceLink;
  std::function<void(const std::string& address)> OpenLink;
  // Caption and address of each link of the service configuration
  // (a caption "-" is a separator).
  std::vector<std::pair<std::string, std::string>> Links;
  std::string Version;
  std::function<TDateTime()> Now;
  // The reminder set-up on a copy of the telecast.
  std::function<void(const TTeleCasting& copy, TDateTime day)> SetUpReminder;
  // A telecast as a new favourite, and its recommendation by e-mail. While one
  // is missing, its menu entries and hint button stay disabled.
  std::function<void(const TTeleCasting& copy)> AddFavourite;
  std::function<void(const TTeleCasting& copy)> RecommendTelecast;
  // The program's recommendation by e-mail ("Quovix weiterempfehlen..." and the
  // tool-bar link), offered while RecommendationEnabled.
  std::function<void()> RecommendProgram;
  // Picture downloads of the detail hint ("LINKPROGRAMIMAGES"); without a
  // fetcher only cached pictures are shown.
  IPictureFetcher* Pictures = nullptr;
  std::string ImageBaseAddress;
  std::function<void(const std::string& text, int level)> Log;
  // The user's name of a channel (empty: the channel's own).
  std::function<std::string(const std::string& channelID)> ChannelDisplayName;
  // The user's channel tree, for printing; none while it is not loaded.
  std::function<const TTVGuideChannelData*()> ChannelData;
  std::string HomePage;  // the header link of printed pages
  // The user's channel tree for the side bar's channel section; none while it
  // is not loaded.
  std::function<TTVGuideChannelData*()> EditableChannelData;
  // A column dragged in the programme view: the channel now stands before
  // `beforeID` (empty: last) in the category.
  std::function<void(int32_t categoryID, const std::string& channelID, const std::string& beforeID)> MoveChannel;
  // The user chose another channel category (its data loads first).
  std::function<void(int32_t categoryID)> CategorySelected;
  std::function<TTVGuideLoadProgress(int32_t categoryID)> LoadProgress;
  // The download state of a day, for the week navigator's hint.
  std::function<std::string(TDateTime day)> DayHint;
  // Whether programme data of the day is on disk (the calendar marks those days).
  std::function<bool(TDateTime day)> DayHasData;
  // Shopping searches (mode 0 shopping, 1 eBay, 2 Amazon) and the web searches
  // of the service configuration, by index.
  std::function<void(const std::string& text, int mode)> ShopSearch;
  std::vector<std::string> ResearchNames;
  std::function<void(int index, const std::string& text)> Research;
  // "&Lizenzvereinbarung" (true) and "&Datenschutz": the local documents the
  // service configuration names.
  std::function<void(bool licence)> OpenDocument;
  // The service configuration offers the recommendation by e-mail.
  bool RecommendationEnabled = false;
  // The search window with a text ("Erweiterte Suche ...", Ctrl+S), and a
  // saved search run over a range of days from the "Suchen" menu.
  std::function<void(const std::string& text, bool description)> ExtendedSearch;
  std::function<void(int32_t macroID, TDateTime first, TDateTime last)> RunSearchMacro;
  // "&Index...": the help file, and whether it is there.
  std::function<void()> ShowHelp;
  std::function<bool()> HelpAvailable;
};

class TfrmTVGuide : public TfrmOrvanoCustomBase, public ITVGuideHandlerView {
  Q_OBJECT

 public:
  explicit TfrmTVGuide(TTVGuideWindowHooks hooks, QWidget* parent = nullptr);
  ~TfrmTVGuide() override;

  // ITVGuideHandlerView
  void ShowGuide(TTVGuide& guide, TDateTime date) override;
  void TakeOverChannels(TTVGuide& guide) override;
  void AddChannel(TTVGuide& guide, int32_t categoryID, const std::string& channelID) override;
  void ShowCategory(int32_t categoryID) override;
  void MarkChannelsWithoutData(const std::vector<std::string>& channelIDs) override;
  void ScrollToNow() override;
  int32_t SelectedCategory() const override { return FCategory; }
  TDateTime CalendarDate() const override { return FCalendarDate; }
  void SetCalendarDate(TDateTime date) override { FCalendarDate = date; }
  void SetBusy(bool busy) override;
  void ShowLoading() override;
  void ClearSearchText() override;
  void ClearDisplay() override;
  // The channel data changed under the tree: it is read again.
  void RefreshChannelList() override;
  // The tree shows nothing until the next RefreshChannelList or ShowGuide.
  void DetachChannelTree();
  void SuspendUpdates(bool suspend) override;
  bool IsWindowVisible() const override { return isVisible(); }
  void ShowWindow() override { BringToFront(); }
  void BringWindowToFront() override { BringToFront(); }
  void HideWindow() override { hide(); }
  void CloseWindow() override { close(); }

  void BringToFront();
  // Shows the selected date in the active view, then jumps to now.
  void RefreshView();
  void JumpToNow(TDateTime timeOfDay);
  void EnableDateNavigation(bool enable);
  void ApplySearchText();
  void ApplyTimeFilter();
  void SwitchView(bool navigator);

  TTVGuideDisplayStandard* ProgrammeView() const { return FView; }
  TTVGuideDisplayNavigator* NavigatorView() const { return FNavigatorView; }
  bool NavigatorShown() const { return FNavigator; }
  // Shows the active view: the navigator takes the programme view's filter first.
  void DisplayActiveView();
  TfrmTVGuideCoolHintTeleCasting* Hint() const { return FHint.get(); }
  // The call-backs both views' telecast menus run.
  const TTVGuideParameter& ViewParameter() const { return FParameter; }
  QMenuBar* MainMenu() const { return FMenuBar; }
  QLabel* RecommendLink() const { return lblRecommend; }
  QString CaptionText() const;
  QString DateLabelText() const;
  // Refreshes the view has run (tests and benchmarks count them).
  int RefreshCount() const { return FRefreshCount; }
  // Runs a pending coalesced refresh now.
  void FlushRefresh();

  // The side bar's sections in their order: quick navigation, search,
  // channels, categories, time of day.
  enum TSection { secQuickNav, secSearch, secChannels, secCategories, secTimeBlocks, kSectionCount };
  QWidget* SectionPanel(TSection section) const { return FSections[section]; }
  TTVGuideInspectorBar* InspectorBar() const { return FBar; }
  TTVGuideInspectorBarTreeChannels* ChannelTree() const { return FTree; }
  TTVGuideInspectorBarCheckboxes* CategoryBoxes() const { return FCategoryBoxes; }
  TWeekNavigatorWidget* WeekNavigator() const { return FWeekNavigator; }
  QCalendarWidget* Calendar() const { return FCalendar; }
  QComboBox* ShoppingCombo() const { return cmbShopping; }
  QWidget* ProgressPanel() const { return FProgressPanel; }
  // One tick of the 50 ms load-progress timer and of the 1 s refresh timer.
  void LoadProgressTick();
  void RefreshTimerTick();
  void SetCalendarVisible(bool visible);
  // Day files were written or removed: the calendar's marks follow.
  void DataOnDiskChanged();
  // The channel's column becomes the first visible one (also once the channel
  // arrives, while the same day is shown).
  void ChannelSelected(const std::string& channelID);
  // Selects the channel in the side bar's tree as a click would (its category
  // opens and becomes the shown one); the second also brings the time of day
  // to the top of the active view.
  void SelectChannel(const std::string& channelID);
  void SelectChannelAndJump(const std::string& channelID, TDateTime time);
  // The channels leave both views' shown channels (e.g. after they were
  // deleted); the views refresh once and the tree is repainted.
  void RemoveShownChannels(const std::vector<std::string>& channelIDs);
  // Every non-empty trimmed category of the days' telecasts becomes known to
  // both views; the category boxes are rebuilt when the count changed.
  void AddKnownCategories(const TDaysChannels& days);
  // A column drag in the programme view.
  void ChannelColumnMoved(TTVGuideDisplayStandard* view, TChannel* moved, TChannel* next);
  // Runs a shopping search from the tool bar's combo box and keeps its history.
  void RunShoppingSearch();
  // Rebuilds the five macro submenus of "Suchen" from (id, name) pairs.
  void SetSearchMacros(std::vector<std::pair<int32_t, std::string>> macros);
  QMenu* SearchMacroMenu(int index) const { return FMacroMenus[index]; }

 protected:
  void MinimizeRequested() override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildMenu();
  void Print(bool allChannels);
  // Printing waits for the day (all channels) or the selected group's channels.
  void UpdatePrintActions();
  void CreateHint();
  void BuildInspector();
  QWidget* BuildTopBar();
  void RestoreSections();
  void StoreSectionState(TSection section);
  void AdjustInspectorWidth();
  void UpdateChannelSection();
  void RebuildCategoryBoxes();
  void FilterChanged();
  void UpdateCalendarMarks();
  void OpenHintMenu(const TTeleCasting& copy, int button, int mode);
  void WireParameter();
  void UpdateLabels();
  void UpdateTimeControls();
  void StoreState();
  void ScheduleRefresh();
  void SelectChannelAt(const std::string& channelID, std::optional<TDateTime> time);
  // Runs the pending channel selection once the channel is there to show.
  void ApplyPendingSelection();
  // The columns: the guide's channels in the order they were asked for.
  void SyncChannels();
  // The window rectangle, the side bar and the view the settings file keeps.
  void RestoreState();
  // Also on destruction, which a close does not always precede.
  void StoreWindowRect();
  void RestoreGeometry();
  QAction* Item(QMenu* menu, const QString& caption, const QKeySequence& key, std::function<void()> run);

  TTVGuideWindowHooks FHooks;
  std::unique_ptr<IPictureFetcher> FNoFetcher;
  std::unique_ptr<TfrmTVGuideCoolHintTeleCasting> FHint;
  std::unique_ptr<TThreadCleanCache> FCleaner;
  TTVGuideDisplayStandard* FView = nullptr;
  TTVGuideDisplayNavigator* FNavigatorView = nullptr;
  QStackedWidget* FPages = nullptr;
  QMenuBar* FMenuBar = nullptr;
  TCaptionLabel* FCaption = nullptr;
  QLabel* FDateLabel = nullptr;
  QLabel* FStatus = nullptr;
  THintScrollBox* FInspector = nullptr;
  TTVGuideInspectorBar* FBar = nullptr;
  QWidget* FSections[kSectionCount] = {};
  TTVGuideInspectorBarTreeChannels* FTree = nullptr;
  QPushButton* btnMoreChannels = nullptr;
  TTVGuideInspectorBarCheckboxes* FCategoryBoxes = nullptr;
  int FCategoryCount = -1;
  TWeekNavigatorWidget* FWeekNavigator = nullptr;
  QWidget* FProgressPanel = nullptr;
  QLabel* FProgressCaption = nullptr;
  QProgressBar* FProgressGauge = nullptr;
  QCalendarWidget* FCalendar = nullptr;
  QToolButton* btnCalendar = nullptr;
  QToolButton* btnReminders = nullptr;
  QLabel* lblRecommend = nullptr;
  QAction* actCalendar = nullptr;
  QMenu* FMacroMenus[5] = {};
  QAction* actPrintAll = nullptr;
  QAction* actPrintGroup = nullptr;
  QAction* actHelpIndex = nullptr;
  QComboBox* cmbShopping = nullptr;
  QToolButton* btnShopping = nullptr;
  QPointer<QMenu> FHintMenu;
  int FRefreshTimerTag = -1;
  std::string FDayHints[7];  // the download lines last set on the day buttons
  QLineEdit* edtSearchTelecastingName = nullptr;
  QCheckBox* chkSearchDescription = nullptr;
  QCheckBox* chkHideEmptyChannels = nullptr;
  QRadioButton* rbRange = nullptr;
  QRadioButton* rbDayTime = nullptr;
  QCheckBox* chkFrom = nullptr;
  QCheckBox* chkTo = nullptr;
  QLineEdit* edtTimeFrom = nullptr;
  QLineEdit* edtTimeTo = nullptr;
  QCheckBox* chkBlocks[5] = {};
  std::vector<QWidget*> FDateControls;
  QToolButton* btnShowInspectorBar = nullptr;
  QToolButton* btnStandardOrNavigator = nullptr;
  QAction* actStandard = nullptr;
  QAction* actNavigator = nullptr;
  QTimer* FRefreshTimer = nullptr;
  QTimer* FProgressTimer = nullptr;

  TTVGuide* FGuide = nullptr;
  TTVGuideParameter FParameter;
  TDateTime FDate = 0;
  TDateTime FCalendarDate = 0;
  TDateTime FLastRepaint = 0;
  TDateTime FLastFrom = 0, FLastTo = 23.0 / 24 + 59.0 / 1440;
  int32_t FCategory = kNoCategory;
  bool FUpdating = false;
  bool FRefreshPending = false;
  bool FNavigator = false;
  bool FCloseConfirmed = false;  // "&Ja" given: the next close goes through
  bool FHadData = false;  // the shown day had channels at its last refresh
  int FRefreshCount = 0;
  std::vector<std::string> FWithoutData;
  THashedStringListWithOutSorting FRemovedChannels{TDuplicates::dupIgnore, TStringCase::Insensitive};
  std::string FPendingChannel;  // selected, not shown yet
  std::optional<TDateTime> FPendingTime;
  TDateTime FPendingDate = 0;
};
