// The download windows under the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "core/MainThread.h"
#include "download/DownloadTestSupport.h"
#include "download/FormOrvanoTVGuideDownloadManagerProgress.h"
#include "download/FormOrvanoTVGuideUpdateDates.h"
#include "download/FormTVGuideUpdateProgress.h"
#include "support/QtTestApp.h"

namespace {

const TDateTime kThursday = EncodeDate(2026, 12, 10);

TEST(DownloadManagerWindow, SizesButtonsAndPlaceFollowTheManager) {
  QtApp();
  TTVGuideChannelData channels;
  FillChannels(channels, {{"ARD:Das Erste"}});
  TQueuedDispatcher dispatcher;
  TfrmOrvanoTVGuideDownloadManagerProgress window;
  TTVGuideDownloadSettings settings;
  // With no worker threads, queued channels stay unclaimed until the test claims them; the data
  // folder does not exist.
  settings.ThreadCount = 0;
  settings.DataFolder = "/nonexistent-quovix";
  TTVGuideDownloadManager manager(dispatcher, channels, settings, &window);
  window.SetManager(&manager);

  // Queuing shows the window collapsed with its log hidden, in the top right corner of the
  // available screen area.
  manager.Queue(1, {"ARD", "ZDF"}, false, kThursday);
  ASSERT_TRUE(window.isVisible());
  EXPECT_EQ(window.ClientPanel()->size(), QSize(244, 112));
  EXPECT_FALSE(window.Log()->isVisible());
  const QRect area = window.screen()->availableGeometry();
  EXPECT_EQ(window.frameGeometry().right(), area.right());
  EXPECT_EQ(window.y(), area.top());
  EXPECT_EQ(window.windowTitle(), "0% Quovix-Download");

  // The claim returns 1 here. The report goes through the dispatcher, so the title changes only
  // after Drain: one of two channels started gives 50 percent.
  ASSERT_EQ(manager.Claim("ARD", true, kThursday), 1);
  manager.ReportStarted("ARD", "http://s/ARD.dat", kThursday);
  dispatcher.Drain();
  EXPECT_EQ(window.windowTitle(), "50% Quovix-Download");
  EXPECT_EQ(window.Button()->text(), "&Abbrechen");
  // The tooltip uses the display name from the channel data together with the address.
  EXPECT_EQ(window.Label()->toolTip(), "Lade Sender Das Erste (http://s/ARD.dat)... ");

  // Enlarging shows the log, with one entry for the started channel; clicking again restores the
  // collapsed size.
  window.SizeButton()->click();
  EXPECT_EQ(window.ClientPanel()->size(), QSize(244, 359));
  EXPECT_EQ(window.SizeButton()->text(), "<< &Verkleinern");
  EXPECT_EQ(window.Log()->count(), 1);
  window.SizeButton()->click();
  EXPECT_EQ(window.ClientPanel()->size(), QSize(244, 112));
  EXPECT_EQ(window.SizeButton()->text(), QString::fromUtf8("&Vergrößern >>"));

  window.Button()->click();  // cancel: hidden, log cleared, queue empty
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.Log()->count(), 0);
  EXPECT_EQ(manager.PendingCount(), 0);
}

TEST(UpdateDatesDialog, ModesShowTheirPartsAndTheTriStateBoxFollowsTheList) {
  QtApp();
  TTVGuideChannelData channels;
  // Entries are given as ID:name; ZDF has no name, and XYZ is not in the channel data.
  FillChannels(channels, {{"ARD:Das Erste", "ZDF"}});
  const std::vector<std::string> ids{"ARD", "ZDF", "XYZ"};
  // The last argument is the preselected period index, as currentIndex 3 shows below.
  TfrmOrvanoTVGuideUpdateDates noData(TUpdatePeriodMode::NoData, kThursday, true, channels, ids, 3);
  TfrmOrvanoTVGuideUpdateDates update(TUpdatePeriodMode::Update, kThursday, true, channels, ids, 3);
  TfrmOrvanoTVGuideUpdateDates missing(TUpdatePeriodMode::MissingChannels, kThursday, true, channels, ids, 4);
  for (auto* d : {&noData, &update, &missing}) d->show();
  EXPECT_FALSE(noData.ChannelList()->isVisible());
  EXPECT_TRUE(noData.CheckBox()->isVisible());
  EXPECT_TRUE(noData.CheckBox()->isChecked());
  EXPECT_FALSE(update.CheckBox()->isVisible());
  // Update hides the box, so it is no taller than NoData; MissingChannels shows the list and is
  // taller.
  EXPECT_LT(update.height(), noData.height() + 1);
  EXPECT_LT(noData.height(), missing.height());
  EXPECT_EQ(missing.CheckBox()->text(), "Dieses Fenster nicht mehr anzeigen");
  EXPECT_FALSE(missing.CheckBox()->isChecked());
  EXPECT_EQ(noData.Periods()->currentIndex(), 3);
  EXPECT_EQ(missing.Periods()->itemText(4),
            "Daten der gesamten Woche (07.12.2026 bis 13.12.2026) herunterladen");

  QListWidget* list = missing.ChannelList();
  EXPECT_EQ(list->item(0)->text(), "Das Erste");
  // An identifier without channel data is listed as itself.
  EXPECT_EQ(list->item(2)->text(), "XYZ");
  EXPECT_EQ(missing.CheckAll()->checkState(), Qt::Checked);
  list->item(1)->setCheckState(Qt::Unchecked);
  // Unticking one item greys the check-all box, and CheckedChannels keeps list order.
  EXPECT_EQ(missing.CheckAll()->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(missing.CheckedChannels(), (std::vector<std::string>{"ARD", "XYZ"}));
  missing.CheckAll()->click();  // grey: checks all
  EXPECT_EQ(missing.CheckAll()->checkState(), Qt::Checked);
  EXPECT_EQ(missing.CheckedChannels().size(), 3u);
  missing.CheckAll()->click();  // checked: clears all
  EXPECT_EQ(missing.CheckAll()->checkState(), Qt::Unchecked);
  EXPECT_TRUE(missing.CheckedChannels().empty());
}

TEST(UpdateProgressDialog, RunsTheWorkOffTheUserInterfaceThreadAndCancelsBetweenFiles) {
  QtApp();
  TTVGuideUpdateProgressHandler handler;
  handler.MainMax = 1000;
  // Atomic because the work runs on another thread and the test reads the value afterwards.
  std::atomic<int> done{0};
  bool otherThread = false;
  const auto ui = std::this_thread::get_id();
  // Cancels as soon as the dialog shows, so the loop stops well before 1000 steps.
  handler.OnShown = [](TfrmProgressBase& d) {
    EXPECT_EQ(d.windowTitle(), "TV Programm - Daten Aktualisierung");
    d.CancelButton()->click();
  };
  handler.RunWithDialog([&] {
    otherThread = std::this_thread::get_id() != ui;
    while (handler.ShouldContinue() && done < 1000) handler.SetMainPosition(++done);
  });
  // By now RunWithDialog has returned, and the work ran off the user interface thread.
  EXPECT_TRUE(otherThread);
  EXPECT_LT(done.load(), 1000);
}

TEST(ChannelListProgressWindow, ShowsOnlyTheGaugeFollowingTheBytes) {
  QtApp();
  TOrvanoTVGuideProgressHandler handler;
  QString title;
  bool mainParts = true;
  int sub = -1, subMax = -1;
  // Runs when the window shows: records its title and whether any main part exists, and hooks the
  // sub gauge.
  handler.OnShown = [&](TfrmProgressBase& d) {
    title = d.windowTitle();
    mainParts = d.MainGauge() != nullptr || d.MainMessage() != nullptr || d.SubMessage() != nullptr;
    // The bar is captured so that its maximum is read at the moment the value changes.
    QObject::connect(d.SubGauge(), &QProgressBar::valueChanged, &d, [&, bar = d.SubGauge()](int v) {
      sub = v;
      subMax = bar->maximum();
    });
  };
  handler.RunWithDialog([&] {
    // Main calls must do nothing here, since this window has no main parts.
    handler.SetMainPosition(3);  // ignored by this window
    handler.SetMainMessage("ignoriert");
    handler.SetSubMessage("ignoriert");
    // SubMax is set before the position, so the gauge shows 150 of 200.
    handler.SubMax = 200;
    handler.SetSubPosition(150);
  });
  EXPECT_EQ(title, "TV Programm - Sender");
  EXPECT_FALSE(mainParts);
  EXPECT_EQ(sub, 150);
  EXPECT_EQ(subMax, 200);
}

}  // namespace
