#pragma once
// "Info / Impressum": name, version and maker of the program.
#include <string>

#include "shell/FormOrvanoCustomBase.h"

class TfrmAbout : public TfrmOrvanoCustomBase {
  Q_OBJECT

 public:
  explicit TfrmAbout(const std::string& versionText, QWidget* parent = nullptr);
  // Modal until closed.
  void Execute();

 protected:
  void closeEvent(QCloseEvent* event) override;

 signals:
  void Closed();
};
