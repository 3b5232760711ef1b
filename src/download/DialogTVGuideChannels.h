#pragma once
// "Verfügbare Sender": the channels the user does not have yet, as a checkable
// tree grouped by category. Ticking a category ticks its channels.
#include <optional>

#include "guidedata/TVGuideChannelData.h"
#include "shell/FormOrvanoCustomBase.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmTVGuideAvailableChannels : public TfrmOrvanoCustomBase {
  Q_OBJECT

 public:
  // `available` must outlive the dialog; OK writes the ticks into ACTIVE.
  explicit TfrmTVGuideAvailableChannels(TTVGuideChannelData& available, QWidget* parent = nullptr);
  // Shows the dialog modally; true when it ended with OK.
  bool Execute();
  void Apply();
  QTreeWidget* Tree() const { return tree_; }
  QPushButton* OkButton() const { return btnOK_; }
  QPushButton* CancelButton() const { return btnCancel_; }
  // Ticks or clears a channel by identifier in every category (tests).
  void SetChecked(const std::string& channelID, bool checked);

 signals:
  void Finished();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void AddCategories(const TLstTVGuideChannelCategory& list, QTreeWidgetItem* parent);
  void Finish(bool ok);
  TTVGuideChannelData& available_;
  QTreeWidget* tree_;
  QPushButton* btnOK_;
  QPushButton* btnCancel_;
  std::optional<bool> result_;
};
