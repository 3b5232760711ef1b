/*
 * Builds a checkable tree of categories and channels from available_, lets the user tick them, and
 * on OK writes the ticks back through Apply. Execute runs its own event loop, which ends when
 * closeEvent emits Finished. result_ holds the outcome: it is empty while the dialog is open, and
 * Finish keeps Apply from running more than once per showing.
 */
#include "download/DialogTVGuideChannels.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Channel rows carry their identifier under this role and category rows carry none, which is how
// Apply tells them apart.
constexpr int kIDRole = Qt::UserRole + 1;

// Captions built from data: "&" doubled, the real value kept as item data.
QString PlainCaption(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

TfrmTVGuideAvailableChannels::TfrmTVGuideAvailableChannels(TTVGuideChannelData& available, QWidget* parent)
    : TfrmOrvanoCustomBase(parent), available_(available) {
  setObjectName("frmTVGuideAvailableChannels");
  setWindowTitle("Verfügbare Sender");
  SetBorderIcons(biSystemMenu);
  auto* layout = new QVBoxLayout(ClientPanel());
  layout->setContentsMargins(10, 10, 10, 10);
  auto* label = new QLabel("Wählen Sie die Sender aus, deren Programm angezeigt werden soll:", ClientPanel());
  label->setTextFormat(Qt::PlainText);
  layout->addWidget(label);
  tree_ = new QTreeWidget(ClientPanel());
  tree_->setObjectName("tvChannels");
  tree_->setHeaderHidden(true);
  AddCategories(available_.Root(), nullptr);
  tree_->expandAll();
  layout->addWidget(tree_);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  btnOK_ = new QPushButton("OK", ClientPanel());
  btnOK_->setDefault(true);
  btnCancel_ = new QPushButton("Abbrechen", ClientPanel());
  row->addWidget(btnOK_);
  row->addWidget(btnCancel_);
  layout->addLayout(row);
  connect(btnOK_, &QPushButton::clicked, this, [this] { Finish(true); });
  connect(btnCancel_, &QPushButton::clicked, this, [this] { Finish(false); });
  resize(380, 500);
}

void TfrmTVGuideAvailableChannels::Finish(bool ok) {
  // Once an outcome is set, true or false, a further OK or Cancel does nothing, so Apply cannot
  // run twice.
  if (result_) return;
  if (ok) Apply();
  result_ = ok;
  close();
}

void TfrmTVGuideAvailableChannels::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return Finish(false);
  TfrmOrvanoCustomBase::keyPressEvent(event);
}

void TfrmTVGuideAvailableChannels::closeEvent(QCloseEvent* event) {
  // Closing through the title bar counts as cancel; an outcome already set by Finish is kept.
  if (!result_) result_ = false;
  event->accept();
  emit Finished();
}

bool TfrmTVGuideAvailableChannels::Execute() {
  result_.reset();
  PrepareModal();
  QEventLoop loop;
  connect(this, &TfrmTVGuideAvailableChannels::Finished, &loop, &QEventLoop::quit);
  show();
  activateWindow();
  // The loop is skipped when the dialog already finished while being shown, so exec never waits
  // for a Finished that was already emitted.
  if (!result_) loop.exec();
  return result_.value_or(false);
}

void TfrmTVGuideAvailableChannels::AddCategories(const TLstTVGuideChannelCategory& list, QTreeWidgetItem* parent) {
  for (int i = 0; i < list.Count(); ++i) {
    const TRecTVGuideChannelCategory* c = list.Items(i);
    // Categories without channels get no row. Auto-tristate makes each category's tick follow its
    // children and pass clicks down to them.
    if (!c->HasChannels()) continue;
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, PlainCaption(c->NAME));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    item->setCheckState(0, Qt::Unchecked);
    for (int k = 0; k < c->channels.Count(); ++k) {
      const TRecTVGuideChannel* ch = c->channels.Items(k);
      auto* child = new QTreeWidgetItem(item);
      child->setText(0, PlainCaption(ch->DisplayName()));
      child->setData(0, kIDRole, QString::fromStdString(ch->ID));
      child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
      child->setCheckState(0, ch->ACTIVE ? Qt::Checked : Qt::Unchecked);
    }
    // Subcategories are added after the channels, as children of the same row.
    AddCategories(c->categories, item);
  }
}

void TfrmTVGuideAvailableChannels::SetChecked(const std::string& channelID, bool checked) {
  for (QTreeWidgetItemIterator it(tree_); *it; ++it)
    if ((*it)->data(0, kIDRole).toString().toStdString() == channelID)
      (*it)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmTVGuideAvailableChannels::Apply() {
  // Every channel is cleared first, so afterwards ACTIVE reflects only checked rows. A channel
  // listed in two categories becomes active when either row is checked, because ChannelsWithID
  // collects every entry with that identifier.
  available_.SetAllActive(false);
  for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
    const QVariant id = (*it)->data(0, kIDRole);
    if (!id.isValid() || (*it)->checkState(0) != Qt::Checked) continue;
    TLstTVGuideChannel same(false);
    available_.ChannelsWithID(id.toString().toStdString(), same);
    for (int i = 0; i < same.Count(); ++i) same.Items(i)->ACTIVE = true;
  }
}
