// The reminder windows offscreen: the notification queue and its place, the
// set-up dialog's choices, the reminders window's rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include "core/FileUtils.h"
#include "reminders/DialogReminderSetUp.h"
#include "reminders/FormReminderNotify.h"
#include "reminders/FormReminderUi.h"
#include "reminders/FormReminders.h"
#include "reminders/ReminderFakes.h"
#include "reminders/ReminderListFile.h"
#include "reminders/ReminderTestData.h"
#include "shell/settings/IniFileMediaManager.h"
#include "support/QtTestApp.h"
#include "support/TestHelpers.h"

namespace {
// A fixed evening moment, so row order and due times are the same on every run.
const TDateTime kNow = EncodeDateTime(2026, 12, 14, 18, 0, 0);

// Saves a window's picture when QUOVIX_SHOTS_DIR names a folder.
void Shot(QWidget& w, const char* name) {
  const char* dir = std::getenv("QUOVIX_SHOTS_DIR");
  // An unset or empty variable skips the picture, so normal runs write no files.
  if (dir == nullptr || *dir == 0) return;
  w.grab().save(QString::fromLocal8Bit(dir) + "/" + name);
}


TEST(ReminderForms, NotificationsQueueAndSitBottomRight) {
  QtApp();
  std::vector<std::string> opened;
  TfrmReminderNotify window([&](const TOrvanoReminderNote& n) { opened.push_back(n.Caption); });
  auto first = MakeNote("Tom & <i>Jerry</i>", kNow);
  // The first note's text comes from a real kind-1 reminder, so the label below shows the
  // generated text with escaped markup.
  first->Text = MakeReminder(*MakeTelecast("Tom & <i>Jerry</i>", kNow), 1, 5, 0)->Text;
  window.ShowReminder(*first);
  // A second note queues behind the shown one instead of replacing it, hence one queued.
  window.ShowReminder(*MakeNote("Zweite", kNow));
  ASSERT_TRUE(window.Current());
  EXPECT_EQ(window.Current()->Caption, "Tom & <i>Jerry</i>");
  EXPECT_EQ(window.Queued(), 1u);
  EXPECT_EQ(window.windowTitle(), "Tom & <i>Jerry</i>");
  // The caption's & and tags must appear escaped in the label, not read as markup.
  EXPECT_NE(window.TextLabel()->text().indexOf("Tom &amp; &lt;i&gt;Jerry&lt;/i&gt;"), -1);
  // The target rectangle must end at the bottom-right corner of the primary screen's available
  // area.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(window.TargetGeometry().right(), area.right());
  EXPECT_EQ(window.TargetGeometry().bottom(), area.bottom());
  // Opening the guide hands the current note to the callback and moves on to the queued one.
  window.GuideButton()->click();
  EXPECT_EQ(opened, std::vector<std::string>{"Tom & <i>Jerry</i>"});
  ASSERT_TRUE(window.Current());
  EXPECT_EQ(window.Current()->Caption, "Zweite");
  // Closing with an empty queue leaves no current note and hides the window.
  window.CloseButton()->click();
  EXPECT_FALSE(window.Current());
  EXPECT_FALSE(window.isVisible());
}

TEST(ReminderForms, SetUpDialogOffersOnlyAvailableKinds) {
  QtApp();
  int asked = 0;
  // Six kinds, with kinds 3 and 5 offered as unavailable. The accept callback refuses leads over
  // 10 minutes and stands in for the manager's check.
  TdlgReminderSetUp dialog("Erinnerung an: Film", {true, true, true, false, true, false},
                           [&](const TReminderChoice& c) {
                             ++asked;
                             return c.leadMinutes <= 10;
                           });
  // Sixteen lead times from one minute to a day. Each item's data holds its minutes, which is what
  // findData looks up below.
  EXPECT_EQ(dialog.TimeBox()->count(), 16);
  EXPECT_EQ(dialog.TimeBox()->itemText(0), "1 Min");
  EXPECT_EQ(dialog.TimeBox()->itemText(15), "24 Stunden");
  auto* model = qobject_cast<QStandardItemModel*>(dialog.KindBox()->model());
  ASSERT_TRUE(model);
  EXPECT_FALSE(model->item(3)->isEnabled());
  EXPECT_FALSE(model->item(5)->isEnabled());
  EXPECT_EQ(dialog.KindBox()->itemText(4), "Kalender-Termin");
  TReminderChoice choice{3, 60};
  // Execute runs a modal loop, so the clicks are queued to run inside it once the loop starts.
  QTimer::singleShot(0, &dialog, [&] {
    // Kind 3 was stored but is unavailable: the window kind is offered instead.
    EXPECT_EQ(dialog.Choice().kind, 1);
    Shot(dialog, "reminder-setup.png");
    dialog.OkButton()->click();  // 60 minutes: refused, stays open
    EXPECT_TRUE(dialog.isVisible());
    dialog.TimeBox()->setCurrentIndex(dialog.TimeBox()->findData(10));
    dialog.OkButton()->click();
  });
  // Execute starts from choice and writes the accepted one back. The refused 60-minute click and
  // the accepted 10-minute one make two accept calls.
  EXPECT_TRUE(dialog.Execute(choice));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(choice.kind, 1);
  EXPECT_EQ(choice.leadMinutes, 10);
}

TEST(ReminderForms, RemindersWindowListsAndDeletesMarked) {
  QtApp();
  TQueuedDispatcher dispatcher;
  TFakeReminderClock clock(kNow);
  TFakeReminderUi ui;
  TReminderManagerDeps d;
  d.dispatcher = &dispatcher;
  d.clock = &clock;
  d.ui = &ui;
  // Only dispatcher, clock and UI are wired; the list path lies in a folder that does not exist.
  TReminderManager manager("/nonexistent-folder/Remindlist.xml", d);
  // Added out of order: the earlier A-Film is the first row, since the list keeps time order.
  manager.Add(MakeNote("b-Film", kNow + 2.0, 1, "b"), true);
  manager.Add(MakeNote("A-Film", kNow + 1.0, 2, "a"), true);
  TfrmReminders window(manager);
  ASSERT_EQ(window.RowCount(), 2);
  auto* model = window.View()->model();
  EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), "Erinnerungsart");
  EXPECT_EQ(model->index(0, 2).data().toString(), "A-Film");
  EXPECT_EQ(model->index(0, 3).data().toString(), "Sound und Erinnerungsfenster");
  // Sorting by title descending puts b-Film first.
  window.View()->sortByColumn(2, Qt::DescendingOrder);
  EXPECT_EQ(model->index(0, 2).data().toString(), "b-Film");
  window.show();
  Shot(window, "reminders-window.png");
  window.MarkAll();
  // Marking all and then inverting leaves nothing marked.
  window.InvertMarks();
  EXPECT_TRUE(window.MarkedIds().empty());
  // After the descending sort, row 0 is b-Film, so that is the row deleted.
  window.View()->selectionModel()->select(model->index(0, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ui.answers = {TReminderAnswer::Yes};
  window.DeleteMarked();
  EXPECT_EQ(ui.questions.back(), "Soll die markierte Erinnerung wirklich gelöscht werden?");
  EXPECT_EQ(manager.List().Count(), 1);
  EXPECT_EQ(manager.List().Items(0)->Caption, "A-Film");
}

TEST(ReminderForms, OpenRemindersWindowFollowsChangesMadeElsewhereAndEscapeClosesIt) {
  QtApp();
  TQueuedDispatcher dispatcher;
  TFakeReminderClock clock(kNow);
  TFakeReminderUi ui;
  TReminderManagerDeps d;
  d.dispatcher = &dispatcher;
  d.clock = &clock;
  d.ui = &ui;
  TReminderManager manager("/nonexistent-folder/Remindlist.xml", d);
  manager.Add(MakeNote("A-Film", kNow + 1.0, 1, "a"), true);
  manager.Add(MakeNote("B-Film", kNow + 2.0, 1, "b"), true);
  // Flushes the work posted by both Adds before the window exists and before the refresh hook is
  // set.
  dispatcher.Drain();
  TfrmReminders window(manager);
  ui.windowOpen = true;
  // Together these make every manager list change refresh this window at once.
  ui.onListChanged = [&] { window.Refresh(); };
  window.show();
  window.View()->sortByColumn(2, Qt::DescendingOrder);
  auto* model = window.View()->model();
  // After the descending sort, row 1 is A-Film; its id is kept to check that the mark survives
  // refreshes.
  window.View()->selectionModel()->select(model->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  const std::vector<int32_t> marked = window.MarkedIds();
  ASSERT_EQ(marked.size(), 1u);
  // Added from the hint, removed from the guide: the window shows both changes.
  manager.Add(MakeNote("C-Film", kNow + 3.0, 1, "c"), true);
  dispatcher.Drain();
  ASSERT_EQ(window.RowCount(), 3);
  EXPECT_EQ(model->index(0, 2).data().toString(), "C-Film");  // the user's order kept
  EXPECT_EQ(window.MarkedIds(), marked);
  // Items(0) is the earliest entry, A-Film, the marked one; the row count drops from three to two.
  manager.DeleteByIds({manager.List().Items(0)->Id});
  dispatcher.Drain();
  EXPECT_EQ(window.RowCount(), 2);
  // Escape is sent straight to the window and must hide it.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&window, &escape);
  EXPECT_FALSE(window.isVisible());
}

TEST(ReminderForms, SetUpThroughTheDialogIsKeptAcrossARestart) {
  QtApp();
  std::filesystem::path folder;
  // A private folder for the program path, the ini and the list, so settings and files stay out of
  // any real profile.
  ASSERT_TRUE(MakeTestFolder("quovix-rem-gui-", folder));
  SetProgramFilePath((folder / "Quovix").string());
  CreateIniFileMediaManager((folder / "Quovix.ini").string());
  const std::string file = (folder / "Remindlist.xml").string();
  auto reminders = CreateReminderSubsystem(file, {});
  // Telecasts start on whole minutes; the file keeps seconds.
  auto telecast = MakeTelecast("Abendfilm", DateOf(Now()) + 1.0 + EncodeTime(20, 15, 0));
  int dialogs = 0;
  // SetUpReminder shows the dialog modally, so this timer finds it among the top-level widgets and
  // answers it: 30 minutes ahead, kind 1.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<TdlgReminderSetUp*>(w);
      if (!dialog || !dialog->isVisible()) continue;
      ++dialogs;
      EXPECT_EQ(dialog->windowTitle(), "Erinnerung an: Abendfilm");
      dialog->TimeBox()->setCurrentIndex(dialog->TimeBox()->findData(30));
      dialog->KindBox()->setCurrentIndex(1);
      dialog->OkButton()->click();
    }
  });
  EXPECT_TRUE(reminders->SetUpReminder(*telecast, 0));
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(reminders->HasReminder("a1", "ard", telecast->Zeit()));
  // The save comes with the next turn of the event loop.
  for (int i = 0; i < 1000 && !FileExists(file); ++i) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  ASSERT_TRUE(FileExists(file));
  TOrvanoReminderList read;
  ASSERT_TRUE(ReadReminderListText(ReadWholeFile(file), read).rootOk);
  ASSERT_EQ(read.Count(), 1);
  EXPECT_EQ(read.Items(0)->Caption, "Abendfilm");
  EXPECT_EQ(read.Items(0)->RemindKind, 1);
  // The dialog's last lead and kind go into the ini for the next dialog.
  EXPECT_EQ(IniFileMediaManager().Reminder().LastTimeChoosen(), 30);
  EXPECT_EQ(IniFileMediaManager().Reminder().LastTypeChoosen(), 1);
  // Building a fresh subsystem from the same file shows the reminder outlives a restart; the
  // upper-case ids still match because the lookup folds case.
  reminders.reset();
  auto again = CreateReminderSubsystem(file, {});
  EXPECT_TRUE(again->HasReminder("A1", "ARD", telecast->Zeit()));
  again.reset();
  // Resets the global settings and program path, so later tests don't see this folder.
  FreeIniFileMediaManager();
  SetProgramFilePath({});
  std::filesystem::remove_all(folder);
}
}  // namespace
