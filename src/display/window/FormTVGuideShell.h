#pragma once
// The guide handler inside the program with the guide window as its view: the
// window, the program's dialogs and the download manager, registered with the
// shell.
#include <memory>
#include <string>

#include "shell/ShellSubsystems.h"

class TTVGuideWindowShellImpl;

class TTVGuideWindowShell : public ITVGuideHandler {
 public:
  TTVGuideWindowShell();
  ~TTVGuideWindowShell() override;

  void Initialize() override;
  bool StartLoading(TDateTime now) override;
  bool IsGuideStoreUsable() const override;
  void ShowGuideWindowForToday() override;
  void ShowGuideWindow() override;
  void BringGuideWindowToFront() override;
  void HideGuideWindow() override;
  void CloseGuideWindow() override;
  void GoToTelecast(const std::string& text, TDateTime date, TDateTime start) override;
  void SettingsChanged() override;

 private:
  std::unique_ptr<TTVGuideWindowShellImpl> impl_;
};

// Registers the guide window's handler with the shell.
void RegisterTVGuideWindow();
