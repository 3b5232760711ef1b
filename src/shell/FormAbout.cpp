/*
 * Builds the about window with the program icon, the name and version text, and an OK button that
 * closes it. Execute makes the window modal and runs a local event loop until closeEvent emits
 * Closed, so the caller waits while the rest of the interface keeps getting events.
 */
#include "shell/FormAbout.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "shell/ShellImages.h"

TfrmAbout::TfrmAbout(const std::string& versionText, QWidget* parent) : TfrmOrvanoCustomBase(parent) {
  setObjectName("frmAbout");
  setWindowTitle("Info / Impressum");
  SetBorderIcons(biSystemMenu);
  auto* layout = new QVBoxLayout(ClientPanel());
  layout->setContentsMargins(20, 16, 20, 12);
  auto* icon = new QLabel(ClientPanel());
  icon->setPixmap(AppIcon().pixmap(64, 64));
  icon->setAlignment(Qt::AlignCenter);
  layout->addWidget(icon);
  // Plain text, so characters in the version string are never read as markup.
  auto* text = new QLabel(QString::fromStdString("Quovix " + versionText + "\nTV Programm für den Desktop"), ClientPanel());
  text->setTextFormat(Qt::PlainText);
  text->setAlignment(Qt::AlignCenter);
  layout->addWidget(text);
  auto* ok = new QPushButton("OK", ClientPanel());
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { close(); });
  layout->addWidget(ok, 0, Qt::AlignCenter);
  adjustSize();
}

void TfrmAbout::Execute() {
  PrepareModal();
  QEventLoop loop;
  // The connection is made before show(), so a close that comes at once still quits the loop.
  connect(this, &TfrmAbout::Closed, &loop, &QEventLoop::quit);
  show();
  loop.exec();
}

// Accepting the close and emitting Closed ends the loop that Execute is waiting in.
void TfrmAbout::closeEvent(QCloseEvent* event) {
  event->accept();
  emit Closed();
}
