#pragma once
// The shopping search of the application object: the one place where a search
// text and a shop become an address of the service configuration that is
// opened in the browser, and the window "Shopping".
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/ShellSubsystems.h"
#include "shopping/ShoppingSearch.h"

struct TDatShopping;
class TfrmShopping;

class TShopping : public IShopping {
 public:
  // The "SHOPPING" section; throws with a German text when it cannot be read.
  using TLinksReader = std::function<TDatShopping()>;
  // Empty: the service configuration beside the program, read afresh each time.
  explicit TShopping(TLinksReader links = {});
  ~TShopping() override;

  void ShowSearch() override;
  void HideWindows() override;
  void Search(const std::string& text, int mode) override;

  // The search of the window: remembers the text, then opens the page.
  bool SearchShop(const std::string& text, TShoppingShop shop);
  // Switched on in the settings and with a link in the service configuration.
  std::vector<TShoppingShop> OfferedShops();
  TfrmShopping* Window() const { return window_.get(); }

 private:
  bool Open(const std::string& text, TShoppingShop shop);
  bool ReadLinks(TDatShopping& out);

  TLinksReader links_;
  std::unique_ptr<TfrmShopping> window_;
};

// The factory the program registers with the shell.
std::unique_ptr<IShopping> CreateShoppingSubsystem();
