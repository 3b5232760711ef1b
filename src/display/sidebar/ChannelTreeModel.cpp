/*
 * Presents the user's channel tree as a one-column Qt item model with check boxes, drag and drop,
 * fonts and tooltips. Rebuild flattens the categories and channels into FNodes. A node's position
 * in FNodes is also its QModelIndex internalId, and each node records its Parent, its Row among
 * its siblings and its Children. FRoots lists the top-level nodes. Edits to the tree pass through
 * SetChannelData or Change, which reset the model and rebuild FNodes, because node numbers and
 * record pointers are only valid until then. Check boxes write the channels' ACTIVE flags. A drag
 * carries one source category and its channel IDs, and a drop turns them into a TChannelDrop
 * applied through Change.
 */
#include "display/sidebar/ChannelTreeModel.h"

#include <QBrush>
#include <QColor>
#include <QDataStream>
#include <QFont>
#include <QIODevice>
#include <QMimeData>
#include <QTextDocument>

namespace {

// Takes the byte count from the string rather than scanning for a terminating null, so embedded
// null bytes are kept.
QString QStr(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Escaped, so a hint never renders as markup.
QString PlainToolTip(const std::string& text) { return Qt::convertFromPlainText(QStr(text), Qt::WhiteSpaceNormal); }

}  // namespace

TChannelTreeModel::TChannelTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

// A null `data` is allowed; Rebuild then leaves the model empty.
void TChannelTreeModel::SetChannelData(TTVGuideChannelData* data) {
  beginResetModel();
  FData = data;
  Rebuild();
  endResetModel();
}

// Does nothing without data. The nodes are cleared before `change` runs, so the model never reads
// node pointers into the tree while it is being changed.
void TChannelTreeModel::Change(const std::function<void(TTVGuideChannelData&)>& change) {
  if (!FData) return;
  beginResetModel();
  FNodes.clear();
  FRoots.clear();
  FHot = -1;
  try {
    change(*FData);
  } catch (...) {
    // On an exception the nodes are rebuilt and the reset is ended before rethrowing, so
    // beginResetModel always has its matching endResetModel.
    Rebuild();
    endResetModel();
    throw;
  }
  Rebuild();
  endResetModel();
}

void TChannelTreeModel::Rebuild() {
  FNodes.clear();
  FRoots.clear();
  FHot = -1;
  if (!FData) return;
  for (TRecTVGuideChannelCategory* c : FData->Root()) AddCategory(c, -1, FRoots);
}

// Builds the tree depth first, appending this category, then the subtrees of its subcategories,
// then its channels. Subcategories therefore come first among the children: with subcategories A
// and B and channels x and y the rows are A=0, B=1, x=2, y=3.
void TChannelTreeModel::AddCategory(TRecTVGuideChannelCategory* category, int parent, std::vector<int>& siblings) {
  const int self = static_cast<int>(FNodes.size());
  FNodes.push_back({category, nullptr, parent, static_cast<int>(siblings.size()), {}});
  siblings.push_back(self);
  std::vector<int> children;
  for (TRecTVGuideChannelCategory* sub : category->categories) AddCategory(sub, self, children);
  for (TRecTVGuideChannel* ch : category->channels) {
    const int node = static_cast<int>(FNodes.size());
    FNodes.push_back({nullptr, ch, self, static_cast<int>(children.size()), {}});
    children.push_back(node);
  }
  // The children are stored through the index only after the recursion, because push_back may have
  // reallocated FNodes and a reference taken earlier could dangle.
  FNodes[static_cast<size_t>(self)].Children = std::move(children);
}

// Both the old and the new category are refreshed, so the bold moves from one to the other. An id
// that no node has refreshes nothing.
void TChannelTreeModel::SetSelectedCategory(int32_t id) {
  const QModelIndex before = IndexOfCategory(FSelected);
  FSelected = id;
  if (before.isValid()) emit dataChanged(before, before, {Qt::FontRole});
  const QModelIndex after = IndexOfCategory(id);
  if (after.isValid()) emit dataChanged(after, after, {Qt::FontRole});
}

// Uses a full reset because every channel's colour and tooltip may change. A model that is still
// empty has no views to tell.
void TChannelTreeModel::SetHasData(TChannelHasData hasData) {
  FHasData = std::move(hasData);
  if (!FNodes.empty()) {
    beginResetModel();
    endResetModel();
  }
}

void TChannelTreeModel::SetHotIndex(const QModelIndex& index) {
  // The hot node is kept as an FNodes number, the same value as the index's internalId.
  const int node = index.isValid() ? static_cast<int>(index.internalId()) : -1;
  if (node == FHot) return;
  const QModelIndex before = FHot >= 0 ? IndexOfNode(FHot) : QModelIndex();
  FHot = node;
  if (before.isValid()) emit dataChanged(before, before, {Qt::FontRole});
  if (index.isValid()) emit dataChanged(index, index, {Qt::FontRole});
}

const TChannelTreeModel::TNode* TChannelTreeModel::NodeAt(const QModelIndex& index) const {
  // Rejects indexes from other models and stale ids beyond FNodes.
  if (!index.isValid() || index.model() != this) return nullptr;
  const size_t i = static_cast<size_t>(index.internalId());
  return i < FNodes.size() ? &FNodes[i] : nullptr;
}

QModelIndex TChannelTreeModel::IndexOfNode(int node) const {
  if (node < 0 || node >= static_cast<int>(FNodes.size())) return {};
  return createIndex(FNodes[static_cast<size_t>(node)].Row, 0, static_cast<quintptr>(node));
}

TRecTVGuideChannelCategory* TChannelTreeModel::CategoryAt(const QModelIndex& index) const {
  const TNode* n = NodeAt(index);
  return n ? n->Category : nullptr;
}

TRecTVGuideChannel* TChannelTreeModel::ChannelAt(const QModelIndex& index) const {
  const TNode* n = NodeAt(index);
  return n ? n->Channel : nullptr;
}

// Returns the category itself, or the category that holds the channel.
TRecTVGuideChannelCategory* TChannelTreeModel::OwnerCategoryAt(const QModelIndex& index) const {
  const TNode* n = NodeAt(index);
  if (!n) return nullptr;
  if (n->Category) return n->Category;
  return n->Parent >= 0 ? FNodes[static_cast<size_t>(n->Parent)].Category : nullptr;
}

// A linear scan that returns the first match in depth-first order.
QModelIndex TChannelTreeModel::IndexOfCategory(int32_t id) const {
  for (size_t i = 0; i < FNodes.size(); ++i)
    if (FNodes[i].Category && FNodes[i].Category->ID == id) return IndexOfNode(static_cast<int>(i));
  return {};
}

// The channel is found in the category's list first and then matched among the children by record
// pointer. Its row differs from its list position: after two subcategories, list position 0 is row
// 2.
QModelIndex TChannelTreeModel::IndexOfChannel(int32_t categoryID, const std::string& channelID) const {
  const QModelIndex category = IndexOfCategory(categoryID);
  if (!category.isValid()) return {};
  // IDs compare without regard to the case of A-Z.
  const int i = CategoryAt(category)->channels.IndexOfID(channelID);
  if (i < 0) return {};
  const TRecTVGuideChannel* record = CategoryAt(category)->channels.Items(i);
  for (int child : FNodes[static_cast<size_t>(category.internalId())].Children)
    if (FNodes[static_cast<size_t>(child)].Channel == record) return IndexOfNode(child);
  return {};
}

// Returns the first category in depth-first order that holds the ID.
QModelIndex TChannelTreeModel::IndexOfChannelAnywhere(const std::string& channelID) const {
  for (size_t i = 0; i < FNodes.size(); ++i)
    if (FNodes[i].Category && FNodes[i].Category->channels.IndexOfID(channelID) >= 0)
      return IndexOfChannel(FNodes[i].Category->ID, channelID);
  return {};
}

QModelIndex TChannelTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  const std::vector<int>* list = &FRoots;
  if (parent.isValid()) {
    const TNode* p = NodeAt(parent);
    if (!p) return {};
    list = &p->Children;
  }
  if (row >= static_cast<int>(list->size())) return {};
  return IndexOfNode((*list)[static_cast<size_t>(row)]);
}

QModelIndex TChannelTreeModel::parent(const QModelIndex& child) const {
  const TNode* n = NodeAt(child);
  // A root has Parent -1, and IndexOfNode turns -1 into an invalid index.
  return n ? IndexOfNode(n->Parent) : QModelIndex();
}

int TChannelTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  if (!parent.isValid()) return static_cast<int>(FRoots.size());
  const TNode* n = NodeAt(parent);
  return n ? static_cast<int>(n->Children.size()) : 0;
}

int TChannelTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TChannelTreeModel::data(const QModelIndex& index, int role) const {
  const TNode* n = NodeAt(index);
  if (!n) return {};
  // Categories always count as having data, and so does every channel in edit mode or when no
  // FHasData is set.
  const bool hasData = !n->Channel || EditMode || !FHasData || FHasData(n->Channel->ID);
  switch (role) {
    case Qt::DisplayRole:
      return n->Category ? QStr(n->Category->NAME) : QStr(n->Channel->DisplayName());
    case Qt::CheckStateRole:
      if (n->Channel) return n->Channel->ACTIVE ? Qt::Checked : Qt::Unchecked;
      // A category's check state is derived from its contents and not stored.
      switch (CategoryCheckState(*n->Category)) {
        case TTreeCheck::Checked: return Qt::Checked;
        case TTreeCheck::Partial: return Qt::PartiallyChecked;
        default: return Qt::Unchecked;
      }
    case Qt::FontRole: {
      QFont f;
      if (n->Category && !EditMode && n->Category->ID == FSelected) f.setBold(true);
      // Only the hot channel is underlined, and only outside edit mode and when it has data.
      if (n->Channel && !EditMode && hasData && static_cast<int>(index.internalId()) == FHot) f.setUnderline(true);
      return f;
    }
    case Qt::ForegroundRole:
      if (!hasData) return QBrush(QColor(128, 128, 128));
      return {};
    case Qt::ToolTipRole:
      if (n->Category) return PlainToolTip(CategoryHint(*n->Category, EditMode, FHasData));
      // When both hints apply, the download-failure hint wins over the plain no-data hint.
      if (!hasData && FDownloadFailed && FDownloadFailed(n->Channel->ID))
        return PlainToolTip(kChannelDownloadFailedHint);
      if (!hasData) return PlainToolTip(kChannelWithoutDataHint);
      return {};
    case kKindRole:
      // 0 marks a category, 1 a channel.
      return n->Category ? 0 : 1;
    case kIdRole:
      return n->Category ? QVariant(n->Category->ID) : QVariant(QStr(n->Channel->ID));
    case kCategoryRole:
      // Gives the parent category's ID, or an invalid QVariant for a top-level category.
      return n->Parent >= 0 ? QVariant(FNodes[static_cast<size_t>(n->Parent)].Category->ID) : QVariant();
    default:
      return {};
  }
}

// Sends one dataChanged per level for the whole row range, then recurses. Channels have no
// children, so the recursion stops at them.
void TChannelTreeModel::EmitSubtreeChanged(const QModelIndex& index) {
  const int rows = rowCount(index);
  if (rows == 0) return;
  emit dataChanged(this->index(0, 0, index), this->index(rows - 1, 0, index), {Qt::CheckStateRole});
  for (int r = 0; r < rows; ++r) EmitSubtreeChanged(this->index(r, 0, index));
}

// Each ancestor's derived check state and hint may change with this item.
void TChannelTreeModel::EmitAncestorsChanged(const QModelIndex& index) {
  for (QModelIndex p = parent(index); p.isValid(); p = parent(p))
    emit dataChanged(p, p, {Qt::CheckStateRole, Qt::ToolTipRole});
}

bool TChannelTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const TNode* n = NodeAt(index);
  if (!n || role != Qt::CheckStateRole) return false;
  // PartiallyChecked counts as checked here, so only Unchecked clears.
  const bool checked = static_cast<Qt::CheckState>(value.toInt()) != Qt::Unchecked;
  if (n->Channel) {
    // Setting a channel to its current state reports success without sending any signals.
    if (n->Channel->ACTIVE == checked) return true;
    n->Channel->ACTIVE = checked;
  } else {
    SetCategoryChecked(*n->Category, checked);
    EmitSubtreeChanged(index);
  }
  emit dataChanged(index, index, {Qt::CheckStateRole, Qt::ToolTipRole});
  EmitAncestorsChanged(index);
  emit ChecksChanged();
  return true;
}

Qt::ItemFlags TChannelTreeModel::flags(const QModelIndex& index) const {
  const TNode* n = NodeAt(index);
  // An invalid index stands for the empty area, which accepts drops only; DropOf still refuses a
  // drop there.
  if (!n) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDropEnabled;
  // Only channels can be dragged.
  if (n->Channel) f |= Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
  return f;
}

QStringList TChannelTreeModel::mimeTypes() const { return {QString::fromLatin1(kMimeType)}; }

// Returns nullptr when the selection holds a category or channels from more than one category,
// which cancels the drag. The payload is the source category ID as qint32, followed by the
// QStringList of channel IDs.
QMimeData* TChannelTreeModel::mimeData(const QModelIndexList& indexes) const {
  int32_t source = 0;
  bool first = true;
  QStringList ids;
  for (const QModelIndex& i : indexes) {
    const TNode* n = NodeAt(i);
    if (!n || !n->Channel) return nullptr;
    // A channel node always has a category as its parent, because AddCategory adds channels only
    // under a category.
    const int32_t category = FNodes[static_cast<size_t>(n->Parent)].Category->ID;
    if (!first && category != source) return nullptr;  // one source category per drag
    source = category;
    first = false;
    ids << QStr(n->Channel->ID);
  }
  if (ids.isEmpty()) return nullptr;
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << static_cast<qint32>(source) << ids;
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kMimeType), bytes);
  return mime;
}

bool TChannelTreeModel::DropOf(const QMimeData* data, int row, const QModelIndex& parent, TChannelDrop& drop) const {
  if (!data || !data->hasFormat(QString::fromLatin1(kMimeType))) return false;
  QByteArray bytes = data->data(QString::fromLatin1(kMimeType));
  QDataStream in(&bytes, QIODevice::ReadOnly);
  qint32 source = 0;
  QStringList ids;
  in >> source >> ids;
  if (in.status() != QDataStream::Ok || ids.isEmpty()) return false;
  // Resets the drop so that an empty AnchorID means "at the end".
  drop = {};
  drop.Source = source;
  for (const QString& id : ids) drop.IDs.push_back(id.toStdString());
  const TNode* target = NodeAt(parent);
  if (!target) return false;
  if (target->Channel) {
    // Onto a channel: before it.
    drop.Target = FNodes[static_cast<size_t>(target->Parent)].Category->ID;
    drop.AnchorID = target->Channel->ID;
    return true;
  }
  drop.Target = target->Category->ID;
  // Between rows of a category: before the channel at that row, else at its end.
  if (row >= 0 && row < static_cast<int>(target->Children.size())) {
    const TNode& at = FNodes[static_cast<size_t>(target->Children[static_cast<size_t>(row)])];
    if (at.Channel) drop.AnchorID = at.Channel->ID;
  }
  return true;
}

bool TChannelTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                        const QModelIndex& parent) const {
  TChannelDrop drop;
  // Needs a tree, a payload that decodes, and CanDropChannels' consent.
  return FData && DropOf(data, row, parent, drop) && CanDropChannels(*FData, drop);
}

bool TChannelTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                     const QModelIndex& parent) {
  TChannelDrop drop;
  // The payload is decoded again because canDropMimeData's drop is a local that is thrown away.
  if (!canDropMimeData(data, action, row, column, parent) || !DropOf(data, row, parent, drop)) return false;
  // Goes through Change, so the nodes are rebuilt before Dropped is emitted.
  Change([&drop](TTVGuideChannelData& d) { DropChannels(d, drop); });
  emit Dropped();
  return true;
}
