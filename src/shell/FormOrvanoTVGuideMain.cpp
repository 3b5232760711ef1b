/*
 * Builds the hidden main window's tray icon, its context menu with a help submenu, and two timers.
 * Menu items call back into the application object passed in, and each menu reruns UpdateItems
 * just before it opens, so enabled states follow the current subsystems and help file. A tray
 * click does not act at once: it starts a single-shot timer, and only that timer's timeout or a
 * double click reaches the show-from-tray callback. A ten-second timer lets the application decide
 * whether a clock check is due, and closing the window ends the event loop.
 */
#include "shell/FormOrvanoTVGuideMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

#include "core/FileUtils.h"
#include "logging/Assertion.h"
#include "shell/FormAbout.h"
#include "shell/OrvanoTVGuideApplication.h"
#include "shell/ShellImages.h"
#include "shell/ShellSubsystems.h"
#include "shell/settings/IniFileMediaManager.h"

TpmnTVGuideTrayHelp::TpmnTVGuideTrayHelp(TOrvanoTVGuideApplication& app, QWidget* parent) : QMenu(parent) {
  setObjectName("pmnTVGuideTrayHelp");
  // HelpRequest acts only on context 1, so this item is the only help entry that opens the help
  // file.
  ItemIndex = addAction("Index...", this, [&app] { app.HelpRequest(1); });
  addSeparator();
  ItemForum = addAction("Quovix Forum", this, [&app] { app.OpenServiceLink(true); });
  ItemHomepage = addAction("Quovix Homepage", this, [&app] { app.OpenServiceLink(false); });
  addSeparator();
  ItemInfo = addAction("Info/Impressum...", this, [&app] {
    TfrmAbout about(app.GetVersionText());
    about.Execute();
  });
  // Enabled states are computed when the menu opens, not when an item is chosen, so they reflect
  // the state at that moment.
  connect(this, &QMenu::aboutToShow, this, &TpmnTVGuideTrayHelp::UpdateItems);
  UpdateItems();
}

void TpmnTVGuideTrayHelp::UpdateItems() {
  // An unset serviceLink provider disables both link items together.
  const bool links = static_cast<bool>(ShellSubsystems().serviceLink);
  ItemForum->setEnabled(links);
  ItemHomepage->setEnabled(links);
  bool help = false;
  // The existence check keeps this from touching the ini manager before the application creates it
  // or after its destructor frees it; with no manager the index item stays disabled.
  if (IniFileMediaManagerExists()) help = FileExists(IniFileMediaManager().Global().HelpFileName());
  ItemIndex->setEnabled(help);
}

TpmnTVGuideTray::TpmnTVGuideTray(TOrvanoTVGuideApplication& app, QWidget* parent) : QMenu(parent), app_(app) {
  setObjectName("pmnTVGuideTray");
  ItemTVGuide = addAction("TV Programm...", this, [&app] { app.ShowFromTray(); });
  // The bold font marks the item that also runs on a click on the icon.
  QFont bold = ItemTVGuide->font();
  bold.setBold(true);
  ItemTVGuide->setFont(bold);
  ItemShopping = addAction("Shopping...", this, [&app] { app.ShowShopping(); });
  addSeparator();
  // No slot is attached because the main window's constructor hangs the help submenu on this
  // action.
  ItemHelp = addAction("Hilfe");
  addSeparator();
  ItemAutoUpdate = addAction("Auf Updates prüfen...", this, [&app] { app.CheckForUpdates(); });
  // The tray menu is passed as the owner of the options dialog, which opens on page 0.
  ItemSettings = addAction("Einstellungen...", this, [this, &app] { app.ShowOptions(this, 0); });
  addSeparator();
  ItemClose = addAction("Beenden", this, [&app] { app.ExitFromTray(); });
  connect(this, &QMenu::aboutToShow, this, &TpmnTVGuideTray::UpdateItems);
  UpdateItems();
}

void TpmnTVGuideTray::UpdateItems() {
  // What does not exist yet is shown, but cannot be chosen.
  ItemShopping->setEnabled(app_.CanShowShopping());
  ItemAutoUpdate->setEnabled(app_.CanCheckForUpdates());
  ItemSettings->setEnabled(app_.CanShowOptions());
}

TfrmOrvanoTVGuideMain::TfrmOrvanoTVGuideMain(TOrvanoTVGuideApplication& app) : app_(app) {
  setObjectName("frmOrvanoTVGuideMain");
  setWindowTitle("Quovix");
  trayMenu_ = new TpmnTVGuideTray(app, this);
  helpMenu_ = new TpmnTVGuideTrayHelp(app, this);
  trayMenu_->ItemHelp->setMenu(helpMenu_);
  trayIcon_ = new QSystemTrayIcon(AppIcon(), this);
  trayIcon_->setContextMenu(trayMenu_);
  connect(trayIcon_, &QSystemTrayIcon::activated, this, &TfrmOrvanoTVGuideMain::TrayActivated);
  move(128, 56);
  trayIcon_->setToolTip(QString::fromStdString("Quovix " + app.GetVersionText()));
  // Seeds the last-check time that ClockCheckTimer passes to ClockCheckDue, so the first check is
  // measured from start-up.
  lastTimeCheck_ = app.ExactNow();
  clickTimer_ = new QTimer(this);
  clickTimer_->setSingleShot(true);
  // A Trigger with no DoubleClick within the system's double-click time becomes a single click
  // when this timer fires.
  clickTimer_->setInterval(QApplication::doubleClickInterval());
  connect(clickTimer_, &QTimer::timeout, this, &TfrmOrvanoTVGuideMain::TraySingleClick);
  tmrSyncInternetTime_ = new QTimer(this);
  tmrSyncInternetTime_->setInterval(10000);
  // The timer only polls every 10 s; whether a check actually starts is decided in the
  // application.
  connect(tmrSyncInternetTime_, &QTimer::timeout, this, [this] { app_.ClockCheckTimer(); });
  tmrSyncInternetTime_->start();
}

TfrmOrvanoTVGuideMain::~TfrmOrvanoTVGuideMain() { trayIcon_->hide(); }

bool TfrmOrvanoTVGuideMain::TrayAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

// In-tray state is simply the icon's visibility, so a repeated call does nothing and returns true.
bool TfrmOrvanoTVGuideMain::GoToTray() {
  if (IsInTray()) return true;
  // Without a notification area the icon would be the only way back.
  if (!TrayAvailable()) return false;
  hide();
  trayIcon_->show();
  return true;
}

void TfrmOrvanoTVGuideMain::LeaveTray() {
  // The window stays hidden as well; callers such as ShowFromTray show the guide window
  // afterwards.
  hide();
  trayIcon_->hide();
}

bool TfrmOrvanoTVGuideMain::IsInTray() const { return trayIcon_->isVisible(); }

void TfrmOrvanoTVGuideMain::TrayActivated(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::Trigger) {
    clickTimer_->start();
  } else if (reason == QSystemTrayIcon::DoubleClick) {
    // Stopping a timer a preceding Trigger may have started, then showing directly, makes a double
    // click show the window once instead of twice.
    clickTimer_->stop();
    TraySingleClick();
  }
}

void TfrmOrvanoTVGuideMain::TraySingleClick() {
  // The callback is installed by the application's FinishStart; a click before that fails this
  // assertion.
  QUOVIX_ASSERT(static_cast<bool>(showFromTray_));
  showFromTray_();
}

void TfrmOrvanoTVGuideMain::closeEvent(QCloseEvent* event) {
  event->accept();
  // Accepting and exiting with code 0 ends the event loop even while other windows are still open.
  QCoreApplication::exit(0);
}
