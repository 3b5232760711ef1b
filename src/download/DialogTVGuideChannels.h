#pragma once
// "Verfügbare Sender": the channels the user does not have yet, as a checkable
// tree grouped by category. Ticking a category ticks its channels.
#include <QDialog>

#include "TVGuideChannelData.h"

class QTreeWidget;
class QTreeWidgetItem;

class TfrmTVGuideAvailableChannels : public QDialog {
  Q_OBJECT

 public:
  // `available` must outlive the dialog; Apply writes the ticks into ACTIVE.
  explicit TfrmTVGuideAvailableChannels(TTVGuideChannelData& available, QWidget* parent = nullptr);
  void Apply();
  QTreeWidget* Tree() const { return tree_; }
  // Ticks or clears a channel by identifier in every category (tests).
  void SetChecked(const std::string& channelID, bool checked);

 private:
  void AddCategories(const TLstTVGuideChannelCategory& list, QTreeWidgetItem* parent);
  TTVGuideChannelData& available_;
  QTreeWidget* tree_;
};
