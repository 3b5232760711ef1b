#pragma once
// The channel section's tree (TTVGuideInspectorBarTreeChannels): categories and
// channels with check boxes over TChannelTreeModel. It decides which channels
// the views show (the filter's ShownChannels) and in which order. Check changes
// are folded into one rebuild on the next turn of the event loop.
#include <QMenu>
#include <QPointer>
#include <QTreeView>
#include <functional>
#include <string>

#include "display/sidebar/ChannelTreeModel.h"
#include "lists/HashedStringList.h"

class TTVGuideInspectorBarTreeChannels : public QTreeView {
  Q_OBJECT

 public:
  explicit TTVGuideInspectorBarTreeChannels(QWidget* parent = nullptr, bool editMode = false);

  // Shows the data (not owned). With notify false, OnShownChannelsChanged
  // stays quiet until Fill ends (the guide window's case).
  void Fill(TTVGuideChannelData* data, bool notify);
  // The filter's ShownChannels (not owned).
  void SetShownChannelsList(THashedStringListWithOutSorting* list) { FShown = list; }
  int32_t SelectedCategoryId() const { return FModel.SelectedCategory(); }
  // Selects the category (by ID) and rebuilds the shown channels; nothing
  // when it is already selected unless forced.
  void SelectCategory(int32_t categoryID, bool force = false);
  const std::string& CurrentChannelId() const { return FCurrentChannel; }
  // Selects the channel as a click on it would, opening its category; the
  // selected category's entry wins over another category's. False when the
  // tree does not hold the channel.
  bool SelectChannel(const std::string& channelID);
  // Within the selected category (after a column drag in the programme view).
  void MoveChannelBefore(const std::string& channelID, const std::string& neighbourID);
  // The pop-up's move items: within the channel's category.
  bool MoveChannel(int32_t categoryID, const std::string& channelID, bool up);
  // Removes the channel (and a normal category left empty); answers whether the category went.
  bool DeleteChannel(int32_t categoryID, const std::string& channelID);
  bool AddToFavourites(const std::string& channelID);
  QModelIndex FindChannel(int32_t categoryID, const std::string& channelID) const {
    return FModel.IndexOfChannel(categoryID, channelID);
  }
  QModelIndex FindChannelAnywhere(const std::string& channelID) const { return FModel.IndexOfChannelAnywhere(channelID); }
  // Row height times the rows shown (root rows and rows of expanded parents), plus 3.
  int NeededHeight() const;
  void CheckAll();
  void UncheckAll();
  void ToggleAll();
  int CheckedCount() const;

  TChannelTreeModel& Model() { return FModel; }
  QMenu* Popup() const { return FPopup; }

  std::function<void(TTVGuideInspectorBarTreeChannels*)> OnShownChannelsChanged;
  std::function<void(TTVGuideInspectorBarTreeChannels*)> OnTreeHeightChanged;
  std::function<void(TTVGuideInspectorBarTreeChannels*, const std::string& channelID)> OnChannelSelected;
  // Reads the shown date's data state of a channel.
  void SetChannelHasData(TChannelHasData hasData) { FModel.SetHasData(std::move(hasData)); }
  void SetChannelDownloadFailed(TChannelDownloadFailed failed) { FModel.SetDownloadFailed(std::move(failed)); }
  // Before the pop-up opens: the window may add its own items.
  std::function<void(TTVGuideInspectorBarTreeChannels*, QMenu*, int32_t categoryID, const std::string& channelID)>
      OnBeforePopup;
  // The favourites item on a favourite asks for the deletion; the window
  // confirms with this question (without a nested loop) and calls DeleteChannel.
  std::function<void(TTVGuideInspectorBarTreeChannels*, int32_t categoryID, const std::string& channelID,
                     const std::string& question)>
      OnDeleteRequested;
  // The channel data was edited through the tree (moves, drops, favourites).
  std::function<void(TTVGuideInspectorBarTreeChannels*)> OnChannelDataEdited;

  // The rebuild that check changes are folded into.
  void RebuildShownChannels();
  bool RebuildPending() const { return FRebuildPending; }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  bool OnCheckBox(const QModelIndex& index, QPoint pos) const;
  void ApplyExpansion();
  void Edit(const std::function<void(TTVGuideChannelData&)>& change);
  void ScheduleRebuild();

  TChannelTreeModel FModel;
  THashedStringListWithOutSorting* FShown = nullptr;
  std::string FCurrentChannel;
  bool FFilling = false;
  bool FNotify = true;
  bool FRebuildPending = false;
  QPointer<QMenu> FPopup;
};
