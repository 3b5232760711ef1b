#pragma once
// The telecast context menu and the search-for submenus as data: captions,
// enable and check states, what each item does. The view turns them into menus;
// tests read them without a display.
#include <cstdint>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "display/views/TVGuideParameter.h"
#include "display/views/TVGuideViewSettings.h"

// "&" doubled, so a caption built from data shows no accelerator.
std::string MenuCaptionOf(std::string_view text);

struct TTVGuideSubmenuItem {
  bool Separator = false;
  std::string Caption;  // for the menu, "&" doubled
  std::string Text;     // the value searched for
};

// Title; author and director when given; a separator and the actors.
std::vector<TTVGuideSubmenuItem> BuildSearchSubmenu(const TTeleCasting& telecast);

enum class TTVGuideMenuAction {
  Details,
  ShowImages,
  Reminder,
  Recommend,
  Favourite,
  Separator,
  EbaySearch,
  AmazonSearch,
  ShopSearch,
  Research,
};

struct TTVGuideMenuItem {
  TTVGuideMenuAction Action = TTVGuideMenuAction::Separator;
  std::string Caption;
  bool Enabled = true;
  bool Checkable = false;
  bool Checked = false;
  int Tag = -1;  // research service index
  std::vector<TTVGuideSubmenuItem> Submenu;
};

// Shop search modes of OnShopSearch.
inline constexpr int kShopModeShopping = 0;
inline constexpr int kShopModeEbay = 1;
inline constexpr int kShopModeAmazon = 2;

// A telecast as a menu action finds it again when it fires (the day may have
// been merged or rebuilt since the menu opened).
struct TTelecastKey {
  std::string Aid, Sender, Title;
  int64_t Start = 0;
  static TTelecastKey Of(const TTeleCasting& telecast);
  bool Matches(const TTeleCasting& telecast) const;
};

struct TTVGuideMenuContext {
  const TTeleCasting* Telecast = nullptr;
  bool WithDetails = false;
  TDateTime Now = 0;
  bool HintImagesEnabled = true;  // the hint window's picture loading
};

std::vector<TTVGuideMenuItem> BuildContextMenu(const TTVGuideMenuContext& context, const TTVGuideViewSettings& settings,
                                               const TTVGuideParameter& parameter);

// The telecast actions both views share (reminder, recommendation, favourite,
// shop and research searches), raised through the parameter's call-backs. False
// when the action is a view's own.
bool RunSharedTelecastAction(const TTVGuideParameter& parameter, TTVGuideSender display, const TTVGuideMenuItem& item,
                             TTeleCasting& telecast, const std::string& text, TDateTime shownDay);
