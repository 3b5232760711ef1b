/*
 * Builds a placeholder main window with a note on how to reach the program. The text of that note
 * depends on whether a system tray exists. Minimising goes to the application's tray handling.
 * Closing asks the application for confirmation before closing the main window.
 */
#include "shell/FormInterimGuide.h"

#include <QPointer>

#include <QCloseEvent>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include "shell/OrvanoTVGuideApplication.h"

TfrmInterimGuide::TfrmInterimGuide(TOrvanoTVGuideApplication& app) : app_(app) {
  setObjectName("frmInterimGuide");
  setWindowTitle("Quovix");
  auto* layout = new QVBoxLayout(ClientPanel());
  layout->setContentsMargins(24, 20, 24, 20);
  // Without a notification area there is no symbol: this window is the way back.
  const char* reach = QSystemTrayIcon::isSystemTrayAvailable()
                          ? "Quovix läuft und ist über das Symbol im Infobereich erreichbar."
                          : "Quovix läuft und bleibt über dieses Fenster erreichbar.";
  auto* note = new QLabel(QString("Die Programmübersicht wird gerade aufgebaut.\n") + reach, ClientPanel());
  note->setObjectName("lblNote");
  note->setTextFormat(Qt::PlainText);
  note->setWordWrap(true);
  layout->addWidget(note);
  resize(420, 160);
}

void TfrmInterimGuide::BringToFront() {
  // show() alone would leave a minimised window minimised, so it is restored first.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void TfrmInterimGuide::MinimizeRequested() { app_.MinimizeToTray(); }

void TfrmInterimGuide::closeEvent(QCloseEvent* event) {
  // When the application asks the user, AskClose returns true and this close is ignored. A "yes"
  // answer sets closeConfirmed_ and closes again, which then passes through. QPointer makes a late
  // answer harmless if the window has already been destroyed.
  if (!closeConfirmed_) {
    QPointer<TfrmInterimGuide> self(this);
    if (app_.AskClose([self](bool yes) {
          if (!self || !yes) return;
          self->closeConfirmed_ = true;
          self->close();
        })) {
      event->ignore();
      return;
    }
  }
  // Reset so that a later close asks again.
  closeConfirmed_ = false;
  event->accept();
  app_.CloseMainWindow();
}
