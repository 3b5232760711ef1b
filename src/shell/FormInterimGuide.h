#pragma once
// Stands in for the guide window until the programme guide exists: the window the
// user sees, minimises to the tray and closes to end the program.
#include "shell/FormOrvanoCustomBase.h"

class TOrvanoTVGuideApplication;

class TfrmInterimGuide : public TfrmOrvanoCustomBase {
  Q_OBJECT

 public:
  explicit TfrmInterimGuide(TOrvanoTVGuideApplication& app);
  // Restored if minimised, raised and activated.
  void BringToFront();

 protected:
  void MinimizeRequested() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TOrvanoTVGuideApplication& app_;
  bool closeConfirmed_ = false;  // "&Ja" given: the next close goes through
};
