// The guide window's side bar: quick navigation, search, channel tree,
// categories and times of day, with the calendar and the channel selection.
#include "display/window/FormTVGuide.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/StrUtils.h"
#include "display/sidebar/ChannelTreeView.h"
#include "display/sidebar/InspectorBar.h"
#include "display/views/TVGuideDayLayout.h"
#include "display/views/TVGuideDisplayNavigator.h"
#include "display/views/TVGuideDisplayStandard.h"
#include "display/views/TVGuideMenus.h"
#include "display/window/FormTVGuideParts.h"
#include "display/window/TVGuideWindowRules.h"
#include "shell/settings/IniFileMediaManager.h"

using namespace tvguidewindow;

namespace {

// The link labels of the bar: underlined while the mouse is over them.
QToolButton* LinkLabel(const QString& text, QWidget* parent, std::function<void()> run) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet("QToolButton { color: rgb(23,65,95); border: none; padding-left: 6px; }"
                   "QToolButton:hover { text-decoration: underline; }");
  // The button itself is the connection context, so the callable is released together with the
  // button.
  QObject::connect(b, &QToolButton::clicked, b, std::move(run));
  return b;
}

}  // namespace

// Creates the five side bar sections as children of the inspector's content and stores them in
// FSections. It adds them to FBar in display order and wires their controls to the filter and
// hooks. UpdateChannelSection runs once before and once after the sections are added, because the
// bar can only take the channel panel's height once it holds the panel.
void TfrmTVGuide::BuildInspector() {
  FBar = new TTVGuideInspectorBar(FInspector);
  QWidget* content = FInspector->widget();
  // The object names let each title button, and thus its section, be found later.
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
    // With no size constraint, the layout does not force the panel's size. The panel is sized once
    // to the bar's narrow width of 151 and its layout's preferred height.
    panel->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    panel->resize(151, panel->sizeHint().height());
  };

  // Quick navigation.
  auto* quick = new QWidget(content);
  auto* ql = new QVBoxLayout(quick);
  ql->setContentsMargins(0, 2, 0, 2);
  ql->setSpacing(0);
  // Each link captures its own date control and does nothing when no SelectDate hook is set. The
  // links are kept in FDateControls in the listed order.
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
  extended->setObjectName("btnExtendedSearch");
  // The click handler calls ExtendedSearch without a null check, so the button stays disabled when
  // the hook is missing.
  extended->setEnabled(static_cast<bool>(FHooks.ExtendedSearch));
  connect(extended, &QPushButton::clicked, this, [this] {
    FHooks.ExtendedSearch(edtSearchTelecastingName->text().toStdString(), chkSearchDescription->isChecked());
  });
  sl->addWidget(extended);
  chkSearchDescription = new QCheckBox("auch in Beschreibung", search);
  chkHideEmptyChannels = new QCheckBox("Sender ohne Treffer ausblenden", search);
  // Horizontal policy Ignored lets long captions be cut at the bar's width instead of widening the
  // panel.
  for (QCheckBox* c : {chkSearchDescription, chkHideEmptyChannels}) {
    QFont f = c->font();
    f.setPixelSize(11);
    c->setFont(f);
    c->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    sl->addWidget(c);
  }
  fix(search);
  // Each keystroke applies the search at once. ApplySearchText refreshes the view unless FUpdating
  // is set.
  connect(edtSearchTelecastingName, &QLineEdit::textChanged, this, [this] { ApplySearchText(); });
  for (QCheckBox* c : {chkSearchDescription, chkHideEmptyChannels})
    connect(c, &QCheckBox::toggled, this, [this] {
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
  // The button and tree are placed by hand rather than by a layout. UpdateChannelSection puts the
  // tree just below the button.
  btnMoreChannels = new QPushButton("Weitere Sender...", channels);
  btnMoreChannels->setObjectName("btnMoreChannels");
  btnMoreChannels->setEnabled(static_cast<bool>(FHooks.EditChannels));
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
  // The tree gets the address of the programme view's ShownChannels list rather than a copy of it.
  FTree->SetShownChannelsList(&FView->Filter().ShownChannels());
  // A channel listed in FWithoutData never counts as having data. Otherwise it has data when no
  // guide is loaded or when the guide does not report it as kChannelMissing.
  FTree->SetChannelHasData([this](const std::string& id) {
    if (std::find(FWithoutData.begin(), FWithoutData.end(), id) != FWithoutData.end()) return false;
    return FGuide == nullptr || FGuide->ChannelState(id) != kChannelMissing;
  });
  FTree->SetChannelDownloadFailed([this](const std::string& id) { return FGuide != nullptr && FGuide->DownloadFailed(id); });
  // The category hook fires only when the selected category really differs from FCategory.
  // FilterChanged then may clear the search text and refreshes, after which the window's
  // tree-changed callback runs.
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
  // The box is opened non-modally and deletes itself when closed. The QPointer stops the delete
  // when the tree has gone away before the answer comes. Deletion is by category and channel ID,
  // and the save callback follows only a "Yes".
  FTree->OnDeleteRequested = [this](TTVGuideInspectorBarTreeChannels* tree, int32_t categoryID,
                                    const std::string& channelID, const std::string& question) {
    // Asked without a nested event loop; the answer finds the records again by ID.
    auto* box = new QMessageBox(QMessageBox::Question, "Quovix", Q(question), QMessageBox::Yes | QMessageBox::No, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    QPointer<TTVGuideInspectorBarTreeChannels> alive(tree);
    connect(box, &QMessageBox::finished, this, [this, alive, categoryID, channelID](int result) {
      if (result != QMessageBox::Yes || !alive) return;
      alive->DeleteChannel(categoryID, channelID);
      if (FParameter.OnSaveChannelData) FParameter.OnSaveChannelData(this, 0);
    });
    box->open();
  };
  UpdateChannelSection();
  // Only the width is set here; the height stays as UpdateChannelSection computed it.
  channels->resize(151, channels->height());

  // Categories: check boxes built from the shown data.
  auto* categories = new QWidget(content);
  categories->setObjectName("pnlCategories");
  // The check boxes work on the programme view filter's excluded and known category lists through
  // these pointers.
  FCategoryBoxes = new TTVGuideInspectorBarCheckboxes(categories, false, &FView->Filter().ExcludedCategories(),
                                                      &FView->Filter().KnownCategories());
  FCategoryBoxes->OnChanged = [this](TTVGuideInspectorBarCheckboxes* boxes) {
    boxes->SyncFromFilter();  // "Alle auswählen" follows the single boxes
    FilterChanged();
  };
  // The panel starts with no height. RebuildCategoryBoxes gives the bar the boxes' real height
  // once categories are known.
  categories->resize(151, 0);

  // Times of day.
  auto* tw = new QWidget(content);
  auto* tl = new QVBoxLayout(tw);
  tl->setContentsMargins(6, 2, 6, 4);
  tl->setSpacing(1);
  rbRange = new QRadioButton("Zeitraum", tw);
  rbDayTime = new QRadioButton("Tageszeit", tw);
  rbDayTime->setChecked(true);
  tl->addWidget(rbRange);
  auto* fromRow = new QHBoxLayout();
  chkFrom = new QCheckBox("um", tw);
  edtTimeFrom = new QLineEdit(tw);
  edtTimeFrom->setObjectName("edtTimeFrom");
  // Every mask digit is optional, so the blank text counts as 00:00 when parsed. "23:59" is the
  // initial end of the range.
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
  // The index i of a block serves both as its time block for JumpToTimeBlock and as its row in the
  // shown row set.
  const char* blocks[5] = {"Tipp", "Vormittag", "Nachmittag", "Abend", "Nacht"};
  for (int i = 0; i < 5; ++i) {
    auto* row = new QHBoxLayout();
    chkBlocks[i] = new QCheckBox(tw);
    chkBlocks[i]->setChecked(true);
    row->setSpacing(0);
    row->addWidget(chkBlocks[i]);
    // In navigator mode the navigator view jumps, otherwise the programme view does.
    row->addWidget(LinkLabel(blocks[i], tw, [this, i] {
      if (FNavigator)
        FNavigatorView->JumpToTimeBlock(i);
      else
        FView->JumpToTimeBlock(i);
    }));
    row->addStretch(1);
    tl->addLayout(row);
    // Checking a block leaves range mode's boxes unchecked. Their signals are blocked so their own
    // handlers do not run ApplyTimeFilter again, and it runs just once below. While FUpdating is
    // set, the boxes stay as they are.
    connect(chkBlocks[i], &QCheckBox::toggled, this, [this](bool on) {
      if (on && !FUpdating) {
        const QSignalBlocker a(chkFrom), b(chkTo);
        chkFrom->setChecked(false);
        chkTo->setChecked(false);
      }
      ApplyTimeFilter();
    });
  }
  fix(tw);
  // Selecting range mode with neither box checked checks "um" silently. Both radio buttons share a
  // parent and are exclusive, so this handler also runs when "Tageszeit" is chosen, with on false.
  connect(rbRange, &QRadioButton::toggled, this, [this](bool on) {
    if (on && !chkFrom->isChecked() && !chkTo->isChecked()) {
      const QSignalBlocker b(chkFrom);
      chkFrom->setChecked(true);
    }
    ApplyTimeFilter();
  });
  for (QCheckBox* c : {chkFrom, chkTo}) connect(c, &QCheckBox::toggled, this, [this] { ApplyTimeFilter(); });
  // The times are read only when editing ends, not on every keystroke.
  for (QLineEdit* e : {edtTimeFrom, edtTimeTo}) connect(e, &QLineEdit::editingFinished, this, [this] { ApplyTimeFilter(); });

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
  UpdateChannelSection();
  // The text filter counts only while the search section is open, so toggling it can switch the
  // filter on or off. FUpdating stops ApplySearchText from refreshing, and the view refreshes only
  // if the active state changed. Closing the section with an empty search box, for example, causes
  // no refresh.
  FBar->OnSectionToggled = [this](TTVGuideInspectorBar*, TTVGuideInspectorBarPanel* section) {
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
  // Sets the enabled states for the initial "Tageszeit" mode: from/to controls disabled and blocks
  // enabled.
  UpdateTimeControls();
}

// Without a settings object nothing is stored. Write failures are ignored so the toggle still
// takes effect.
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

// Returns early until the tree exists. Example: a button at y 3 that is 23 high puts the tree at
// 30, and a tree needing less than 20 gets 20. That gives a panel height of 30 + 20 + 2 = 52,
// which is passed to the bar before the width is checked again.
void TfrmTVGuide::UpdateChannelSection() {
  if (FTree == nullptr) return;
  const int treeTop = btnMoreChannels->y() + btnMoreChannels->height() + 4;
  const int treeHeight = std::max(FTree->NeededHeight(), 20);
  FTree->setGeometry(0, treeTop, 151, treeHeight);
  QWidget* panel = FTree->parentWidget();
  const int height = treeTop + treeHeight + 2;
  panel->resize(panel->width(), height);
  if (FBar) {
    FBar->SetContentHeight(panel, height);
    AdjustInspectorWidth();
  }
}

// FCategoryCount keeps the number of known categories, so AddKnownCategories rebuilds only when
// that number has changed.
void TfrmTVGuide::RebuildCategoryBoxes() {
  FCategoryBoxes->Rebuild();
  FCategoryCount = FView->Filter().KnownCategories().Count();
  FBar->SetContentHeight(FSections[secCategories], FCategoryBoxes->NeededHeight());
  AdjustInspectorWidth();
}

// The width is 168 when the sections together are taller than the inspector, otherwise 151, plus
// both frame edges. A frame width of 1 gives 170 or 153. setFixedWidth is called only on a change,
// and the tree and sections then follow the viewport width.
void TfrmTVGuide::AdjustInspectorWidth() {
  if (FBar == nullptr) return;
  const int frame = 2 * FInspector->frameWidth();
  const int width = InspectorBarWidth(FBar->TotalHeight(), FInspector->height(), frame);
  if (FInspector->width() != width) FInspector->setFixedWidth(width);
  // Sections and the tree follow the viewport's width.
  const int inner = FInspector->viewport()->width();
  if (FTree) FTree->resize(inner, FTree->height());
  FBar->Layout();
}

void TfrmTVGuide::RestoreSections() {
  // These defaults apply only without settings and follow TSection order: the first three sections
  // open, the fourth and fifth closed.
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

// The reset choice is read before the FUpdating check, and no settings means reset. While
// FUpdating is set, nothing happens at all. Clearing the text under FUpdating keeps the
// textChanged handler from refreshing, so the view refreshes once at the end.
void TfrmTVGuide::FilterChanged() {
  // A new channel, category or time choice starts without the old search text.
  auto* s = Settings();
  const bool reset = s == nullptr || s->ResetSearchTextOnFilterChange();
  if (FUpdating) return;
  if (reset && !edtSearchTelecastingName->text().isEmpty()) {
    FUpdating = true;
    edtSearchTelecastingName->clear();
    ApplySearchText();
    FUpdating = false;
  }
  RefreshView();
}

// A channel that differs by SameText drops the pending time. When SelectChannelAt's own tree
// selection reports the same channel back, the requested jump time survives.
void TfrmTVGuide::ChannelSelected(const std::string& channelID) {
  if (!SameText(channelID, FPendingChannel)) FPendingTime.reset();
  FPendingChannel = channelID;
  FPendingDate = FDate;
  ApplyPendingSelection();
}

void TfrmTVGuide::SelectChannel(const std::string& channelID) { SelectChannelAt(channelID, std::nullopt); }

void TfrmTVGuide::SelectChannelAndJump(const std::string& channelID, TDateTime time) {
  SelectChannelAt(channelID, time);
}

// An empty ID is ignored. If the tree cannot select the channel, the pending selection is applied
// directly instead of waiting for the tree's callback.
void TfrmTVGuide::SelectChannelAt(const std::string& channelID, std::optional<TDateTime> time) {
  if (channelID.empty()) return;
  FPendingChannel = channelID;
  FPendingTime = time;
  FPendingDate = FDate;
  // The tree reports the selection back through ChannelSelected.
  if (!FTree->SelectChannel(channelID)) {
    ApplyPendingSelection();
    return;
  }
  // The side bar scrolls to the channel when its section is open.
  if (const QModelIndex index = FTree->currentIndex(); index.isValid() && FBar->IsOpen(FSections[secChannels])) {
    // The item's centre is mapped into the inspector content's coordinates so that ensureVisible
    // scrolls the side bar to it.
    const QPoint at = FTree->viewport()->mapTo(FInspector->widget(), FTree->visualRect(index).center());
    FInspector->ensureVisible(at.x(), at.y());
  }
}

// Looks for a column whose channel name matches by SameText. In navigator mode, a channel counts
// as loaded when any loaded day holds it and the filter shows it. Otherwise the pending channel
// and time stay set, so a later call can finish once the data is there. Example: column 3 scrolls
// to 3 * kChannelColumnWidth.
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
  if (column >= 0) FView->horizontalScrollBar()->setValue(column * kChannelColumnWidth);
  if (FPendingTime) {
    const TDateTime time = TimeOf(*FPendingTime);
    if (column >= 0) FView->JumpToTime(time, column);
    if (FNavigator) FNavigatorView->JumpToTime(time);
  }
  FPendingChannel.clear();
  FPendingTime.reset();
}

// IDs not shown in a filter are skipped. FRemovedChannels is emptied again by RefreshChannelList.
void TfrmTVGuide::RemoveShownChannels(const std::vector<std::string>& channelIDs) {
  // Without the user's tree the guide's channels are the columns; the removed
  // ones stay out until the channel data changes.
  for (const std::string& id : channelIDs) FRemovedChannels.Add(id);
  // Both the programme view's and the navigator's filters lose the channels, so the two views stay
  // in step.
  for (TTVGuideFilter* f : {&FView->Filter(), &FNavigatorView->Filter()})
    for (const std::string& id : channelIDs) {
      const int i = f->ShownChannels().IndexOf(id);
      if (i >= 0) f->ShownChannels().Delete(i);
    }
  FTree->viewport()->update();
  ScheduleRefresh();
}

// Each trimmed, non-empty category goes into both filters. The boxes are rebuilt only when the
// programme view's category count differs from the one seen at the last rebuild.
void TfrmTVGuide::AddKnownCategories(const TDaysChannels& days) {
  for (const TChannelsList* list : days)
    for (const TChannel* channel : *list)
      for (const TTeleCasting* t : channel->Telecasts()) {
        const std::string category = Trim(t->Kategorie());
        if (category.empty()) continue;
        FView->Filter().KnownCategories().Add(category);
        FNavigatorView->Filter().KnownCategories().Add(category);
      }
  if (FView->Filter().KnownCategories().Count() != FCategoryCount) RebuildCategoryBoxes();
}

// Moves reported by any other view are logged at level 2 and ignored. A null next channel gives an
// empty next ID, which is passed on as it is. Repaints stay off while the tree and the hook
// reorder the channels.
void TfrmTVGuide::ChannelColumnMoved(TTVGuideDisplayStandard* view, TChannel* moved, TChannel* next) {
  if (view != FView) {
    // Only the window's own programme view reports moves.
    if (FHooks.Log) FHooks.Log("FormTVGuide: Spaltenverschiebung einer fremden Ansicht", 2);
    return;
  }
  if (moved == nullptr) return;
  const std::string movedID = moved->Name();
  const std::string nextID = next != nullptr ? next->Name() : std::string();
  const int32_t category = FTree->SelectedCategoryId();
  FView->setUpdatesEnabled(false);
  // The tree reorders its category (behind a model reset) and rebuilds
  // ShownChannels in the new order; the handler then finds the order in place
  // and saves it.
  FTree->MoveChannelBefore(movedID, nextID);
  if (FHooks.MoveChannel) FHooks.MoveChannel(category, movedID, nextID);
  FView->setUpdatesEnabled(true);
}

// The marks are refreshed before showing. The button is checked with its signals blocked so its
// toggled handler does not call back into here, and the action is synced if present.
void TfrmTVGuide::SetCalendarVisible(bool visible) {
  if (visible) UpdateCalendarMarks();
  FCalendar->setVisible(visible);
  const QSignalBlocker a(btnCalendar);
  btnCalendar->setChecked(visible);
  if (actCalendar) actCalendar->setChecked(visible);
  AdjustInspectorWidth();
}

void TfrmTVGuide::DataOnDiskChanged() {
  if (FCalendar->isVisible()) UpdateCalendarMarks();
}

void TfrmTVGuide::UpdateCalendarMarks() {
  // Days with data on disk stand out in the highlight colour.
  QTextCharFormat plain;
  // A null QDate clears the text formats of all dates, which removes old marks before new ones are
  // set.
  FCalendar->setDateTextFormat(QDate(), plain);
  if (!FHooks.DayHasData) return;
  QTextCharFormat marked;
  marked.setForeground(QColor(224, 35, 64));
  marked.setFontWeight(QFont::Bold);
  // From a week before the 1st to 42 days after it, so every day on the shown page is covered,
  // whatever weekday the month starts on.
  const QDate first(FCalendar->yearShown(), FCalendar->monthShown(), 1);
  // The page shows up to six weeks, some of them from the neighbouring months.
  for (QDate d = first.addDays(-7); d <= first.addDays(42); d = d.addDays(1))
    if (FHooks.DayHasData(EncodeDate(d.year(), d.month(), d.day()))) FCalendar->setDateTextFormat(d, marked);
}

// Derives every enabled state and the "um"/"von" caption from the radio button and the two boxes
// through TimeSectionStates.
void TfrmTVGuide::UpdateTimeControls() {
  const TTimeSectionStates s = TimeSectionStates({rbRange->isChecked(), chkFrom->isChecked(), chkTo->isChecked()});
  chkFrom->setEnabled(s.FromBoxEnabled);
  chkTo->setEnabled(s.ToBoxEnabled);
  edtTimeFrom->setEnabled(s.FromEditEnabled);
  edtTimeTo->setEnabled(s.ToEditEnabled);
  for (QCheckBox* c : chkBlocks) c->setEnabled(s.BlocksEnabled);
  chkFrom->setText(Q(s.FromCaption));
}

// The range and its end count only in range mode and with their box checked. An unreadable time
// keeps the last good value in FLastFrom or FLastTo and tints the edit. In range mode all five
// rows are shown, otherwise only the checked blocks.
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
  FilterChanged();
}

// Before the bar exists the search counts as open. The refresh is skipped while FUpdating is set,
// so callers that set it can decide when the view refreshes.
void TfrmTVGuide::ApplySearchText() {
  TTVGuideFilter& f = FView->Filter();
  const std::string text = S(edtSearchTelecastingName->text());
  f.SearchText = SearchMaskOf(text);
  f.TextFilterActive = TextFilterActiveFor(FBar == nullptr || FBar->IsOpen(FSections[secSearch]), text);
  f.HideEmptyChannels = chkHideEmptyChannels->isChecked();
  f.SearchInDescription = chkSearchDescription->isChecked();
  if (!FUpdating) RefreshView();
}

// Clearing under FUpdating keeps the textChanged handler from refreshing. The call that follows
// applies the empty text and refreshes once.
void TfrmTVGuide::ClearSearchText() {
  FUpdating = true;
  edtSearchTelecastingName->clear();
  FUpdating = false;
  ApplySearchText();
}

// Empties the tree and shrinks its section to the tree's minimum height.
void TfrmTVGuide::DetachChannelTree() {
  FTree->Fill(nullptr, false);
  UpdateChannelSection();
}

// The previous FUpdating value is restored, so a call nested in another update keeps it set. While
// the tree is being filled, its change callback reaches FilterChanged, which returns early.
// FCategory is then synced so the next category change is detected against the filled tree.
void TfrmTVGuide::RefreshChannelList() {
  FRemovedChannels.Clear();
  if (FHooks.EditableChannelData) {
    const bool updating = FUpdating;
    FUpdating = true;
    FTree->Fill(FHooks.EditableChannelData(), false);
    FCategory = FTree->SelectedCategoryId();
    FUpdating = updating;
    UpdateChannelSection();
  }
  ScheduleRefresh();
}
