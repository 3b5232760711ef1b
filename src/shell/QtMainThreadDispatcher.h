#pragma once
// The main-thread dispatcher over the Qt event loop. Create it on the
// user-interface thread after the QApplication.
#include <QObject>

#include "core/MainThread.h"

class TQtMainThreadDispatcher : public IMainThreadDispatcher {
 public:
  TQtMainThreadDispatcher();
  ~TQtMainThreadDispatcher() override;
  // An exception from `fn` is logged; it never crosses the event loop.
  void Post(std::function<void()> fn) override;
  void InvokeAndWait(const std::function<void()>& fn) override;

 private:
  QObject* context_;
};
