/*
 * Runs the set-up dialog for a reminder's lead time and kind, and keeps the last pick in the
 * reminder settings. StoredReminderChoice supplies the start values, and Execute puts them into
 * the two boxes through SetChoice. Execute then waits in a local event loop until Confirm or
 * closeEvent emits Finished. Confirm first lets the caller's accept callback veto the pick, and
 * Execute saves the boxes' state even after a cancel.
 */
#include "reminders/DialogReminderSetUp.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "shell/settings/IniFileMediaManager.h"

// A stored kind that is out of range or disabled falls back to rkWindow; for example, a stored 2
// with enabled[2] false gives rkWindow. The lead time is kept as stored, and SetChoice deals with
// values the box does not list. A settings error yields the default-constructed choice.
TReminderChoice StoredReminderChoice(const std::array<bool, kReminderKindCount>& enabled) {
  TReminderChoice c;
  try {
    auto& ini = IniFileMediaManager().Reminder();
    const int32_t kind = ini.LastTypeChoosen();
    c.kind = kind >= 0 && kind < kReminderKindCount && enabled[kind] ? static_cast<uint8_t>(kind) : rkWindow;
    c.leadMinutes = ini.LastTimeChoosen();
  } catch (const std::exception&) {
  }
  return c;
}

// Write errors are swallowed, so a settings problem does not change the dialog's result.
void StoreReminderChoice(const TReminderChoice& c) {
  try {
    auto& ini = IniFileMediaManager().Reminder();
    ini.SetLastTypeChoosen(c.kind);
    ini.SetLastTimeChoosen(c.leadMinutes);
  } catch (const std::exception&) {
  }
}

TdlgReminderSetUp::TdlgReminderSetUp(const std::string& title, const std::array<bool, kReminderKindCount>& enabled,
                                     std::function<bool(const TReminderChoice&)> accept, QWidget* parent)
    : TfrmOrvanoCustomBase(parent), enabled_(enabled), accept_(std::move(accept)) {
  setObjectName("dlgReminderSetUp");
  SetBorderIcons(biSystemMenu);
  setWindowTitle(QString::fromStdString(title));
  auto* layout = new QVBoxLayout(ClientPanel());
  auto* heading = new QLabel("Bitte geben Sie an, wann und wie Sie benachrichtigt werden wollen:", ClientPanel());
  heading->setTextFormat(Qt::PlainText);
  layout->addWidget(heading);
  auto* timeRow = new QHBoxLayout();
  cmbTime_ = new QComboBox(ClientPanel());
  for (int32_t m : ReminderLeadTimes()) cmbTime_->addItem(QString::fromStdString(ReminderLeadTimeName(m)), m);
  timeRow->addWidget(cmbTime_);
  timeRow->addWidget(new QLabel("vor Sendebeginn", ClientPanel()));
  timeRow->addStretch(1);
  layout->addLayout(timeRow);
  layout->addWidget(new QLabel("Erinnerungsart:", ClientPanel()));
  cmbKind_ = new QComboBox(ClientPanel());
  // Kinds are added from 0 in order, so a row's index equals its kind; SetChoice's fallback to row
  // rkWindow depends on this.
  for (uint8_t k = 0; k < kReminderKindCount; ++k) cmbKind_->addItem(QString::fromUtf8(ReminderKindName(k).data(),
                                                                                       ReminderKindName(k).size()), k);
  // Kinds without their service are shown, but cannot be chosen.
  if (auto* model = qobject_cast<QStandardItemModel*>(cmbKind_->model()))
    for (uint8_t k = 0; k < kReminderKindCount; ++k) model->item(k)->setEnabled(enabled_[k]);
  layout->addWidget(cmbKind_);
  auto* buttons = new QHBoxLayout();
  btnOk_ = new QPushButton("&Erinnerung aktivieren", ClientPanel());
  btnCancel_ = new QPushButton("&Abbrechen", ClientPanel());
  btnOk_->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnCancel_);
  layout->addLayout(buttons);
  connect(btnOk_, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(btnCancel_, &QPushButton::clicked, this, [this] { close(); });
  resize(420, 200);
}

TReminderChoice TdlgReminderSetUp::Choice() const {
  TReminderChoice c;
  c.kind = static_cast<uint8_t>(cmbKind_->currentData().toInt());
  c.leadMinutes = cmbTime_->currentData().toInt();
  return c;
}

void TdlgReminderSetUp::SetChoice(const TReminderChoice& c) {
  const int k = cmbKind_->findData(c.kind);
  // enabled_ is only indexed after findData has found the kind, so the index is in range.
  cmbKind_->setCurrentIndex(k >= 0 && enabled_[c.kind] ? k : rkWindow);
  const int t = cmbTime_->findData(c.leadMinutes);
  // A lead time the box does not list selects the entry carrying 5.
  cmbTime_->setCurrentIndex(t >= 0 ? t : cmbTime_->findData(5));
}

void TdlgReminderSetUp::Confirm() {
  const TReminderChoice c = Choice();
  if (c.kind >= kReminderKindCount || !enabled_[c.kind]) return;
  // When the accept callback refuses, the dialog stays open for another choice.
  if (accept_ && !accept_(c)) return;
  // Both flags are set before Finished ends Execute's loop; hide() instead of close() keeps
  // closeEvent from running.
  confirmed_ = true;
  done_ = true;
  hide();
  emit Finished();
}

void TdlgReminderSetUp::closeEvent(QCloseEvent* event) {
  // confirmed_ stays as it was, so closing counts as a cancel unless Confirm ran first.
  done_ = true;
  emit Finished();
  TfrmOrvanoCustomBase::closeEvent(event);
}

bool TdlgReminderSetUp::Execute(TReminderChoice& choice) {
  SetChoice(choice);
  PrepareModal();
  QEventLoop loop;
  connect(this, &TdlgReminderSetUp::Finished, &loop, &QEventLoop::quit);
  show();
  activateWindow();
  // done_ covers a Finished emitted before the loop started, which exec would otherwise never see.
  if (!done_) loop.exec();
  StoreReminderChoice(Choice());
  if (confirmed_) choice = Choice();
  return confirmed_;
}
