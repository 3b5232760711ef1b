/*
 * Builds the telecast context menu and its search submenus as plain item lists, then carries out
 * the shared actions through the parameter's call-backs. An item's Tag and a submenu entry's Text
 * are what RunSharedTelecastAction later receives. TTelecastKey records the fields that let an
 * action find its telecast again after the menu has closed.
 */
#include "display/views/TVGuideMenus.h"

#include "core/Format.h"
#include "core/StrUtils.h"

// "Tom & Jerry" becomes "Tom && Jerry".
std::string MenuCaptionOf(std::string_view text) { return ReplaceAll(text, "&", "&&"); }

std::vector<TTVGuideSubmenuItem> BuildSearchSubmenu(const TTeleCasting& t) {
  std::vector<TTVGuideSubmenuItem> items;
  // The caption is escaped, while Text keeps the raw value that is searched for.
  auto add = [&items](const std::string& text) { items.push_back({false, MenuCaptionOf(text), text}); };
  // The title is always the first entry, even when it is empty.
  add(t.Titel());
  if (!t.Autor().empty()) add(t.Autor());
  if (!t.Reg().empty()) add(t.Reg());
  if (t.Actors().Count() > 0) {
    // The separator is added only when actors follow it.
    items.push_back({true, {}, {}});
    for (const TTeleCastingActor* a : t.Actors()) add(a->Name());
  }
  return items;
}

std::vector<TTVGuideMenuItem> BuildContextMenu(const TTVGuideMenuContext& c, const TTVGuideViewSettings& s,
                                               const TTVGuideParameter& p) {
  std::vector<TTVGuideMenuItem> menu;
  const TTeleCasting* t = c.Telecast;
  // Compared in whole milliseconds; false without a telecast, so reminder and recommendation need
  // one that has not started.
  const bool notStarted = t && DateTimeToMSecs(c.Now) < DateTimeToMSecs(t->Zeit());
  // The returned reference points into the vector and is used before the next add, because
  // push_back may reallocate.
  auto add = [&menu](TTVGuideMenuAction action, std::string caption, bool enabled) -> TTVGuideMenuItem& {
    TTVGuideMenuItem item;
    item.Action = action;
    item.Caption = std::move(caption);
    item.Enabled = enabled;
    menu.push_back(std::move(item));
    return menu.back();
  };
  if (c.WithDetails) add(TTVGuideMenuAction::Details, "Details anzeigen", t != nullptr);
  auto& images = add(TTVGuideMenuAction::ShowImages, "Bilder anzeigen (erfordert eine Internetverbindung)", true);
  images.Checkable = true;
  // Checked only when the settings and the hint window both allow pictures.
  images.Checked = s.ShowImagesInHint && c.HintImagesEnabled;
  add(TTVGuideMenuAction::Reminder, "An Sendung erinnern...", notStarted && p.OnSetReminder);
  add(TTVGuideMenuAction::Recommend, "Sendung per E-Mail empfehlen...", notStarted && p.OnRecommendTeleCasting);
  add(TTVGuideMenuAction::Favourite, "Sendung als Favorit einrichten...",
      t && !t->IsFavourite() && p.OnAddFavorite);
  add(TTVGuideMenuAction::Separator, {}, true);
  // The three shop items are enabled or disabled together.
  const bool shop = t && p.OnShopSearch;
  const struct {
    TTVGuideMenuAction action;
    const char* caption;
  } shops[] = {{TTVGuideMenuAction::EbaySearch, "Bei eBay suchen nach..."},
               {TTVGuideMenuAction::AmazonSearch, "Bei Amazon suchen nach..."},
               {TTVGuideMenuAction::ShopSearch, "Shoppingsuche nach..."}};
  for (const auto& entry : shops) {
    auto& item = add(entry.action, entry.caption, shop);
    // Each shop item gets its own copy of the submenu.
    if (t) item.Submenu = BuildSearchSubmenu(*t);
  }
  if (!p.ResearchServiceNames.empty()) {
    add(TTVGuideMenuAction::Separator, {}, true);
    for (size_t i = 0; i < p.ResearchServiceNames.size(); ++i) {
      auto& item = add(TTVGuideMenuAction::Research,
                       Format("In %s suchen nach...", {MenuCaptionOf(p.ResearchServiceNames[i])}), t && p.OnResearch);
      // The index into ResearchServiceNames, passed on to OnResearch.
      item.Tag = static_cast<int>(i);
      if (t) item.Submenu = BuildSearchSubmenu(*t);
    }
  }
  return menu;
}

// Returns true for every action it owns, even when the call-back is unset, so the view does not
// handle that item again. Details, ShowImages and Separator give false.
bool RunSharedTelecastAction(const TTVGuideParameter& parameter, TTVGuideSender display, const TTVGuideMenuItem& item,
                             TTeleCasting& telecast, const std::string& text, TDateTime shownDay) {
  switch (item.Action) {
    case TTVGuideMenuAction::Reminder:
      if (parameter.OnSetReminder) {
        // The reminder receives a clone, while the other call-backs receive the shown telecast
        // itself.
        const auto copy = telecast.Clone();
        parameter.OnSetReminder(display, *copy, shownDay);
      }
      return true;
    case TTVGuideMenuAction::Recommend:
      if (parameter.OnRecommendTeleCasting) parameter.OnRecommendTeleCasting(display, &telecast);
      return true;
    case TTVGuideMenuAction::Favourite:
      if (parameter.OnAddFavorite) parameter.OnAddFavorite(display, &telecast);
      return true;
    case TTVGuideMenuAction::EbaySearch:
    case TTVGuideMenuAction::AmazonSearch:
    case TTVGuideMenuAction::ShopSearch: {
      // Maps the menu action onto the OnShopSearch mode; `text` is the chosen submenu entry's
      // value.
      const int mode = item.Action == TTVGuideMenuAction::EbaySearch     ? kShopModeEbay
                       : item.Action == TTVGuideMenuAction::AmazonSearch ? kShopModeAmazon
                                                                         : kShopModeShopping;
      if (parameter.OnShopSearch) parameter.OnShopSearch(display, text, mode);
      return true;
    }
    case TTVGuideMenuAction::Research:
      if (parameter.OnResearch) parameter.OnResearch(display, item.Tag, text);
      return true;
    default:
      return false;
  }
}

TTelecastKey TTelecastKey::Of(const TTeleCasting& t) {
  return {t.Aid(), t.Sender(), t.Titel(), DateTimeToMSecs(t.Zeit())};
}

bool TTelecastKey::Matches(const TTeleCasting& t) const {
  // The integer start is compared first, so most mismatches end before any string comparison.
  // Telecasts equal in all four fields cannot be told apart.
  return DateTimeToMSecs(t.Zeit()) == Start && t.Aid() == Aid && t.Sender() == Sender && t.Titel() == Title;
}
