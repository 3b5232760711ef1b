#include "FormTVGuide.h"

#include <QButtonGroup>
#include <QCheckBox>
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

#include <filesystem>

#include "FileUtils.h"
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

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

TIniFileSectionTVGuide* Settings() {
  return IniFileMediaManagerExists() ? &IniFileMediaManager().TVGuide() : nullptr;
}

QLabel* SectionTitle(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setStyleSheet("QLabel { background: rgb(111,112,116); color: white; font-weight: bold; padding: 2px 4px; }");
  return l;
}

// The link labels of the bar: underlined while the mouse is over them.
QToolButton* LinkLabel(const QString& text, QWidget* parent, std::function<void()> run) {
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
  std::unique_ptr<IPictureTransfer> Start(const std::string&, std::function<void(bool, std::string)>) override {
    return nullptr;
  }
};

}  // namespace

TfrmTVGuide::TfrmTVGuide(TTVGuideWindowHooks hooks, QWidget* parent)
    : TfrmOrvanoCustomBase(parent), FHooks(std::move(hooks)) {
  setObjectName("frmTVGuide");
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

  // Caption line: window caption, week and version in small type.
  auto* top = new QHBoxLayout();
  top->setContentsMargins(6, 2, 6, 2);
  btnShowInspectorBar = new QToolButton(ClientPanel());
  btnShowInspectorBar->setObjectName("btnShowInspectorBar");
  btnShowInspectorBar->setText("Erweitert");
  btnShowInspectorBar->setCheckable(true);
  btnStandardOrNavigator = new QToolButton(ClientPanel());
  btnStandardOrNavigator->setObjectName("btnStandardOrNavigator");
  btnStandardOrNavigator->setText("Navigator");
  FCaption = new QLabel(ClientPanel());
  FCaption->setObjectName("lblCaption");
  FCaption->setTextFormat(Qt::RichText);
  FStatus = new QLabel(ClientPanel());
  FStatus->setObjectName("lblStatus");
  FStatus->setTextFormat(Qt::PlainText);
  top->addWidget(btnShowInspectorBar);
  top->addWidget(btnStandardOrNavigator);
  top->addSpacing(8);
  top->addWidget(FCaption, 1);
  top->addWidget(FStatus);
  outer->addLayout(top);

  auto* body = new QHBoxLayout();
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  FInspector = new QScrollArea(ClientPanel());
  FInspector->setObjectName("InspectorBar");
  FInspector->setWidgetResizable(true);
  FInspector->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* bar = new QWidget();
  bar->setStyleSheet("QWidget { background: rgb(223,223,226); }");
  BuildInspector(bar);
  FInspector->setWidget(bar);
  body->addWidget(FInspector);

  auto* right = new QVBoxLayout();
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  FDateLabel = new QLabel(ClientPanel());
  FDateLabel->setObjectName("lblDate");
  FDateLabel->setTextFormat(Qt::PlainText);
  FDateLabel->setStyleSheet("QLabel { background: rgb(23,65,95); color: white; font-weight: bold; padding: 3px 6px; }");
  right->addWidget(FDateLabel);
  FView = new TTVGuideDisplayStandard(ClientPanel());
  FView->setObjectName("vstProgramm");
  FView->OnEmptyViewClick = [this](TTVGuideDisplayStandard*) {
    if (FHooks.UpdateProgrammeData) FHooks.UpdateProgrammeData();
  };
  FNavigatorView = new TTVGuideDisplayNavigator(ClientPanel());
  FNavigatorView->setObjectName("vstNavigator");
  FPages = new QStackedWidget(ClientPanel());
  FPages->addWidget(FView);           // "Standardansicht"
  FPages->addWidget(FNavigatorView);  // "Navigator"
  right->addWidget(FPages, 1);
  body->addLayout(right, 1);
  outer->addLayout(body, 1);

  BuildMenu();
  CreateHint();
  connect(btnShowInspectorBar, &QToolButton::toggled, this, [this](bool on) {
    FInspector->setVisible(on);
    if (auto* s = Settings()) s->SetShowInspectorBar(on);
  });
  connect(btnStandardOrNavigator, &QToolButton::clicked, this, [this] { SwitchView(!FNavigator); });

  // Repaint once a minute when finished telecasts are greyed (they change with time).
  FRefreshTimer = new QTimer(this);
  FRefreshTimer->setInterval(1000);
  connect(FRefreshTimer, &QTimer::timeout, this, [this] {
    if (!isVisible()) return;
    const TDateTime now = FHooks.Now();
    if (now - FLastRepaint < 1.0 / 1440) return;
    if (!FView->Settings().FinishedTelecastingGrayed) return;
    FView->viewport()->update();
    FLastRepaint = now;
  });
  FRefreshTimer->start();

  bool showBar = true, navigator = false;
  if (auto* s = Settings()) {
    showBar = s->ShowInspectorBar();
    navigator = s->ShowProgramNavigator();
    chkSearchDescription->setChecked(s->FilterTelecastingDescription());
    chkHideEmptyChannels->setChecked(s->FilterHideEmptyChannels());
    FSearchSection->setVisible(s->OpenInspectorBarSearch());
  }
  btnShowInspectorBar->setChecked(showBar);
  FInspector->setVisible(showBar);
  // The bar's sections fit its width; a scroll bar widens it (see InspectorBarWidth).
  bar->setFixedWidth(InspectorBarWidth(0, 1, 0));
  FInspector->setFixedWidth(InspectorBarWidth(bar->sizeHint().height(), 600, 2));
  SwitchView(navigator);
  resize(1024, 700);
  RestoreGeometry();
  UpdateLabels();
}

void TfrmTVGuide::CreateHint() {
  std::string folder;
  int maxCount = 100, maxKB = 1000;
  bool images = true;
  if (auto* s = Settings()) {
    maxCount = s->ImageCacheMaxFileCount();
    maxKB = s->ImageCacheMaxFileSizeInKB();
    images = s->ShowImagesInHint();
    if (const auto f = PictureCacheFolder(s->ImageCacheDirectory(), ProgramFolder())) {
      std::error_code ec;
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
    FNoFetcher = std::make_unique<TNoPictureFetcher>();
    fetcher = FNoFetcher.get();
  }
  FHint = std::make_unique<TfrmTVGuideCoolHintTeleCasting>(*fetcher, folder, maxCount, images,
                                                             FHooks.ImageBaseAddress);
  FHint->SetMinTextWidth(135);
  FHint->SetMaxTextWidth(284);
  FHint->Now = FHooks.Now;
  if (FHooks.SetUpReminder) FHint->OnReminder = FHooks.SetUpReminder;
  if (!folder.empty()) FCleaner = std::make_unique<TThreadCleanCache>(folder, maxCount, maxKB);
  FView->SetHintImagesEnabled(images);
  FView->OnOpenHint = [this](TTVGuideDisplayStandard*, TTeleCasting* telecast, QRect globalRect, QPoint) {
    if (telecast == nullptr) return;
    FHint->ShowAt(*telecast, FDate, QPoint(globalRect.left(), globalRect.bottom() + 4));
  };
  FView->OnHideHint = [this](TTVGuideDisplayStandard*) { FHint->hide(); };
  // Scrolling moves the title away from the hint.
  for (QAbstractScrollArea* area : {static_cast<QAbstractScrollArea*>(FView),
                                    static_cast<QAbstractScrollArea*>(FNavigatorView)})
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
      connect(bar, &QScrollBar::valueChanged, FHint.get(), &QWidget::hide);
  FView->OnHintImagesChanged = [this](TTVGuideDisplayStandard*, bool on) {
    FHint->SetImagesEnabled(on);
    if (auto* s = Settings()) s->SetShowImagesInHint(on);
  };
  FParameter.OnSetReminder = [this](TTVGuideSender, const TTeleCasting& copy, TDateTime day) {
    if (FHooks.SetUpReminder) FHooks.SetUpReminder(copy, day);
  };
}

void TfrmTVGuide::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && FHint) FHint->hide();
  TfrmOrvanoCustomBase::keyPressEvent(event);
}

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

void TfrmTVGuide::RestoreGeometry() {
  auto* s = Settings();
  if (s == nullptr) return;
  const TIniRect r = s->WindowRect();
  RestoreBounds(TWindowBounds{r.Left, r.Top, r.Right, r.Bottom});
}

QAction* TfrmTVGuide::Item(QMenu* menu, const QString& caption, const QKeySequence& key, std::function<void()> run) {
  QAction* a = menu->addAction(caption);
  if (!key.isEmpty()) a->setShortcut(key);
  if (run)
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
  else
    a->setEnabled(false);  // its subsystem is not part of this program yet
  return a;
}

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
  Item(file, "&Senderauswahl bearbeiten...", {}, hook(h.EditChannels));
  Item(file, "&Lieblingssender verwalten...", {},
       h.ShowOptions ? std::function<void()>([this] { FHooks.ShowOptions(10); }) : std::function<void()>());
  QMenu* print = file->addMenu("&Drucken");
  const bool canPrint = static_cast<bool>(h.ChannelData);
  Item(print, "&Alle Sender ausdrucken...", QKeySequence("Ctrl+Alt+P"),
       canPrint ? std::function<void()>([this] { Print(true); }) : std::function<void()>());
  Item(print, "&Sender aus der markierten Sendergruppe drucken...", QKeySequence("Ctrl+P"),
       canPrint ? std::function<void()>([this] { Print(false); }) : std::function<void()>());
  file->addSeparator();
  Item(file, "&Einstellungen...", {},
       h.ShowOptions ? std::function<void()>([this] { FHooks.ShowOptions(0); }) : std::function<void()>());
  Item(file, "&Quovix weiterempfehlen...", {}, {})->setVisible(false);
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
  Item(view, "&Kalender anzeigen", QKeySequence("Ctrl+K"), {})->setCheckable(true);
  view->addSeparator();
  actStandard = Item(view, "&Standard", {}, [this] { SwitchView(false); });
  actStandard->setCheckable(true);
  actNavigator = Item(view, "&Navigator", {}, [this] { SwitchView(true); });
  actNavigator->setCheckable(true);

  QMenu* www = FMenuBar->addMenu("&WWW");
  for (const auto& [caption, address] : h.Links) {
    if (caption == "-") {
      www->addSeparator();
      continue;
    }
    QString text = Q(caption);
    text.replace("&", "&&");
    Item(www, text, {}, h.OpenLink ? std::function<void()>([this, a = address] { FHooks.OpenLink(a); })
                                   : std::function<void()>());
  }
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
  Item(help, "&Lizenzvereinbarung", {}, {});
  Item(help, "&Datenschutz", {}, {});
  Item(help, "I&nfo/Impressum...", {}, hook(h.ShowInfo));
}

void TfrmTVGuide::BuildInspector(QWidget* bar) {
  auto* l = new QVBoxLayout(bar);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);

  l->addWidget(SectionTitle("Schnellnavigation", bar));
  for (auto [caption, control] : {std::pair{"Heute (Jetzt)", TTVGuideDateControl::Today},
                                  {"Morgen", TTVGuideDateControl::Tomorrow},
                                  {"Übermorgen", TTVGuideDateControl::DayAfterTomorrow},
                                  {"Samstag", TTVGuideDateControl::Saturday},
                                  {"Heute in einer Woche", TTVGuideDateControl::InOneWeek}}) {
    QWidget* link = LinkLabel(caption, bar, [this, control] {
      if (FHooks.SelectDate) FHooks.SelectDate(control);
    });
    FDateControls.push_back(link);
    l->addWidget(link);
  }

  l->addWidget(SectionTitle("Suche", bar));
  FSearchSection = new QWidget(bar);
  auto* sl = new QVBoxLayout(FSearchSection);
  sl->setContentsMargins(6, 2, 6, 2);
  auto* name = new QLabel("Name der Sendung", FSearchSection);
  name->setTextFormat(Qt::PlainText);
  sl->addWidget(name);
  edtSearchTelecastingName = new QLineEdit(FSearchSection);
  edtSearchTelecastingName->setObjectName("edtSearchTelecastingName");
  edtSearchTelecastingName->setStyleSheet("QLineEdit { background: white; }");
  sl->addWidget(edtSearchTelecastingName);
  auto* extended = new QPushButton("Erweiterte Suche ...", FSearchSection);
  extended->setToolTip("Die erweiterte Suche folgt mit der Suche.");
  extended->setEnabled(false);  // the search window is not part of this program yet
  sl->addWidget(extended);
  chkSearchDescription = new QCheckBox("auch in Beschreibung", FSearchSection);
  chkHideEmptyChannels = new QCheckBox("Sender ohne Treffer ausblenden", FSearchSection);
  for (QCheckBox* c : {chkSearchDescription, chkHideEmptyChannels}) {
    QFont f = c->font();
    f.setPixelSize(11);
    c->setFont(f);
  }
  sl->addWidget(chkSearchDescription);
  sl->addWidget(chkHideEmptyChannels);
  l->addWidget(FSearchSection);
  connect(edtSearchTelecastingName, &QLineEdit::textChanged, this, [this] { ApplySearchText(); });
  for (QCheckBox* c : {chkSearchDescription, chkHideEmptyChannels})
    connect(c, &QCheckBox::toggled, this, [this] {
      if (auto* s = Settings()) {
        s->SetFilterTelecastingDescription(chkSearchDescription->isChecked());
        s->SetFilterHideEmptyChannels(chkHideEmptyChannels->isChecked());
      }
      ApplySearchText();
    });

  l->addWidget(SectionTitle("Sender", bar));
  auto* more = new QPushButton("Weitere Sender...", bar);
  more->setStyleSheet("QPushButton { margin: 2px 6px; }");
  more->setObjectName("btnMoreChannels");
  more->setEnabled(static_cast<bool>(FHooks.EditChannels));
  connect(more, &QPushButton::clicked, this, [this] {
    if (FHooks.EditChannels) FHooks.EditChannels();
  });
  l->addWidget(more);

  l->addWidget(SectionTitle("Kategorien", bar));

  l->addWidget(SectionTitle("Uhrzeiten", bar));
  auto* tw = new QWidget(bar);
  auto* tl = new QVBoxLayout(tw);
  tl->setContentsMargins(6, 2, 6, 2);
  rbRange = new QRadioButton("Zeitraum", tw);
  rbDayTime = new QRadioButton("Tageszeit", tw);
  rbDayTime->setChecked(true);
  tl->addWidget(rbRange);
  auto* fromRow = new QHBoxLayout();
  chkFrom = new QCheckBox("um", tw);
  edtTimeFrom = new QLineEdit(tw);
  edtTimeFrom->setObjectName("edtTimeFrom");
  edtTimeFrom->setInputMask("99:99");
  edtTimeFrom->setText("  :  ");
  fromRow->addWidget(chkFrom);
  fromRow->addWidget(edtTimeFrom);
  for (QLineEdit* e : {edtTimeFrom}) e->setFixedWidth(60);
  tl->addLayout(fromRow);
  auto* toRow = new QHBoxLayout();
  chkTo = new QCheckBox("bis", tw);
  edtTimeTo = new QLineEdit(tw);
  edtTimeTo->setObjectName("edtTimeTo");
  edtTimeTo->setInputMask("99:99");
  edtTimeTo->setText("23:59");
  toRow->addWidget(chkTo);
  toRow->addWidget(edtTimeTo);
  edtTimeTo->setFixedWidth(60);
  tl->addLayout(toRow);
  tl->addWidget(rbDayTime);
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
      if (on && !FUpdating) {
        const QSignalBlocker a(chkFrom), b(chkTo);
        chkFrom->setChecked(false);
        chkTo->setChecked(false);
      }
      ApplyTimeFilter();
    });
  }
  l->addWidget(tw);
  l->addStretch(1);

  connect(rbRange, &QRadioButton::toggled, this, [this](bool on) {
    if (on && !chkFrom->isChecked() && !chkTo->isChecked()) {
      const QSignalBlocker b(chkFrom);
      chkFrom->setChecked(true);
    }
    ApplyTimeFilter();
  });
  for (QCheckBox* c : {chkFrom, chkTo}) connect(c, &QCheckBox::toggled, this, [this] { ApplyTimeFilter(); });
  for (QLineEdit* e : {edtTimeFrom, edtTimeTo}) connect(e, &QLineEdit::editingFinished, this, [this] { ApplyTimeFilter(); });
  UpdateTimeControls();
}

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
  f.TimeRangeActive = chkFrom->isChecked() && range;
  f.UseTimeTo = chkTo->isChecked() && range;
  // An invalid time keeps the last valid one and marks the edit.
  auto read = [](QLineEdit* e, TDateTime& last) {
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
  for (int i = 0; i < 5; ++i)
    if (!range ? chkBlocks[i]->isChecked() : true) rows = RowSetWith(rows, i);
  f.ShownRows = rows;
  if (!FUpdating) RefreshView();
}

void TfrmTVGuide::ApplySearchText() {
  TTVGuideFilter& f = FView->Filter();
  const std::string text = S(edtSearchTelecastingName->text());
  f.SearchText = SearchMaskOf(text);
  f.TextFilterActive = TextFilterActiveFor(FSearchSection->isVisible() || !isVisible(), text);
  f.HideEmptyChannels = chkHideEmptyChannels->isChecked();
  f.SearchInDescription = chkSearchDescription->isChecked();
  if (!FUpdating) RefreshView();
}

void TfrmTVGuide::ClearSearchText() {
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
  btnStandardOrNavigator->setText(navigator ? "Standard" : "Navigator");
  btnStandardOrNavigator->setToolTip(navigator ? "Zur Programmansicht wechseln" : "Zur Navigator-Ansicht wechseln");
  if (auto* s = Settings()) {
    try {
      s->SetShowProgramNavigator(navigator);
    } catch (...) {
      // The view still switches when the settings file cannot be written.
    }
  }
  if (FHint) FHint->hide();
  RefreshView();
}

void TfrmTVGuide::DisplayActiveView() {
  if (FNavigator) {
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
  FCalendarDate = FDate;
  FParameter = TTVGuideParameter::FromCallbacks(guide.Parameter());
  if (FHooks.SetUpReminder)
    FParameter.OnSetReminder = [this](TTVGuideSender, const TTeleCasting& copy, TDateTime day) {
      FHooks.SetUpReminder(copy, day);
    };
  FRefreshPending = false;
  FUpdating = true;
  ApplySearchText();
  ApplyTimeFilter();
  FUpdating = false;
  SyncChannels();
  FHadData = guide.Days().DayCount() > 0 && guide.Days().Day(0)->Count() > 0;
  FView->ShowDay(&guide.Days(), FParameter, false, FDate);
  FNavigatorView->Filter().Assign(FView->Filter());
  FNavigatorView->ShowDay(&guide.Days(), FParameter, false, FDate);
  ++FRefreshCount;
  JumpToNow(TimeOf(FHooks.Now()));
  UpdateLabels();
}

void TfrmTVGuide::RefreshView() {
  if (FGuide == nullptr) return;
  FRefreshPending = false;
  DisplayActiveView();
  ++FRefreshCount;
  const TTVGuideViewSettings settings = TTVGuideViewSettings::Current();
  const TDateTime now = FHooks.Now();
  if (!settings.DayIsMidnightTillMidnight || DisplayToday(now, settings) == FDate) JumpToNow(TimeOf(now));
  UpdateLabels();
}

void TfrmTVGuide::JumpToNow(TDateTime timeOfDay) {
  if (FNavigator)
    FNavigatorView->JumpToTime(timeOfDay);
  else
    FView->JumpToTimeBlock(JumpToNowBlock(timeOfDay));
}

void TfrmTVGuide::ScheduleRefresh() {
  // Channels arriving during one turn of the event loop cost one refresh.
  if (FRefreshPending || FGuide == nullptr) return;
  FRefreshPending = true;
  QTimer::singleShot(0, this, [this] { FlushRefresh(); });
}

void TfrmTVGuide::FlushRefresh() {
  if (!FRefreshPending) return;
  FRefreshPending = false;
  SyncChannels();
  DisplayActiveView();
  ++FRefreshCount;
  // The first channels of a day: show the current block as ShowGuide would have.
  const bool hasData = FGuide->Days().DayCount() > 0 && FGuide->Days().Day(0)->Count() > 0;
  if (!FHadData && hasData) JumpToNow(TimeOf(FHooks.Now()));
  FHadData = hasData;
  UpdateLabels();
}

void TfrmTVGuide::SyncChannels() {
  if (FGuide == nullptr) return;
  TTVGuideFilter& f = FView->Filter();
  f.ShownChannels().Clear();
  for (const std::string& id : FGuide->ExpectedChannels()) f.ShownChannels().Add(id);
  for (const TChannelsList* list : FGuide->Days())
    for (TChannel* channel : *list) {
      f.ShownChannels().Add(channel->Name());
      if (FHooks.ChannelDisplayName) {
        const std::string name = FHooks.ChannelDisplayName(channel->Name());
        if (!name.empty()) channel->SetDisplayName(name);
      }
      for (const TTeleCasting* t : channel->Telecasts()) {
        const std::string category = Trim(t->Kategorie());
        if (!category.empty()) f.KnownCategories().Add(category);
      }
    }
}

void TfrmTVGuide::TakeOverChannels(TTVGuide& guide) {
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
  ScheduleRefresh();
}

void TfrmTVGuide::ScrollToNow() { JumpToNow(TimeOf(FHooks.Now())); }

void TfrmTVGuide::SetBusy(bool busy) {
  setCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor);
  EnableDateNavigation(!busy);
}

void TfrmTVGuide::EnableDateNavigation(bool enable) {
  for (QWidget* w : FDateControls) w->setEnabled(enable);
}

void TfrmTVGuide::ShowLoading() { FStatus->setText("TV-Programm wird geladen..."); }

void TfrmTVGuide::ClearDisplay() {
  FGuide = nullptr;
  FRefreshPending = false;
  FView->ShowDay(nullptr, FParameter, true, FDate);
  FNavigatorView->ShowDay(nullptr, FParameter, true, FDate);
}

void TfrmTVGuide::SuspendUpdates(bool suspend) { FView->setUpdatesEnabled(!suspend); }

void TfrmTVGuide::BringToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

QString TfrmTVGuide::CaptionText() const {
  const TDateTime date = FDate != 0 ? FDate : DateOf(FHooks.Now());
  return Q(GuideWindowCaption("Quovix", date));
}

QString TfrmTVGuide::DateLabelText() const {
  if (FDate == 0) return {};
  return Q(::DateLabelText(FDate, DisplayToday(FHooks.Now(), TTVGuideViewSettings::Current())));
}

void TfrmTVGuide::UpdateLabels() {
  // Fixed texts only; still escaped, so nothing here is read as markup.
  FCaption->setText("<b>" + CaptionText().toHtmlEscaped() + "</b>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<font size=\"1\">" +
                    Q(VersionCaptionText(FHooks.Version)).toHtmlEscaped() + "</font>");
  FDateLabel->setText(DateLabelText());
  const std::string status = FHooks.StatusText && FDate != 0 ? FHooks.StatusText(FDate) : std::string();
  FStatus->setText(Q(status));
}

void TfrmTVGuide::StoreState() {
  auto* s = Settings();
  if (s == nullptr) return;
  try {
    s->SetShowInspectorBar(btnShowInspectorBar->isChecked());
    s->SetShowProgramNavigator(FNavigator);
    s->SetOpenInspectorBarSearch(FSearchSection->isVisibleTo(FInspector->widget()));
    s->SetFilterTelecastingDescription(chkSearchDescription->isChecked());
    s->SetFilterHideEmptyChannels(chkHideEmptyChannels->isChecked());
    const TWindowBounds b = ReadBounds();
    s->SetWindowRect(TIniRect{b.left, b.top, b.width, b.height});
  } catch (...) {
    // Closing goes on even when the settings file cannot be written.
  }
}

void TfrmTVGuide::MinimizeRequested() {
  if (FHooks.Minimize)
    FHooks.Minimize();
  else
    showMinimized();
}

void TfrmTVGuide::closeEvent(QCloseEvent* event) {
  if (FHooks.ConfirmClose && !FHooks.ConfirmClose()) {
    event->ignore();
    return;
  }
  StoreState();
  if (FParameter.OnCallback9) FParameter.OnCallback9(this, 0);
  event->accept();
  if (FHooks.Closed) FHooks.Closed();
}

