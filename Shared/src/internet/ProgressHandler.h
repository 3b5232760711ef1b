#pragma once
// The progress interface that the download and update dialogs implement. The
// dialog itself lives in window code; this library only knows it by this base.
#include <functional>
#include <string>

class TProgressDialogBase {
 public:
  virtual ~TProgressDialogBase() = default;
};

class TProgressHandlerBase {
 public:
  virtual ~TProgressHandlerBase() = default;
  // Called by the dialog when it is shown; the handler keeps it and runs the
  // callback stored by RunWithDialog.
  virtual void AttachDialog(TProgressDialogBase* dialog) = 0;
  // False once the user pressed Cancel, or when no dialog is attached.
  virtual bool ShouldContinue() = 0;
  virtual void SetMainPosition(int position) = 0;
  virtual void SetMainMessage(const std::string& text) = 0;
  virtual void SetSubPosition(int position) = 0;
  virtual void SetSubMessage(const std::string& text) = 0;
  virtual void RunWithDialog(std::function<void()> callback) = 0;

  int SubMax = 0;
  int MainMax = 0;
};

// Optional log sink of this library: text and level (0 info, 1 warning, 2 error).
using TInternetLog = std::function<void(const std::string& text, int level)>;
