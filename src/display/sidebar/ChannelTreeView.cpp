/*
 * Drives the channel tree widget: a QTreeView over a TChannelTreeModel that holds the selected
 * category, keeps category expansion in the records and rebuilds the list of shown channels. Fill
 * loads new data, and Edit wraps every structural change in the model's Change, then re-applies
 * expansion and repairs the selection. FFilling marks phases in which expand signals come from
 * code rather than the user, so they are not written back to the records. Check box changes are
 * folded by ScheduleRebuild into one queued RebuildShownChannels. That call stores the selection
 * and reports through OnShownChannelsChanged unless FNotify is off.
 */
#include "display/sidebar/ChannelTreeView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

#include "display/views/TVGuideMenus.h"
#include "shell/settings/IniFileMediaManager.h"

namespace {

QString QStr(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

int32_t StoredCategory() {
  // Without the settings manager, or when reading fails, this fixed number is returned, and
  // ChooseSelectedCategory looks it up like any other stored ID.
  if (!IniFileMediaManagerExists()) return -999999999;
  try {
    return IniFileMediaManager().TVGuide().SelectedChannelCategory();
  } catch (const std::exception&) {
    return -999999999;
  }
}

void StoreCategory(int32_t id) {
  if (!IniFileMediaManagerExists()) return;
  try {
    IniFileMediaManager().TVGuide().SetSelectedChannelCategory(id);
  } catch (const std::exception&) {
    // The selection still holds for this session.
  }
}

}  // namespace

TTVGuideInspectorBarTreeChannels::TTVGuideInspectorBarTreeChannels(QWidget* parent, bool editMode)
    : QTreeView(parent) {
  FModel.EditMode = editMode;
  setModel(&FModel);
  header()->hide();
  setMouseTracking(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::CopyAction);
  // Check changes made while filling are ignored; the fill's own selection step rebuilds the shown
  // channels instead.
  connect(&FModel, &TChannelTreeModel::ChecksChanged, this, [this] {
    if (!FFilling) ScheduleRebuild();
  });
  // A reset forgets the expansion; the records keep it.
  connect(&FModel, &QAbstractItemModel::modelReset, this, [this] {
    // The previous value is restored rather than cleared, so a reset inside Fill or Edit does not
    // end their filling phase early.
    const bool filling = FFilling;
    FFilling = true;
    ApplyExpansion();
    FFilling = filling;
  });
  connect(&FModel, &TChannelTreeModel::Dropped, this, [this] {
    ScheduleRebuild();
    if (OnChannelDataEdited) OnChannelDataEdited(this);
  });
  auto expansion = [this](const QModelIndex& index, bool expanded) {
    // In edit mode every category is shown expanded, so the user's toggles there are neither
    // stored nor reported.
    if (FFilling || FModel.EditMode) return;
    if (TRecTVGuideChannelCategory* c = FModel.CategoryAt(index)) c->EXPANDED = expanded;
    if (OnTreeHeightChanged) OnTreeHeightChanged(this);
  };
  connect(this, &QTreeView::expanded, this, [expansion](const QModelIndex& i) { expansion(i, true); });
  connect(this, &QTreeView::collapsed, this, [expansion](const QModelIndex& i) { expansion(i, false); });
}

void TTVGuideInspectorBarTreeChannels::ApplyExpansion() {
  std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
    for (int r = 0; r < FModel.rowCount(parent); ++r) {
      const QModelIndex i = FModel.index(r, 0, parent);
      if (TRecTVGuideChannelCategory* c = FModel.CategoryAt(i)) {
        // Edit mode forces every category open, whatever its stored EXPANDED flag says.
        setExpanded(i, FModel.EditMode || c->EXPANDED);
        walk(i);
      }
    }
  };
  walk({});
}

void TTVGuideInspectorBarTreeChannels::Fill(TTVGuideChannelData* data, bool notify) {
  FFilling = true;
  FNotify = notify;
  // Read before SetChannelData so the old selection can be kept when its ID still exists in the
  // new data.
  const int32_t previous = FModel.SelectedCategory();
  FModel.SetChannelData(data);
  ApplyExpansion();
  FFilling = false;
  // With no data, or no category to choose, nothing is selected or rebuilt here.
  if (data) {
    if (TRecTVGuideChannelCategory* c = ChooseSelectedCategory(*data, previous, StoredCategory()))
      SelectCategory(c->ID, true);
  }
  // FNotify is restored even when `notify` was false, so only the fill itself is silent.
  FNotify = true;
}

void TTVGuideInspectorBarTreeChannels::SelectCategory(int32_t id, bool force) {
  // `force` lets Fill reselect the same ID after new data, which still needs a rebuild of the
  // shown channels.
  if (!force && id == FModel.SelectedCategory()) return;
  const QModelIndex index = FModel.IndexOfCategory(id);
  if (!index.isValid()) return;
  FModel.SetSelectedCategory(id);
  setCurrentIndex(index);
  viewport()->update();
  RebuildShownChannels();
}

bool TTVGuideInspectorBarTreeChannels::SelectChannel(const std::string& channelID) {
  // The selected category is searched first, so a channel held in several categories is found
  // where the user is already looking.
  QModelIndex index = FModel.IndexOfChannel(FModel.SelectedCategory(), channelID);
  if (!index.isValid()) index = FModel.IndexOfChannelAnywhere(channelID);
  const TRecTVGuideChannelCategory* category = FModel.OwnerCategoryAt(index);
  if (!index.isValid() || category == nullptr) return false;
  const int32_t categoryID = category->ID;
  const std::string id = FModel.ChannelAt(index)->ID;
  // Ancestors are opened so the row can be shown; this is not a filling phase, so outside edit
  // mode these expansions are written to the records.
  for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) setExpanded(p, true);
  // In edit mode the selected category stays as it is; only the current row moves.
  if (!FModel.EditMode) SelectCategory(categoryID);
  // The category's rebuild may have reset the model: the index is found again.
  index = FModel.IndexOfChannel(categoryID, id);
  if (index.isValid()) {
    setCurrentIndex(index);
    scrollTo(index);
  }
  FCurrentChannel = id;
  if (OnChannelSelected) OnChannelSelected(this, id);
  return true;
}

void TTVGuideInspectorBarTreeChannels::RebuildShownChannels() {
  // Cleared first, so a rebuild already queued by ScheduleRebuild finds nothing left to do.
  FRebuildPending = false;
  TTVGuideChannelData* data = FModel.ChannelData();
  const TRecTVGuideChannelCategory* c = data ? data->FindCategory(FModel.SelectedCategory()) : nullptr;
  if (c) {
    StoreCategory(c->ID);
    // FShown may be unset; the selection is still stored and the listener still told.
    if (FShown) ::RebuildShownChannels(*c, *FShown);
  }
  if (FNotify && OnShownChannelsChanged) OnShownChannelsChanged(this);
}

void TTVGuideInspectorBarTreeChannels::ScheduleRebuild() {
  // A second request while one is queued is dropped; the queued call reads the data as it stands
  // when it runs.
  if (FRebuildPending) return;
  FRebuildPending = true;
  // One rebuild for any number of check changes, on the next turn of the loop.
  QMetaObject::invokeMethod(this, [this] {
    if (FRebuildPending) RebuildShownChannels();
  }, Qt::QueuedConnection);
}

void TTVGuideInspectorBarTreeChannels::Edit(const std::function<void(TTVGuideChannelData&)>& change) {
  const int32_t selected = FModel.SelectedCategory();
  // FFilling keeps the reset's re-expansion from writing EXPANDED back into the records.
  FFilling = true;
  FModel.Change(change);
  ApplyExpansion();
  FFilling = false;
  TTVGuideChannelData* data = FModel.ChannelData();
  // A change may remove the selected category, as DeleteChannel can; the stored category, or else
  // the first one with channels, takes its place.
  if (data && !data->FindCategory(selected)) {
    if (TRecTVGuideChannelCategory* c = ChooseSelectedCategory(*data, selected, StoredCategory()))
      FModel.SetSelectedCategory(c->ID);
  }
  RebuildShownChannels();
  if (OnChannelDataEdited) OnChannelDataEdited(this);
}

void TTVGuideInspectorBarTreeChannels::MoveChannelBefore(const std::string& channelID, const std::string& neighbourID) {
  TTVGuideChannelData* data = FModel.ChannelData();
  // Acts on the selected category only; with no data or no such category, nothing happens and no
  // edit is reported.
  if (!data || !data->FindCategory(FModel.SelectedCategory())) return;
  const int32_t id = FModel.SelectedCategory();
  Edit([&](TTVGuideChannelData& d) { ::MoveChannelBefore(*d.FindCategory(id), channelID, neighbourID); });
}

bool TTVGuideInspectorBarTreeChannels::MoveChannel(int32_t categoryID, const std::string& channelID, bool up) {
  TTVGuideChannelData* data = FModel.ChannelData();
  TRecTVGuideChannelCategory* c = data ? data->FindCategory(categoryID) : nullptr;
  // Checked before Edit, so a refused move neither resets the model nor reports an edit.
  if (!c || !CanMoveChannel(*c, channelID, up)) return false;
  Edit([&](TTVGuideChannelData& d) { ::MoveChannel(*d.FindCategory(categoryID), channelID, up); });
  return true;
}

bool TTVGuideInspectorBarTreeChannels::DeleteChannel(int32_t categoryID, const std::string& channelID) {
  if (!FModel.ChannelData()) return false;
  bool categoryGone = false;
  // The model is reset before any record goes.
  Edit([&](TTVGuideChannelData& d) { categoryGone = ::DeleteChannel(d, categoryID, channelID); });
  // The current channel is forgotten by ID, even if a channel with that ID remains in another
  // category.
  if (FCurrentChannel == channelID) FCurrentChannel.clear();
  return categoryGone;
}

bool TTVGuideInspectorBarTreeChannels::AddToFavourites(const std::string& channelID) {
  TTVGuideChannelData* data = FModel.ChannelData();
  const TRecTVGuideChannel* ch = data ? data->FindChannel(channelID) : nullptr;
  if (!ch) return false;
  // The lambda reads this clone rather than `ch`, so it does not rely on a pointer into the
  // records the change works on.
  const auto copy = ch->Clone();
  bool added = false;
  Edit([&](TTVGuideChannelData& d) { added = ::AddToFavourites(d, *copy); });
  return added;
}

int TTVGuideInspectorBarTreeChannels::NeededHeight() const {
  int rows = 0;
  std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
    for (int r = 0; r < FModel.rowCount(parent); ++r) {
      const QModelIndex i = FModel.index(r, 0, parent);
      ++rows;
      if (isExpanded(i)) walk(i);
    }
  };
  walk({});
  // An empty tree needs no height, and no row height is asked for.
  if (rows == 0) return 0;
  // The first row's height is used for every row. Example: 4 visible rows of 20 pixels give 20 * 4
  // + 3 = 83.
  return sizeHintForRow(0) * rows + 3;
}

void TTVGuideInspectorBarTreeChannels::CheckAll() { Edit([](TTVGuideChannelData& d) { CheckAllChannels(d); }); }
void TTVGuideInspectorBarTreeChannels::UncheckAll() { Edit([](TTVGuideChannelData& d) { UncheckAllChannels(d); }); }
void TTVGuideInspectorBarTreeChannels::ToggleAll() { Edit([](TTVGuideChannelData& d) { ToggleAllChannels(d); }); }
int TTVGuideInspectorBarTreeChannels::CheckedCount() const {
  return FModel.ChannelData() ? CheckedChannelCount(*FModel.ChannelData()) : 0;
}

bool TTVGuideInspectorBarTreeChannels::OnCheckBox(const QModelIndex& index, QPoint pos) const {
  QStyleOptionViewItem option;
  // The rectangle is computed the way the style places the indicator, so the hit test matches what
  // is drawn.
  initViewItemOption(&option);
  option.rect = visualRect(index);
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  option.index = index;
  const QRect check = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
  return check.contains(pos);
}

void TTVGuideInspectorBarTreeChannels::mouseMoveEvent(QMouseEvent* event) {
  QTreeView::mouseMoveEvent(event);
  const QModelIndex index = indexAt(event->position().toPoint());
  const TRecTVGuideChannel* ch = FModel.ChannelAt(index);
  // A channel is hot only outside edit mode, and only when the model gives it no foreground colour
  // of its own.
  const bool hot = ch && !FModel.EditMode && FModel.data(index, Qt::ForegroundRole).isNull();
  FModel.SetHotIndex(hot ? index : QModelIndex());
  viewport()->setCursor(hot ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TTVGuideInspectorBarTreeChannels::leaveEvent(QEvent* event) {
  // Leaving the widget drops the hot row, which mouseMoveEvent would otherwise keep until the next
  // move inside.
  FModel.SetHotIndex({});
  QTreeView::leaveEvent(event);
}

void TTVGuideInspectorBarTreeChannels::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const QModelIndex index = indexAt(pos);
  const bool onCheck = index.isValid() && OnCheckBox(index, pos);
  QTreeView::mouseReleaseEvent(event);
  // A click on a check box only toggles it; it does not select the category or the channel.
  if (event->button() != Qt::LeftButton || !index.isValid() || onCheck) return;
  if (const TRecTVGuideChannel* ch = FModel.ChannelAt(index)) {
    const std::string id = ch->ID;
    // Outside edit mode, clicking a channel also makes its owning category the selected one.
    if (!FModel.EditMode)
      if (const TRecTVGuideChannelCategory* c = FModel.OwnerCategoryAt(index)) SelectCategory(c->ID);
    FCurrentChannel = id;
    if (OnChannelSelected) OnChannelSelected(this, id);
  } else if (const TRecTVGuideChannelCategory* c = FModel.CategoryAt(index)) {
    SelectCategory(c->ID);
  }
}

void TTVGuideInspectorBarTreeChannels::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  if (!index.isValid()) return;
  TRecTVGuideChannelCategory* category = FModel.OwnerCategoryAt(index);
  TRecTVGuideChannel* channel = FModel.ChannelAt(index);
  // IDs, not pointers, are captured, because an Edit before an action fires may reset the model
  // and replace records.
  const int32_t categoryID = category ? category->ID : 0;
  const std::string channelID = channel ? channel->ID : std::string();
  // One menu is reused; clear() removes the previous actions along with their connections.
  if (!FPopup) FPopup = new QMenu(this);
  FPopup->close();
  FPopup->clear();
  const TChannelPopupCaptions captions = ChannelPopupCaptions(category, channel);
  const bool inFavourites = categoryID == kFavouritesCategoryID;
  // Each action finds its records again by ID when it fires.
  QAction* fav = FPopup->addAction(QStr(captions.Favourite));
  fav->setEnabled(captions.FavouriteEnabled);
  connect(fav, &QAction::triggered, this, [this, categoryID, channelID, inFavourites] {
    TTVGuideChannelData* data = FModel.ChannelData();
    if (!data) return;
    // Outside the favourites the action adds the channel; inside them it only asks for deletion,
    // handing the confirmation text to OnDeleteRequested, which decides.
    if (!inFavourites) {
      AddToFavourites(channelID);
      return;
    }
    const TRecTVGuideChannelCategory* c = data->FindCategory(categoryID);
    const int i = c ? c->channels.IndexOfID(channelID) : -1;
    if (i < 0) return;
    const std::string question = DeleteChannelQuestion(*c, *c->channels.Items(i));
    if (OnDeleteRequested) OnDeleteRequested(this, categoryID, channelID, question);
  });
  QAction* up = FPopup->addAction(QStr(captions.MoveUp));
  up->setEnabled(captions.MoveUpEnabled);
  connect(up, &QAction::triggered, this, [this, categoryID, channelID] { MoveChannel(categoryID, channelID, true); });
  QAction* down = FPopup->addAction(QStr(captions.MoveDown));
  down->setEnabled(captions.MoveDownEnabled);
  connect(down, &QAction::triggered, this, [this, categoryID, channelID] { MoveChannel(categoryID, channelID, false); });
  // OnBeforePopup can add or change entries before the menu opens.
  if (OnBeforePopup) OnBeforePopup(this, FPopup, categoryID, channelID);
  FPopup->popup(event->globalPos());
}
