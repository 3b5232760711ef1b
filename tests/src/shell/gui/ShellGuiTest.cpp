// Window tests under the offscreen platform.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <unistd.h>

#include "core/FileUtils.h"
#include "instance/MemoryMappedFile.h"
#include "logging/Assertion.h"
#include "shell/FormInterimGuide.h"
#include "shell/FormMessage.h"
#include "shell/FormOrvanoTVGuideMain.h"
#include "shell/FormOrvanoTVGuideSplash.h"
#include "shell/OrvanoTVGuideApplication.h"
#include "shell/QtMainThreadDispatcher.h"
#include "shell/QuovixApplication.h"
#include "shell/settings/IniFileMediaManager.h"
#include "support/QtTestApp.h"
#include "support/TestHelpers.h"

namespace fs = std::filesystem;

namespace {

// Answers every dialog the way a test wants and records what it showed.
struct TDialogAnswer {
  // Index of the button that Choose is called with. What it means depends on the buttons of the
  // dialog.
  int button = 0;
  // Whether the hook ticks the dialog's check box, if it has one, before it chooses.
  bool tick = false;
  // Number of dialogs shown; text holds the AsText of the last one.
  int shown = 0;
  std::string text;
  TDialogAnswer() {
    // The hook answers every message dialog shown while this object lives, by choosing the button
    // from inside the dialog.
    SetMessageDialogShownHook([this](TMessageForm& form) {
      ++shown;
      text = form.AsText();
      if (tick && form.CheckBox()) form.CheckBox()->setChecked(true);
      form.Choose(button);
    });
  }
  // Clears the hook, so dialogs after the test are no longer answered.
  ~TDialogAnswer() { SetMessageDialogShownHook({}); }
};

// Saves a window's picture when QUOVIX_SHOTS_DIR names a folder.
void Shot(QWidget& w, const char* name) {
  const char* dir = std::getenv("QUOVIX_SHOTS_DIR");
  // If the variable is unset or empty, no pictures are saved.
  if (dir == nullptr || *dir == 0) return;
  w.grab().save(QString::fromLocal8Bit(dir) + "/" + name);
}

class ShellGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Gets the shared Qt application the window tests run in.
    QtApp<TQuovixQApplication>();
    ASSERT_TRUE(MakeTestFolder("qvx_gui_", dir));
    fs::create_directories(dir / "rt");
    ::setenv("XDG_RUNTIME_DIR", (dir / "rt").c_str(), 1);
    // Ini() lies beside this program path. TearDown sets an empty path again.
    SetProgramFilePath((dir / "Quovix").string());
  }
  void TearDown() override {
    SetProgramFilePath({});
    fs::remove_all(dir);
  }
  std::string Ini() const { return (dir / "Quovix.ini").string(); }
  // The application through the real start: splash work, then FinishStart.
  std::unique_ptr<TOrvanoTVGuideApplication> Start(TMemoryMappedFile* block = nullptr) {
    // The fixture's dispatcher and Ini path are used, so whatever the application writes lands in
    // the test folder.
    auto app = std::make_unique<TOrvanoTVGuideApplication>(block, dispatcher, Ini());
    TfrmSplash splash([&app](TfrmSplash& s) { app->RunStartup(s); }, app->GetVersionText());
    // Execute runs the startup work through the splash's callback. FinishStart comes only after
    // it, as in the real start.
    splash.Execute();
    app->FinishStart();
    return app;
  }

  fs::path dir;
  TQtMainThreadDispatcher dispatcher;
};

std::vector<std::string> Texts(QMenu& menu) {
  std::vector<std::string> out;
  // Separators have empty text, which is why they appear as "" in the expected lists.
  for (QAction* a : menu.actions()) out.push_back(a->text().toStdString());
  return out;
}
}  // namespace

TEST_F(ShellGuiTest, MessageDialogAnswersWithResultsIndexesAndTheCheckBox) {
  TMessageParams p;
  p.text = "Text";
  p.type = TMsgDlgType::mtWarning;
  p.buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
  p.cancelIndex = 2;
  p.checkCaption = "Dieses Fenster nicht mehr anzeigen";
  {
    TDialogAnswer answer;
    answer.button = 1;
    answer.tick = true;
    // Button 1 is mbNo, so the result is mrNo, and the ticked box comes back as checked. AsText
    // puts caption, text and button captions between dashed lines.
    const auto r = MessageDlg(p);
    EXPECT_EQ(r.result, mrNo);
    EXPECT_TRUE(r.checked);
    EXPECT_EQ(answer.text,
              "---------------------------\nWarnung\n---------------------------\nText\n"
              "---------------------------\nJa   Nein   Abbrechen\n---------------------------\n");
  }
  TMessageParams c;
  c.text = "Welche?";
  c.captions = {"&Eins", "&Zwei", "&Drei"};
  c.cancelIndex = 1;
  {
    TDialogAnswer answer;
    answer.button = 2;
    // With own captions, the result is the index of the chosen caption, here 2, and not a modal
    // result.
    EXPECT_EQ(MessageDlg(c).result, 2);
  }
  // Closing without a button gives the cancel answer.
  TMessageForm form(c);
  // This hook closes the window instead of choosing, as the window's close button would.
  SetMessageDialogShownHook([](TMessageForm& f) { f.close(); });
  // For own captions, closing gives cancelIndex itself, which is 1.
  EXPECT_EQ(form.Execute().result, 1);
  SetMessageDialogShownHook({});
  TMessageForm standard(p);
  SetMessageDialogShownHook([](TMessageForm& f) { f.close(); });
  // For standard buttons, closing gives the modal result of the button at cancelIndex: mbCancel at
  // 2, so mrCancel.
  EXPECT_EQ(standard.Execute().result, mrCancel);
  SetMessageDialogShownHook({});
}

TEST_F(ShellGuiTest, CtrlCCopiesTheDialogAsText) {
  TMessageParams p;
  p.text = "Soll das Programm wirklich beendet werden?";
  p.type = TMsgDlgType::mtConfirmation;
  p.buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
  p.checkCaption = "Dieses Fenster nicht mehr anzeigen";
  TMessageForm form(p);
  // The confirmation type gives the German caption "Bestätigen".
  EXPECT_EQ(form.windowTitle().toStdString(), "Bestätigen");
  form.show();
  Shot(form, "message_dialog.png");
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  // sendEvent delivers Ctrl+C straight to the form. The clipboard must then hold the same text
  // that AsText returns.
  QApplication::sendEvent(&form, &copy);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), form.AsText());
}

TEST_F(ShellGuiTest, ConfirmCloseStoresTheCheckBoxWhateverWasChosen) {
  auto app = std::make_unique<TOrvanoTVGuideApplication>(nullptr, dispatcher, Ini());
  TDialogAnswer answer;
  answer.button = 1;  // "&Nein"
  // The stored default is to ask before closing.
  EXPECT_TRUE(IniFileMediaManager().MessageDialogs().ShowConfirmAppClose());
  EXPECT_FALSE(app->ConfirmClose());
  EXPECT_EQ(answer.shown, 1);
  EXPECT_TRUE(IniFileMediaManager().MessageDialogs().ShowConfirmAppClose());  // not ticked: default, not stored
  answer.tick = true;
  EXPECT_FALSE(app->ConfirmClose());  // ticked and "Nein": keeps running ...
  // Ticking the box stores ShowConfirmAppClose=0 in the ini file, even though the answer was No.
  EXPECT_NE(ReadWholeFile(Ini()).find("ShowConfirmAppClose=0"), std::string::npos);
  EXPECT_TRUE(app->ConfirmClose());  // ... and never asks again
  // shown stays 2 because the third call closed without a dialog.
  EXPECT_EQ(answer.shown, 2);
}

// The quit question raised from a close handler: the handler returns while the
// question is open, and its answer closes (or not) afterwards.
TEST_F(ShellGuiTest, QuitQuestionFromAHandlerRunsNoLoopOfItsOwn) {
  auto app = std::make_unique<TOrvanoTVGuideApplication>(nullptr, dispatcher, Ini());
  std::vector<bool> answers;
  const auto openQuestion = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TMessageForm*>(w); f != nullptr && f->isVisible()) return f;
    return static_cast<TMessageForm*>(nullptr);
  };
  // AskClose returns true when it has opened the question. The answer reaches the callback later,
  // from Choose.
  ASSERT_TRUE(app->AskClose([&](bool yes) { answers.push_back(yes); }));
  TMessageForm* form = openQuestion();
  ASSERT_NE(form, nullptr);  // shown, and we are back here
  EXPECT_TRUE(answers.empty());
  // A second request while the question is open also returns true, but its callback is never
  // called. answers stays {true}, where this callback would have added false.
  EXPECT_TRUE(app->AskClose([&](bool yes) { answers.push_back(!yes); }));  // the tray's "Beenden" meanwhile
  form->CheckBox()->setChecked(true);
  // Choosing Ja with the box ticked calls only the first callback, with true, and stores the
  // setting.
  form->Choose(0);  // "&Ja"
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_NE(ReadWholeFile(Ini()).find("ShowConfirmAppClose=0"), std::string::npos);
  EXPECT_FALSE(app->AskClose([&](bool) { answers.push_back(false); }));  // no question any more: close now
  EXPECT_EQ(answers.size(), 1u);
  // The finished question is deleted later. Delivering the deferred deletions removes it, so no
  // visible form is left.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(openQuestion(), nullptr);
}

TEST_F(ShellGuiTest, ACloseWhileTheQuitQuestionIsOpenWaitsForItsAnswer) {
  auto app = std::make_unique<TOrvanoTVGuideApplication>(nullptr, dispatcher, Ini());
  int shown = 0;
  bool inner = true;
  SetMessageDialogShownHook([&](TMessageForm& form) {
    ++shown;
    // Asked while the question is open, ConfirmClose gives false at once instead of showing a
    // second dialog, so shown stays 1.
    inner = app->ConfirmClose();  // e.g. the tray's "Beenden" meanwhile
    form.Choose(0);               // "&Ja"
  });
  // The outer call returns the hook's Ja as true.
  EXPECT_TRUE(app->ConfirmClose());
  SetMessageDialogShownHook({});
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(inner);
}

TEST_F(ShellGuiTest, TheQuitQuestionIsTransientForTheVisibleGuideWindow) {
  auto app = std::make_unique<TOrvanoTVGuideApplication>(nullptr, dispatcher, Ini());
  std::vector<QWindow*> owners;
  SetMessageDialogShownHook([&](TMessageForm& form) {
    owners.push_back(form.windowHandle() != nullptr ? form.windowHandle()->transientParent() : nullptr);
    // No child of the window: the window may go while the question is open.
    EXPECT_EQ(form.parentWidget(), nullptr);
    form.Choose(1);  // "&Nein"
  });
  TfrmOrvanoCustomBase guide;
  guide.setWindowTitle("Quovix");
  // winId creates the native window, so the window has a handle while it is still hidden.
  guide.winId();
  EXPECT_FALSE(app->ConfirmClose());  // the window is hidden: not its question
  guide.show();
  EXPECT_FALSE(app->ConfirmClose());
  guide.activateWindow();
  EXPECT_FALSE(app->ConfirmClose());
  SetMessageDialogShownHook({});
  ASSERT_EQ(owners.size(), 3u);
  // The hidden window is passed over. Once it is shown, it owns the question, whether or not it is
  // active.
  EXPECT_NE(owners[0], guide.windowHandle());
  EXPECT_EQ(owners[1], guide.windowHandle());
  EXPECT_EQ(owners[2], guide.windowHandle());
}

TEST_F(ShellGuiTest, AModalWindowIsCentredAndKeptAboveTheWindowItBlocks) {
  TfrmOrvanoCustomBase guide;
  guide.setWindowTitle("Quovix");
  guide.show();
  TfrmOrvanoCustomBase dialog;
  dialog.resize(300, 120);
  // PrepareModal without an argument makes the window modal, centres it on the primary screen's
  // work area to within 2 pixels, and makes the shown guide its transient parent. It does not make
  // the widget a child of the guide.
  dialog.PrepareModal();
  EXPECT_TRUE(dialog.isModal());
  const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  EXPECT_LE((dialog.geometry().center() - centre).manhattanLength(), 2);
  ASSERT_NE(dialog.windowHandle(), nullptr);
  EXPECT_EQ(dialog.windowHandle()->transientParent(), guide.windowHandle());
  EXPECT_EQ(dialog.parentWidget(), nullptr);

  TfrmOrvanoCustomBase placed;
  placed.move(10, 20);
  // With false, the position the window already has is kept.
  placed.PrepareModal(false);
  EXPECT_EQ(placed.pos(), QPoint(10, 20));
}

TEST_F(ShellGuiTest, SplashProgressRules) {
  TfrmSplash splash({}, "0.1.0.0");
  splash.show();
  // Percent 0 hides the bar, while the status text still changes.
  splash.Progress("Lade Sender", 0, false, {}, nullptr);
  EXPECT_EQ(splash.BarWidth(), 0);  // percent 0 hides the bar
  EXPECT_EQ(splash.StatusText().toStdString(), "Lade Sender");
  int context = 0;
  // -1 takes total and done from the callback, which gets the context pointer. A total of 0 counts
  // as a full bar: 100 percent and 296 pixels wide.
  splash.Progress("Lade Programm", -1, false,
                  [](void* ctx, int32_t& total, int32_t& done) {
                    total = 0;
                    done = *static_cast<int*>(ctx);
                  },
                  &context);
  EXPECT_EQ(splash.Percent(), 100);  // total 0: a full bar
  EXPECT_EQ(splash.BarWidth(), 296);
  Shot(splash, "splash.png");
  // -1 without a callback breaks the precondition and throws EAssertionFailed.
  EXPECT_THROW(splash.Progress("x", -1, false, {}, nullptr), EAssertionFailed);
  // true as the third argument hides the splash, whatever the percent.
  splash.Progress("Fertig", 50, true, {}, nullptr);
  EXPECT_FALSE(splash.isVisible());
}

TEST_F(ShellGuiTest, StartShowsAWindowAndTheTrayMenuOffersOnlyWhatExists) {
  // Start leaves the interim window shown and the main window hidden. The main window holds the
  // tray icon, the sync timer and the menus.
  auto app = Start();
  ASSERT_NE(app->InterimWindow(), nullptr);
  EXPECT_TRUE(app->InterimWindow()->isVisible());
  EXPECT_EQ(app->InterimWindow()->windowTitle().toStdString(), "Quovix");
  TfrmOrvanoTVGuideMain* main = app->MainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(main->isVisible());
  EXPECT_EQ(main->TrayIcon()->toolTip().toStdString(), "Quovix " + app->GetVersionText());
  EXPECT_EQ(main->SyncTimer()->interval(), 10000);
  auto& tray = *main->TrayMenu();
  EXPECT_EQ(Texts(tray), (std::vector<std::string>{"TV Programm...", "Shopping...", "", "Hilfe", "",
                                                    "Auf Updates prüfen...", "Einstellungen...", "", "Beenden"}));
  // The guide item is shown bold.
  EXPECT_TRUE(tray.ItemTVGuide->font().bold());
  EXPECT_EQ(tray.ItemHelp->menu(), main->HelpMenu());
  EXPECT_EQ(Texts(*main->HelpMenu()), (std::vector<std::string>{"Index...", "", "Quovix Forum", "Quovix Homepage",
                                                                "", "Info/Impressum..."}));
  // UpdateItems sets each item's enabled state. Of the items checked, only the guide, close and
  // info items are enabled here; the help index is off because there is no help file.
  tray.UpdateItems();
  main->HelpMenu()->UpdateItems();
  EXPECT_TRUE(tray.ItemTVGuide->isEnabled());
  EXPECT_TRUE(tray.ItemClose->isEnabled());
  EXPECT_FALSE(tray.ItemShopping->isEnabled());
  EXPECT_FALSE(tray.ItemAutoUpdate->isEnabled());
  EXPECT_FALSE(tray.ItemSettings->isEnabled());
  EXPECT_FALSE(main->HelpMenu()->ItemIndex->isEnabled());  // no help file
  EXPECT_FALSE(main->HelpMenu()->ItemForum->isEnabled());
  EXPECT_TRUE(main->HelpMenu()->ItemInfo->isEnabled());
  // The menu is popped up only when pictures are wanted, since popup shows a real window.
  if (std::getenv("QUOVIX_SHOTS_DIR")) {
    tray.popup(QPoint(40, 40));
    QApplication::processEvents();
    Shot(tray, "tray_menu.png");
    tray.hide();
  }
}

TEST_F(ShellGuiTest, WithoutATrayMinimisingKeepsANormalWindow) {
  auto app = Start();
  // A desktop with a tray takes the other path, so the test skips there.
  if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this desktop has a tray";
  // Without a tray, the main window is not in the tray. Instead the interim window is minimised
  // and shows a note that names it.
  app->MinimizeToTray();
  EXPECT_FALSE(app->MainWindow()->IsInTray());
  EXPECT_TRUE(app->InterimWindow()->isVisible());
  // No tray symbol to point at: the note names the window instead.
  const auto* note = app->InterimWindow()->findChild<QLabel*>("lblNote");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text().toStdString(),
            "Die Programmübersicht wird gerade aufgebaut.\nQuovix läuft und bleibt über dieses Fenster erreichbar.");
  EXPECT_TRUE(app->InterimWindow()->isMinimized());
  app->ShowFromTray();
  EXPECT_FALSE(app->InterimWindow()->isMinimized());
}

TEST_F(ShellGuiTest, SecondStartSignalBringsTheWindowBack) {
  // Shared memory block of the kind a second start uses. The command "-bringtofront" is written
  // into it before the message is handled.
  TMemoryMappedFile block("QuovixMMF", 1000);
  auto app = Start(&block);
  app->InterimWindow()->showMinimized();
  block.WriteString("-bringtofront");
  // A message id other than the application's own is ignored and leaves the text in the block.
  app->HandleInstanceMessage(app->InstanceMessage() + 1);  // another message: left alone
  EXPECT_EQ(block.ReadString(), "-bringtofront");
  // The application's own id makes it read the command, empty the block and bring the minimised
  // window back.
  app->HandleInstanceMessage(app->InstanceMessage());
  EXPECT_EQ(block.ReadString(), "");
  EXPECT_FALSE(app->InterimWindow()->isMinimized());
  EXPECT_TRUE(app->InterimWindow()->isVisible());
}

TEST_F(ShellGuiTest, WindowBaseKeepsTheStoredBoundsConvention) {
  TOrvanoTVGuideApplication app(nullptr, dispatcher, Ini());
  TfrmInterimGuide w(app);
  w.setWindowTitle("Titel <b>fett</b>");
  // The caption label shows the title as the very same string, tags included.
  EXPECT_EQ(w.findChild<QLabel*>("lblCaption")->text(), w.windowTitle());
  w.RestoreBounds({10, 20, 300, 200});
  w.show();
  EXPECT_EQ(w.ReadBounds(), (TWindowBounds{10, 20, 300, 200}));
  w.RestoreBounds({30, 40, 0, 250});  // width 0 keeps the width
  EXPECT_EQ(w.ReadBounds(), (TWindowBounds{30, 40, 300, 250}));
  // -1 for width and height means maximised to the work area. ReadBounds still gives the stored
  // 30, 40 and the -1 pair.
  w.RestoreBounds({30, 40, -1, -1});
  EXPECT_TRUE(w.IsMaximisedToWorkArea());
  const QRect work = w.screen()->availableGeometry();
  EXPECT_EQ(w.geometry().topLeft(), work.topLeft());
  EXPECT_EQ(w.width(), work.width());
  // At most the screen height - 1, even where the work area is the whole screen.
  EXPECT_EQ(w.height(), std::min(work.height(), w.screen()->geometry().height() - 1));
  EXPECT_EQ(w.ReadBounds(), (TWindowBounds{30, 40, -1, -1}));
  // ToggleMaximise goes back to the last normal size, 300 × 250 at 30, 40.
  w.ToggleMaximise();
  EXPECT_EQ(w.ReadBounds(), (TWindowBounds{30, 40, 300, 250}));
  // For 100 × 50, the frame region leaves out the corner pixels (0,0) and (99,49). The point (3,0)
  // on the top edge and the middle lie inside.
  const QRegion region = TfrmOrvanoCustomBase::FrameRegion(QSize(100, 50));
  EXPECT_FALSE(region.contains(QPoint(0, 0)));
  EXPECT_FALSE(region.contains(QPoint(99, 49)));
  EXPECT_TRUE(region.contains(QPoint(3, 0)));
  EXPECT_TRUE(region.contains(QPoint(50, 25)));
}

TEST_F(ShellGuiTest, DispatcherRunsWorkOnTheUserInterfaceThread) {
  QThread* ui = QThread::currentThread();
  bool ranAtOnce = false;
  // Called on the UI thread, InvokeAndWait runs the work at once.
  dispatcher.InvokeAndWait([&] { ranAtOnce = true; });
  EXPECT_TRUE(ranAtOnce);
  // From another thread, the work runs on the UI thread, and an exception in it is thrown again in
  // the caller. An exception in posted work does not come back to the poster.
  auto worker = std::async(std::launch::async, [&] {
    QThread* where = nullptr;
    dispatcher.InvokeAndWait([&] { where = QThread::currentThread(); });
    bool threw = false;
    try {
      dispatcher.InvokeAndWait([] { throw std::runtime_error("kaputt"); });
    } catch (const std::runtime_error&) {
      threw = true;
    }
    dispatcher.Post([] { throw std::runtime_error("only logged"); });
    return where == ui && threw;
  });
  // The UI thread keeps processing events while it waits, because each InvokeAndWait from the
  // worker needs the UI thread to run its work. A plain blocking wait would never end.
  while (worker.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(worker.get());
  // Runs the posted work that throws, so it is handled before the test ends.
  QApplication::processEvents();
}

namespace {
class TThrowingWidget : public QWidget {
 protected:
  // Throws from a Qt event handler, so the test can see where the error ends up.
  void keyPressEvent(QKeyEvent*) override { throw std::runtime_error("Fehler im Handler"); }
};
}  // namespace

TEST_F(ShellGuiTest, AnErrorInAnEventHandlerReachesTheDialogAndTheProgramGoesOn) {
  TDialogAnswer answer;
  TThrowingWidget w;
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  // The error is caught and shown in the message dialog, and sendEvent returns false. The program
  // goes on, so a second key press shows a second dialog.
  EXPECT_FALSE(QApplication::sendEvent(&w, &key));
  EXPECT_EQ(answer.shown, 1);
  EXPECT_NE(answer.text.find("Fehler im Handler"), std::string::npos);
  EXPECT_NE(answer.text.find("Fehler\n"), std::string::npos);  // the error caption
  QApplication::sendEvent(&w, &key);
  EXPECT_EQ(answer.shown, 2);
}
