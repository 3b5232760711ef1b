/*
 * Builds and runs the period dialog: a message, an optional checkable channel list with a tristate
 * "all" box, a period combo box, an option check box, and OK and cancel buttons. AskPeriod then
 * turns the user's choice into a date range, stored settings and a pruned channel list. Execute
 * spins a local event loop until Finish or closeEvent records a result or the window is hidden.
 * OK, cancel, Escape and Return all go through Finish, whose first call wins. The list and the all
 * box keep each other in step through SyncCheckAll, with syncing_ guarding against feedback from
 * itemChanged.
 */
#include "download/FormOrvanoTVGuideUpdateDates.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "guidedata/TVGuideChannelData.h"
#include "shell/settings/IniFileMediaManager.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// ids_ is filled in the same order as the list items, so item i belongs to ids_[i];
// CheckedChannels depends on that pairing.
TfrmOrvanoTVGuideUpdateDates::TfrmOrvanoTVGuideUpdateDates(TUpdatePeriodMode mode, TDateTime date, bool missingOnly,
                                                           const TTVGuideChannelData& channelData,
                                                           const std::vector<std::string>& channels, int preselected,
                                                           QWidget* parent)
    : TfrmOrvanoCustomBase(parent), mode_(mode) {
  setObjectName("frmOrvanoTVGuideUpdateDates");
  setWindowTitle(QString::fromUtf8("TV Programmdaten Synchronisation"));
  SetBorderIcons(biSystemMenu);
  auto* box = new QVBoxLayout(ClientPanel());
  box->setContentsMargins(12, 12, 12, 12);
  box->setSpacing(8);

  lblMessage_ = new QLabel(Q(UpdatePeriodMessage(mode, date)), ClientPanel());
  lblMessage_->setTextFormat(Qt::PlainText);
  lblMessage_->setWordWrap(true);
  box->addWidget(lblMessage_);

  pnlChannels_ = new QWidget(ClientPanel());
  auto* channelBox = new QVBoxLayout(pnlChannels_);
  channelBox->setContentsMargins(0, 0, 0, 0);
  lstChannels_ = new QListWidget(pnlChannels_);
  lstChannels_->setObjectName("lstChannels");
  for (const std::string& id : channels) {
    // Falls back to the raw id when the channel data gives no display name.
    std::string name = channelData.ChannelDisplayName(id, true);
    auto* item = new QListWidgetItem(Q(name.empty() ? id : name), lstChannels_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    ids_.push_back(id);
  }
  chkAll_ = new QCheckBox(QString::fromUtf8("Alle markieren"), pnlChannels_);
  chkAll_->setObjectName("chkAll");
  chkAll_->setTristate(true);
  channelBox->addWidget(lstChannels_);
  channelBox->addWidget(chkAll_);
  box->addWidget(pnlChannels_, 1);

  cmbPeriod_ = new QComboBox(ClientPanel());
  cmbPeriod_->setObjectName("cmbPeriod");
  // One entry is added for each index from 0 to kUpdatePeriodCount - 1, so the combo index is the
  // period index that AskPeriod hands to UpdatePeriodRange.
  for (int i = 0; i < kUpdatePeriodCount; ++i) cmbPeriod_->addItem(Q(UpdatePeriodText(i, date)));
  cmbPeriod_->setCurrentIndex(preselected);
  box->addWidget(cmbPeriod_);

  chkOption_ = new QCheckBox(ClientPanel());
  chkOption_->setObjectName("chkOption");
  // In MissingChannels mode the box is a "do not show again" flag and starts clear, ignoring
  // missingOnly; in the other modes it is the missing-only option, preset from missingOnly.
  if (mode == TUpdatePeriodMode::MissingChannels) {
    chkOption_->setText(QString::fromUtf8("Dieses Fenster nicht mehr anzeigen"));
    chkOption_->setChecked(false);
  } else {
    chkOption_->setText(QString::fromUtf8("Nur die fehlenden Programmdaten herunterladen"));
    chkOption_->setChecked(missingOnly);
  }
  box->addWidget(chkOption_);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  btnOk_ = new QPushButton(QString::fromUtf8("OK"), ClientPanel());
  btnOk_->setDefault(true);
  btnCancel_ = new QPushButton(QString::fromUtf8("Abbrechen"), ClientPanel());
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnCancel_);
  box->addLayout(buttons);

  // Hidden parts take no room, so the window shrinks with them.
  pnlChannels_->setVisible(mode == TUpdatePeriodMode::MissingChannels);
  // The option box is hidden only in Update mode, which matches what CheckBoxShown reports.
  chkOption_->setVisible(mode != TUpdatePeriodMode::Update);

  connect(btnOk_, &QPushButton::clicked, this, [this] { Finish(true); });
  connect(btnCancel_, &QPushButton::clicked, this, [this] { Finish(false); });
  // Every item check change, including each one the all box makes, re-derives the all box's state.
  connect(lstChannels_, &QListWidget::itemChanged, this, [this] { SyncCheckAll(); });
  connect(chkAll_, &QCheckBox::clicked, this, [this] {
    if (syncing_) return;
    // A click on a grey or clear box checks all; on a checked box clears all.
    const bool all = CheckedChannels().size() != ids_.size();
    // While syncing_ is set, the itemChanged handler's SyncCheckAll returns at once, so the loop
    // does not resync once per item; a single SyncCheckAll follows the loop.
    syncing_ = true;
    for (int i = 0; i < lstChannels_->count(); ++i) lstChannels_->item(i)->setCheckState(all ? Qt::Checked : Qt::Unchecked);
    syncing_ = false;
    SyncCheckAll();
  });
  SyncCheckAll();
  // The dialog is resized, then fitted, then resized again. adjustSize fits the visible parts, and
  // the final resize fixes the width at 430. The height becomes 400 in MissingChannels mode and
  // the size hint otherwise, so hidden parts leave no gap.
  resize(mode == TUpdatePeriodMode::MissingChannels ? QSize(430, 400) : QSize(430, 10));
  adjustSize();
  if (mode == TUpdatePeriodMode::MissingChannels) resize(430, 400);
  else resize(430, sizeHint().height());
}

// Maps the count of checked items to the tristate box: none gives clear, all gives checked,
// anything else gives partial. For example, 3 of 5 checked gives PartiallyChecked. An empty list
// shows clear because the n == 0 test comes first.
void TfrmOrvanoTVGuideUpdateDates::SyncCheckAll() {
  if (syncing_) return;
  syncing_ = true;
  const size_t n = CheckedChannels().size();
  chkAll_->setCheckState(n == 0 ? Qt::Unchecked : n == ids_.size() ? Qt::Checked : Qt::PartiallyChecked);
  syncing_ = false;
}

int TfrmOrvanoTVGuideUpdateDates::PeriodIndex() const { return cmbPeriod_->currentIndex(); }
bool TfrmOrvanoTVGuideUpdateDates::Checked() const { return chkOption_->isChecked(); }
// Answers from the mode, not from the widget's visibility, so the result holds before the dialog
// is shown and after it is hidden.
bool TfrmOrvanoTVGuideUpdateDates::CheckBoxShown() const { return mode_ != TUpdatePeriodMode::Update; }

// Depends on ids_ being parallel to the list items.
std::vector<std::string> TfrmOrvanoTVGuideUpdateDates::CheckedChannels() const {
  std::vector<std::string> out;
  for (int i = 0; i < lstChannels_->count(); ++i)
    if (lstChannels_->item(i)->checkState() == Qt::Checked) out.push_back(ids_[static_cast<size_t>(i)]);
  return out;
}

// Only the first outcome sticks, so a later OK after a cancel (or the reverse) is ignored until
// Execute resets result_. Hiding the window ends Execute's loop.
void TfrmOrvanoTVGuideUpdateDates::Finish(bool ok) {
  if (!result_) result_ = ok;
  hide();
}

// Closing the window before any choice counts as cancel.
void TfrmOrvanoTVGuideUpdateDates::closeEvent(QCloseEvent* event) {
  if (!result_) result_ = false;
  TfrmOrvanoCustomBase::closeEvent(event);
}

// Escape and Return/Enter are consumed here and never reach the base class.
void TfrmOrvanoTVGuideUpdateDates::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return Finish(false);
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return Finish(true);
  TfrmOrvanoCustomBase::keyPressEvent(event);
}

// result_ is reset so a reused dialog starts undecided. The loop waits for events until a choice
// is recorded or the window stops being visible; if it ends by visibility alone, value_or gives
// false.
bool TfrmOrvanoTVGuideUpdateDates::Execute() {
  PrepareModal();
  result_.reset();
  QEventLoop loop;
  show();
  raise();
  activateWindow();
  while (!result_ && isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
  hide();
  return result_.value_or(false);
}

bool AskPeriod(int mode, bool& missingOnly, TDateTime& firstDate, const TTVGuideChannelData& channelData,
               std::vector<std::string>& channels, TDateTime& lastDate) {
  // Clamping to 0..2 before the cast puts any int on one of the first three enum values;
  // out-of-range values land on the nearer end.
  const auto m = static_cast<TUpdatePeriodMode>(std::clamp(mode, 0, 2));
  TIniFileMediaManager& settings = IniFileMediaManager();
  // In MissingChannels mode the caller's missingOnly is left as given; in the other modes the
  // stored setting replaces it before the dialog presets its box.
  if (m != TUpdatePeriodMode::MissingChannels) missingOnly = settings.TVGuide().DownloadMissingOnly();
  TfrmOrvanoTVGuideUpdateDates dlg(m, firstDate, missingOnly, channelData, channels, UpdatePeriodPreselected(m, settings));
  if (!dlg.Execute()) return false;
  const int index = dlg.PeriodIndex();
  UpdatePeriodRange(index, firstDate, firstDate, lastDate);
  // In MissingChannels mode Checked() is the "do not show again" state, so that is what
  // missingOnly then carries.
  missingOnly = dlg.Checked();
  // The two tests together are true in every mode, so the choice is stored after every OK.
  if (dlg.CheckBoxShown() || m == TUpdatePeriodMode::Update) StoreUpdatePeriodChoice(m, index, dlg.Checked(), settings);
  // Only in MissingChannels mode is the caller's list replaced, by the still-checked ids in list
  // order.
  if (m == TUpdatePeriodMode::MissingChannels) channels = dlg.CheckedChannels();
  return true;
}
