#pragma once
// The window "Shopping": a search box with the history, one tab per offered
// shop, Return or "Suchen" opens the shop's search page in the browser.
#include <functional>
#include <string>
#include <vector>

#include "shell/FormOrvanoCustomBase.h"
#include "shopping/ShoppingSearch.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabBar;

class TfrmShopping : public TfrmOrvanoCustomBase {
  Q_OBJECT

 public:
  struct TCallbacks {
    // The shops to offer now.
    std::function<std::vector<TShoppingShop>()> offeredShops;
    // The stored history, newest first.
    std::function<std::vector<std::string>()> history;
    // Runs the search; true when the page was handed to the browser.
    std::function<bool(const std::string& text, TShoppingShop shop)> search;
  };

  explicit TfrmShopping(TCallbacks callbacks, QWidget* parent = nullptr);

  // Reads the offered shops and the history again (settings and service
  // configuration may have changed while the window was hidden).
  void Refresh();
  // Searches the text of the box at the selected tab's shop.
  void RunSearch();

  QComboBox* SearchBox() const { return cmbSearch_; }
  QTabBar* ShopTabs() const { return tabShops_; }
  QPushButton* SearchButton() const { return btnSearch_; }
  std::vector<TShoppingShop> Shops() const { return shops_; }
  void SelectShop(TShoppingShop shop);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void UpdateButton();
  void FillHistory(const QString& current);

  TCallbacks callbacks_;
  std::vector<TShoppingShop> shops_;
  QComboBox* cmbSearch_;
  QTabBar* tabShops_;
  QPushButton* btnSearch_;
  QLabel* lblNoShop_;
  QCheckBox* chkExternalBrowser_;
};
