/*
 * Holds the shopping logic that needs no window: mapping modes to shops and shops to captions,
 * configured links and settings switches. It builds a search address from a link and a query,
 * tells local addresses apart, and updates the search history. BuildShoppingAddress either fills
 * the placeholders of a configured link or appends the text as a parameter. ShoppingHistoryWith
 * computes the new history list, and RememberShoppingText stores it in the settings only when it
 * changed.
 */
#include "shopping/ShoppingSearch.h"

#include <algorithm>

#include "core/StrUtils.h"
#include "shell/serviceconfig/OrvanoDat.h"
#include "shell/settings/IniFileMediaManager.h"

TShoppingShop ShopOfMode(int mode) {
  switch (mode) {
    case 1: return TShoppingShop::Ebay;
    case 2: return TShoppingShop::Amazon;
    // Mode 0 and every unknown mode, negatives included, fall to this shop.
    default: return TShoppingShop::ShoppingDotCom;
  }
}

std::string ShopCaption(TShoppingShop shop) {
  switch (shop) {
    case TShoppingShop::Ebay: return "eBay";
    case TShoppingShop::ShoppingDotCom: return "Shopping.com";
    case TShoppingShop::Amazon: return "Amazon";
    case TShoppingShop::Kalmuth: return "Kalmuth";
  }
  // This is reached only for a value outside the enum's named members.
  return {};
}

std::string ShopLink(const TDatShopping& shopping, TShoppingShop shop) {
  switch (shop) {
    case TShoppingShop::Ebay: return Trim(shopping.LinkForBrowserTVGuide);
    case TShoppingShop::ShoppingDotCom: return Trim(shopping.Link);
    case TShoppingShop::Amazon: return Trim(shopping.LinkForBrowserTVGuideAmazon);
    case TShoppingShop::Kalmuth: return {};
  }
  return {};
}

bool ShopSwitchedOn(const TIniFileSectionShopping& settings, TShoppingShop shop) {
  switch (shop) {
    case TShoppingShop::Ebay: return settings.ShowEbayTab();
    case TShoppingShop::ShoppingDotCom: return settings.ShowShoppingDotComTab();
    case TShoppingShop::Amazon: return settings.ShowAmazonTab();
    case TShoppingShop::Kalmuth: return settings.ShowVelmiTab();
  }
  return false;
}

std::string_view ShopHowValue(int how) {
  switch (how) {
    case 1: return "einer";
    case 2: return "phrase";
    // 0 and any value other than 1 and 2 give this.
    default: return "alle";
  }
}

TShoppingAddress BuildShoppingAddress(std::string_view link, const TShoppingQuery& query, std::string_view shopCaption) {
  const std::string base = Trim(link);
  if (base.empty())
    return {{}, "Für die Suche bei \"" + std::string(shopCaption) +
                    "\" ist in der Dienstkonfiguration keine Adresse eingerichtet."};
  const std::string text = Trim(query.text);
  if (text.empty()) return {{}, "Bitte geben Sie einen Suchbegriff ein."};
  const std::string encoded = PercentEncode(text);
  // The text goes in last, so a placeholder typed into the search stays text.
  std::string address = ReplaceAll(base, kShopCountPlaceholder, std::to_string(query.resultsPerPage));
  address = ReplaceAll(address, kShopHowPlaceholder, ShopHowValue(query.how));
  if (address.find(kShopTextPlaceholder) != std::string::npos)
    return {ReplaceAll(address, kShopTextPlaceholder, encoded), {}};
  const size_t hash = address.find('#');
  std::string fragment;
  if (hash != std::string::npos) {
    fragment = address.substr(hash);
    address.resize(hash);
  }
  // A link with no '?' starts a query. A query already ending in '?' or '&' needs no joiner, and
  // any other query gets '&'.
  const char join = address.find('?') == std::string::npos           ? '?'
                    : address.back() == '?' || address.back() == '&' ? '\0'
                                                                     : '&';
  if (join != '\0') address += join;
  return {address + "q=" + encoded + fragment, {}};
}

bool IsLocalAddress(std::string_view address) {
  const size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return false;
  // The host runs from after the scheme to the first path, query or fragment sign. The user part,
  // up to the last '@', is dropped below.
  std::string_view host = address.substr(scheme + 3);
  host = host.substr(0, host.find_first_of("/?#"));
  if (const size_t at = host.rfind('@'); at != std::string_view::npos) host = host.substr(at + 1);
  // A bracketed IPv6 host counts only when it is exactly the loopback "::1".
  if (StartsText("[", host)) {
    const size_t close = host.find(']');
    return close != std::string_view::npos && host.substr(1, close - 1) == "::1";
  }
  host = host.substr(0, host.find(':'));
  if (SameText(host, "localhost")) return true;
  // 127.0.0.0/8, written as four decimal parts.
  if (!host.starts_with("127.")) return false;
  int parts = 0;
  // Each part must be one to three digits and not above 255, so stoi cannot overflow. A trailing
  // dot fails, and there must be exactly four parts, so "127.1" is not local.
  for (std::string_view rest = host; !rest.empty(); ++parts) {
    const size_t dot = rest.find('.');
    const std::string_view part = rest.substr(0, dot);
    if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoi(std::string(part)) > 255)
      return false;
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    if (dot != std::string_view::npos && rest.empty()) return false;
  }
  return parts == 4;
}

std::vector<std::string> ShoppingHistoryWith(std::vector<std::string> history, const std::string& text, size_t limit) {
  const std::string entry = Trim(text);
  if (entry.empty()) return history;
  // Entries are compared trimmed and without regard to letter case. For example, ["Krimi",
  // "tatort"] with " Tatort " becomes ["Tatort", "Krimi"], so the new spelling wins.
  std::erase_if(history, [&](const std::string& e) { return SameText(Trim(e), entry); });
  history.insert(history.begin(), entry);
  // A limit of zero leaves an empty list.
  if (history.size() > limit) history.resize(limit);  // the oldest go first
  return history;
}

std::vector<std::string> RememberShoppingText(TIniFileSectionShopping& settings, const std::string& text) {
  const auto limit = static_cast<size_t>(settings.MaxLengthMRU());
  std::vector<std::string> history = settings.MRUList();
  std::vector<std::string> next = ShoppingHistoryWith(history, text, limit);
  // A shorter limit set meanwhile trims the stored list as well.
  if (next.size() > limit) next.resize(limit);
  // Writing only on change leaves the settings alone when the text is already first in the same
  // spelling.
  if (next != history) settings.SetMRUList(next);
  return next;
}
