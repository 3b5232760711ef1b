/*
 * Connects the shopping window and the application's search requests to the service configuration,
 * the settings file and the browser. A search reads the shop links through links_, fills a query
 * from the shopping settings and builds the address. It may then show a one-time JavaScript hint
 * and an internet check before opening the browser. The window is created on the first ShowSearch
 * and kept, with callbacks that lead back into OfferedShops, the stored history and SearchShop.
 */
#include "shopping/Shopping.h"

#include <QComboBox>

#include "internet/ConnectionKind.h"
#include "shell/FormMessage.h"
#include "shell/OrvanoTVGuideApplication.h"
#include "shell/serviceconfig/OrvanoDat.h"
#include "shell/settings/IniFileMediaManager.h"
#include "shell/settings/OpenInBrowser.h"
#include "shopping/FormShopping.h"

namespace {

TDatShopping LinksOfServiceConfiguration() {
  std::unique_ptr<TOrvanoDat> dat;
  try {
    LoadServiceConfiguration(dat);
  } catch (const std::exception& e) {
    // The German prefix plus the loader's text becomes the message that ReadLinks shows.
    throw std::runtime_error(std::string("Die Dienstkonfiguration kann nicht gelesen werden: ") + e.what());
  }
  return dat->Shopping();
}

// Every message of the shopping search comes to the front.
TMessageResult Message(TMessageParams p) {
  SetMessageDialogBringToFront();
  return MessageDlg(p);
}

void Log(const std::string& text, TLogLevel level) {
  // Without the application object, log lines are dropped rather than failing.
  if (OrvanoTVGuideApplicationExists()) OrvanoTVGuideApplication().Log(text, level);
}

}  // namespace

TShopping::TShopping(TLinksReader links) : links_(std::move(links)) {
  // An empty reader falls back to loading the service configuration again on every call.
  if (!links_) links_ = LinksOfServiceConfiguration;
}

TShopping::~TShopping() = default;

bool TShopping::ReadLinks(TDatShopping& out) {
  try {
    out = links_();
    return true;
  } catch (const std::exception& e) {
    // The failure is both logged and shown, and returning false stops Open before any address is
    // built.
    Log(std::string("TShopping: ") + e.what(), llWarning);
    TMessageParams p;
    p.text = e.what();
    p.type = TMsgDlgType::mtError;
    Message(p);
    return false;
  }
}

std::vector<TShoppingShop> TShopping::OfferedShops() {
  std::vector<TShoppingShop> shops;
  TDatShopping links;
  try {
    links = links_();
  } catch (const std::exception& e) {
    // The window then says that no shop is offered.
    Log(std::string("TShopping: ") + e.what(), llWarning);
    // Here the failure is only logged, so no dialog appears while the window fills its tabs.
    return shops;
  }
  const auto& settings = IniFileMediaManager().Shopping();
  // The order of kShoppingShops fixes the order of the tabs. Kalmuth is never offered, because
  // ShopLink always gives it an empty link.
  for (TShoppingShop shop : kShoppingShops)
    if (ShopSwitchedOn(settings, shop) && !ShopLink(links, shop).empty()) shops.push_back(shop);
  return shops;
}

void TShopping::ShowSearch() {
  if (!window_) {
    TfrmShopping::TCallbacks c;
    // The window holds only these callbacks, so every Refresh reads the shops and the history
    // afresh.
    c.offeredShops = [this] { return OfferedShops(); };
    c.history = [] {
      const auto& settings = IniFileMediaManager().Shopping();
      std::vector<std::string> h = settings.MRUList();
      const auto limit = static_cast<size_t>(settings.MaxLengthMRU());
      // Cutting to MaxLengthMRU hides stored entries beyond a limit that was lowered in the
      // settings.
      if (h.size() > limit) h.resize(limit);
      return h;
    };
    c.search = [this](const std::string& text, TShoppingShop shop) { return SearchShop(text, shop); };
    window_ = std::make_unique<TfrmShopping>(std::move(c));
    window_->CentreOnScreen();
  } else {
    // A new window has already refreshed in its constructor, so only an existing one refreshes
    // here.
    window_->Refresh();
  }
  // Without a task bar button the window is a tool window of the program.
  const bool taskbar = IniFileMediaManager().Global().ShowWindowsInTaskbar();
  // The Tool flag must be the opposite of the task bar setting, and it is changed only when the
  // two agree. Changing window flags hides a visible Qt widget, hence the show again.
  if (window_->windowFlags().testFlag(Qt::Tool) == taskbar) {
    const bool visible = window_->isVisible();
    window_->setWindowFlag(Qt::Tool, !taskbar);
    if (visible) window_->show();
  }
  // show() alone would leave a minimized window minimized.
  if (window_->isMinimized()) window_->showNormal();
  window_->show();
  window_->raise();
  window_->activateWindow();
  window_->SearchBox()->setFocus();
}

void TShopping::HideWindows() {
  if (window_) window_->hide();
}

// This request goes straight to Open. The text is not added to the history, and the shop's tab
// switch is not checked, only its link.
void TShopping::Search(const std::string& text, int mode) { Open(text, ShopOfMode(mode)); }

bool TShopping::SearchShop(const std::string& text, TShoppingShop shop) {
  try {
    RememberShoppingText(IniFileMediaManager().Shopping(), text);
  } catch (const std::exception& e) {
    // The search still runs when the history cannot be stored.
    Log(std::string("TShopping.SearchShop: ") + e.what(), llError);
  }
  return Open(text, shop);
}

bool TShopping::Open(const std::string& text, TShoppingShop shop) {
  TDatShopping links;
  // The links come from links_ on every search, not from a cached copy.
  if (!ReadLinks(links)) return false;
  auto& ini = IniFileMediaManager();
  TShoppingQuery query;
  query.text = text;
  query.how = ini.Shopping().How();
  query.resultsPerPage = ini.Shopping().MaxResultsPerPage();
  const TShoppingAddress address = BuildShoppingAddress(ShopLink(links, shop), query, ShopCaption(shop));
  // An empty address carries its reason, such as a missing link or a blank text, which is shown as
  // information.
  if (address.address.empty()) {
    TMessageParams p;
    p.text = address.error;
    p.type = TMsgDlgType::mtInformation;
    Message(p);
    return false;
  }
  auto& dialogs = ini.MessageDialogs();
  // The hint appears while the flag is set. If clearing the flag fails, the failure is only logged
  // and the hint shows again next time.
  if (dialogs.ShowCheckForJavaScriptShopping()) {
    // A hint given once: the flag goes when it has been shown.
    TMessageParams p;
    p.text =
        "Die Suchergebnisse erscheinen in Ihrem Browser. Die Seiten der Shops brauchen dort eingeschaltetes "
        "JavaScript; bleibt eine Seite leer, prüfen Sie bitte die Einstellungen Ihres Browsers.";
    p.type = TMsgDlgType::mtInformation;
    Message(p);
    try {
      dialogs.SetShowCheckForJavaScriptShopping(false);
    } catch (const std::exception& e) {
      Log(std::string("TShopping.Open: ") + e.what(), llError);
    }
  }
  // A shop on this machine needs no internet connection.
  if (dialogs.ShowCheckForInternetConnectionShopping() && !IsLocalAddress(address.address) && !IsConnected()) {
    TMessageParams p;
    p.text =
        "Es konnte keine aktive Internetverbindung gefunden werden!\n"
        "Sollte eine Verbindung bestehen, überprüfen Sie bitte Ihre Einstellungen.\n\n"
        "Soll die Seite trotzdem im Browser geöffnet werden?";
    p.type = TMsgDlgType::mtWarning;
    p.captions = {"&Trotzdem öffnen", "&Abbrechen"};
    p.defaultIndex = 1;
    p.cancelIndex = 1;
    p.checkCaption = "Bei jeder Suche auf bestehende Internetverbindung prüfen";
    p.checked = true;
    // Button 0 opens anyway, and 1 (also the default and the Escape choice) cancels. Unticking the
    // box turns the check off for later searches, whichever button was pressed.
    const TMessageResult r = Message(p);
    try {
      if (!r.checked) dialogs.SetShowCheckForInternetConnectionShopping(false);
    } catch (const std::exception& e) {
      Log(std::string("TShopping.Open: ") + e.what(), llError);
    }
    if (r.result != 0) return false;
  }
  Log("Shoppingsuche bei " + ShopCaption(shop) + ": " + address.address, llInfo);
  // The result is what OpenInBrowser reports. The full address is logged first.
  return OpenInBrowser(address.address);
}

std::unique_ptr<IShopping> CreateShoppingSubsystem() { return std::make_unique<TShopping>(); }
