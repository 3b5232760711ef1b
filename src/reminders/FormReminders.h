#pragma once
// The reminders window "Erinnerungen": the list with its marks, deleting and
// changing the kind through the manager's questions.
#include "reminders/ReminderManager.h"
#include "shell/FormOrvanoCustomBase.h"

class QStandardItemModel;
class QSortFilterProxyModel;
class QTreeView;
class QMenu;

class TfrmReminders : public TfrmOrvanoCustomBase {
  Q_OBJECT

 public:
  explicit TfrmReminders(TReminderManager& manager);
  // Fills the rows from a copy of the list.
  void Reload();
  // Reloads keeping the marks and the sort order.
  void Refresh();
  void RemoveRow(int32_t id);
  int RowCount() const;
  QTreeView* View() const { return view_; }
  std::vector<int32_t> MarkedIds() const;
  void MarkAll();
  void MarkNone();
  void InvertMarks();
  void DeleteMarked();
  void ChangeKindOfCurrent(uint8_t kind);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int SourceRowOf(int32_t id) const;

  TReminderManager& manager_;
  QStandardItemModel* model_;
  QSortFilterProxyModel* proxy_;
  QTreeView* view_;
  QMenu* popup_;
};
