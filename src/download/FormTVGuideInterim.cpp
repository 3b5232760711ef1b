/*
 * Plugs a TTVGuideHandler into the program. TInterimView adapts the interim window as the
 * handler's view, and TProgramDialogs routes the handler's questions to the program's dialogs.
 * TTVGuideHandlerShellImpl owns the window, the view, the dialogs, a main-thread dispatcher and
 * the download manager, and builds the handler's environment from them. The handler reports into
 * the view, which rebuilds a category tree of active channels from the first day of the shown
 * guide; button clicks travel the other way through the view's callbacks. TTVGuideHandlerShell
 * forwards the shell's calls to the impl, and RegisterTVGuideHandler installs a factory for it.
 */
#include "FormTVGuideInterim.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>
#include <mutex>
#include <thread>

#include "DialogTVGuideChannels.h"
#include "DialogTVGuidePeriod.h"
#include "FormInterimGuide.h"
#include "FormMessage.h"
#include "IniFileMediaManager.h"
#include "OrvanoTVGuideApplication.h"
#include "QtMainThreadDispatcher.h"
#include "StrUtils.h"
#include "TVGuideHandler.h"
#include "TVGuideHandlerDownloads.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Indexed by DayOfWeek(date) - 1, so DayOfWeek must return 1 to 7 with 1 for Sonntag for the index
// to stay in range.
const char* const kWeekdays[] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};

// The interim window as the handler's view: the day with its status, the quick
// navigation, and the loaded channels by category.
class TInterimView : public ITVGuideHandlerView {
 public:
  explicit TInterimView(TfrmInterimGuide& window) : window_(window) {
    // The client panel's layout must be a QVBoxLayout, because the controls are appended to it.
    auto* layout = qobject_cast<QVBoxLayout*>(window_.ClientPanel()->layout());
    auto* nav = new QHBoxLayout();
    for (auto [caption, control] : {std::pair{"Heute (Jetzt)", TTVGuideDateControl::Today},
                                    {"Morgen", TTVGuideDateControl::Tomorrow},
                                    {"Übermorgen", TTVGuideDateControl::DayAfterTomorrow},
                                    {"Heute in einer Woche", TTVGuideDateControl::InOneWeek},
                                    {"Samstag", TTVGuideDateControl::Saturday}}) {
      auto* b = new QPushButton(caption, window_.ClientPanel());
      // The button is the connection's context, so the connection ends with the button. The
      // callbacks are read at click time, so they can be assigned after construction, as the shell
      // impl does.
      QObject::connect(b, &QPushButton::clicked, b, [this, control] {
        if (onSelect) onSelect(control);
      });
      nav->addWidget(b);
    }
    auto* update = new QPushButton("Aktualisieren", window_.ClientPanel());
    update->setObjectName("btnUpdate");
    QObject::connect(update, &QPushButton::clicked, update, [this] {
      if (onUpdate) onUpdate();
    });
    nav->addWidget(update);
    auto* channels = new QPushButton("Sender...", window_.ClientPanel());
    channels->setObjectName("btnChannels");
    QObject::connect(channels, &QPushButton::clicked, channels, [this] {
      if (onChannels) onChannels();
    });
    nav->addWidget(channels);
    layout->addLayout(nav);
    day_ = new QLabel(window_.ClientPanel());
    day_->setObjectName("lblDay");
    day_->setTextFormat(Qt::PlainText);
    layout->addWidget(day_);
    tree_ = new QTreeWidget(window_.ClientPanel());
    tree_->setObjectName("tvGuideChannels");
    tree_->setHeaderLabels({"Sender", "Sendungen", "Erste Sendung"});
    tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(tree_, 1);
    window_.resize(720, 520);
  }

  // Assigned by the owner after construction; each is tested before use, so while one is unset its
  // button does nothing.
  std::function<void(TTVGuideDateControl)> onSelect;
  std::function<void()> onUpdate;
  std::function<void()> onChannels;
  std::function<std::string(TDateTime)> status;
  // While this is null, Rebuild leaves the tree empty.
  TTVGuideChannelData* channelData = nullptr;

  // Every change the handler reports about the shown guide ends in a full Rebuild; reports about
  // any other guide object are ignored.
  void ShowGuide(TTVGuide& guide, TDateTime date) override {
    guide_ = &guide;
    date_ = date;
    Rebuild();
  }
  void TakeOverChannels(TTVGuide& guide) override {
    if (&guide == guide_) Rebuild();
  }
  void AddChannel(TTVGuide& guide, int32_t, const std::string&) override {
    if (&guide == guide_) Rebuild();
  }
  // Only stores the category and refreshes the day label; the tree is not rebuilt.
  void ShowCategory(int32_t categoryID) override { category_ = categoryID; UpdateDay(); }
  // The ids are kept for Rebuild, which shows "keine Daten" for a channel when either the guide's
  // state or this list marks it as missing.
  void MarkChannelsWithoutData(const std::vector<std::string>& ids) override {
    missing_ = ids;
    Rebuild();
  }
  // These are empty because the view built here has no time axis or search text.
  void ScrollToNow() override {}
  int32_t SelectedCategory() const override { return category_; }
  // The value is only stored and handed back; nothing in this view displays it.
  TDateTime CalendarDate() const override { return calendar_; }
  void SetCalendarDate(TDateTime date) override { calendar_ = date; }
  void SetBusy(bool busy) override { window_.setCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor); }
  void ShowLoading() override { day_->setText("TV-Programm wird geladen..."); }
  void ClearSearchText() override {}
  // Dropping guide_ makes later Rebuilds produce an empty tree until ShowGuide runs again, while
  // UpdateDay keeps using the last date_.
  void ClearDisplay() override {
    tree_->clear();
    guide_ = nullptr;
  }
  void RefreshChannelList() override { Rebuild(); }
  void SuspendUpdates(bool suspend) override { tree_->setUpdatesEnabled(!suspend); }
  bool IsWindowVisible() const override { return window_.isVisible(); }
  void ShowWindow() override { window_.BringToFront(); }
  void BringWindowToFront() override { window_.BringToFront(); }
  void HideWindow() override { window_.hide(); }
  void CloseWindow() override { window_.close(); }

 private:
  // A date_ of 0 means no day is shown yet. The text is the weekday and the formatted date,
  // followed by " - " and the status when the status callback returns any.
  void UpdateDay() {
    if (date_ == 0) return;
    std::string text = std::string(kWeekdays[DayOfWeek(date_) - 1]) + ", " + FormatDate(date_);
    const std::string s = status ? status(date_) : std::string();
    if (!s.empty()) text += " - " + s;
    day_->setText(Q(text));
  }

  // Adds a top-level item for each category of the channel data that has at least one active
  // channel. A channel found in the guide's first day shows its telecast count and its first
  // telecast. Otherwise it shows "keine Daten" when it is known to be missing, else "..." while
  // its data may still arrive. Painting is off during the rebuild.
  void Rebuild() {
    tree_->setUpdatesEnabled(false);
    tree_->clear();
    if (guide_ != nullptr && channelData != nullptr) {
      TCategoryNameList categories;
      channelData->Root().AllInto(categories);
      for (const auto& entry : categories) {
        const TRecTVGuideChannelCategory* c = entry.second;
        TLstTVGuideChannel shown(false);
        c->channels.AddActiveInto(shown, true);
        if (shown.Count() == 0) continue;
        auto* item = new QTreeWidgetItem(tree_);
        item->setText(0, Q(c->NAME));
        for (int i = 0; i < shown.Count(); ++i) {
          const TRecTVGuideChannel* rec = shown.Items(i);
          auto* row = new QTreeWidgetItem(item);
          row->setText(0, Q(rec->DisplayName()));
          // Channel data and loaded day are matched by the channel record's ID.
          const TChannel* loaded = Find(rec->ID);
          if (loaded != nullptr) {
            row->setText(1, QString::number(loaded->Telecasts().Count()));
            if (loaded->Telecasts().Count() > 0) {
              const TTeleCasting* t = loaded->Telecasts().Items(0);
              row->setText(2, Q(FormatTime(t->Zeit()) + " " + t->Titel()));
            }
          } else if (guide_->ChannelState(rec->ID) == kChannelMissing ||
                     std::find(missing_.begin(), missing_.end(), rec->ID) != missing_.end()) {
            row->setText(1, "keine Daten");
          } else {
            row->setText(1, "...");
          }
        }
      }
      tree_->expandAll();
    }
    tree_->setUpdatesEnabled(true);
    UpdateDay();
  }

  // Looks only at the guide's first day and compares each channel's name with the id using
  // SameText; returns null when the guide has no days or nothing matches.
  const TChannel* Find(const std::string& id) const {
    if (guide_->Days().Count() == 0) return nullptr;
    const TChannelsList* day = guide_->Days().Day(0);
    for (int i = 0; i < day->Count(); ++i)
      if (SameText(day->Items(i)->Name(), id)) return day->Items(i);
    return nullptr;
  }

  TfrmInterimGuide& window_;
  QLabel* day_;
  QTreeWidget* tree_;
  // Not owned by the view; ClearDisplay resets it.
  TTVGuide* guide_ = nullptr;
  TDateTime date_ = 0;
  TDateTime calendar_ = 0;
  int32_t category_ = kNoCategory;
  std::vector<std::string> missing_;
};

// Information, and any value outside the three listed cases, falls through to mtInformation.
TMsgDlgType DialogType(TTVGuideMessageKind kind) {
  switch (kind) {
    case TTVGuideMessageKind::Warning:
      return TMsgDlgType::mtWarning;
    case TTVGuideMessageKind::Error:
      return TMsgDlgType::mtError;
    case TTVGuideMessageKind::Information:
      break;
  }
  return TMsgDlgType::mtInformation;
}

// The program's message dialog, the period dialog and "Verfügbare Sender".
class TProgramDialogs : public ITVGuideHandlerDialogs {
 public:
  explicit TProgramDialogs(QWidget* owner) : owner_(owner) {}
  void Message(TTVGuideMessageKind kind, const std::string& text) override {
    TMessageParams p;
    p.text = text;
    p.type = DialogType(kind);
    MessageDlg(p);
  }
  bool Confirm(TTVGuideMessageKind kind, const std::string& text) override {
    TMessageParams p;
    p.text = text;
    // A plain question gets the confirmation icon; warnings and errors keep their own icons.
    p.type = kind == TTVGuideMessageKind::Information ? TMsgDlgType::mtConfirmation : DialogType(kind);
    p.buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
    return MessageDlg(p).result == mrYes;
  }
  // Result 0 is the first caption, so only that button counts as yes; cancelIndex 1 names the
  // second caption as the cancel choice. checked is written whatever the answer.
  bool AskYesNoWithCheck(const std::string& text, bool& checked) override {
    TMessageParams p;
    p.text = text;
    p.type = TMsgDlgType::mtConfirmation;
    p.captions = {"&Ja", "&Nein"};
    p.cancelIndex = 1;
    p.checkCaption = "Dieses Fenster nicht mehr anzeigen";
    const TMessageResult r = MessageDlg(p);
    checked = r.checked;
    return r.result == 0;
  }
  bool AskPeriod(int mode, bool& missingOnly, TDateTime& first, TDateTime& last, std::vector<std::string>& channels,
                 const TTVGuideChannelData& data) override {
    // Passes the arguments in the callee's order, with owner_ as the parent.
    return AskProgrammePeriod(owner_, mode, missingOnly, first, last, channels, data);
  }
  bool ChooseChannels(TTVGuideChannelData& available) override {
    TfrmTVGuideAvailableChannels dialog(available, owner_);
    // Modal; true only when the dialog was accepted.
    return dialog.exec() == QDialog::Accepted;
  }

 private:
  QWidget* owner_;
};

}  // namespace

// Members are built in declaration order: window_, view_, dialogs_, dispatcher_, programs_, then
// handler_. programs_ gets dispatcher_ and an error callback that uses dialogs_, both already
// built. handler_ is created last, in the body, because its environment points at all of them.
class TTVGuideHandlerShellImpl {
 public:
  TTVGuideHandlerShellImpl()
      : window_(OrvanoTVGuideApplication()),
        view_(window_),
        dialogs_(&window_),
        programs_(dispatcher_, [this](const std::string& text) {
          dialogs_.Message(TTVGuideMessageKind::Error, text);
        }) {
    window_.RestoreBounds({});
    TTVGuideHandlerEnvironment env;
    env.view = &view_;
    env.dialogs = &dialogs_;
    env.downloads = &programs_;
    env.poolDownloads = &programs_.PoolSide();
    env.dispatcher = &dispatcher_;
    // Read at each call, so the address is whatever programs_ reports at that moment.
    env.baseAddress = [this] { return programs_.BaseAddress(); };
    env.log = [](const std::string& text, int level) {
      // Logging is skipped when the application object does not exist.
      if (OrvanoTVGuideApplicationExists()) OrvanoTVGuideApplication().Log(text, static_cast<TLogLevel>(level));
    };
    // Nothing is reported without an application or a progress callback. A negative percent sends
    // an indeterminate report whose total and done are pulled later through the callback from the
    // pool's startup progress. A non-negative percent is reported as is, with final passed along.
    env.startupProgress = [this](const std::string& text, int percent, bool final) {
      if (!OrvanoTVGuideApplicationExists() || !OrvanoTVGuideApplication().HasProgressCallback()) return;
      if (percent < 0) {
        OrvanoTVGuideApplication().ReportProgress(
            text, -1, false,
            [this](void*, int32_t& total, int32_t& done) {
              // Dereferences handler_, so this runs only after handler_ is assigned below.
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
    // Start takes the handler's channel data, so it must follow handler creation; its result later
    // decides whether today is fetched or only shown from disk.
    online_ = programs_.Start(handler_->ChannelData());
    view_.channelData = &handler_->ChannelData();
    view_.status = [this](TDateTime d) { return handler_->StatusText(d); };
    view_.onSelect = [this](TTVGuideDateControl c) { handler_->SelectDate(c); };
    view_.onUpdate = [this] { handler_->RequestUpdate(TTVGuideDateControl::Calendar); };
    view_.onChannels = [this] {
      if (handler_->OpenDate(true, handler_->CurrentDate()) == 1) handler_->ReloadChannelData();
    };
  }

  ~TTVGuideHandlerShellImpl() {
    // Workers first (the pool's, then the manager's), then days and windows.
    handler_.reset();
    // Stopped after the handler is gone and before the member destructors free the dispatcher,
    // dialogs and window.
    programs_.Stop();
  }

  TfrmInterimGuide window_;
  TInterimView view_;
  TProgramDialogs dialogs_;
  TQtMainThreadDispatcher dispatcher_;
  TTVGuideHandlerManagerDownloads programs_;
  std::unique_ptr<TTVGuideHandler> handler_;
  bool online_ = false;
};

TTVGuideHandlerShell::TTVGuideHandlerShell() : impl_(std::make_unique<TTVGuideHandlerShellImpl>()) {}
TTVGuideHandlerShell::~TTVGuideHandlerShell() = default;

// Loads the channel data; IsGuideStoreUsable reports whether it is loaded.
void TTVGuideHandlerShell::Initialize() { impl_->handler_->LoadChannelData(); }

// Startup progress is switched on before opening the start date and switched off again only when
// no loading began, so a true result leaves it on.
bool TTVGuideHandlerShell::StartLoading(TDateTime now) {
  TTVGuideHandler& h = *impl_->handler_;
  h.SetStartupProgressShowing(true);
  const bool loading = h.OpenStartDate(now);
  if (!loading) h.SetStartupProgressShowing(false);
  return loading;
}

bool TTVGuideHandlerShell::IsGuideStoreUsable() const { return impl_->handler_->ChannelDataLoaded(); }

void TTVGuideHandlerShell::ShowGuideWindowForToday() {
  impl_->window_.BringToFront();
  TTVGuideHandler& h = *impl_->handler_;
  const TDateTime today = TTVGuideHandler::TVDay(Now());
  // Nothing more to do when today's day is already in the pool and already displayed.
  if (h.Pool().HasDay(today) && h.CurrentDate() == today) return;
  // From the event loop, so the window is up before any question. Without a
  // service configuration nothing can be fetched: the day shows what is on disk.
  if (impl_->online_)
    impl_->dispatcher_.Post([&h] { h.SelectDate(TTVGuideDateControl::Today); });
  else
    impl_->dispatcher_.Post([&h, today] { h.ShowDate(today); });
}

void TTVGuideHandlerShell::ShowGuideWindow() { impl_->window_.BringToFront(); }
void TTVGuideHandlerShell::BringGuideWindowToFront() { impl_->window_.BringToFront(); }
void TTVGuideHandlerShell::HideGuideWindow() { impl_->window_.hide(); }
void TTVGuideHandlerShell::CloseGuideWindow() { impl_->window_.close(); }

// The text and start time are not used; the window comes to the front and the handler shows the
// date.
void TTVGuideHandlerShell::GoToTelecast(const std::string&, TDateTime date, TDateTime) {
  impl_->window_.BringToFront();
  impl_->handler_->ShowDate(date);
}

// Each call of the factory creates a new shell, and with it a new window, handler and download
// manager.
void RegisterTVGuideHandler() {
  ShellSubsystems().guideHandler = [] { return std::make_unique<TTVGuideHandlerShell>(); };
}
