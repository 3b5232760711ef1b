/*
 * Wraps Qt's event delivery so that an exception from a handler is logged and shown instead of
 * ending the program.
 */
#include "shell/QuovixApplication.h"

#include "logging/Logging.h"
#include "shell/FormMessage.h"
#include "shell/OrvanoTVGuideApplication.h"

TQuovixQApplication::TQuovixQApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TQuovixQApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowUnhandledException(&e);
  } catch (...) {
    ShowUnhandledException(nullptr);
  }
  // Reached only after an exception; the event counts as not handled.
  return false;
}

void ShowUnhandledException(const std::exception* e) {
  // Set while the dialog is open, so an exception raised while it shows (say from a paint) is
  // logged but opens no second dialog.
  static bool showing = false;
  const std::string text = e ? std::string(e->what()) : std::string("Unbekannter Fehler");
  const std::string line = (e ? ExceptionClassName(*e) : std::string("exception")) + ": " + text;
  if (OrvanoTVGuideApplicationExists())
    OrvanoTVGuideApplication().Log(line, llError);
  else
    TLogging::LogCurrent(line, llError);
  if (showing) return;
  showing = true;
  try {
    TMessageParams p;
    p.text = text;
    p.type = TMsgDlgType::mtError;
    p.buttons = {TMsgDlgBtn::mbOK};
    MessageDlg(p);
  } catch (...) {
  }
  showing = false;
}
