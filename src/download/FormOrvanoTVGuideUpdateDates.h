#pragma once
// The period dialog "TV Programmdaten Synchronisation" in its three modes.
#include <optional>
#include <string>
#include <vector>

#include "download/TVGuideUpdatePeriod.h"
#include "shell/FormOrvanoCustomBase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;
class TTVGuideChannelData;

class TfrmOrvanoTVGuideUpdateDates : public TfrmOrvanoCustomBase {
  Q_OBJECT

 public:
  // `channels` are listed (mode 2 only), all checked.
  TfrmOrvanoTVGuideUpdateDates(TUpdatePeriodMode mode, TDateTime date, bool missingOnly,
                               const TTVGuideChannelData& channelData, const std::vector<std::string>& channels,
                               int preselected, QWidget* parent = nullptr);
  // Modal until OK or cancel; true for OK.
  bool Execute();
  void Finish(bool ok);

  int PeriodIndex() const;
  bool Checked() const;
  bool CheckBoxShown() const;
  // Channels left checked (mode 2), in list order.
  std::vector<std::string> CheckedChannels() const;

  QComboBox* Periods() const { return cmbPeriod_; }
  QCheckBox* CheckBox() const { return chkOption_; }
  QCheckBox* CheckAll() const { return chkAll_; }
  QListWidget* ChannelList() const { return lstChannels_; }
  QLabel* Message() const { return lblMessage_; }
  QPushButton* OkButton() const { return btnOk_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SyncCheckAll();

  TUpdatePeriodMode mode_;
  QLabel* lblMessage_;
  QWidget* pnlChannels_;
  QListWidget* lstChannels_;
  QCheckBox* chkAll_;
  QComboBox* cmbPeriod_;
  QCheckBox* chkOption_;
  QPushButton* btnOk_;
  QPushButton* btnCancel_;
  std::vector<std::string> ids_;
  std::optional<bool> result_;
  bool syncing_ = false;
};

// The dialog with the settings object: on OK returns true, the first and last
// day, the check box's state in `missingOnly`, stores the settings, and in mode
// 2 removes the channels the user unchecked from `channels`.
bool AskPeriod(int mode, bool& missingOnly, TDateTime& firstDate, const TTVGuideChannelData& channelData,
               std::vector<std::string>& channels, TDateTime& lastDate);
