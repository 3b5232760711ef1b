/*
 * Main guide window: a menu bar and top bar over a side column (calendar and inspector) and a
 * right column with the date bar, the grid and navigator views stacked as pages, and the week
 * navigator with a load gauge. ShowGuide binds a guide and a day; until then FGuide is null and
 * RefreshView, ScheduleRefresh and SyncChannels do nothing. Channel arrivals call ScheduleRefresh,
 * so several of them in one event-loop turn cost one FlushRefresh, which syncs the shown channels
 * into the grid's filter and redisplays. The grid's filter is the master: the navigator gets a
 * copy of it before it displays. Each hook in FHooks is checked before use, and an unset one
 * leaves its feature off or falls back to a default.
 */
#include "display/window/FormTVGuide.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "core/FileUtils.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "display/hint/FormTVGuideCoolHintTeleCasting.h"
#include "display/hint/TVGuidePictureCache.h"
#include "display/sidebar/ChannelTreeView.h"
#include "display/sidebar/InspectorBar.h"
#include "display/sidebar/WeekNavigatorWidget.h"
#include "display/views/TVGuideDayLayout.h"
#include "display/views/TVGuideDisplayNavigator.h"
#include "display/views/TVGuideDisplayStandard.h"
#include "display/views/TVGuideMenus.h"
#include "display/views/TVGuideViewSettings.h"
#include "display/window/FormTVGuideParts.h"
#include "display/window/TVGuideWindowRules.h"
#include "shell/settings/IniFileMediaManager.h"

namespace tvguidewindow {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Null when no settings manager exists; every caller checks before writing a setting.
TIniFileSectionTVGuide* Settings() {
  return IniFileMediaManagerExists() ? &IniFileMediaManager().TVGuide() : nullptr;
}

QDate QDateOf(TDateTime date) {
  const TDateParts d = DecodeDate(date);
  return QDate(d.year, d.month, d.day);
}

}  // namespace tvguidewindow

using namespace tvguidewindow;

namespace {

// Without a picture server nothing is fetched; cached pictures still show.
class TNoPictureFetcher : public IPictureFetcher {
 public:
  // Starts no transfer and drops the completion callback, so it is never called.
  std::unique_ptr<IPictureTransfer> Start(const std::string&, std::function<void(bool, std::string)>) override {
    return nullptr;
  }
};

}  // namespace

TfrmTVGuide::TfrmTVGuide(TTVGuideWindowHooks hooks, QWidget* parent)
    : TfrmOrvanoCustomBase(parent), FHooks(std::move(hooks)) {
  setObjectName("frmTVGuide");
  // The clock lambdas below call FHooks.Now without checking it, so the system clock fills in when
  // no clock is given.
  if (!FHooks.Now) FHooks.Now = &Now;
  setWindowTitle("Quovix");
  auto* outer = new QVBoxLayout(ClientPanel());
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  FMenuBar = new QMenuBar(ClientPanel());
  FMenuBar->setStyleSheet(
      "QMenuBar { background: white; } QMenuBar::item:selected { background: rgb(236,236,236); }"
      "QMenu { background: white; } QMenu::item:selected { background: rgb(212,220,230); color: black; }"
      "QMenu::item:disabled { color: rgb(172,169,153); }");
  outer->addWidget(FMenuBar);
  outer->addWidget(BuildTopBar());

  auto* body = new QHBoxLayout();
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  auto* side = new QVBoxLayout();
  side->setContentsMargins(0, 0, 0, 0);
  side->setSpacing(0);
  FCalendar = new QCalendarWidget(ClientPanel());
  FCalendar->setObjectName("calTVGuide");
  FCalendar->setFirstDayOfWeek(Qt::Monday);
  FCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  FCalendar->setGridVisible(false);
  // A German locale gives the calendar German month and weekday names.
  FCalendar->setLocale(QLocale(QLocale::German, QLocale::Germany));
  // Red is for the days with data, so weekends look like other days.
  for (Qt::DayOfWeek d : {Qt::Saturday, Qt::Sunday}) FCalendar->setWeekdayTextFormat(d, QTextCharFormat());
  // The calendar starts hidden, which is why ShowGuide updates its marks only while it is visible.
  FCalendar->hide();
  side->addWidget(FCalendar);
  FInspector = new THintScrollBox(ClientPanel());
  FInspector->setObjectName("scrlbxInspectorBar");
  // The inspector's own content is placed by BuildInspector; the horizontal bar is off, so only
  // its vertical scroll bar changes its width.
  FInspector->AutoScrollInViewActiveComponent = false;
  FInspector->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FInspector->setFrameShape(QFrame::NoFrame);
  FInspector->setStyleSheet("THintScrollBox, THintScrollBox > QWidget > QWidget { background: rgb(223,223,226); }");
  side->addWidget(FInspector, 1);
  body->addLayout(side);

  auto* right = new QVBoxLayout();
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  // The date bar: the shown date, and on its right the day's load state.
  auto* dateBar = new QWidget(ClientPanel());
  dateBar->setObjectName("pnlDate");
  dateBar->setAttribute(Qt::WA_StyledBackground);
  dateBar->setStyleSheet("#pnlDate { background: rgb(23,65,95); } QLabel { color: white; padding: 3px 6px; }");
  auto* dl = new QHBoxLayout(dateBar);
  dl->setContentsMargins(0, 0, 0, 0);
  FDateLabel = new QLabel(dateBar);
  FDateLabel->setObjectName("lblDate");
  FDateLabel->setTextFormat(Qt::PlainText);
  FDateLabel->setStyleSheet("QLabel { font-weight: bold; }");
  FStatus = new QLabel(dateBar);
  FStatus->setObjectName("lblStatus");
  FStatus->setTextFormat(Qt::PlainText);
  dl->addWidget(FDateLabel, 1);
  dl->addWidget(FStatus);
  right->addWidget(dateBar);
  FView = new TTVGuideDisplayStandard(ClientPanel());
  FView->setObjectName("vstProgramm");
  // A click on an empty grid asks for programme data; the navigator does the same below.
  FView->OnEmptyViewClick = [this](TTVGuideDisplayStandard*) {
    if (FHooks.UpdateProgrammeData) FHooks.UpdateProgrammeData();
  };
  FView->OnChannelColumnMoved = [this](TTVGuideDisplayStandard* view, TChannel* moved, TChannel* next) {
    ChannelColumnMoved(view, moved, next);
  };
  FNavigatorView = new TTVGuideDisplayNavigator(ClientPanel());
  FNavigatorView->setObjectName("vstNavigator");
  // One clock for the window, both views and the hint.
  FView->SetClock([this] { return FHooks.Now(); });
  FNavigatorView->SetClock([this] { return FHooks.Now(); });
  FNavigatorView->OnEmptyViewClick = [this](TTVGuideDisplayNavigator*) {
    if (FHooks.UpdateProgrammeData) FHooks.UpdateProgrammeData();
  };
  // The window copies the grid's filter into the navigator: the blocks' state lives there.
  FNavigatorView->OnBlocksToggled = [this](TTVGuideDisplayNavigator*, TRowSet expanded) {
    FView->Filter().ExpandedBlocks = expanded;
  };
  FPages = new QStackedWidget(ClientPanel());
  FPages->addWidget(FView);           // "Standardansicht"
  FPages->addWidget(FNavigatorView);  // "Navigator"
  right->addWidget(FPages, 1);

  // Under the views: the week navigator and, while a category loads, its progress.
  auto* bottom = new QHBoxLayout();
  bottom->setContentsMargins(4, 3, 4, 3);
  // Today is worked out again on each call, with the settings read afresh, so a change between the
  // TV day and the calendar day takes effect without rebuilding the widget.
  FWeekNavigator = new TWeekNavigatorWidget(ClientPanel(), [this] { return DisplayToday(FHooks.Now(), TTVGuideViewSettings::Current()); });
  FWeekNavigator->setObjectName("pnlWeekNavigator");
  FWeekNavigator->setFixedSize(FWeekNavigator->sizeHint());
  FWeekNavigator->OnDateChosen = [this](TWeekNavigatorWidget*, TDateTime date) {
    // The calendar takes the date and its change goes to the handler.
    FCalendarDate = DateOf(date);
    {
      // The blocker keeps the calendar's own signals quiet during this programmatic change, so the
      // handler is reached only by the SelectDate call below.
      const QSignalBlocker b(FCalendar);
      FCalendar->setSelectedDate(QDateOf(FCalendarDate));
    }
    if (FHooks.SelectDate) FHooks.SelectDate(TTVGuideDateControl::Calendar);
  };
  // These controls are the ones SetBusy and EnableDateNavigation switch on and off together.
  FDateControls.push_back(FWeekNavigator);
  FDateControls.push_back(FCalendar);
  bottom->addWidget(FWeekNavigator);
  bottom->addSpacing(12);
  FProgressPanel = new QWidget(ClientPanel());
  FProgressPanel->setObjectName("pnlLoadProgress");
  auto* pl = new QHBoxLayout(FProgressPanel);
  pl->setContentsMargins(0, 0, 0, 0);
  FProgressCaption = new QLabel(FProgressPanel);
  FProgressCaption->setTextFormat(Qt::PlainText);
  // A caption never widens the window: it shows whole where there is room and
  // is cut where there is not.
  FProgressCaption->setMinimumWidth(1);
  FProgressGauge = new QProgressBar(FProgressPanel);
  FProgressGauge->setTextVisible(false);
  FProgressGauge->setFixedSize(160, 14);
  pl->addWidget(FProgressCaption);
  pl->addWidget(FProgressGauge);
  // Hidden until LoadProgressTick sees a load that has not finished.
  FProgressPanel->hide();
  bottom->addWidget(FProgressPanel);
  bottom->addStretch(1);
  right->addLayout(bottom);
  body->addLayout(right, 1);
  outer->addLayout(body, 1);

  BuildInspector();
  BuildMenu();
  // CreateHint wires FView's and FNavigatorView's callbacks and scroll bars, so it must follow
  // their creation above.
  CreateHint();
  connect(btnShowInspectorBar, &QToolButton::toggled, this, [this](bool on) {
    FInspector->setVisible(on);
    // The inspector's visibility is saved at once, not just when the window closes.
    if (auto* s = Settings()) s->SetShowInspectorBar(on);
  });
  connect(btnStandardOrNavigator, &QToolButton::clicked, this, [this] { SwitchView(!FNavigator); });
  connect(FCalendar, &QCalendarWidget::clicked, this, [this](QDate d) {
    // The clicked date is kept in FCalendarDate; the SelectDate hook is expected to read it from
    // there.
    FCalendarDate = EncodeDate(d.year(), d.month(), d.day());
    if (FHooks.SelectDate) FHooks.SelectDate(TTVGuideDateControl::Calendar);
  });
  connect(FCalendar, &QCalendarWidget::currentPageChanged, this, [this] { UpdateCalendarMarks(); });

  FRefreshTimer = new QTimer(this);
  // The one-second tick repaints for the clock and polls the week navigator style; the 50 ms tick
  // below polls load progress and day hints.
  FRefreshTimer->setInterval(1000);
  connect(FRefreshTimer, &QTimer::timeout, this, [this] { RefreshTimerTick(); });
  FRefreshTimer->start();
  FProgressTimer = new QTimer(this);
  FProgressTimer->setInterval(50);
  connect(FProgressTimer, &QTimer::timeout, this, [this] { LoadProgressTick(); });
  FProgressTimer->start();

  // RestoreState runs before UpdateLabels, so the first labels use the restored state; FDate is
  // still 0 here, so the caption shows today and the date label stays empty.
  RestoreState();
  UpdateLabels();
}

void TfrmTVGuide::CreateHint() {
  std::string folder;
  // Defaults when there is no settings object: 100 files, 1000 KB and images shown.
  int maxCount = 100, maxKB = 1000;
  bool images = true;
  if (auto* s = Settings()) {
    maxCount = s->ImageCacheMaxFileCount();
    maxKB = s->ImageCacheMaxFileSizeInKB();
    images = s->ShowImagesInHint();
    if (const auto f = PictureCacheFolder(s->ImageCacheDirectory(), ProgramFolder())) {
      std::string why;
      // When the folder cannot be prepared, `folder` stays empty, so the hint gets no disk cache
      // and no cleaner thread is created further down.
      if (!PreparePictureCacheFolder(*f, why)) {
        // No disk cache then; pictures still load from the server, and a
        // folder of the user's own files is neither written nor cleaned.
        if (FHooks.Log) FHooks.Log("Bilder-Cache nicht verwendet: " + *f + ": " + why, 1);
      } else {
        folder = *f;
      }
    } else if (FHooks.Log) {
      FHooks.Log("Bilder-Cache abgelehnt: " + s->ImageCacheDirectory(), 1);
    }
  }
  IPictureFetcher* fetcher = FHooks.Pictures;
  if (fetcher == nullptr) {
    FNoFetcher = std::make_unique<TNoPictureFetcher>();
    fetcher = FNoFetcher.get();
  }
  FHint = std::make_unique<TfrmTVGuideCoolHintTeleCasting>(*fetcher, folder, maxCount, images,
                                                             FHooks.ImageBaseAddress);
  FHint->SetMinTextWidth(135);
  FHint->SetMaxTextWidth(284);
  FHint->Now = [this] { return FHooks.Now(); };
  // Each hint button callback is set only when its hook exists.
  if (FHooks.SetUpReminder) FHint->OnReminder = FHooks.SetUpReminder;
  if (FHooks.AddFavourite) FHint->OnFavourite = FHooks.AddFavourite;
  if (FHooks.RecommendTelecast) FHint->OnRecommend = FHooks.RecommendTelecast;
  if (!folder.empty()) FCleaner = std::make_unique<TThreadCleanCache>(folder, maxCount, maxKB);
  FView->SetHintImagesEnabled(images);
  FView->OnOpenHint = [this](TTVGuideDisplayStandard*, TTeleCasting* telecast, QRect globalRect, QPoint) {
    // A null telecast opens nothing; otherwise the hint shows 4 pixels below the telecast's
    // rectangle, for the day the window shows.
    if (telecast == nullptr) return;
    FHint->ShowAt(*telecast, FDate, QPoint(globalRect.left(), globalRect.bottom() + 4));
  };
  FView->OnHideHint = [this](TTVGuideDisplayStandard*) { FHint->hide(); };
  // A mouse press on the hint's title opens the grid's telecast menu for the hint's copy, at the
  // press point.
  FHint->OnTitleMouseDown = [this](const TTeleCasting& copy, QPoint at) { FView->TelecastMenuAt(at, copy); };
  // Scrolling moves the title away from the hint.
  for (QAbstractScrollArea* area : {static_cast<QAbstractScrollArea*>(FView),
                                    static_cast<QAbstractScrollArea*>(FNavigatorView)})
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
      connect(bar, &QScrollBar::valueChanged, FHint.get(), &QWidget::hide);
  FView->OnHintImagesChanged = [this](TTVGuideDisplayStandard*, bool on) {
    FHint->SetImagesEnabled(on);
    if (auto* s = Settings()) s->SetShowImagesInHint(on);
  };
  // WireParameter runs here for the first parameter; ShowGuide rebuilds FParameter from the guide
  // and runs it again.
  WireParameter();
  // The drop-down buttons open their search menus below the button.
  if (FHooks.Research && !FHooks.ResearchNames.empty())
    FHint->OnResearch = [this](const TTeleCasting& copy) { OpenHintMenu(copy, hbResearch, 0); };
  if (FHooks.ShopSearch) {
    FHint->OnEbay = [this](const TTeleCasting& copy) { OpenHintMenu(copy, hbEbay, kShopModeEbay); };
    FHint->OnAmazon = [this](const TTeleCasting& copy) { OpenHintMenu(copy, hbAmazon, kShopModeAmazon); };
    FHint->OnShopping = [this](const TTeleCasting& copy) { OpenHintMenu(copy, hbShopping, kShopModeShopping); };
  }
}

// Puts the window's hooks on top of whatever FParameter already holds.
void TfrmTVGuide::WireParameter() {
  if (FHooks.SetUpReminder)
    FParameter.OnSetReminder = [this](TTVGuideSender, const TTeleCasting& copy, TDateTime day) {
      FHooks.SetUpReminder(copy, day);
    };
  // Cleared first, so the guide's relayed callback from FromCallbacks never stays active: the
  // entry exists only while the window's own hook exists.
  FParameter.OnAddFavorite = nullptr;
  if (FHooks.AddFavourite)
    FParameter.OnAddFavorite = [this](TTVGuideSender, TTeleCasting* t) {
      // A null telecast is dropped rather than dereferenced.
      if (t) FHooks.AddFavourite(*t);
    };
  FParameter.OnRecommendTeleCasting = nullptr;
  if (FHooks.RecommendTelecast)
    FParameter.OnRecommendTeleCasting = [this](TTVGuideSender, TTeleCasting* t) {
      if (t) FHooks.RecommendTelecast(*t);
    };
  // The telecast menus' shop and web searches open their pages in the browser.
  if (FHooks.ShopSearch)
    FParameter.OnShopSearch = [this](TTVGuideSender, const std::string& text, int mode) { FHooks.ShopSearch(text, mode); };
  if (FHooks.Research) {
    FParameter.ResearchServiceNames = FHooks.ResearchNames;
    FParameter.OnResearch = [this](TTVGuideSender, int index, const std::string& text) { FHooks.Research(index, text); };
  }
}

TfrmTVGuide::~TfrmTVGuide() { StoreWindowRect(); }

void TfrmTVGuide::resizeEvent(QResizeEvent* event) {
  TfrmOrvanoCustomBase::resizeEvent(event);
  // A taller or shorter bar may need its scroll bar, and so a wider width.
  QTimer::singleShot(0, this, [this] { AdjustInspectorWidth(); });
}

void TfrmTVGuide::keyPressEvent(QKeyEvent* event) {
  // Escape only hides the hint, then goes on to the base class as usual.
  if (event->key() == Qt::Key_Escape && FHint) FHint->hide();
  TfrmOrvanoCustomBase::keyPressEvent(event);
}

// Called every 50 ms: updates the print actions, shows the load state of the current category, and
// refreshes the week buttons' day hints.
void TfrmTVGuide::LoadProgressTick() {
  UpdatePrintActions();
  if (FHooks.LoadProgress && FGuide != nullptr) {
    const TTVGuideLoadProgress p = FHooks.LoadProgress(FCategory);
    // A finished load hides the gauge; with Maximum 0 and Position 0 it stays hidden. At Position
    // 3 of Maximum 10 it shows the caption and a 30 percent gauge.
    if (p.Position >= p.Maximum) {
      FProgressPanel->hide();
    } else {
      FProgressCaption->setText(Q(p.Caption));
      FProgressGauge->setRange(0, std::max(1, p.Maximum));
      FProgressGauge->setValue(p.Position);
      FProgressPanel->show();
      FProgressPanel->raise();
    }
  }
  if (FHooks.DayHint) {
    const TWeekNavigator& n = FWeekNavigator->Navigator();
    // Seven days from the shown week's start; FDayHints caches the last line of each, and
    // ShowGuide clears the cache after SetDate rewrote the buttons.
    for (int i = 0; i < 7; ++i) {
      // Only a changed line touches the button (and repaints it).
      std::string text = FHooks.DayHint(n.WeekStart() + i);
      if (text == FDayHints[i]) continue;
      FWeekNavigator->SetDayHintLine("download", text, n.WeekStart() + i);
      FDayHints[i] = std::move(text);
    }
  }
}

void TfrmTVGuide::RefreshTimerTick() {
  if (isVisible()) {
    const TDateTime now = FHooks.Now();
    // Finished telecasts turn grey and the now line moves with time: at most one repaint a minute.
    const TTVGuideViewSettings& s = FView->Settings();
    // 1.0/1440 is one minute expressed in days. Nothing repaints when neither graying nor the now
    // line could change with time.
    if (now - FLastRepaint >= 1.0 / 1440 && (s.FinishedTelecastingGrayed || s.ShowNowLine)) {
      FView->viewport()->update();
      FNavigatorView->viewport()->update();
      FLastRepaint = now;
    }
  }
  // The week navigator style is polled; FRefreshTimerTag holds the last style seen, and a change
  // redraws the outer hints once.
  const int style = Settings() != nullptr ? Settings()->WeekNavigatorStyle() : 0;
  if (style != FRefreshTimerTag) {
    FRefreshTimerTag = style;
    FWeekNavigator->RefreshOuterHints();
  }
}

void TfrmTVGuide::OpenHintMenu(const TTeleCasting& copy, int button, int mode) {
  // The hint's drop-down: below its button; a second click closes it.
  const bool wasOpen = FHintMenu && FHintMenu->isVisible() && FHintMenu->property("button").toInt() == button;
  if (FHintMenu) FHintMenu->close();
  if (wasOpen) return;
  if (!FHintMenu) {
    FHintMenu = new QMenu(this);
    // With delete-on-close off, the menu object survives each close and is reused, emptied by
    // clear().
    FHintMenu->setAttribute(Qt::WA_DeleteOnClose, false);
  }
  FHintMenu->clear();
  // The property records which button opened the menu, for the second-click test above.
  FHintMenu->setProperty("button", button);
  const std::vector<TTVGuideSubmenuItem> items = BuildSearchSubmenu(copy);
  auto fill = [](QMenu* menu, const std::vector<TTVGuideSubmenuItem>& entries, std::function<void(const std::string&)> run) {
    for (const TTVGuideSubmenuItem& item : entries) {
      if (item.Separator) {
        menu->addSeparator();
        continue;
      }
      QAction* a = menu->addAction(Q(item.Caption));
      // `run` and the item's text are copied into the action's slot because the action fires long
      // after this call returns.
      QObject::connect(a, &QAction::triggered, menu, [run, text = item.Text] { run(text); });
    }
  };
  if (button == hbResearch) {
    // One submenu per research service, each holding the same search items; the service's index is
    // captured so the chosen item goes to that service.
    for (size_t i = 0; i < FHooks.ResearchNames.size(); ++i) {
      QMenu* sub = FHintMenu->addMenu(Q(Format("In %s suchen nach...", {MenuCaptionOf(FHooks.ResearchNames[i])})));
      fill(sub, items, [this, index = static_cast<int>(i)](const std::string& text) {
        // The hook is checked again when the item fires, not only when the menu was built.
        if (FHooks.Research) FHooks.Research(index, text);
      });
    }
  } else {
    fill(FHintMenu, items, [this, mode](const std::string& text) {
      if (FHooks.ShopSearch) FHooks.ShopSearch(text, mode);
    });
  }
  const TImageExAsButton* b = FHint->Button(static_cast<THintButtonIndex>(button));
  // The menu opens at the button's bottom-left corner, in global coordinates.
  FHintMenu->popup(b->mapToGlobal(QPoint(0, b->height())));
}

void TfrmTVGuide::SwitchView(bool navigator) {
  FNavigator = navigator;
  // Page 0 is the grid and page 1 the navigator, as added in the constructor; the button shows the
  // view it switches to.
  FPages->setCurrentIndex(navigator ? 1 : 0);
  actStandard->setChecked(!navigator);
  actNavigator->setChecked(navigator);
  btnStandardOrNavigator->setText(navigator ? "Standard" : "Navigator");
  btnStandardOrNavigator->setIcon(ToolIcon(navigator ? TToolGlyph::Standard : TToolGlyph::Navigator));
  btnStandardOrNavigator->setToolTip(navigator ? "Zur Programmansicht wechseln" : "Zur Navigator-Ansicht wechseln");
  if (auto* s = Settings()) {
    try {
      s->SetShowProgramNavigator(navigator);
    } catch (...) {
      // The view still switches when the settings file cannot be written.
    }
  }
  if (FHint) FHint->hide();
  // RefreshView redisplays the newly active view and jumps to now as a refresh does.
  RefreshView();
}

void TfrmTVGuide::DisplayActiveView() {
  if (FNavigator) {
    // The navigator gets the grid's filter afresh before each display, so filter changes made on
    // the grid reach it.
    FNavigatorView->Filter().Assign(FView->Filter());
    FNavigatorView->Display();
  } else {
    FView->Display();
  }
}

void TfrmTVGuide::ShowGuide(TTVGuide& guide, TDateTime date) {
  // Pop-ups point into the old day: they close first (dialogs work on copies).
  if (QMenu* popup = FView->ContextPopup()) popup->close();
  if (FHint) FHint->hide();
  FGuide = &guide;
  FDate = DateOf(date);
  // A pending channel selection is kept only when the new day is the one it was made for.
  if (FDate != FPendingDate) FPendingChannel.clear();  // a selection belongs to its day
  FCalendarDate = FDate;
  // The parameter is rebuilt from the new guide's callbacks, then the window's hooks go on top.
  FParameter = TTVGuideParameter::FromCallbacks(guide.Parameter());
  WireParameter();
  // Clearing the flag turns any FlushRefresh already queued into a no-op, since this call displays
  // everything itself.
  FRefreshPending = false;
  auto* settings = Settings();
  // Without category memory, each day starts with no known and no excluded categories.
  if (settings != nullptr && !settings->CategoryMemory()) {
    FView->Filter().KnownCategories().Clear();
    FView->Filter().ExcludedCategories().Clear();
  }
  // FUpdating stays up while the sections, check boxes, channel tree, search text and time filter
  // are restored, and comes down before SyncChannels.
  FUpdating = true;
  RestoreSections();
  if (settings != nullptr) {
    // Blockers keep restoring the check boxes from firing their change handlers.
    const QSignalBlocker a(chkSearchDescription), b(chkHideEmptyChannels);
    chkSearchDescription->setChecked(settings->FilterTelecastingDescription());
    chkHideEmptyChannels->setChecked(settings->FilterHideEmptyChannels());
  }
  // The user's channel tree decides the columns and their order.
  if (FHooks.EditableChannelData) {
    // The tree's selected category becomes the category whose load progress the window shows.
    FTree->Fill(FHooks.EditableChannelData(), false);
    FCategory = FTree->SelectedCategoryId();
    UpdateChannelSection();
  }
  ApplySearchText();
  ApplyTimeFilter();
  FUpdating = false;
  SyncChannels();
  RebuildCategoryBoxes();
  FWeekNavigator->SetDate(FDate);
  for (std::string& hint : FDayHints) hint.clear();  // SetDate wrote the buttons' lines anew
  {
    const QSignalBlocker b(FCalendar);
    FCalendar->setSelectedDate(QDateOf(FDate));
  }
  if (FCalendar->isVisible()) UpdateCalendarMarks();
  // FHadData records whether the first day already has channels; FlushRefresh uses it to jump to
  // now when the first channels arrive later.
  FHadData = guide.Days().DayCount() > 0 && guide.Days().Day(0)->Count() > 0;
  // The grid shows the day first, so the navigator is given the filter as the grid left it.
  FView->ShowDay(&guide.Days(), FParameter, false, FDate);
  FNavigatorView->Filter().Assign(FView->Filter());
  FNavigatorView->ShowDay(&guide.Days(), FParameter, false, FDate);
  ++FRefreshCount;
  // The jump to now comes before the pending selection, so a selected channel is scrolled to last.
  JumpToNow(TimeOf(FHooks.Now()));
  ApplyPendingSelection();
  UpdateLabels();
}

void TfrmTVGuide::RefreshView() {
  if (FGuide == nullptr) return;
  FRefreshPending = false;
  DisplayActiveView();
  ++FRefreshCount;
  const TTVGuideViewSettings settings = TTVGuideViewSettings::Current();
  const TDateTime now = FHooks.Now();
  // With the TV day, a refresh always jumps to now; with midnight to midnight, only when the shown
  // date is today, so a past or future day keeps its scroll position.
  if (!settings.DayIsMidnightTillMidnight || DisplayToday(now, settings) == FDate) JumpToNow(TimeOf(now));
  ApplyPendingSelection();
  UpdateLabels();
}

void TfrmTVGuide::JumpToNow(TDateTime timeOfDay) {
  // The navigator centres the row for the time; the grid jumps to the time block JumpToNowBlock
  // picks for it.
  if (FNavigator)
    FNavigatorView->JumpToTime(timeOfDay);
  else
    FView->JumpToTimeBlock(JumpToNowBlock(timeOfDay));
}

void TfrmTVGuide::ScheduleRefresh() {
  // Channels arriving during one turn of the event loop cost one refresh.
  if (FRefreshPending || FGuide == nullptr) return;
  FRefreshPending = true;
  // The queued call runs in a later event-loop turn, after the channels of this turn have all
  // arrived.
  QTimer::singleShot(0, this, [this] { FlushRefresh(); });
}

void TfrmTVGuide::FlushRefresh() {
  // ShowGuide or ClearDisplay may have cleared the flag since it was queued; then there is nothing
  // left to do.
  if (!FRefreshPending) return;
  FRefreshPending = false;
  SyncChannels();
  DisplayActiveView();
  ++FRefreshCount;
  FTree->viewport()->update();  // channels without data turn grey
  // The first channels of a day: show the current block as ShowGuide would have.
  const bool hasData = FGuide->Days().DayCount() > 0 && FGuide->Days().Day(0)->Count() > 0;
  // Jumps only on the change from an empty first day to one with data, never on later refreshes.
  if (!FHadData && hasData) JumpToNow(TimeOf(FHooks.Now()));
  FHadData = hasData;
  ApplyPendingSelection();
  UpdateLabels();
}

void TfrmTVGuide::SyncChannels() {
  if (FGuide == nullptr) return;
  TTVGuideFilter& f = FView->Filter();
  // Without the user's channel tree the guide's own channels are the columns.
  const bool byTree = FTree->Model().ChannelData() != nullptr;
  // Without a tree, ShownChannels is rebuilt on each sync: the expected channels, then every
  // channel of every day, and finally the channels the user removed are taken out again.
  if (!byTree) {
    f.ShownChannels().Clear();
    for (const std::string& id : FGuide->ExpectedChannels()) f.ShownChannels().Add(id);
  }
  for (const TChannelsList* list : FGuide->Days())
    for (TChannel* channel : *list) {
      if (!byTree) f.ShownChannels().Add(channel->Name());
      if (FHooks.ChannelDisplayName) {
        const std::string name = FHooks.ChannelDisplayName(channel->Name());
        // An empty display name leaves the channel's current name unchanged; names are applied
        // with or without a tree.
        if (!name.empty()) channel->SetDisplayName(name);
      }
    }
  if (!byTree)
    for (const std::string& id : FRemovedChannels.Strings()) {
      const int i = f.ShownChannels().IndexOf(id);
      if (i >= 0) f.ShownChannels().Delete(i);
    }
  AddKnownCategories(FGuide->Days());
}

void TfrmTVGuide::TakeOverChannels(TTVGuide& guide) {
  // Calls for any guide other than the shown one are ignored, here and in AddChannel.
  if (&guide == FGuide) ScheduleRefresh();
}

void TfrmTVGuide::AddChannel(TTVGuide& guide, int32_t, const std::string&) {
  if (&guide == FGuide) ScheduleRefresh();
}

void TfrmTVGuide::ShowCategory(int32_t categoryID) {
  FCategory = categoryID;
  ScheduleRefresh();
}

void TfrmTVGuide::MarkChannelsWithoutData(const std::vector<std::string>& channelIDs) {
  FWithoutData = channelIDs;
  // A pending selection of a channel without data is dropped, so it is never applied to that
  // channel.
  for (const std::string& id : channelIDs)
    if (SameText(id, FPendingChannel)) FPendingChannel.clear();
  ScheduleRefresh();
}

void TfrmTVGuide::ScrollToNow() { JumpToNow(TimeOf(FHooks.Now())); }

void TfrmTVGuide::SetBusy(bool busy) {
  // While busy, date navigation is off as well, so no other day can be chosen during the work.
  setCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor);
  EnableDateNavigation(!busy);
}

void TfrmTVGuide::EnableDateNavigation(bool enable) {
  for (QWidget* w : FDateControls) w->setEnabled(enable);
  FWeekNavigator->SetNavigatorEnabled(enable);
}

void TfrmTVGuide::ShowLoading() { FStatus->setText("TV-Programm wird geladen..."); }

void TfrmTVGuide::ClearDisplay() {
  // FGuide goes null first, so refreshes queued or arriving meanwhile do nothing.
  FGuide = nullptr;
  // The channel data is about to go: the tree lets go of it first.
  FTree->Fill(nullptr, false);
  FRefreshPending = false;
  // Both views are emptied, with the flag set to true, while the date they showed is kept.
  FView->ShowDay(nullptr, FParameter, true, FDate);
  FNavigatorView->ShowDay(nullptr, FParameter, true, FDate);
}

// Only the grid's painting is suspended.
void TfrmTVGuide::SuspendUpdates(bool suspend) { FView->setUpdatesEnabled(!suspend); }

void TfrmTVGuide::BringToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
  // An open question stays above the window even without a window manager.
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this && modal->isVisible())
    modal->raise();
}

QString TfrmTVGuide::CaptionText() const {
  // Before any day is shown, FDate is 0 and the caption uses today.
  const TDateTime date = FDate != 0 ? FDate : DisplayToday(FHooks.Now(), TTVGuideViewSettings::Current());
  return Q(GuideWindowCaption("Quovix", date));
}

QString TfrmTVGuide::DateLabelText() const {
  // The date label stays empty until a day is shown.
  if (FDate == 0) return {};
  return Q(::DateLabelText(FDate, DisplayToday(FHooks.Now(), TTVGuideViewSettings::Current())));
}

void TfrmTVGuide::UpdateLabels() {
  // Fixed texts only; still escaped, so nothing here is read as markup.
  FCaption->SetParts(CaptionText(), Q(VersionCaptionText(FHooks.Version)));
  // A narrow window shortens the caption; the whole text stays readable on hover.
  FCaption->setToolTip(CaptionText() + "  " + Q(VersionCaptionText(FHooks.Version)));
  FDateLabel->setText(DateLabelText());
  // The status text is asked for only when the hook exists and a day is shown; otherwise it is
  // cleared.
  const std::string status = FHooks.StatusText && FDate != 0 ? FHooks.StatusText(FDate) : std::string();
  FStatus->setText(Q(status));
}

void TfrmTVGuide::MinimizeRequested() {
  // Minimizing goes to the hook when it exists, otherwise the window minimizes itself.
  if (FHooks.Minimize)
    FHooks.Minimize();
  else
    showMinimized();
}

void TfrmTVGuide::closeEvent(QCloseEvent* event) {
  // The question opens and the close waits for its answer; no loop runs in here.
  if (!FCloseConfirmed && FHooks.AskClose) {
    QPointer<TfrmTVGuide> self(this);
    // When AskClose takes over the question it answers true and this close is ignored; a later yes
    // sets FCloseConfirmed and closes again, which then skips the question. The QPointer makes a
    // late answer harmless once the window is gone.
    if (FHooks.AskClose([self](bool yes) {
          if (!self || !yes) return;
          self->FCloseConfirmed = true;
          self->close();
        })) {
      event->ignore();
      return;
    }
  }
  // Reset, so the next close asks again.
  FCloseConfirmed = false;
  StoreState();
  // Channel data is saved on every accepted close, with argument 0, before the Closed hook runs.
  if (FParameter.OnSaveChannelData) FParameter.OnSaveChannelData(this, 0);
  event->accept();
  if (FHooks.Closed) FHooks.Closed();
}
