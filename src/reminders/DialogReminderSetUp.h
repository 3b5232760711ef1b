#pragma once
// The set-up dialog "Erinnerung": lead time and kind of a new reminder.
#include <array>
#include <functional>

#include "reminders/ReminderManager.h"
#include "shell/FormOrvanoCustomBase.h"

class QComboBox;
class QPushButton;

class TdlgReminderSetUp : public TfrmOrvanoCustomBase {
  Q_OBJECT

 public:
  TdlgReminderSetUp(const std::string& title, const std::array<bool, kReminderKindCount>& enabled,
                    std::function<bool(const TReminderChoice&)> accept, QWidget* parent = nullptr);
  // Modal; false when cancelled. The choice comes from and goes to the settings.
  bool Execute(TReminderChoice& choice);
  TReminderChoice Choice() const;
  void SetChoice(const TReminderChoice& choice);
  QComboBox* KindBox() const { return cmbKind_; }
  QComboBox* TimeBox() const { return cmbTime_; }
  QPushButton* OkButton() const { return btnOk_; }
  QPushButton* CancelButton() const { return btnCancel_; }

 signals:
  void Finished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Confirm();

  std::array<bool, kReminderKindCount> enabled_;
  std::function<bool(const TReminderChoice&)> accept_;
  QComboBox* cmbTime_;
  QComboBox* cmbKind_;
  QPushButton* btnOk_;
  QPushButton* btnCancel_;
  bool done_ = false;
  bool confirmed_ = false;
};

// The dialog's start values from the settings ("LastTypeChoosen", "LastTimeChoosen").
TReminderChoice StoredReminderChoice(const std::array<bool, kReminderKindCount>& enabled);
void StoreReminderChoice(const TReminderChoice& choice);
