#pragma once
// The Qt application of the guide: an exception that escapes an event handler is
// shown in the message dialog and the program goes on.
#include <QApplication>
#include <exception>
#include <functional>

class TQuovixQApplication : public QApplication {
 public:
  TQuovixQApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Logs the error and shows it in the message dialog (only logged while one such
// dialog is already open, so a failing paint cannot stack dialogs).
void ShowUnhandledException(const std::exception* e);
