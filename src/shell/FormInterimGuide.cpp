#include "FormInterimGuide.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "OrvanoTVGuideApplication.h"

TfrmInterimGuide::TfrmInterimGuide(TOrvanoTVGuideApplication& app) : app_(app) {
  setObjectName("frmInterimGuide");
  setWindowTitle("Quovix");
  auto* layout = new QVBoxLayout(ClientPanel());
  layout->setContentsMargins(24, 20, 24, 20);
  auto* note = new QLabel(
      "Die Programmübersicht wird gerade aufgebaut.\n"
      "Quovix läuft und ist über das Symbol im Infobereich erreichbar.",
      ClientPanel());
  note->setObjectName("lblNote");
  note->setTextFormat(Qt::PlainText);
  note->setWordWrap(true);
  layout->addWidget(note);
  resize(420, 160);
}

void TfrmInterimGuide::BringToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void TfrmInterimGuide::MinimizeRequested() { app_.MinimizeToTray(); }

void TfrmInterimGuide::closeEvent(QCloseEvent* event) {
  if (!app_.ConfirmClose()) {
    event->ignore();
    return;
  }
  event->accept();
  app_.CloseMainWindow();
}
