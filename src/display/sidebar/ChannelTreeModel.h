#pragma once
// The user's channel tree as a Qt item model: categories (tri-state, from their
// channels) holding sub-categories and then channels. Every change of the
// records' structure goes through Change(), which resets the model around it,
// so no index keeps a pointer across a change.
#include <QAbstractItemModel>
#include <functional>
#include <string>
#include <vector>

#include "display/sidebar/ChannelTreeOps.h"

class TChannelTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  static constexpr int kKindRole = Qt::UserRole + 1;  // 0 category, 1 channel
  static constexpr int kIdRole = Qt::UserRole + 2;    // category ID (int) or channel ID (string)
  static constexpr int kCategoryRole = Qt::UserRole + 3;  // a channel's category ID
  static inline const char* kMimeType = "application/x-quovix-channels";

  explicit TChannelTreeModel(QObject* parent = nullptr);

  // The data is not owned; it must outlive the model or be replaced first.
  void SetChannelData(TTVGuideChannelData* data);
  TTVGuideChannelData* ChannelData() const { return FData; }
  // Runs `change` on the records between a model reset.
  void Change(const std::function<void(TTVGuideChannelData&)>& change);

  bool EditMode = false;
  void SetSelectedCategory(int32_t id);
  int32_t SelectedCategory() const { return FSelected; }
  void SetHasData(TChannelHasData hasData);
  void SetDownloadFailed(TChannelDownloadFailed failed) { FDownloadFailed = std::move(failed); }
  // The channel under the mouse (hot tracking), or an invalid index.
  void SetHotIndex(const QModelIndex& index);

  TRecTVGuideChannelCategory* CategoryAt(const QModelIndex& index) const;
  TRecTVGuideChannel* ChannelAt(const QModelIndex& index) const;
  // The category holding the item (itself for a category).
  TRecTVGuideChannelCategory* OwnerCategoryAt(const QModelIndex& index) const;
  QModelIndex IndexOfCategory(int32_t id) const;
  QModelIndex IndexOfChannel(int32_t categoryID, const std::string& channelID) const;
  // Depth first, the first category holding the ID.
  QModelIndex IndexOfChannelAnywhere(const std::string& channelID) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

  // The drop a mime payload and a drop position stand for; false when none.
  bool DropOf(const QMimeData* data, int row, const QModelIndex& parent, TChannelDrop& drop) const;

 signals:
  // A check box changed (by the user or setData); the tree folds these into
  // one rebuild of the shown channels.
  void ChecksChanged();
  // Records were moved or copied by a drop.
  void Dropped();

 private:
  struct TNode {
    TRecTVGuideChannelCategory* Category = nullptr;  // set for a category node
    TRecTVGuideChannel* Channel = nullptr;           // set for a channel node
    int Parent = -1;                                 // node index, -1 at the root
    int Row = 0;
    std::vector<int> Children;
  };
  void Rebuild();
  void AddCategory(TRecTVGuideChannelCategory* category, int parent, std::vector<int>& siblings);
  const TNode* NodeAt(const QModelIndex& index) const;
  QModelIndex IndexOfNode(int node) const;
  void EmitSubtreeChanged(const QModelIndex& index);
  void EmitAncestorsChanged(const QModelIndex& index);

  TTVGuideChannelData* FData = nullptr;
  std::vector<TNode> FNodes;
  std::vector<int> FRoots;
  int32_t FSelected = 0;
  TChannelHasData FHasData;
  TChannelDownloadFailed FDownloadFailed;
  int FHot = -1;
};
