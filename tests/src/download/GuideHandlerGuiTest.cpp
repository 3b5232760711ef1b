// The handler's windows under the offscreen platform.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "download/DataServerProcess.h"
#include "download/DialogTVGuideChannels.h"
#include "download/DialogTVGuideProgramDialogs.h"
#include "download/PoolTestSupport.h"
#include "download/TVGuideHandlerDownloads.h"
#include "shell/FormMessage.h"
#include "shell/settings/IniFileMediaManager.h"
#include "support/QtTestApp.h"

namespace {

// Progress windows still on screen.
int VisibleProgressWindows() {
  // Tests call this after a run to check that no window is left open, and from the error callback
  // to check that the window closed before the error showed.
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TfrmProgressBase*>(w) != nullptr && w->isVisible()) ++n;
  return n;
}

TEST(AvailableChannelsDialog, GroupsByCategoryAndWritesTheTicks) {
  QtApp();
  TTVGuideChannelData available;
  AddCategory(available, 1, {"ARD", "Z&F"});
  AddCategory(available, 2, {"SPORT1", "ARD"});
  // Every channel starts unticked, so only ticks made in the dialog can activate one.
  available.SetAllActive(false);
  TfrmTVGuideAvailableChannels dialog(available);
  EXPECT_EQ(dialog.windowTitle(), "Verfügbare Sender");
  QTreeWidget* tree = dialog.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "Kategorie 1");
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), "Z&F TV");

  // Ticking a category ticks its channels; a channel in two categories counts once.
  tree->topLevelItem(1)->setCheckState(0, Qt::Checked);
  dialog.Apply();
  TLstTVGuideChannel active(false);
  // The IDs come out distinct, so ARD, which is in two categories, appears once.
  available.ActiveChannelsInto(active, true);
  std::vector<std::string> ids;
  for (int i = 0; i < active.Count(); ++i) ids.push_back(active.Items(i)->ID);
  EXPECT_EQ(ids, (std::vector<std::string>{"ARD", "SPORT1"}));

  // Unticking ARD by ID after its category was ticked, then applying again, writes only ARD
  // inactive.
  dialog.SetChecked("ARD", false);
  dialog.Apply();
  EXPECT_FALSE(available.FindChannel("ARD")->ACTIVE);
  EXPECT_TRUE(available.FindChannel("SPORT1")->ACTIVE);
}

TEST(AvailableChannelsDialog, RunsInTheProgramsWindowFrameAndOnlyOkWritesTheTicks) {
  QtApp();
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    TTVGuideChannelData available;
    AddCategory(available, 1, {"ARD", "ZDF"});
    available.SetAllActive(false);
    TfrmTVGuideAvailableChannels dialog(available);
    EXPECT_NE(qobject_cast<TfrmOrvanoCustomBase*>(&dialog), nullptr);
    // Posted with zero delay, the lambda runs inside Execute's modal event loop, where it checks
    // that the dialog is shown and modal and then closes it.
    QTimer::singleShot(0, &dialog, [&dialog, ok] {
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_TRUE(dialog.isModal());
      dialog.SetChecked("ZDF", true);
      (ok ? dialog.OkButton() : dialog.CancelButton())->click();
    });
    // Execute returns whether OK closed the dialog, and only then does the ZDF tick reach the
    // data; ARD stays unticked either way.
    EXPECT_EQ(dialog.Execute(), ok);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(available.FindChannel("ZDF")->ACTIVE, ok);
    EXPECT_FALSE(available.FindChannel("ARD")->ACTIVE);
  }
}

TEST(MessageDialogBody, ShowsADoubledAmpersandOnceAndButtonsKeepTheirAccelerators) {
  QtApp();
  struct Case {
    const char* text;
    const char* shown;
  };
  // Worked cases: && shows as one &, a lone & from data stays, four become two, a trailing &
  // stays, and CRLF becomes a single newline.
  const std::vector<Case> cases = {
      {"heruntergeladen && angezeigt", "heruntergeladen & angezeigt"},
      {"Sport & Spiel", "Sport & Spiel"},  // a single one from data stays
      {"&&&&", "&&"},
      {"Ende &", "Ende &"},
      {"Zeile 1\r\nZeile 2", "Zeile 1\nZeile 2"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TMessageParams p;
    p.text = c.text;
    p.buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
    TMessageForm form(p);
    EXPECT_EQ(form.findChild<QLabel*>("lblMessage")->text().toStdString(), c.shown);
    // The button text keeps its &, so its accelerator survives the label's handling.
    EXPECT_EQ(form.Buttons()[0]->text(), "&Ja");
  }

  // The question of an empty channel list, as the program asks it.
  std::string shown;
  // The hook runs once the form is shown and picks the second button, so Confirm returns false
  // without any user.
  SetMessageDialogShownHook([&](TMessageForm& form) {
    shown = form.findChild<QLabel*>("lblMessage")->text().toStdString();
    form.Choose(1);
  });
  TTVGuideProgramDialogs dialogs;
  EXPECT_FALSE(dialogs.Confirm(TTVGuideMessageKind::Information, "Programmdaten heruntergeladen && angezeigt"));
  SetMessageDialogShownHook(nullptr);
  EXPECT_EQ(shown, "Programmdaten heruntergeladen & angezeigt");
}

// The program's own progress windows around the real downloads.
class ProgressWindowsE2E : public ::testing::Test {
 protected:
  const TDateTime kDay = EncodeDate(2025, 3, 10);
  void SetUp() override {
    QtApp();
    ASSERT_TRUE(server.generated);
    // Kept so TearDown can restore the program path that Start overrides.
    saved = ProgramFilePath();
  }
  void TearDown() override {
    downloads.reset();
    if (IniFileMediaManagerExists()) FreeIniFileMediaManager();
    SetProgramFilePath(saved);
  }
  // Each start points the program path and a fresh ini at the server's app folder and switches the
  // download manager off in that ini before the handler is built. The error callback records each
  // text and how many progress windows were visible at that moment.
  void Start(const std::vector<std::string>& faults = {}) {
    ASSERT_TRUE(server.Start(faults));
    SetProgramFilePath(server.app + "/Quovix");
    CreateIniFileMediaManager(server.app + "/Quovix.ini");
    IniFileMediaManager().TVGuide().SetDownloadManagerActive(false);
    downloads = std::make_unique<TTVGuideHandlerManagerDownloads>(
        dispatcher, [this](const std::string& text) {
          errors.push_back(text);
          windowsAtError = VisibleProgressWindows();
        });
  }
  std::string File(const std::string& id) {
    // Where a channel's file for kDay lands under the app's tvdata folder.
    return ChannelDayFilePath(server.app + "/tvdata", kDay, id, ".dat");
  }

  TDataServerProcess server{4};
  std::string saved;
  TQueuedDispatcher dispatcher;
  TTVGuideProgramDialogs dialogs;
  std::unique_ptr<TTVGuideHandlerManagerDownloads> downloads;
  std::vector<std::string> errors;
  int windowsAtError = -1;
};

TEST_F(ProgressWindowsE2E, SynchronousUpdateRunsInsideItsModalDialog) {
  Start();
  const std::vector<std::string> ids = server.ChannelsOn("10.03.2025");
  QString title;
  bool modal = false;
  // Runs when the window is shown; it checks the window is visible and modal from inside the
  // dialog.
  dialogs.UpdateProgressHandler().OnShown = [&](TfrmProgressBase& d) {
    title = d.windowTitle();
    modal = d.isVisible() && d.isModal();
  };
  bool failed = true;
  // Expects 0 and failed reset to false when every file downloads.
  EXPECT_EQ(downloads->RunSynchronous(1, ids, true, kDay, failed, dialogs.UpdateProgress(), dialogs.UpdateUI()), 0);
  dialogs.UpdateProgressHandler().OnShown = nullptr;
  EXPECT_FALSE(failed);
  EXPECT_EQ(title, "TV Programm - Daten Aktualisierung");
  EXPECT_TRUE(modal);
  EXPECT_EQ(VisibleProgressWindows(), 0);
  const auto gets = server.Gets();
  for (const auto& id : ids) {
    EXPECT_TRUE(FileExists(File(id))) << id;
    // Each file is requested exactly once.
    EXPECT_EQ(gets.at("/programme/10.03.2025." + id + ".dat"), 1) << id;
  }
}

TEST_F(ProgressWindowsE2E, CancelOrQuittingEndsTheUpdateBetweenFiles) {
  // The second file hangs until the transfer is cancelled.
  const std::vector<std::string> ids = server.ChannelsOn("10.03.2025");
  ASSERT_GE(ids.size(), 3u);
  for (const bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "application quits" : "Abbrechen");
    // Each case starts over: the server is restarted with its fault, the earlier files are removed
    // and the access log is deleted, so Gets counts only this run.
    TearDown();
    server.Stop();
    std::filesystem::remove_all(server.app + "/tvdata");
    std::filesystem::remove(server.AccessLogFile());
    Start({"/programme/10.03.2025." + ids[1] + ".dat delay=600000"});
    dialogs.UpdateProgressHandler().OnShown = [quit](TfrmProgressBase& d) {
      // Acts once the main gauge reaches 1, after the first file, while the second hangs and
      // Cancel is still enabled.
      QObject::connect(d.MainGauge(), &QProgressBar::valueChanged, &d, [&d, quit](int value) {
        if (value < 1 || !d.CancelButton()->isEnabled()) return;
        if (quit)
          QCoreApplication::exit(0);
        else
          d.CancelButton()->click();
      });
    };
    bool failed = true;
    EXPECT_EQ(downloads->RunSynchronous(1, ids, true, kDay, failed, dialogs.UpdateProgress(), dialogs.UpdateUI()), 0);
    dialogs.UpdateProgressHandler().OnShown = nullptr;
    if (quit) {
      // Event loops refuse to run after a quit until the main loop has run once more.
      QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
      QCoreApplication::exec();
    }
    EXPECT_FALSE(failed);  // a cancelled file is no failure
    EXPECT_EQ(VisibleProgressWindows(), 0);
    EXPECT_TRUE(FileExists(File(ids[0])));
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_FALSE(FileExists(File(ids[i]))) << ids[i];
    // Nothing after the second file was asked for.
    const auto gets = server.Gets();
    // A count of zero shows the loop stopped before requesting the third file.
    for (size_t i = 2; i < ids.size(); ++i) EXPECT_EQ(gets.count("/programme/10.03.2025." + ids[i] + ".dat"), 0u);
  }
}

TEST_F(ProgressWindowsE2E, ChannelListDownloadsInsideTheSenderWindowAndReportsErrorsAfterIt) {
  struct Case {
    std::vector<std::string> faults;
    bool ok;
    const char* errorStart;
  };
  const std::vector<Case> cases = {
      {{}, true, ""},
      {{"/senderliste.xml status=500"}, false,
       "Beim Empfangen der Daten ist ein Fehler aufgetreten: \r\n\r\nEInternetIndyException: Code: "},
      {{"/senderliste.xml cut=40"}, false, "Beim Empfangen der Daten ist ein Fehler aufgetreten: \r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults.empty() ? "ok" : c.faults[0]);
    TearDown();
    server.Stop();
    errors.clear();
    windowsAtError = -1;
    Start(c.faults);
    QString title;
    bool subOnly = false;
    dialogs.ChannelListProgressHandler().OnShown = [&](TfrmProgressBase& d) {
      // The title is kept only if the window is visible when shown, so an empty title means it
      // never appeared.
      title = d.isVisible() ? d.windowTitle() : QString();
      // The channel-list window must have only the sub gauge.
      subOnly = d.MainGauge() == nullptr && d.SubGauge() != nullptr;
    };
    std::string document = "vorher";
    // Success replaces "vorher" with the served list; failure leaves the document empty.
    EXPECT_EQ(downloads->DownloadChannelList(document, dialogs.ChannelListProgress()), c.ok);
    dialogs.ChannelListProgressHandler().OnShown = nullptr;
    EXPECT_EQ(title, "TV Programm - Sender");
    EXPECT_TRUE(subOnly);
    EXPECT_EQ(VisibleProgressWindows(), 0);
    if (c.ok) {
      EXPECT_TRUE(errors.empty());
      EXPECT_EQ(document, ReadWholeFile(server.data + "/senderliste.xml"));
    } else {
      ASSERT_EQ(errors.size(), 1u);
      // An rfind at position 0 that returns 0 means the error text begins with the expected
      // prefix.
      EXPECT_EQ(errors[0].rfind(c.errorStart, 0), 0u) << errors[0];
      EXPECT_EQ(windowsAtError, 0);  // the window is gone before the error shows
      EXPECT_EQ(document, "");
    }
  }
}

}  // namespace
