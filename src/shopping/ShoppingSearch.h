#pragma once
// The shopping search without windows: which shops are offered, the address of
// a search from the links of the service configuration, and the history.
#include <string>
#include <string_view>
#include <vector>

struct TDatShopping;
class TIniFileSectionShopping;

// The shop areas, in the order of the window's tabs.
enum class TShoppingShop { Ebay, ShoppingDotCom, Amazon, Kalmuth };
inline constexpr TShoppingShop kShoppingShops[] = {TShoppingShop::Ebay, TShoppingShop::ShoppingDotCom,
                                                   TShoppingShop::Amazon, TShoppingShop::Kalmuth};

// The views' modes: 0 the price comparison, 1 eBay, 2 Amazon.
TShoppingShop ShopOfMode(int mode);
std::string ShopCaption(TShoppingShop shop);
// The configured search address of a shop, trimmed; empty when there is none
// (Kalmuth has no link in the service configuration).
std::string ShopLink(const TDatShopping& shopping, TShoppingShop shop);
// Its "Show...Tab" switch.
bool ShopSwitchedOn(const TIniFileSectionShopping& settings, TShoppingShop shop);

// Stand in the links for the search text, the results per page and the kind of
// link of several terms.
inline constexpr std::string_view kShopTextPlaceholder = "{SUCHTEXT}";
inline constexpr std::string_view kShopCountPlaceholder = "{ANZAHL}";
inline constexpr std::string_view kShopHowPlaceholder = "{VERKNUEPFUNG}";
// "How" 0, 1, 2 as put into an address.
std::string_view ShopHowValue(int how);

struct TShoppingQuery {
  std::string text;
  int how = 0;
  int resultsPerPage = 10;
};

struct TShoppingAddress {
  std::string address;  // empty when `error` says why
  std::string error;    // German, for the message dialog
};

// The link with the placeholders filled, the text percent-encoded as UTF-8;
// without a text placeholder the text is added as the parameter "q" (before a
// "#" part). An empty link or text gives the error and never an address.
TShoppingAddress BuildShoppingAddress(std::string_view link, const TShoppingQuery& query, std::string_view shopCaption);

// Whether the address names this machine (no internet needed to reach it).
bool IsLocalAddress(std::string_view address);

// The history with `text` (trimmed) first, an earlier equal entry (letter case
// aside) removed and at most `limit` entries; a blank text changes nothing.
std::vector<std::string> ShoppingHistoryWith(std::vector<std::string> history, const std::string& text, size_t limit);
// Puts `text` into the stored history ("MRU" keys, at most "MaxLengthMRU"
// entries) and returns the new history.
std::vector<std::string> RememberShoppingText(TIniFileSectionShopping& settings, const std::string& text);
