#pragma once
// The guide handler inside the program: its view is the interim window (until
// the guide window exists) showing the day, its status and the loaded
// channels; its dialogs are the program's message dialog, the period dialog
// and "Verfügbare Sender"; its downloads go through the download manager.
#include <memory>

#include "ShellSubsystems.h"

class TTVGuideHandlerShellImpl;

class TTVGuideHandlerShell : public ITVGuideHandler {
 public:
  TTVGuideHandlerShell();
  ~TTVGuideHandlerShell() override;

  void Initialize() override;
  bool StartLoading(TDateTime now) override;
  bool IsGuideStoreUsable() const override;
  void ShowGuideWindowForToday() override;
  void ShowGuideWindow() override;
  void BringGuideWindowToFront() override;
  void HideGuideWindow() override;
  void CloseGuideWindow() override;
  void GoToTelecast(const std::string& text, TDateTime date, TDateTime start) override;

 private:
  std::unique_ptr<TTVGuideHandlerShellImpl> impl_;
};

// Registers the factory with the shell.
void RegisterTVGuideHandler();
