#pragma once
// The debug log window: the logger's lines in colour, newest at the bottom.
#include "logging/Logging.h"
#include "shell/FormOrvanoCustomBase.h"

class QTextEdit;

class TfrmLog : public TfrmOrvanoCustomBase, public IRichEditLog {
  Q_OBJECT

 public:
  explicit TfrmLog(QWidget* parent = nullptr);
  void AppendLine(std::string_view text, TLogColor color) override;
  void ScrollToCaret() override;
  // The thread logger's display callback: shows the writer's lines and clears them.
  void Display(TLoggingRichEdit& writer);
  QTextEdit* Memo() const { return memo_; }

 private:
  QTextEdit* memo_;
};
