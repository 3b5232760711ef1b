#pragma once
// One offscreen QApplication per test program, made on first use; closing the
// last window of a test does not end it.
#include <QApplication>

#include <cstdlib>

// Never destroyed: images and fonts held in statics would outlive it.
template <class TApplication = QApplication>
QApplication& QtApp() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto* a = new TApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return a;
  }();
  return *app;
}
