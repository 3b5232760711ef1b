#pragma once
// The hidden main window: it owns the tray icon with its menus and the clock-check
// timer; closing it ends the program.
#include <QMenu>
#include <QSystemTrayIcon>
#include <functional>

#include "core/DateTime.h"
#include "shell/FormOrvanoCustomBase.h"

class QTimer;
class TOrvanoTVGuideApplication;

class TpmnTVGuideTrayHelp : public QMenu {
  Q_OBJECT

 public:
  explicit TpmnTVGuideTrayHelp(TOrvanoTVGuideApplication& app, QWidget* parent = nullptr);
  QAction* ItemIndex;
  QAction* ItemForum;
  QAction* ItemHomepage;
  QAction* ItemInfo;
  // Enables what can work now (help file present, service links known).
  void UpdateItems();
};

class TpmnTVGuideTray : public QMenu {
  Q_OBJECT

 public:
  explicit TpmnTVGuideTray(TOrvanoTVGuideApplication& app, QWidget* parent = nullptr);
  QAction* ItemTVGuide;
  QAction* ItemShopping;
  QAction* ItemHelp;
  QAction* ItemAutoUpdate;
  QAction* ItemSettings;
  QAction* ItemClose;
  void UpdateItems();

 private:
  TOrvanoTVGuideApplication& app_;
};

class TfrmOrvanoTVGuideMain : public TfrmOrvanoCustomBase {
  Q_OBJECT

 public:
  explicit TfrmOrvanoTVGuideMain(TOrvanoTVGuideApplication& app);
  ~TfrmOrvanoTVGuideMain() override;

  void SetShowFromTrayCallback(std::function<void()> callback) { showFromTray_ = std::move(callback); }
  // False when the desktop has no notification area: then nothing is hidden.
  bool GoToTray();
  void LeaveTray();
  bool IsInTray() const;
  bool TrayAvailable() const;

  QSystemTrayIcon* TrayIcon() const { return trayIcon_; }
  TpmnTVGuideTray* TrayMenu() const { return trayMenu_; }
  TpmnTVGuideTrayHelp* HelpMenu() const { return helpMenu_; }
  TDateTime LastTimeCheck() const { return lastTimeCheck_; }
  void SetLastTimeCheck(TDateTime t) { lastTimeCheck_ = t; }
  QTimer* SyncTimer() const { return tmrSyncInternetTime_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void TrayActivated(QSystemTrayIcon::ActivationReason reason);
  void TraySingleClick();

  TOrvanoTVGuideApplication& app_;
  QSystemTrayIcon* trayIcon_;
  TpmnTVGuideTray* trayMenu_;
  TpmnTVGuideTrayHelp* helpMenu_;
  std::function<void()> showFromTray_;
  TDateTime lastTimeCheck_ = 0;
  QTimer* tmrSyncInternetTime_;
  // A single click counts once the double-click time has passed.
  QTimer* clickTimer_;
};
