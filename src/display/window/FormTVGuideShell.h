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

struct TDatShopping;
// The page of a shopping search (mode 0 shopping, 1 eBay, 2 Amazon): the
// configured address with the URL-encoded text in place of "{SUCHTEXT}", or
// appended as the parameter "q"; empty when no address is configured.
inline constexpr const char* kShopSearchPlaceholder = "{SUCHTEXT}";
std::string ShopSearchAddress(const TDatShopping& shopping, const std::string& text, int mode);

// Registers the guide window's handler with the shell.
void RegisterTVGuideWindow();
