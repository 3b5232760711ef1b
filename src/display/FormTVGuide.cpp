/*
 * The main guide window: a menu bar, a top row of tool buttons with the caption and the price
 * search, a side bar of filter sections, and a stack holding the programme view and the navigator,
 * above a week navigator and a load progress panel. All outside work goes through the optional
 * callbacks in FHooks; a missing hook leaves its control disabled or its action without effect.
 * The owner hands over a day with ShowGuide, reports arriving channels through TakeOverChannels or
 * AddChannel, which ScheduleRefresh folds into one FlushRefresh per event-loop turn, and calls
 * ClearDisplay before the data goes. Every filter control writes into FView's filter, which the
 * navigator copies before it displays. FUpdating marks a grouped change, during which the filter
 * handlers skip their own refreshes.
 */
#include "FormTVGuide.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QTextCharFormat>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "FileUtils.h"
#include "Format.h"
#include "FormOrvanoTVGuidePrint.h"
#include "FormTVGuideCoolHintTeleCasting.h"
#include "IniFileMediaManager.h"
#include "TVGuidePictureCache.h"
#include "StrUtils.h"
#include <QStackedWidget>

#include "TVGuideDisplayNavigator.h"
#include "TVGuideDisplayStandard.h"
#include "TVGuideViewSettings.h"
#include "TVGuideWindowRules.h"
#include "DisplayImages.h"
#include "InspectorBar.h"
#include "ChannelTreeView.h"
#include "OrvanoDat.h"
#include "TVGuideDayLayout.h"
#include "TVGuideMenus.h"
#include "WeekNavigatorWidget.h"

namespace {

// Both directions go through UTF-8, as fromStdString and toStdString do, so the std::string side
// always holds UTF-8 text.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Null when no settings object exists; every caller checks it, so the window also runs without
// settings on built-in defaults.
TIniFileSectionTVGuide* Settings() {
  return IniFileMediaManagerExists() ? &IniFileMediaManager().TVGuide() : nullptr;
}

// The calendar widget needs a QDate; the date is split into year, month and day and rebuilt,
// dropping any time of day.
QDate QDateOf(TDateTime date) {
  const TDateParts d = DecodeDate(date);
  return QDate(d.year, d.month, d.day);
}

enum class TToolGlyph { Bar, Calendar, Reminder, Search, Standard, Navigator };

// The tool buttons' pictures, our own drawings on magenta; the disabled state
// shows the grey copy.
QImage ToolImage(TToolGlyph glyph) {
  // Opaque 16 by 16 image filled with magenta first, so each pixel the glyph leaves untouched
  // carries that fill colour.
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 255));
  QPainter p(&image);
  const QColor ink(23, 65, 95), accent(224, 35, 64);
  p.setPen(QPen(ink, 1));
  switch (glyph) {
    case TToolGlyph::Bar:
      p.fillRect(1, 2, 5, 12, ink);
      p.drawRect(1, 2, 13, 11);
      break;
    case TToolGlyph::Calendar:
      p.fillRect(1, 2, 14, 3, accent);
      p.drawRect(1, 2, 13, 12);
      // Two rows (y 7 and 11) of three 2 by 2 dots (x 3, 7 and 11) form the day grid below the
      // filled header strip.
      for (int y = 7; y <= 11; y += 4)
        for (int x = 3; x <= 11; x += 4) p.fillRect(x, y, 2, 2, ink);
      break;
    case TToolGlyph::Reminder:
      p.setBrush(QColor(255, 214, 80));
      p.drawEllipse(2, 1, 11, 11);
      p.drawLine(7, 6, 7, 3);
      p.drawLine(7, 6, 10, 7);
      p.fillRect(6, 13, 4, 2, ink);
      break;
    case TToolGlyph::Search:
      p.setBrush(Qt::white);
      p.drawEllipse(1, 1, 9, 9);
      p.setPen(QPen(ink, 2));
      p.drawLine(9, 9, 14, 14);
      break;
    case TToolGlyph::Standard:
      // x = 1, 6 and 11 give three outlined columns, 4 wide and 12 high.
      for (int x = 1; x < 15; x += 5) p.drawRect(x, 2, 4, 12);
      break;
    case TToolGlyph::Navigator:
      // y = 2, 6, 10 and 14 give four filled bars, each 2 high.
      for (int y = 2; y < 15; y += 4) p.fillRect(1, y, 14, 2, ink);
      break;
  }
  return image;
}

// Both states come from the same drawing, the disabled one from its grey copy, so a disabled
// button keeps its glyph's shape.
QIcon ToolIcon(TToolGlyph glyph) {
  const QImage image = ToolImage(glyph);
  QIcon icon;
  icon.addPixmap(TransparentPixmap(image), QIcon::Normal);
  icon.addPixmap(TransparentPixmap(GreyImage(image)), QIcon::Disabled);
  return icon;
}

// The link labels of the bar: underlined while the mouse is over them.
QToolButton* LinkLabel(const QString& text, QWidget* parent, std::function<void()> run) {
  // The button is the connection's context object, so the callback goes with the button; autoRaise
  // and the style sheet drop the frame so it reads as a link.
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet("QToolButton { color: rgb(23,65,95); border: none; padding-left: 6px; }"
                   "QToolButton:hover { text-decoration: underline; }");
  QObject::connect(b, &QToolButton::clicked, b, std::move(run));
  return b;
}

// Without a picture server nothing is fetched; cached pictures still show.
class TNoPictureFetcher : public IPictureFetcher {
 public:
  // No transfer is ever started, and the callback is dropped without being called.
  std::unique_ptr<IPictureTransfer> Start(const std::string&, std::function<void(bool, std::string)>) override {
    return nullptr;
  }
};


}  // namespace

// The tool bar's caption: the bold text and the version in small print. Where
// the room is too narrow, the version goes first, then the text ends in "…";
// the whole text stays in the tooltip.
class TCaptionLabel : public QLabel {
 public:
  // Rich text lets the bold caption and the smaller version share one label.
  explicit TCaptionLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::RichText); }
  void SetParts(const QString& caption, const QString& version) {
    caption_ = caption;
    version_ = version;
    Rebuild();
  }

 protected:
  // The chosen text depends on the width, so each resize refits it.
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    Rebuild();
  }

 private:
  void Rebuild() {
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    QFont small = font();
    // pointSizeF returns -1 for a font set in pixels; the max keeps the small font at one point or
    // more.
    small.setPointSizeF(std::max(1.0, font().pointSizeF() * 0.8));
    const int room = contentsRect().width();
    // whole is the bold caption plus five spaces in the normal font plus the version in the small
    // font. With room 300, caption 220, spaces 20 and version 70, whole is 310, so the version is
    // dropped and the caption, at 220 pixels, still shows in full.
    const int whole = boldMetrics.horizontalAdvance(caption_) + 5 * fontMetrics().horizontalAdvance(' ') +
                      QFontMetrics(small).horizontalAdvance(version_);
    QString text;
    if (whole <= room)
      text = "<b>" + caption_.toHtmlEscaped() + "</b>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<font size=\"1\">" +
             version_.toHtmlEscaped() + "</font>";
    else
      text = "<b>" + boldMetrics.elidedText(caption_, Qt::ElideRight, room).toHtmlEscaped() + "</b>";
    // Only a changed text is set, so repeated resizes never replace an identical label text.
    if (text != this->text()) setText(text);
  }

  // Kept so a resize can redo the fit without the caller passing the parts again.
  QString caption_, version_;
};

// Builds the widgets in layout order; BuildInspector and CreateHint need FView and FNavigatorView,
// and SwitchView needs the menu's actions and the top bar's button, so the build steps must come
// before it.
TfrmTVGuide::TfrmTVGuide(TTVGuideWindowHooks hooks, QWidget* parent)
    : TfrmOrvanoCustomBase(parent), FHooks(std::move(hooks)) {
  setObjectName("frmTVGuide");
  // Later code calls FHooks.Now without a check, so a missing clock hook falls back to the system
  // clock.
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
  // German month and day names, with Monday as the first column as set above.
  FCalendar->setLocale(QLocale(QLocale::German, QLocale::Germany));
  // Red is for the days with data, so weekends look like other days.
  for (Qt::DayOfWeek d : {Qt::Saturday, Qt::Sunday}) FCalendar->setWeekdayTextFormat(d, QTextCharFormat());
  FCalendar->hide();
  side->addWidget(FCalendar);
  FInspector = new THintScrollBox(ClientPanel());
  FInspector->setObjectName("scrlbxInspectorBar");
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
  // A click on an empty programme view asks the owner to update the programme data, when that hook
  // exists.
  FView->OnEmptyViewClick = [this](TTVGuideDisplayStandard*) {
    if (FHooks.UpdateProgrammeData) FHooks.UpdateProgrammeData();
  };
  FView->OnChannelColumnMoved = [this](TTVGuideDisplayStandard* view, TChannel* moved, TChannel* next) {
    ChannelColumnMoved(view, moved, next);
  };
  FNavigatorView = new TTVGuideDisplayNavigator(ClientPanel());
  FNavigatorView->setObjectName("vstNavigator");
  FPages = new QStackedWidget(ClientPanel());
  // Page 0 and page 1 are the indices SwitchView selects.
  FPages->addWidget(FView);           // "Standardansicht"
  FPages->addWidget(FNavigatorView);  // "Navigator"
  right->addWidget(FPages, 1);

  // Under the views: the week navigator and, while a category loads, its progress.
  auto* bottom = new QHBoxLayout();
  bottom->setContentsMargins(4, 3, 4, 3);
  // Today is asked through a callback, so it follows the clock hook and the current view settings
  // at each use instead of the value at construction.
  FWeekNavigator = new TWeekNavigatorWidget(ClientPanel(), [this] { return DisplayToday(FHooks.Now(), TTVGuideViewSettings::Current()); });
  FWeekNavigator->setObjectName("pnlWeekNavigator");
  // The week navigator keeps its natural size; the stretch after the progress panel takes the rest
  // of the row.
  FWeekNavigator->setFixedSize(FWeekNavigator->sizeHint());
  FWeekNavigator->OnDateChosen = [this](TWeekNavigatorWidget*, TDateTime date) {
    // The calendar takes the date and its change goes to the handler.
    FCalendarDate = DateOf(date);
    {
      // The calendar follows without signals; SelectDate with the calendar as source is the only
      // report of the change.
      const QSignalBlocker b(FCalendar);
      FCalendar->setSelectedDate(QDateOf(FCalendarDate));
    }
    if (FHooks.SelectDate) FHooks.SelectDate(TTVGuideDateControl::Calendar);
  };
  // Every control that changes the date is collected here, so EnableDateNavigation can lock them
  // all while the window is busy.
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
  FProgressGauge = new QProgressBar(FProgressPanel);
  FProgressGauge->setTextVisible(false);
  FProgressGauge->setFixedSize(160, 14);
  pl->addWidget(FProgressCaption);
  pl->addWidget(FProgressGauge);
  FProgressPanel->hide();
  bottom->addWidget(FProgressPanel);
  bottom->addStretch(1);
  right->addLayout(bottom);
  body->addLayout(right, 1);
  outer->addLayout(body, 1);

  BuildInspector();
  BuildMenu();
  CreateHint();
  // The bar's visibility follows the button and is stored at once.
  connect(btnShowInspectorBar, &QToolButton::toggled, this, [this](bool on) {
    FInspector->setVisible(on);
    if (auto* s = Settings()) s->SetShowInspectorBar(on);
  });
  connect(btnStandardOrNavigator, &QToolButton::clicked, this, [this] { SwitchView(!FNavigator); });
  connect(FCalendar, &QCalendarWidget::clicked, this, [this](QDate d) {
    FCalendarDate = EncodeDate(d.year(), d.month(), d.day());
    if (FHooks.SelectDate) FHooks.SelectDate(TTVGuideDateControl::Calendar);
  });
  connect(FCalendar, &QCalendarWidget::currentPageChanged, this, [this] { UpdateCalendarMarks(); });

  // Once a second: the grey-out repaint of finished telecasts and the check of the week navigator
  // style.
  FRefreshTimer = new QTimer(this);
  FRefreshTimer->setInterval(1000);
  connect(FRefreshTimer, &QTimer::timeout, this, [this] { RefreshTimerTick(); });
  FRefreshTimer->start();
  // Every 50 ms the load progress and the week navigator's day lines are polled through their
  // hooks.
  FProgressTimer = new QTimer(this);
  FProgressTimer->setInterval(50);
  connect(FProgressTimer, &QTimer::timeout, this, [this] { LoadProgressTick(); });
  FProgressTimer->start();

  // Defaults without settings: inspector bar shown and the standard view.
  bool showBar = true, navigator = false;
  if (auto* s = Settings()) {
    showBar = s->ShowInspectorBar();
    navigator = s->ShowProgramNavigator();
    chkSearchDescription->setChecked(s->FilterTelecastingDescription());
    chkHideEmptyChannels->setChecked(s->FilterHideEmptyChannels());
  }
  RestoreSections();
  btnShowInspectorBar->setChecked(showBar);
  FInspector->setVisible(showBar);
  // SwitchView also stores the choice and refreshes, but with no guide yet RefreshView returns at
  // once.
  SwitchView(navigator);
  // 1024 by 700 is the size when no settings exist; RestoreGeometry replaces it with the stored
  // bounds.
  resize(1024, 700);
  RestoreGeometry();
  UpdateLabels();
}

// Tool buttons, caption and price search in one row; only the caption has a stretch, so it is the
// part that shrinks when the window narrows.
QWidget* TfrmTVGuide::BuildTopBar() {
  auto* w = new QWidget(ClientPanel());
  auto* top = new QHBoxLayout(w);
  top->setContentsMargins(6, 2, 6, 2);
  btnShowInspectorBar = new QToolButton(w);
  btnShowInspectorBar->setObjectName("btnShowInspectorBar");
  btnShowInspectorBar->setText("Erweitert");
  btnShowInspectorBar->setCheckable(true);
  btnShowInspectorBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnShowInspectorBar->setIcon(ToolIcon(TToolGlyph::Bar));
  btnStandardOrNavigator = new QToolButton(w);
  btnStandardOrNavigator->setObjectName("btnStandardOrNavigator");
  btnStandardOrNavigator->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnCalendar = new QToolButton(w);
  btnCalendar->setObjectName("btnCalendar");
  btnCalendar->setText("Kalender");
  btnCalendar->setToolTip("Kalender anzeigen");
  btnCalendar->setCheckable(true);
  btnCalendar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnCalendar->setIcon(ToolIcon(TToolGlyph::Calendar));
  connect(btnCalendar, &QToolButton::toggled, this, [this](bool on) { SetCalendarVisible(on); });
  btnReminders = new QToolButton(w);
  btnReminders->setObjectName("btnReminders");
  btnReminders->setText("Erinnerungen");
  btnReminders->setToolTip("Erinnerungen anzeigen...");
  btnReminders->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnReminders->setIcon(ToolIcon(TToolGlyph::Reminder));
  // Enabled only when the owner supplied the hook; the click handler checks it again.
  btnReminders->setEnabled(static_cast<bool>(FHooks.ShowReminders));
  connect(btnReminders, &QToolButton::clicked, this, [this] {
    if (FHooks.ShowReminders) FHooks.ShowReminders();
  });
  FCaption = new TCaptionLabel(w);
  FCaption->setObjectName("lblCaption");
  // A long caption is cut, so the window never grows wider than the screen.
  FCaption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  FCaption->setMinimumWidth(60);

  // "Preisvergleich:" with the search history.
  auto* shopLabel = new QLabel("Preisvergleich:", w);
  shopLabel->setTextFormat(Qt::PlainText);
  cmbShopping = new QComboBox(w);
  cmbShopping->setObjectName("cmbShopping");
  cmbShopping->setEditable(true);
  cmbShopping->setInsertPolicy(QComboBox::NoInsert);
  cmbShopping->setMinimumWidth(140);
  if (IniFileMediaManagerExists()) {
    try {
      // The history is read once while the bar is built; afterwards RunShoppingSearch keeps the
      // box and the stored list in step.
      for (const std::string& entry : IniFileMediaManager().Shopping().MRUList()) cmbShopping->addItem(Q(entry));
    } catch (...) {
      // An unreadable history leaves the box empty.
    }
  }
  // The box starts with an empty text even when history exists, so the search button starts
  // disabled.
  cmbShopping->setCurrentText({});
  btnShopping = new QToolButton(w);
  btnShopping->setObjectName("btnShopping");
  btnShopping->setText("Suchen");
  btnShopping->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnShopping->setIcon(ToolIcon(TToolGlyph::Search));
  // The button needs both the hook and text that is not blank after trimming; this runs on every
  // text change and once below for the start state.
  auto updateShop = [this] {
    btnShopping->setEnabled(FHooks.ShopSearch && !cmbShopping->currentText().trimmed().isEmpty());
  };
  connect(cmbShopping, &QComboBox::currentTextChanged, this, updateShop);
  // Enter in the edit starts the same search as the button.
  connect(cmbShopping->lineEdit(), &QLineEdit::returnPressed, this, [this] { RunShoppingSearch(); });
  connect(btnShopping, &QToolButton::clicked, this, [this] { RunShoppingSearch(); });
  cmbShopping->setEnabled(static_cast<bool>(FHooks.ShopSearch));
  if (!FHooks.ShopSearch) cmbShopping->setToolTip("Für den Preisvergleich ist keine Adresse eingerichtet.");
  updateShop();

  top->addWidget(btnShowInspectorBar);
  top->addWidget(btnStandardOrNavigator);
  top->addWidget(btnCalendar);
  top->addWidget(btnReminders);
  top->addSpacing(8);
  top->addWidget(FCaption, 1);
  top->addSpacing(8);
  top->addWidget(shopLabel);
  top->addWidget(cmbShopping);
  top->addWidget(btnShopping);
  return w;
}

// Builds the telecast hint with its picture cache and connects it to the views; the disk cache
// folder is used only when it could be created.
void TfrmTVGuide::CreateHint() {
  std::string folder;
  // Fallbacks when no settings exist: 100 files, 1000 KB and pictures shown.
  int maxCount = 100, maxKB = 1000;
  bool images = true;
  if (auto* s = Settings()) {
    maxCount = s->ImageCacheMaxFileCount();
    maxKB = s->ImageCacheMaxFileSizeInKB();
    images = s->ShowImagesInHint();
    // An empty result means the configured directory was refused; that is logged and no disk cache
    // is used.
    if (const auto f = PictureCacheFolder(s->ImageCacheDirectory(), ProgramFolder())) {
      std::error_code ec;
      // The error_code form reports a failure instead of throwing, so a folder that cannot be made
      // only costs the disk cache.
      std::filesystem::create_directories(*f, ec);
      if (ec || !DirectoryExists(*f)) {
        // No disk cache then; pictures still load from the server.
        if (FHooks.Log) FHooks.Log("Bilder-Cache kann nicht angelegt werden: " + *f + ": " + ec.message(), 1);
      } else {
        folder = *f;
      }
    } else if (FHooks.Log) {
      FHooks.Log("Bilder-Cache abgelehnt: " + s->ImageCacheDirectory(), 1);
    }
  }
  IPictureFetcher* fetcher = FHooks.Pictures;
  if (fetcher == nullptr) {
    // A missing fetcher is replaced by a do-nothing one held in FNoFetcher, so the object the hint
    // refers to stays alive with the window.
    FNoFetcher = std::make_unique<TNoPictureFetcher>();
    fetcher = FNoFetcher.get();
  }
  FHint = std::make_unique<TfrmTVGuideCoolHintTeleCasting>(*fetcher, folder, maxCount, images,
                                                             FHooks.ImageBaseAddress);
  FHint->SetMinTextWidth(135);
  FHint->SetMaxTextWidth(284);
  FHint->Now = FHooks.Now;
  if (FHooks.SetUpReminder) FHint->OnReminder = FHooks.SetUpReminder;
  if (FHooks.AddFavourite) FHint->OnFavourite = FHooks.AddFavourite;
  if (FHooks.RecommendTelecast) FHint->OnRecommend = FHooks.RecommendTelecast;
  // The cleaner exists only with a disk folder and keeps it to the file count and KB limits.
  if (!folder.empty()) FCleaner = std::make_unique<TThreadCleanCache>(folder, maxCount, maxKB);
  FView->SetHintImagesEnabled(images);
  FView->OnOpenHint = [this](TTVGuideDisplayStandard*, TTeleCasting* telecast, QRect globalRect, QPoint) {
    if (telecast == nullptr) return;
    // The hint opens 4 pixels below the telecast's rectangle in screen coordinates; a null
    // telecast shows nothing.
    FHint->ShowAt(*telecast, FDate, QPoint(globalRect.left(), globalRect.bottom() + 4));
  };
  FView->OnHideHint = [this](TTVGuideDisplayStandard*) { FHint->hide(); };
  // Scrolling moves the title away from the hint.
  for (QAbstractScrollArea* area : {static_cast<QAbstractScrollArea*>(FView),
                                    static_cast<QAbstractScrollArea*>(FNavigatorView)})
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
      connect(bar, &QScrollBar::valueChanged, FHint.get(), &QWidget::hide);
  // A change made in the view reaches the hint and is stored in the settings.
  FView->OnHintImagesChanged = [this](TTVGuideDisplayStandard*, bool on) {
    FHint->SetImagesEnabled(on);
    if (auto* s = Settings()) s->SetShowImagesInHint(on);
  };
  // FParameter gets the hooks now; ShowGuide replaces FParameter and calls this again.
  WireParameter();
  // The drop-down buttons open their search menus below the button.
  if (FHooks.Research && !FHooks.ResearchNames.empty())
    FHint->OnResearch = [this](const TTeleCasting& copy) { OpenHintMenu(copy, hbResearch, 0); };
  // The three shop drop-downs exist only with a shop hook; each passes its hint button and the
  // mode its search runs with.
  if (FHooks.ShopSearch) {
    FHint->OnEbay = [this](const TTeleCasting& copy) { OpenHintMenu(copy, hbEbay, kShopModeEbay); };
    FHint->OnAmazon = [this](const TTeleCasting& copy) { OpenHintMenu(copy, hbAmazon, kShopModeAmazon); };
    FHint->OnShopping = [this](const TTeleCasting& copy) { OpenHintMenu(copy, hbShopping, kShopModeShopping); };
  }
}

// Copies the owner's hooks into FParameter's handlers, which the views and menus call; each
// handler drops the sender argument and forwards to its hook.
void TfrmTVGuide::WireParameter() {
  if (FHooks.SetUpReminder)
    FParameter.OnSetReminder = [this](TTVGuideSender, const TTeleCasting& copy, TDateTime day) {
      FHooks.SetUpReminder(copy, day);
    };
  // Reset to null first, so without the hook no handler taken over from the guide's parameter
  // stays in place.
  FParameter.OnAddFavorite = nullptr;
  if (FHooks.AddFavourite)
    FParameter.OnAddFavorite = [this](TTVGuideSender, TTeleCasting* t) {
      // A null telecast is ignored.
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
    // The service names go along so the telecast menus can list one entry per service, matched to
    // the index passed back.
    FParameter.ResearchServiceNames = FHooks.ResearchNames;
    FParameter.OnResearch = [this](TTVGuideSender, int index, const std::string& text) { FHooks.Research(index, text); };
  }
}

// The width is worked out on the next event-loop turn, once the layout has given the inspector its
// new height.
void TfrmTVGuide::resizeEvent(QResizeEvent* event) {
  TfrmOrvanoCustomBase::resizeEvent(event);
  // A taller or shorter bar may need its scroll bar, and so a wider width.
  QTimer::singleShot(0, this, [this] { AdjustInspectorWidth(); });
}

// Escape hides the hint, and the base class still receives the key.
void TfrmTVGuide::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && FHint) FHint->hide();
  TfrmOrvanoCustomBase::keyPressEvent(event);
}

// Stores the window bounds; the throw is caught so it never leaves the destructor.
TfrmTVGuide::~TfrmTVGuide() {
  if (auto* s = Settings()) {
    const TWindowBounds b = ReadBounds();
    try {
      s->SetWindowRect(TIniRect{b.left, b.top, b.width, b.height});
    } catch (...) {
      // A settings file that cannot be written must not stop the shutdown.
    }
  }
}

// Restores the stored bounds, first pulled onto the primary screen's free area when the restore
// kind is Place and a screen exists.
void TfrmTVGuide::RestoreGeometry() {
  auto* s = Settings();
  if (s == nullptr) return;
  const TIniRect r = s->WindowRect();
  TWindowBounds b{r.Left, r.Top, r.Right, r.Bottom};
  // A rectangle stored on a larger screen is brought back onto this one.
  if (WindowRestoreKind(b) == TRestoreKind::Place && QGuiApplication::primaryScreen() != nullptr) {
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    b.width = std::min(b.width, avail.width());
    b.height = std::min(b.height, avail.height());
    // After the size is capped, the position is clamped so the window lies inside: with a free
    // area 1920 wide from 0 and a stored left of 2500 at width 1200, left becomes 1920 − 1200 =
    // 720. The max with 1 keeps the upper bound inside the area for a zero width.
    b.left = std::clamp(b.left, avail.left(), avail.right() + 1 - std::max(b.width, 1));
    b.top = std::clamp(b.top, avail.top(), avail.bottom() + 1 - std::max(b.height, 1));
  }
  RestoreBounds(b);
}

// Adds a menu action whose callback runs on trigger; an empty callback leaves it disabled, which
// is how each entry without its hook shows greyed. The action is returned so callers can make it
// checkable or hide it.
QAction* TfrmTVGuide::Item(QMenu* menu, const QString& caption, const QKeySequence& key, std::function<void()> run) {
  QAction* a = menu->addAction(caption);
  if (!key.isEmpty()) a->setShortcut(key);
  if (run)
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
  else
    a->setEnabled(false);  // its subsystem is not part of this program yet
  return a;
}

// Prints all channels or the selected group; nothing happens when the channel data hook yields
// null, and Days stays null while no guide is shown.
void TfrmTVGuide::Print(bool allChannels) {
  const TTVGuideChannelData* channels = FHooks.ChannelData();
  if (channels == nullptr) return;
  TPrintDialogInputs inputs;
  inputs.Days = FGuide != nullptr ? &FGuide->Days() : nullptr;
  // The group the channel tree last had selected.
  if (auto* s = Settings()) inputs.CategoryID = s->SelectedChannelCategory();
  inputs.Date = FDate;
  inputs.HomePage = FHooks.HomePage;
  if (allChannels)
    PrintAllChannels(this, *channels, inputs);
  else
    PrintChannelGroup(this, *channels, inputs);
}

void TfrmTVGuide::BuildMenu() {
  auto& h = FHooks;
  auto hook = [](const std::function<void()>& f) { return f ? f : std::function<void()>(); };
  QMenu* file = FMenuBar->addMenu("&Datei");
  Item(file, "&Programmdaten aktualisieren...", {}, hook(h.UpdateProgrammeData));
  Item(file, "&Neue Sender hinzufügen...", {}, hook(h.EditChannels));
  // Both entries open the same channel editor hook.
  Item(file, "&Senderauswahl bearbeiten...", {}, hook(h.EditChannels));
  Item(file, "&Lieblingssender verwalten...", {},
       h.ShowOptions ? std::function<void()>([this] { FHooks.ShowOptions(10); }) : std::function<void()>());
  QMenu* print = file->addMenu("&Drucken");
  // Both print entries need the ChannelData hook, since Print calls it without a check.
  const bool canPrint = static_cast<bool>(h.ChannelData);
  Item(print, "&Alle Sender ausdrucken...", QKeySequence("Ctrl+Alt+P"),
       canPrint ? std::function<void()>([this] { Print(true); }) : std::function<void()>());
  Item(print, "&Sender aus der markierten Sendergruppe drucken...", QKeySequence("Ctrl+P"),
       canPrint ? std::function<void()>([this] { Print(false); }) : std::function<void()>());
  file->addSeparator();
  Item(file, "&Einstellungen...", {},
       h.ShowOptions ? std::function<void()>([this] { FHooks.ShowOptions(0); }) : std::function<void()>());
  // Shown when the service configuration offers it; the mail window is not part of this program yet.
  Item(file, "&Quovix weiterempfehlen...", {}, {})->setVisible(h.RecommendationEnabled);
  file->addSeparator();
  Item(file, "&Beenden", QKeySequence("Ctrl+B"), [this] { close(); });

  QMenu* search = FMenuBar->addMenu("&Suchen");
  Item(search, "&Erweiterte Suche...", QKeySequence("Ctrl+S"), {});
  search->addSeparator();
  for (const char* c : {"&Heute durchsuchen nach...", "&Morgen durchsuchen nach...",
                        "&Die nächsten 3 Tage durchsuchen nach...", "D&iese Woche durchsuchen nach...",
                        "&Nächste Woche durchsuchen nach..."})
    search->addMenu(c)->setEnabled(false);  // enabled once search macros exist
  search->addSeparator();
  Item(search, "&Shoppingsuche...", QKeySequence("Ctrl+Alt+S"), hook(h.ShowShopping));

  QMenu* view = FMenuBar->addMenu("&Ansicht");
  Item(view, "&Favoriten...", QKeySequence("Ctrl+F"), {});
  Item(view, "&Erinnerungen...", QKeySequence("Ctrl+E"), hook(h.ShowReminders));
  // SetCalendarVisible keeps the calendar, the tool button and this action's check in step.
  actCalendar = Item(view, "&Kalender anzeigen", QKeySequence("Ctrl+K"), [this] { SetCalendarVisible(!FCalendar->isVisible()); });
  actCalendar->setCheckable(true);
  view->addSeparator();
  actStandard = Item(view, "&Standard", {}, [this] { SwitchView(false); });
  actStandard->setCheckable(true);
  actNavigator = Item(view, "&Navigator", {}, [this] { SwitchView(true); });
  actNavigator->setCheckable(true);

  QMenu* www = FMenuBar->addMenu("&WWW");
  for (const auto& [caption, address] : h.Links) {
    // Each link is a caption and address pair; IsSeparator decides whether it becomes a separator
    // line instead of an entry.
    if (TDatWWW{caption, address}.IsSeparator()) {
      www->addSeparator();
      continue;
    }
    QString text = Q(caption);
    // Qt reads a single ampersand as the shortcut marker, so literal ampersands in link captions
    // are doubled.
    text.replace("&", "&&");
    // The address is copied into the lambda, so each action keeps its own address after the loop
    // moves on.
    Item(www, text, {}, h.OpenLink ? std::function<void()>([this, a = address] { FHooks.OpenLink(a); })
                                   : std::function<void()>());
  }
  // Without links the whole menu is disabled.
  www->setEnabled(!h.Links.empty());

  QMenu* help = FMenuBar->addMenu("&Hilfe");
  Item(help, "&Index...", {}, {});
  help->addSeparator();
  Item(help, "Quovix-&Forum", {},
       h.OpenServiceLink ? std::function<void()>([this] { FHooks.OpenServiceLink(true); }) : std::function<void()>());
  Item(help, "Quovix-&Homepage", {},
       h.OpenServiceLink ? std::function<void()>([this] { FHooks.OpenServiceLink(false); }) : std::function<void()>());
  Item(help, "&Auf Updates prüfen...", {}, hook(h.CheckForUpdates));
  help->addSeparator();
  Item(help, "&Lizenzvereinbarung", {}, h.OpenDocument ? std::function<void()>([this] { FHooks.OpenDocument(true); }) : std::function<void()>());
  Item(help, "&Datenschutz", {}, h.OpenDocument ? std::function<void()>([this] { FHooks.OpenDocument(false); }) : std::function<void()>());
  Item(help, "I&nfo/Impressum...", {}, hook(h.ShowInfo));
}

// Builds the five side-bar sections, each a panel with a title button added to the bar; the
// controls write into FView's filter, and the panels are kept in FSections to match and store
// their open state.
void TfrmTVGuide::BuildInspector() {
  FBar = new TTVGuideInspectorBar(FInspector);
  QWidget* content = FInspector->widget();
  auto title = [content](const QString& text, const char* name) {
    auto* b = new QPushButton(text, content);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        "QPushButton { text-align: left; background: rgb(111,112,116); color: white; font-weight: bold;"
        " border: none; border-bottom: 1px solid rgb(223,223,226); padding: 3px 4px; }");
    return b;
  };
  // A panel whose height is its layout's natural height.
  // A panel is as high as its layout wants; its width follows the bar, and
  // texts wider than the bar are cut rather than pushing controls out.
  auto fix = [](QWidget* panel) {
    // The layout no longer forces its size on the panel; the panel is set once to the bar width of
    // 151 and the layout's wanted height.
    panel->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    panel->resize(151, panel->sizeHint().height());
  };

  // Quick navigation.
  auto* quick = new QWidget(content);
  auto* ql = new QVBoxLayout(quick);
  ql->setContentsMargins(0, 2, 0, 2);
  ql->setSpacing(0);
  // Each quick link reports its date control through SelectDate and joins FDateControls, so it is
  // locked while busy.
  for (auto [caption, control] : {std::pair{"Heute (Jetzt)", TTVGuideDateControl::Today},
                                  {"Morgen", TTVGuideDateControl::Tomorrow},
                                  {"Übermorgen", TTVGuideDateControl::DayAfterTomorrow},
                                  {"Samstag", TTVGuideDateControl::Saturday},
                                  {"Heute in einer Woche", TTVGuideDateControl::InOneWeek}}) {
    QWidget* link = LinkLabel(caption, quick, [this, control] {
      if (FHooks.SelectDate) FHooks.SelectDate(control);
    });
    FDateControls.push_back(link);
    ql->addWidget(link);
  }
  fix(quick);

  // Search.
  auto* search = new QWidget(content);
  auto* sl = new QVBoxLayout(search);
  sl->setContentsMargins(6, 2, 6, 4);
  auto* name = new QLabel("Name der Sendung", search);
  name->setTextFormat(Qt::PlainText);
  sl->addWidget(name);
  edtSearchTelecastingName = new QLineEdit(search);
  edtSearchTelecastingName->setObjectName("edtSearchTelecastingName");
  edtSearchTelecastingName->setStyleSheet("QLineEdit { background: white; }");
  sl->addWidget(edtSearchTelecastingName);
  auto* extended = new QPushButton("Erweiterte Suche ...", search);
  extended->setToolTip("Die erweiterte Suche ist in dieser Version nicht enthalten.");
  extended->setEnabled(false);  // the search window is not part of this program yet
  sl->addWidget(extended);
  chkSearchDescription = new QCheckBox("auch in Beschreibung", search);
  chkHideEmptyChannels = new QCheckBox("Sender ohne Treffer ausblenden", search);
  for (QCheckBox* c : {chkSearchDescription, chkHideEmptyChannels}) {
    QFont f = c->font();
    f.setPixelSize(11);
    c->setFont(f);
    // An ignored horizontal policy lets long captions be cut instead of widening the bar.
    c->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    sl->addWidget(c);
  }
  fix(search);
  // Each keystroke applies the text filter again.
  connect(edtSearchTelecastingName, &QLineEdit::textChanged, this, [this] { ApplySearchText(); });
  for (QCheckBox* c : {chkSearchDescription, chkHideEmptyChannels})
    connect(c, &QCheckBox::toggled, this, [this] {
      // Either box writes both settings before the filter is applied.
      if (auto* s = Settings()) {
        try {
          s->SetFilterTelecastingDescription(chkSearchDescription->isChecked());
          s->SetFilterHideEmptyChannels(chkHideEmptyChannels->isChecked());
        } catch (...) {
          // The filter still applies when the settings file cannot be written.
        }
      }
      ApplySearchText();
    });

  // Channels: "Weitere Sender..." above the user's channel tree.
  auto* channels = new QWidget(content);
  btnMoreChannels = new QPushButton("Weitere Sender...", channels);
  btnMoreChannels->setObjectName("btnMoreChannels");
  btnMoreChannels->setEnabled(static_cast<bool>(FHooks.EditChannels));
  // The channel panel has no layout: the button sits at 6,3 with width 139, and
  // UpdateChannelSection places the tree below it.
  btnMoreChannels->move(6, 3);
  btnMoreChannels->resize(139, btnMoreChannels->sizeHint().height());
  connect(btnMoreChannels, &QPushButton::clicked, this, [this] {
    if (FHooks.EditChannels) FHooks.EditChannels();
  });
  FTree = new TTVGuideInspectorBarTreeChannels(channels, false);
  FTree->setObjectName("vstChannels");
  FTree->setFrameShape(QFrame::NoFrame);
  FTree->setIndentation(12);
  FTree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FTree->setStyleSheet("QTreeView { background: white; }");
  // The tree edits FView's ShownChannels list directly, so its checked channels and their order
  // are the view's columns.
  FTree->SetShownChannelsList(&FView->Filter().ShownChannels());
  // A channel counts as without data when it is in FWithoutData or when the shown guide reports
  // kChannelMissing for it; with no guide every other channel counts as having data.
  FTree->SetChannelHasData([this](const std::string& id) {
    if (std::find(FWithoutData.begin(), FWithoutData.end(), id) != FWithoutData.end()) return false;
    return FGuide == nullptr || FGuide->ChannelState(id) != kChannelMissing;
  });
  // The category hook fires only when the selected category ID changed; the filter is refreshed
  // either way.
  FTree->OnShownChannelsChanged = [this](TTVGuideInspectorBarTreeChannels* tree) {
    const int32_t category = tree->SelectedCategoryId();
    if (category != FCategory) {
      FCategory = category;
      if (FHooks.CategorySelected) FHooks.CategorySelected(category);
    }
    FilterChanged();
    if (FParameter.OnChannelTreeChanged) FParameter.OnChannelTreeChanged(this, 0);
  };
  FTree->OnChannelDataEdited = [this](TTVGuideInspectorBarTreeChannels*) {
    if (FParameter.OnChannelTreeChanged) FParameter.OnChannelTreeChanged(this, 0);
  };
  FTree->OnTreeHeightChanged = [this](TTVGuideInspectorBarTreeChannels*) { UpdateChannelSection(); };
  FTree->OnChannelSelected = [this](TTVGuideInspectorBarTreeChannels*, const std::string& id) { ChannelSelected(id); };
  FTree->OnDeleteRequested = [this](TTVGuideInspectorBarTreeChannels* tree, int32_t categoryID,
                                    const std::string& channelID, const std::string& question) {
    // Asked without a nested event loop; the answer finds the records again by ID.
    auto* box = new QMessageBox(QMessageBox::Question, "Quovix", Q(question), QMessageBox::Yes | QMessageBox::No, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    // The tree may be gone when the answer arrives; the guarded pointer then is null and the
    // answer is dropped.
    QPointer<TTVGuideInspectorBarTreeChannels> alive(tree);
    connect(box, &QMessageBox::finished, this, [this, alive, categoryID, channelID](int result) {
      if (result != QMessageBox::Yes || !alive) return;
      alive->DeleteChannel(categoryID, channelID);
      if (FParameter.OnCallback9) FParameter.OnCallback9(this, 0);
    });
    box->open();
  };
  // Gives the channel panel its first size; the later call passes the height on once the panel is
  // a section of the bar.
  UpdateChannelSection();
  channels->resize(151, channels->height());

  // Categories: check boxes built from the shown data.
  auto* categories = new QWidget(content);
  categories->setObjectName("pnlCategories");
  // The boxes edit the filter's excluded and known categories in place.
  FCategoryBoxes = new TTVGuideInspectorBarCheckboxes(categories, false, &FView->Filter().ExcludedCategories(),
                                                      &FView->Filter().KnownCategories());
  FCategoryBoxes->OnChanged = [this](TTVGuideInspectorBarCheckboxes* boxes) {
    boxes->SyncFromFilter();  // "Alle auswählen" follows the single boxes
    FilterChanged();
  };
  // Height 0 until RebuildCategoryBoxes knows the categories and sets it.
  categories->resize(151, 0);

  // Times of day.
  auto* tw = new QWidget(content);
  auto* tl = new QVBoxLayout(tw);
  tl->setContentsMargins(6, 2, 6, 4);
  tl->setSpacing(1);
  rbRange = new QRadioButton("Zeitraum", tw);
  // Both radio buttons share the parent tw, so Qt keeps exactly one checked; the daytime mode is
  // the start.
  rbDayTime = new QRadioButton("Tageszeit", tw);
  rbDayTime->setChecked(true);
  tl->addWidget(rbRange);
  auto* fromRow = new QHBoxLayout();
  chkFrom = new QCheckBox("um", tw);
  edtTimeFrom = new QLineEdit(tw);
  edtTimeFrom->setObjectName("edtTimeFrom");
  // The mask takes digits only; "  :  " is the empty from time, while the to time starts at 23:59.
  edtTimeFrom->setInputMask("99:99");
  edtTimeFrom->setText("  :  ");
  edtTimeFrom->setFixedWidth(60);
  fromRow->addWidget(chkFrom);
  fromRow->addWidget(edtTimeFrom);
  tl->addLayout(fromRow);
  auto* toRow = new QHBoxLayout();
  chkTo = new QCheckBox("bis", tw);
  edtTimeTo = new QLineEdit(tw);
  edtTimeTo->setObjectName("edtTimeTo");
  edtTimeTo->setInputMask("99:99");
  edtTimeTo->setText("23:59");
  edtTimeTo->setFixedWidth(60);
  toRow->addWidget(chkTo);
  toRow->addWidget(edtTimeTo);
  tl->addLayout(toRow);
  tl->addWidget(rbDayTime);
  // The block index 0 to 4 is both the row index in ShownRows and the JumpToTimeBlock argument.
  const char* blocks[5] = {"Tipp", "Vormittag", "Nachmittag", "Abend", "Nacht"};
  for (int i = 0; i < 5; ++i) {
    auto* row = new QHBoxLayout();
    chkBlocks[i] = new QCheckBox(tw);
    chkBlocks[i]->setChecked(true);
    row->setSpacing(0);
    row->addWidget(chkBlocks[i]);
    row->addWidget(LinkLabel(blocks[i], tw, [this, i] {
      if (FNavigator)
        FNavigatorView->JumpToTimeBlock(i);
      else
        FView->JumpToTimeBlock(i);
    }));
    row->addStretch(1);
    tl->addLayout(row);
    connect(chkBlocks[i], &QCheckBox::toggled, this, [this](bool on) {
      // Checking a block, outside a grouped change, unchecks the from and to boxes with their
      // signals blocked, so ApplyTimeFilter below runs only once.
      if (on && !FUpdating) {
        const QSignalBlocker a(chkFrom), b(chkTo);
        chkFrom->setChecked(false);
        chkTo->setChecked(false);
      }
      ApplyTimeFilter();
    });
  }
  fix(tw);
  connect(rbRange, &QRadioButton::toggled, this, [this](bool on) {
    // Switching to the range with no bound checked checks the from box, so the range always starts
    // with a bound.
    if (on && !chkFrom->isChecked() && !chkTo->isChecked()) {
      const QSignalBlocker b(chkFrom);
      chkFrom->setChecked(true);
    }
    ApplyTimeFilter();
  });
  for (QCheckBox* c : {chkFrom, chkTo}) connect(c, &QCheckBox::toggled, this, [this] { ApplyTimeFilter(); });
  for (QLineEdit* e : {edtTimeFrom, edtTimeTo}) connect(e, &QLineEdit::editingFinished, this, [this] { ApplyTimeFilter(); });

  // FSections is indexed by TSection; StoreSectionState and the toggle handler find a section's
  // panel through it.
  FSections[secQuickNav] = quick;
  FSections[secSearch] = search;
  FSections[secChannels] = channels;
  FSections[secCategories] = categories;
  FSections[secTimeBlocks] = tw;
  FBar->AddSection(title("Schnellnavigation", "btnSectionQuickNav"), quick);
  FBar->AddSection(title("Suche", "btnSectionSearch"), search);
  FBar->AddSection(title("Sender", "btnSectionChannels"), channels);
  FBar->AddSection(title("Kategorien", "btnSectionCategories"), categories);
  FBar->AddSection(title("Uhrzeiten", "btnSectionTimeBlocks"), tw);
  // Again now that the channel panel is a section of the bar, so the bar learns its height.
  UpdateChannelSection();
  FBar->OnSectionToggled = [this](TTVGuideInspectorBar*, TTVGuideInspectorBarPanel* section) {
    // Whether the text filter is active depends on the search section being open, so the text is
    // applied again; FUpdating keeps that from refreshing, and the view refreshes only when the
    // active state changed.
    if (section->Panel == FSections[secSearch]) {
      const bool before = FView->Filter().TextFilterActive;
      FUpdating = true;
      ApplySearchText();
      FUpdating = false;
      if (FView->Filter().TextFilterActive != before) RefreshView();
    }
    // Stored at once: every shown day opens the sections as the settings say.
    for (int i = 0; i < kSectionCount; ++i)
      if (section->Panel == FSections[i]) StoreSectionState(static_cast<TSection>(i));
    AdjustInspectorWidth();
  };
  // Sets the time controls' enabled states for the starting daytime mode.
  UpdateTimeControls();
}

// Writes one section's open state to its own setting; the kSectionCount case only completes the
// switch.
void TfrmTVGuide::StoreSectionState(TSection section) {
  auto* s = Settings();
  if (s == nullptr) return;
  const bool open = FBar->IsOpen(FSections[section]);
  try {
    switch (section) {
      case secQuickNav: s->SetOpenInspectorBarQuickNav(open); break;
      case secSearch: s->SetOpenInspectorBarSearch(open); break;
      case secChannels: s->SetOpenInspectorBarChannels(open); break;
      case secCategories: s->SetOpenInspectorBarCategories(open); break;
      case secTimeBlocks: s->SetOpenInspectorBarTimeBlocks(open); break;
      case kSectionCount: break;
    }
  } catch (...) {
    // The section still opens or closes when the settings file cannot be written.
  }
}

void TfrmTVGuide::UpdateChannelSection() {
  if (FTree == nullptr) return;
  // Example: a button at y 3 that is 23 high gives a tree top of 30; a tree needing 180 pixels
  // makes the panel 30 + 180 + 2 = 212 high. The tree is at least 20 high, so an empty tree keeps
  // a strip.
  const int treeTop = btnMoreChannels->y() + btnMoreChannels->height() + 4;
  const int treeHeight = std::max(FTree->NeededHeight(), 20);
  FTree->setGeometry(0, treeTop, 151, treeHeight);
  QWidget* panel = FTree->parentWidget();
  const int height = treeTop + treeHeight + 2;
  panel->resize(panel->width(), height);
  // Before the bar exists only the panel itself is sized.
  if (FBar) {
    FBar->SetContentHeight(panel, height);
    AdjustInspectorWidth();
  }
}

void TfrmTVGuide::RebuildCategoryBoxes() {
  FCategoryBoxes->Rebuild();
  // The count is remembered so AddKnownCategories rebuilds the boxes only when it changes.
  FCategoryCount = FView->Filter().KnownCategories().Count();
  FBar->SetContentHeight(FSections[secCategories], FCategoryBoxes->NeededHeight());
  AdjustInspectorWidth();
}

void TfrmTVGuide::AdjustInspectorWidth() {
  if (FBar == nullptr) return;
  const int frame = 2 * FInspector->frameWidth();
  // InspectorBarWidth works from the sections' total height against the visible height and the
  // frame, so the width can grow when the content needs a scroll bar.
  const int width = InspectorBarWidth(FBar->TotalHeight(), FInspector->height(), frame);
  // Set only on change, sparing a layout pass.
  if (FInspector->width() != width) FInspector->setFixedWidth(width);
  // Sections and the tree follow the viewport's width.
  const int inner = FInspector->viewport()->width();
  if (FTree) FTree->resize(inner, FTree->height());
  FBar->Layout();
}

void TfrmTVGuide::RestoreSections() {
  // Defaults without settings: quick navigation, search and channels open, categories and times
  // closed.
  bool open[kSectionCount] = {true, true, true, false, false};
  if (auto* s = Settings()) {
    open[secQuickNav] = s->OpenInspectorBarQuickNav();
    open[secSearch] = s->OpenInspectorBarSearch();
    open[secChannels] = s->OpenInspectorBarChannels();
    open[secCategories] = s->OpenInspectorBarCategories();
    open[secTimeBlocks] = s->OpenInspectorBarTimeBlocks();
  }
  for (int i = 0; i < kSectionCount; ++i) FBar->SetOpen(FSections[i], open[i]);
  AdjustInspectorWidth();
}

void TfrmTVGuide::FilterChanged() {
  // A new channel, category or time choice starts without the old search text.
  auto* s = Settings();
  // Without settings the text is always cleared.
  const bool reset = s == nullptr || s->ResetSearchTextOnFilterChange();
  // During a grouped change the caller refreshes, so nothing happens here.
  if (FUpdating) return;
  if (reset && !edtSearchTelecastingName->text().isEmpty()) {
    // Clearing raises textChanged; FUpdating keeps both that handler and the call below from
    // refreshing, so the view refreshes once, at the end.
    FUpdating = true;
    edtSearchTelecastingName->clear();
    ApplySearchText();
    FUpdating = false;
  }
  RefreshView();
}

void TfrmTVGuide::ChannelSelected(const std::string& channelID) {
  // A different channel drops a pending jump time; the same channel keeps it, as when
  // SelectChannelAt set a time and the tree reports the selection back.
  if (!SameText(channelID, FPendingChannel)) FPendingTime.reset();
  FPendingChannel = channelID;
  FPendingDate = FDate;
  ApplyPendingSelection();
}

void TfrmTVGuide::SelectChannel(const std::string& channelID) { SelectChannelAt(channelID, std::nullopt); }

void TfrmTVGuide::SelectChannelAndJump(const std::string& channelID, TDateTime time) {
  SelectChannelAt(channelID, time);
}

void TfrmTVGuide::SelectChannelAt(const std::string& channelID, std::optional<TDateTime> time) {
  if (channelID.empty()) return;
  FPendingChannel = channelID;
  FPendingTime = time;
  FPendingDate = FDate;
  // The tree reports the selection back through ChannelSelected.
  if (!FTree->SelectChannel(channelID)) {
    // No report comes back when the tree cannot select the channel, so the pending selection is
    // applied here.
    ApplyPendingSelection();
    return;
  }
  // The side bar scrolls to the channel when its section is open.
  if (const QModelIndex index = FTree->currentIndex(); index.isValid() && FBar->IsOpen(FSections[secChannels])) {
    // The row centre is mapped from the tree's viewport into the bar's content coordinates, which
    // ensureVisible expects.
    const QPoint at = FTree->viewport()->mapTo(FInspector->widget(), FTree->visualRect(index).center());
    FInspector->ensureVisible(at.x(), at.y());
  }
}

// Applies the pending channel and time once the channel is shown; until then they stay pending and
// later refreshes try again. The column is found by a case-insensitive name match in the programme
// view's layout.
void TfrmTVGuide::ApplyPendingSelection() {
  if (FPendingChannel.empty() || FGuide == nullptr) return;
  const TTVGuideDayLayout& layout = FView->Layout();
  int column = -1;
  for (int i = 0; i < layout.ChannelCount() && column < 0; ++i) {
    const TChannel* channel = layout.ChannelAt(i).Channel;
    if (channel != nullptr && SameText(channel->Name(), FPendingChannel)) column = i;
  }
  // The navigator shows the programme view's channels; its own layout is by time.
  bool loaded = column >= 0;
  if (!loaded && FNavigator)
    for (const TChannelsList* list : FGuide->Days())
      for (const TChannel* channel : *list)
        if (SameText(channel->Name(), FPendingChannel) && FView->Filter().ShownChannels().IndexOf(channel->Name()) >= 0)
          loaded = true;
  if (!loaded) return;  // its data is still on the way
  // Columns have a fixed width, so column 3 scrolls to three column widths.
  if (column >= 0) FView->horizontalScrollBar()->setValue(column * kChannelColumnWidth);
  if (FPendingTime) {
    // Only the time of day is used, as both views show one day.
    const TDateTime time = TimeOf(*FPendingTime);
    if (column >= 0) FView->JumpToTime(time, column);
    if (FNavigator) FNavigatorView->JumpToTime(time);
  }
  FPendingChannel.clear();
  FPendingTime.reset();
}

void TfrmTVGuide::RemoveShownChannels(const std::vector<std::string>& channelIDs) {
  // Without the user's tree the guide's channels are the columns; the removed
  // ones stay out until the channel data changes.
  for (const std::string& id : channelIDs) FRemovedChannels.Add(id);
  // Both views' filters lose the channels, so the change holds for whichever view is active.
  for (TTVGuideFilter* f : {&FView->Filter(), &FNavigatorView->Filter()})
    for (const std::string& id : channelIDs) {
      const int i = f->ShownChannels().IndexOf(id);
      if (i >= 0) f->ShownChannels().Delete(i);
    }
  // The tree repaints at once; the views follow on the queued refresh.
  FTree->viewport()->update();
  ScheduleRefresh();
}

void TfrmTVGuide::AddKnownCategories(const TDaysChannels& days) {
  for (const TChannelsList* list : days)
    for (const TChannel* channel : *list)
      for (const TTeleCasting* t : channel->Telecasts()) {
        // Categories are trimmed and empty ones skipped; both views' known sets receive each one.
        const std::string category = Trim(t->Kategorie());
        if (category.empty()) continue;
        FView->Filter().KnownCategories().Add(category);
        FNavigatorView->Filter().KnownCategories().Add(category);
      }
  if (FView->Filter().KnownCategories().Count() != FCategoryCount) RebuildCategoryBoxes();
}

// Moves the channel before next in the tree and reports it to the owner; a null next is passed on
// as an empty ID.
void TfrmTVGuide::ChannelColumnMoved(TTVGuideDisplayStandard* view, TChannel* moved, TChannel* next) {
  if (view != FView) {
    // Only the window's own programme view reports moves.
    if (FHooks.Log) FHooks.Log("FormTVGuide: Spaltenverschiebung einer fremden Ansicht", 2);
    return;
  }
  if (moved == nullptr) return;
  const std::string movedID = moved->Name();
  const std::string nextID = next != nullptr ? next->Name() : std::string();
  // The category is read before the tree reorders.
  const int32_t category = FTree->SelectedCategoryId();
  // Painting is off across the reorder and the hook, so the view never shows the state in between.
  FView->setUpdatesEnabled(false);
  // The tree reorders its category (behind a model reset) and rebuilds
  // ShownChannels in the new order; the handler then finds the order in place
  // and saves it.
  FTree->MoveChannelBefore(movedID, nextID);
  if (FHooks.MoveChannel) FHooks.MoveChannel(category, movedID, nextID);
  FView->setUpdatesEnabled(true);
}

void TfrmTVGuide::LoadProgressTick() {
  if (FHooks.LoadProgress && FGuide != nullptr) {
    const TTVGuideLoadProgress p = FHooks.LoadProgress(FCategory);
    // Position at or past Maximum means the category has loaded and the panel hides; Maximum 0
    // with Position 0 hides it too.
    if (p.Position >= p.Maximum) {
      FProgressPanel->hide();
    } else {
      FProgressCaption->setText(Q(p.Caption));
      // A range of at least 0 to 1 keeps QProgressBar from showing its busy indicator for 0 to 0.
      FProgressGauge->setRange(0, std::max(1, p.Maximum));
      FProgressGauge->setValue(p.Position);
      FProgressPanel->show();
      FProgressPanel->raise();
    }
  }
  if (FHooks.DayHint) {
    const TWeekNavigator& n = FWeekNavigator->Navigator();
    // FDayHints caches one line per day of the shown week, indexed by the offset from WeekStart.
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
    // The value counts days, so the 1/1440 below is one minute.
    const TDateTime now = FHooks.Now();
    // Finished telecasts turn grey with time: at most one repaint a minute.
    if (now - FLastRepaint >= 1.0 / 1440 && FView->Settings().FinishedTelecastingGrayed) {
      FView->viewport()->update();
      FNavigatorView->viewport()->update();
      FLastRepaint = now;
    }
  }
  // The style is checked each second; the outer hints are rebuilt only when it changed, with
  // FRefreshTimerTag holding the last style.
  const int style = Settings() != nullptr ? Settings()->WeekNavigatorStyle() : 0;
  if (style != FRefreshTimerTag) {
    FRefreshTimerTag = style;
    FWeekNavigator->RefreshOuterHints();
  }
}

void TfrmTVGuide::SetCalendarVisible(bool visible) {
  // Marks are set before the calendar shows, so it never appears without them.
  if (visible) UpdateCalendarMarks();
  FCalendar->setVisible(visible);
  // Blocked so setting the check does not call back into this method through toggled.
  const QSignalBlocker a(btnCalendar);
  btnCalendar->setChecked(visible);
  if (actCalendar) actCalendar->setChecked(visible);
  // The calendar shares the side column with the bar, so the bar's visible height, and with it the
  // width, can change.
  AdjustInspectorWidth();
}

void TfrmTVGuide::UpdateCalendarMarks() {
  // Days with data on disk stand out in the highlight colour.
  QTextCharFormat plain;
  // A null QDate clears every date's format, so the previous page's marks go.
  FCalendar->setDateTextFormat(QDate(), plain);
  if (!FHooks.DayHasData) return;
  QTextCharFormat marked;
  marked.setForeground(QColor(224, 35, 64));
  marked.setFontWeight(QFont::Bold);
  // From 7 days before the first of the month to 42 days after it, 50 days, which covers the
  // neighbouring days a six-week page can show.
  const QDate first(FCalendar->yearShown(), FCalendar->monthShown(), 1);
  // The page shows up to six weeks, some of them from the neighbouring months.
  for (QDate d = first.addDays(-7); d <= first.addDays(42); d = d.addDays(1))
    if (FHooks.DayHasData(EncodeDate(d.year(), d.month(), d.day()))) FCalendar->setDateTextFormat(d, marked);
}

void TfrmTVGuide::RunShoppingSearch() {
  // The text is trimmed; blank text or a missing hook starts nothing.
  const std::string text = Trim(S(cmbShopping->currentText()));
  if (text.empty() || !FHooks.ShopSearch) return;
  std::vector<std::string> history;
  for (int i = 0; i < cmbShopping->count(); ++i) history.push_back(S(cmbShopping->itemText(i)));
  // ShoppingHistoryWith merges the text into the history, capped at kShoppingHistorySize entries.
  history = ShoppingHistoryWith(std::move(history), text, kShoppingHistorySize);
  {
    // The box is refilled with signals blocked; the text is set back, as clear empties it.
    const QSignalBlocker b(cmbShopping);
    cmbShopping->clear();
    for (const std::string& entry : history) cmbShopping->addItem(Q(entry));
    cmbShopping->setCurrentText(Q(text));
  }
  if (IniFileMediaManagerExists()) {
    try {
      IniFileMediaManager().Shopping().SetMRUList(history);
    } catch (...) {
      // The search still runs when the history cannot be stored.
    }
  }
  // The box's search always uses the general shopping mode.
  FHooks.ShopSearch(text, kShopModeShopping);
}

// One menu object is reused: it is not deleted on close, and its "button" property records which
// hint button opened it.
void TfrmTVGuide::OpenHintMenu(const TTeleCasting& copy, int button, int mode) {
  // The hint's drop-down: below its button; a second click closes it.
  const bool wasOpen = FHintMenu && FHintMenu->isVisible() && FHintMenu->property("button").toInt() == button;
  if (FHintMenu) FHintMenu->close();
  if (wasOpen) return;
  if (!FHintMenu) {
    FHintMenu = new QMenu(this);
    FHintMenu->setAttribute(Qt::WA_DeleteOnClose, false);
  }
  FHintMenu->clear();
  FHintMenu->setProperty("button", button);
  const std::vector<TTVGuideSubmenuItem> items = BuildSearchSubmenu(copy);
  auto fill = [](QMenu* menu, const std::vector<TTVGuideSubmenuItem>& entries, std::function<void(const std::string&)> run) {
    for (const TTVGuideSubmenuItem& item : entries) {
      if (item.Separator) {
        menu->addSeparator();
        continue;
      }
      QAction* a = menu->addAction(Q(item.Caption));
      QObject::connect(a, &QAction::triggered, menu, [run, text = item.Text] { run(text); });
    }
  };
  // For research each service gets a submenu with its index captured for the hook; for the shops
  // the items go straight into the menu with the button's mode.
  if (button == hbResearch) {
    for (size_t i = 0; i < FHooks.ResearchNames.size(); ++i) {
      QMenu* sub = FHintMenu->addMenu(Q(Format("In %s suchen nach...", {MenuCaptionOf(FHooks.ResearchNames[i])})));
      fill(sub, items, [this, index = static_cast<int>(i)](const std::string& text) {
        if (FHooks.Research) FHooks.Research(index, text);
      });
    }
  } else {
    fill(FHintMenu, items, [this, mode](const std::string& text) {
      if (FHooks.ShopSearch) FHooks.ShopSearch(text, mode);
    });
  }
  const TImageExAsButton* b = FHint->Button(static_cast<THintButtonIndex>(button));
  // The menu pops up at the button's lower-left corner in screen coordinates.
  FHintMenu->popup(b->mapToGlobal(QPoint(0, b->height())));
}

// TimeSectionStates derives each control's enabled state and the from box's caption from the mode
// and the two checks.
void TfrmTVGuide::UpdateTimeControls() {
  const TTimeSectionStates s = TimeSectionStates({rbRange->isChecked(), chkFrom->isChecked(), chkTo->isChecked()});
  chkFrom->setEnabled(s.FromBoxEnabled);
  chkTo->setEnabled(s.ToBoxEnabled);
  edtTimeFrom->setEnabled(s.FromEditEnabled);
  edtTimeTo->setEnabled(s.ToEditEnabled);
  for (QCheckBox* c : chkBlocks) c->setEnabled(s.BlocksEnabled);
  chkFrom->setText(Q(s.FromCaption));
}

void TfrmTVGuide::ApplyTimeFilter() {
  UpdateTimeControls();
  TTVGuideFilter& f = FView->Filter();
  const bool range = rbRange->isChecked();
  // A bound applies only in range mode with its box checked.
  f.TimeRangeActive = chkFrom->isChecked() && range;
  f.UseTimeTo = chkTo->isChecked() && range;
  // An invalid time keeps the last valid one and marks the edit.
  auto read = [](QLineEdit* e, TDateTime& last) {
    // On a text that does not parse, the last valid time stays in use and the edit turns red until
    // a valid one is entered.
    if (auto t = ParseTimeEditText(S(e->displayText()))) {
      last = *t;
      e->setStyleSheet("QLineEdit { background: white; }");
    } else {
      e->setStyleSheet("QLineEdit { background: rgb(255,210,210); }");
    }
    return last;
  };
  f.TimeFrom = read(edtTimeFrom, FLastFrom);
  f.TimeTo = read(edtTimeTo, FLastTo);
  TRowSet rows = 0;
  // In range mode all five rows pass; in daytime mode only the checked blocks, so with blocks 1
  // and 3 checked the set holds rows 1 and 3.
  for (int i = 0; i < 5; ++i)
    if (!range ? chkBlocks[i]->isChecked() : true) rows = RowSetWith(rows, i);
  f.ShownRows = rows;
  FilterChanged();
}

void TfrmTVGuide::ApplySearchText() {
  TTVGuideFilter& f = FView->Filter();
  const std::string text = S(edtSearchTelecastingName->text());
  f.SearchText = SearchMaskOf(text);
  // A bar that does not exist yet counts as an open search section.
  f.TextFilterActive = TextFilterActiveFor(FBar == nullptr || FBar->IsOpen(FSections[secSearch]), text);
  f.HideEmptyChannels = chkHideEmptyChannels->isChecked();
  f.SearchInDescription = chkSearchDescription->isChecked();
  // Refreshes itself only outside grouped changes.
  if (!FUpdating) RefreshView();
}

void TfrmTVGuide::ClearSearchText() {
  // FUpdating makes the textChanged handler skip its refresh; the call afterwards applies the
  // empty text and refreshes once.
  FUpdating = true;
  edtSearchTelecastingName->clear();
  FUpdating = false;
  ApplySearchText();
}

void TfrmTVGuide::SwitchView(bool navigator) {
  FNavigator = navigator;
  FPages->setCurrentIndex(navigator ? 1 : 0);
  actStandard->setChecked(!navigator);
  actNavigator->setChecked(navigator);
  // The button offers the other view, with that view's name, glyph and tooltip.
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
  // The hint belongs to the view being left, so it hides.
  if (FHint) FHint->hide();
  RefreshView();
}

void TfrmTVGuide::DisplayActiveView() {
  // The navigator copies FView's filter first, because every control edits FView's.
  if (FNavigator) {
    FNavigatorView->Filter().Assign(FView->Filter());
    FNavigatorView->Display();
  } else {
    FView->Display();
  }
}

// Shows a new day of a guide: closes what points into the old day, takes over the guide's
// parameter, restores sections and filter controls as one grouped change, then syncs channels and
// categories and shows the day in both views at the current time.
void TfrmTVGuide::ShowGuide(TTVGuide& guide, TDateTime date) {
  // Pop-ups point into the old day: they close first (dialogs work on copies).
  if (QMenu* popup = FView->ContextPopup()) popup->close();
  if (FHint) FHint->hide();
  FGuide = &guide;
  FDate = DateOf(date);
  if (FDate != FPendingDate) FPendingChannel.clear();  // a selection belongs to its day
  FCalendarDate = FDate;
  // The parameter is rebuilt from the guide's, and the window's hooks are wired in again.
  FParameter = TTVGuideParameter::FromCallbacks(guide.Parameter());
  WireParameter();
  FRefreshPending = false;
  auto* settings = Settings();
  // Without category memory, known and excluded categories start empty for each day.
  if (settings != nullptr && !settings->CategoryMemory()) {
    FView->Filter().KnownCategories().Clear();
    FView->Filter().ExcludedCategories().Clear();
  }
  // Grouped change: the Apply calls below skip their refreshes while FUpdating holds.
  FUpdating = true;
  RestoreSections();
  if (settings != nullptr) {
    const QSignalBlocker a(chkSearchDescription), b(chkHideEmptyChannels);
    chkSearchDescription->setChecked(settings->FilterTelecastingDescription());
    chkHideEmptyChannels->setChecked(settings->FilterHideEmptyChannels());
  }
  // The user's channel tree decides the columns and their order.
  if (FHooks.EditableChannelData) {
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
  // Records whether the first day already has channels; FlushRefresh compares against it to jump
  // to now when the first channels arrive.
  FHadData = guide.Days().DayCount() > 0 && guide.Days().Day(0)->Count() > 0;
  FView->ShowDay(&guide.Days(), FParameter, false, FDate);
  // The navigator gets FView's filter before its day is shown.
  FNavigatorView->Filter().Assign(FView->Filter());
  FNavigatorView->ShowDay(&guide.Days(), FParameter, false, FDate);
  ++FRefreshCount;
  JumpToNow(TimeOf(FHooks.Now()));
  // A selection waiting for this day is applied once both views are filled.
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
  // Jumps to the current time when the shown date is the display's today, and always when the day
  // does not run midnight to midnight.
  if (!settings.DayIsMidnightTillMidnight || DisplayToday(now, settings) == FDate) JumpToNow(TimeOf(now));
  ApplyPendingSelection();
  UpdateLabels();
}

// The navigator jumps to the time itself; the programme view jumps to the block JumpToNowBlock
// picks.
void TfrmTVGuide::JumpToNow(TDateTime timeOfDay) {
  if (FNavigator)
    FNavigatorView->JumpToTime(timeOfDay);
  else
    FView->JumpToTimeBlock(JumpToNowBlock(timeOfDay));
}

void TfrmTVGuide::ScheduleRefresh() {
  // Channels arriving during one turn of the event loop cost one refresh.
  if (FRefreshPending || FGuide == nullptr) return;
  // The flag stays set until FlushRefresh; RefreshView and ClearDisplay clear it, so after a
  // refresh done meanwhile the queued one returns at once.
  FRefreshPending = true;
  QTimer::singleShot(0, this, [this] { FlushRefresh(); });
}

// Runs the queued refresh; channels are synced first, so columns and categories include what
// arrived.
void TfrmTVGuide::FlushRefresh() {
  if (!FRefreshPending) return;
  FRefreshPending = false;
  SyncChannels();
  DisplayActiveView();
  ++FRefreshCount;
  FTree->viewport()->update();  // channels without data turn grey
  // The first channels of a day: show the current block as ShowGuide would have.
  const bool hasData = FGuide->Days().DayCount() > 0 && FGuide->Days().Day(0)->Count() > 0;
  if (!FHadData && hasData) JumpToNow(TimeOf(FHooks.Now()));
  FHadData = hasData;
  ApplyPendingSelection();
  UpdateLabels();
}

void TfrmTVGuide::SyncChannels() {
  if (FGuide == nullptr) return;
  // The tree counts as present when its model holds channel data; only without it do the guide's
  // channels decide the columns.
  TTVGuideFilter& f = FView->Filter();
  // Without the user's channel tree the guide's own channels are the columns.
  const bool byTree = FTree->Model().ChannelData() != nullptr;
  if (!byTree) {
    f.ShownChannels().Clear();
    // The expected channels come first, so the columns keep their order while data arrives;
    // channels found in the days follow.
    for (const std::string& id : FGuide->ExpectedChannels()) f.ShownChannels().Add(id);
  }
  for (const TChannelsList* list : FGuide->Days())
    for (TChannel* channel : *list) {
      if (!byTree) f.ShownChannels().Add(channel->Name());
      if (FHooks.ChannelDisplayName) {
        const std::string name = FHooks.ChannelDisplayName(channel->Name());
        // A non-empty name from the hook replaces the channel's shown name.
        if (!name.empty()) channel->SetDisplayName(name);
      }
    }
  // Removed channels are taken out after the list is rebuilt, so they stay hidden until
  // RefreshChannelList clears FRemovedChannels.
  if (!byTree)
    for (const std::string& id : FRemovedChannels.Strings()) {
      const int i = f.ShownChannels().IndexOf(id);
      if (i >= 0) f.ShownChannels().Delete(i);
    }
  AddKnownCategories(FGuide->Days());
}

void TfrmTVGuide::TakeOverChannels(TTVGuide& guide) {
  // Only the shown guide matters; any other guide is ignored.
  if (&guide == FGuide) ScheduleRefresh();
}

void TfrmTVGuide::AddChannel(TTVGuide& guide, int32_t, const std::string&) {
  if (&guide == FGuide) ScheduleRefresh();
}

// Empties the tree and resizes its panel to match.
void TfrmTVGuide::DetachChannelTree() {
  FTree->Fill(nullptr, false);
  UpdateChannelSection();
}

void TfrmTVGuide::RefreshChannelList() {
  // New channel data lifts the removals.
  FRemovedChannels.Clear();
  if (FHooks.EditableChannelData) {
    // The outer FUpdating value is restored afterwards, so this also works inside a grouped
    // change.
    const bool updating = FUpdating;
    FUpdating = true;
    FTree->Fill(FHooks.EditableChannelData(), false);
    FCategory = FTree->SelectedCategoryId();
    FUpdating = updating;
    UpdateChannelSection();
  }
  ScheduleRefresh();
}

void TfrmTVGuide::ShowCategory(int32_t categoryID) {
  // Only the remembered category changes; the refresh is queued.
  FCategory = categoryID;
  ScheduleRefresh();
}

void TfrmTVGuide::MarkChannelsWithoutData(const std::vector<std::string>& channelIDs) {
  // Replaces the whole set; a pending selection of such a channel is dropped, as its data will not
  // arrive.
  FWithoutData = channelIDs;
  for (const std::string& id : channelIDs)
    if (SameText(id, FPendingChannel)) FPendingChannel.clear();
  ScheduleRefresh();
}

void TfrmTVGuide::ScrollToNow() { JumpToNow(TimeOf(FHooks.Now())); }

// Busy shows the wait cursor and locks date navigation.
void TfrmTVGuide::SetBusy(bool busy) {
  setCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor);
  EnableDateNavigation(!busy);
}

void TfrmTVGuide::EnableDateNavigation(bool enable) {
  // The week navigator is switched through its own call as well.
  for (QWidget* w : FDateControls) w->setEnabled(enable);
  FWeekNavigator->SetNavigatorEnabled(enable);
}

void TfrmTVGuide::ShowLoading() { FStatus->setText("TV-Programm wird geladen..."); }

void TfrmTVGuide::ClearDisplay() {
  // FGuide is cleared first, so queued refreshes and pending selections return early; both views
  // are shown empty.
  FGuide = nullptr;
  // The channel data is about to go: the tree lets go of it first.
  FTree->Fill(nullptr, false);
  FRefreshPending = false;
  FView->ShowDay(nullptr, FParameter, true, FDate);
  FNavigatorView->ShowDay(nullptr, FParameter, true, FDate);
}

// Only the programme view's painting is suspended.
void TfrmTVGuide::SuspendUpdates(bool suspend) { FView->setUpdatesEnabled(!suspend); }

void TfrmTVGuide::BringToFront() {
  // A minimized window is restored before it is raised.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
  // An open question stays above the window even without a window manager.
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this && modal->isVisible())
    modal->raise();
}

QString TfrmTVGuide::CaptionText() const {
  // FDate 0 means no day is shown yet; the caption then uses the display's today.
  const TDateTime date = FDate != 0 ? FDate : DisplayToday(FHooks.Now(), TTVGuideViewSettings::Current());
  return Q(GuideWindowCaption("Quovix", date));
}

QString TfrmTVGuide::DateLabelText() const {
  // Empty before a day is shown.
  if (FDate == 0) return {};
  return Q(::DateLabelText(FDate, DisplayToday(FHooks.Now(), TTVGuideViewSettings::Current())));
}

void TfrmTVGuide::UpdateLabels() {
  // Fixed texts only; still escaped, so nothing here is read as markup.
  FCaption->SetParts(CaptionText(), Q(VersionCaptionText(FHooks.Version)));
  // A narrow window shortens the caption; the whole text stays readable on hover.
  FCaption->setToolTip(CaptionText() + "  " + Q(VersionCaptionText(FHooks.Version)));
  FDateLabel->setText(DateLabelText());
  // The status needs its hook and a shown day; otherwise the label is cleared.
  const std::string status = FHooks.StatusText && FDate != 0 ? FHooks.StatusText(FDate) : std::string();
  FStatus->setText(Q(status));
}

// Stores everything in one try, so a failed write skips the writes after it.
void TfrmTVGuide::StoreState() {
  auto* s = Settings();
  if (s == nullptr) return;
  try {
    s->SetShowInspectorBar(btnShowInspectorBar->isChecked());
    s->SetShowProgramNavigator(FNavigator);
    for (int i = 0; i < kSectionCount; ++i) StoreSectionState(static_cast<TSection>(i));
    s->SetFilterTelecastingDescription(chkSearchDescription->isChecked());
    s->SetFilterHideEmptyChannels(chkHideEmptyChannels->isChecked());
    const TWindowBounds b = ReadBounds();
    s->SetWindowRect(TIniRect{b.left, b.top, b.width, b.height});
  } catch (...) {
    // Closing goes on even when the settings file cannot be written.
  }
}

// The owner's hook decides how to minimize; without it the window minimizes itself.
void TfrmTVGuide::MinimizeRequested() {
  if (FHooks.Minimize)
    FHooks.Minimize();
  else
    showMinimized();
}

void TfrmTVGuide::closeEvent(QCloseEvent* event) {
  // The owner can veto; the ignored event keeps the window open.
  if (FHooks.ConfirmClose && !FHooks.ConfirmClose()) {
    event->ignore();
    return;
  }
  StoreState();
  if (FParameter.OnCallback9) FParameter.OnCallback9(this, 0);
  event->accept();
  // Closed runs only after the event was accepted.
  if (FHooks.Closed) FHooks.Closed();
}

