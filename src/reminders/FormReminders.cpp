/*
 * Lists the manager's reminders in a sortable, multi-select table and lets the user delete marked
 * rows or change a row's kind. A QStandardItemModel holds one row per reminder, with its id on the
 * first column. A sort proxy orders the rows by the values under kSortRole, and a delegate paints
 * every cell. Reload rebuilds all rows from the manager's snapshot, and Refresh wraps it to keep
 * the sort and the marks. RemoveRow and ChangeKindOfCurrent edit single rows in place, while
 * deleting and kind changes are decided by the manager.
 */
#include "reminders/FormReminders.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/StrUtils.h"

namespace {
// kIdRole is set only on the column 0 items; kSortRole is set on every item.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kSortRole = Qt::UserRole + 2;

// Times by value, texts ignoring ASCII case.
class TReminderSortProxy : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool lessThan(const QModelIndex& a, const QModelIndex& b) const override {
    const QVariant va = a.data(kSortRole), vb = b.data(kSortRole);
    // Sort values of type double compare as numbers, and all others as text through CompareText.
    // Reload fills each column with one kind of sort value.
    if (va.typeId() == QMetaType::Double) return va.toDouble() < vb.toDouble();
    return CompareText(va.toString().toStdString(), vb.toString().toStdString()) < 0;
  }
};

class TReminderRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    // Selected rows get a blue fill and white text; other rows alternate white and grey by row
    // parity.
    const QColor back = selected ? QColor(49, 106, 197) : (index.row() % 2 ? QColor(223, 223, 226) : QColor(Qt::white));
    p->fillRect(option.rect, back);
    p->setPen(selected ? Qt::white : Qt::black);
    // The text has 4 pixels of padding on each side; for example, a 100 pixel cell elides its text
    // to 92 pixels, with the ellipsis at the end.
    p->drawText(option.rect.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, option.rect.width() - 8));
    p->setPen(QColor(23, 65, 95));
    p->drawLine(option.rect.topRight(), option.rect.bottomRight());
    p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
  }
};

// The explicit size means the view need not be null-terminated.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

TfrmReminders::TfrmReminders(TReminderManager& manager) : manager_(manager) {
  setObjectName("frmReminders");
  setWindowTitle("Erinnerungen");
  auto* layout = new QVBoxLayout(ClientPanel());
  model_ = new QStandardItemModel(0, 4, this);
  model_->setHorizontalHeaderLabels({"Datum", "Sender", "Sendung", "Erinnerungsart"});
  proxy_ = new TReminderSortProxy(this);
  proxy_->setSourceModel(model_);
  view_ = new QTreeView(ClientPanel());
  view_->setModel(proxy_);
  view_->setRootIsDecorated(false);
  view_->setSortingEnabled(true);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setItemDelegate(new TReminderRowDelegate(view_));
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(view_, 1);
  auto* buttons = new QHBoxLayout();
  const auto addButton = [&](const char* text, auto fn) {
    auto* b = new QPushButton(text, ClientPanel());
    connect(b, &QPushButton::clicked, this, fn);
    buttons->addWidget(b);
  };
  addButton("Markierte Erinnerungen löschen", [this] { DeleteMarked(); });
  addButton("Alles markieren", [this] { MarkAll(); });
  addButton("Keine Markierung", [this] { MarkNone(); });
  addButton("Markierung invertieren", [this] { InvertMarks(); });
  buttons->addStretch(1);
  layout->addLayout(buttons);

  popup_ = new QMenu(this);
  QMenu* kinds = popup_->addMenu("Erinnerungsart ändern");
  // Kinds the manager reports as unavailable stay in the menu but are disabled.
  const auto available = manager_.AvailableKinds();
  for (uint8_t k = 0; k < kReminderKindCount; ++k) {
    QAction* a = kinds->addAction(Q(ReminderKindName(k)));
    a->setEnabled(available[k]);
    connect(a, &QAction::triggered, this, [this, k] { ChangeKindOfCurrent(k); });
  }
  // popup, never exec: the action re-reads the current row when it fires.
  connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // The menu opens only over a row; a click on empty space shows nothing.
    if (view_->indexAt(pos).isValid()) popup_->popup(view_->viewport()->mapToGlobal(pos));
  });
  resize(640, 400);
  Reload();
}

void TfrmReminders::Reload() {
  model_->removeRows(0, model_->rowCount());
  // Rebuilding drops the selection and the sort state; Refresh restores both.
  for (const auto& n : manager_.Snapshot()) {
    QList<QStandardItem*> row;
    auto* date = new QStandardItem(QString::fromStdString(ReminderDateTimeText(n->RemindTime)));
    // The date column shows formatted text but sorts by the raw RemindTime.
    date->setData(n->RemindTime, kSortRole);
    date->setData(n->Id, kIdRole);
    row << date;
    for (const std::string& text : {n->ChannelName, n->Caption, std::string(ReminderKindName(n->RemindKind))}) {
      // Data is plain text in a plain item.
      auto* item = new QStandardItem(QString::fromStdString(text));
      item->setData(QString::fromStdString(text), kSortRole);
      row << item;
    }
    model_->appendRow(row);
  }
  view_->sortByColumn(0, Qt::AscendingOrder);
  // Room for the cell padding the row painter adds.
  for (int c = 0; c < 3; ++c) {
    view_->resizeColumnToContents(c);
    view_->setColumnWidth(c, view_->columnWidth(c) + 16);
  }
}

void TfrmReminders::Refresh() {
  // The marks are captured as ids, and the sort as column and order, before Reload clears them.
  // Marked reminders that no longer exist are skipped.
  const std::vector<int32_t> marked = MarkedIds();
  const int column = view_->header()->sortIndicatorSection();
  const Qt::SortOrder order = view_->header()->sortIndicatorOrder();
  Reload();
  view_->sortByColumn(column, order);
  for (int32_t id : marked) {
    const int r = SourceRowOf(id);
    if (r < 0) continue;
    const QModelIndex at = proxy_->mapFromSource(model_->index(r, 0));
    view_->selectionModel()->select(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

void TfrmReminders::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  TfrmOrvanoCustomBase::keyPressEvent(event);
}

int TfrmReminders::RowCount() const { return model_->rowCount(); }

// Linear search for the id on column 0 of the source model; -1 when no row has it.
int TfrmReminders::SourceRowOf(int32_t id) const {
  for (int r = 0; r < model_->rowCount(); ++r)
    if (model_->item(r, 0)->data(kIdRole).toInt() == id) return r;
  return -1;
}

void TfrmReminders::RemoveRow(int32_t id) {
  const int r = SourceRowOf(id);
  if (r >= 0) model_->removeRow(r);
}

std::vector<int32_t> TfrmReminders::MarkedIds() const {
  std::vector<int32_t> ids;
  // selectedRows gives proxy indexes, whose data reads through to the source items, so these are
  // the reminders' own ids.
  for (const QModelIndex& i : view_->selectionModel()->selectedRows(0)) ids.push_back(i.data(kIdRole).toInt());
  return ids;
}

void TfrmReminders::MarkAll() { view_->selectAll(); }
void TfrmReminders::MarkNone() { view_->clearSelection(); }

void TfrmReminders::InvertMarks() {
  // The range spans every proxy row and column, so Toggle flips the mark of every row.
  QItemSelection all(proxy_->index(0, 0), proxy_->index(proxy_->rowCount() - 1, proxy_->columnCount() - 1));
  view_->selectionModel()->select(all, QItemSelectionModel::Toggle);
}

void TfrmReminders::DeleteMarked() {
  const auto ids = MarkedIds();
  if (!ids.empty()) manager_.DeleteMarked(ids);
}

void TfrmReminders::ChangeKindOfCurrent(uint8_t kind) {
  const QModelIndex current = view_->currentIndex();
  if (!current.isValid()) return;
  // The id comes from column 0 of the current view row, whichever column was clicked.
  const int32_t id = proxy_->index(current.row(), 0).data(kIdRole).toInt();
  if (!manager_.ChangeKindAsked(id, kind)) return;
  const int r = SourceRowOf(id);
  if (r >= 0) {
    // The text and sort value are updated in place instead of reloading, so the marks stay.
    model_->item(r, 3)->setText(Q(ReminderKindName(kind)));
    model_->item(r, 3)->setData(Q(ReminderKindName(kind)), kSortRole);
  }
}
