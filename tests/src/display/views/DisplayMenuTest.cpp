/*
 * Checks the menu builders: BuildSearchSubmenu turns one telecast's title, author, director and
 * actors into search items, and BuildContextMenu turns a menu context, view settings and callback
 * parameters into a flat item list. The tests compare the captions and the Enabled and Checked
 * flags of that list. The two helpers flatten a menu to its captions and fetch the item for an
 * action. The context-menu test fills the parameters step by step, first with no callbacks and
 * then with all of them, so each enable rule is seen both ways.
 */
#include <gtest/gtest.h>

#include "display/DisplayTestData.h"
#include "display/views/TVGuideMenus.h"

namespace {

// Separators become "-" whatever their Caption holds, so comparing caption lists also checks where
// the separators sit.
std::vector<std::string> Captions(const std::vector<TTVGuideMenuItem>& menu) {
  std::vector<std::string> out;
  for (const auto& i : menu) out.push_back(i.Action == TTVGuideMenuAction::Separator ? "-" : i.Caption);
  return out;
}

// Returns the first item with action a. Throwing when there is none makes a missing action fail
// the test instead of yielding a dangling reference.
const TTVGuideMenuItem& ItemOf(const std::vector<TTVGuideMenuItem>& menu, TTVGuideMenuAction a) {
  for (const auto& i : menu)
    if (i.Action == a) return i;
  throw std::runtime_error("no item");
}

}  // namespace

TEST(SearchSubmenu, CaptionsKeepTheirTextAsData) {
  TChannel channel;
  TTeleCasting* t = AddTelecast(channel, 0, 20, 15, "Tom & Jerry");
  auto items = BuildSearchSubmenu(*t);
  ASSERT_EQ(items.size(), 1u);  // no author, director, actors: no separator
  // The caption doubles the ampersand so a menu that reads & as a mnemonic marker shows it
  // literally, while Text keeps the raw title for the search itself.
  EXPECT_EQ(items[0].Caption, "Tom && Jerry");
  EXPECT_EQ(items[0].Text, "Tom & Jerry");
  t->SetAutor("A. Autor");
  t->SetReg("R. Regie");
  t->Actors().Add(std::make_unique<TTeleCastingActor>("x", "Eins"));
  t->Actors().Add(std::make_unique<TTeleCastingActor>("y", "Zwei & Drei"));
  items = BuildSearchSubmenu(*t);
  std::vector<std::string> texts;
  for (const auto& i : items) texts.push_back(i.Separator ? "-" : i.Text);
  // The order is title, author, director, a separator, then the actors. Each actor contributes its
  // second constructor argument as Text.
  EXPECT_EQ(texts, (std::vector<std::string>{"Tom & Jerry", "A. Autor", "R. Regie", "-", "Eins", "Zwei & Drei"}));
  t->SetAutor("");
  t->SetReg("");
  items = BuildSearchSubmenu(*t);
  // Empty author and director drop their items, but the separator stays because actors follow it:
  // 1 + 1 + 2 = 4.
  EXPECT_EQ(items.size(), 4u);  // title, separator, two actors
}

TEST(ContextMenu, CaptionsAndEnableRules) {
  TChannel channel;
  TTeleCasting* t = AddTelecast(channel, 0, 20, 15, "Film");
  TTVGuideParameter p;
  TTVGuideViewSettings s;
  // The telecast starts at 20:15, so a clock at 19:00 is before it. Both flags start true.
  TTVGuideMenuContext c{t, true, TestDay() + EncodeTime(19, 0, 0), true};
  auto menu = BuildContextMenu(c, s, p);
  EXPECT_EQ(Captions(menu), (std::vector<std::string>{
                                "Details anzeigen", "Bilder anzeigen (erfordert eine Internetverbindung)",
                                "An Sendung erinnern...", "Sendung per E-Mail empfehlen...",
                                "Sendung als Favorit einrichten...", "-", "Bei eBay suchen nach...",
                                "Bei Amazon suchen nach...", "Shoppingsuche nach..."}));
  // No callbacks wired: every action that needs one is disabled.
  for (auto a : {TTVGuideMenuAction::Reminder, TTVGuideMenuAction::Recommend, TTVGuideMenuAction::Favourite,
                 TTVGuideMenuAction::EbaySearch})
    EXPECT_FALSE(ItemOf(menu, a).Enabled);
  // Checked because the context's hint-images flag is on; when that flag is off, turning the view
  // setting on does not check the item.
  EXPECT_TRUE(ItemOf(menu, TTVGuideMenuAction::ShowImages).Checked);

  // Wiring each callback lets its item be enabled. The two research service names each add one
  // research item after a separator.
  p.OnSetReminder = [](TTVGuideSender, const TTeleCasting&, TDateTime) {};
  p.OnRecommendTeleCasting = [](TTVGuideSender, TTeleCasting*) {};
  p.OnAddFavorite = [](TTVGuideSender, TTeleCasting*) {};
  p.OnShopSearch = [](TTVGuideSender, const std::string&, int) {};
  p.OnResearch = [](TTVGuideSender, int, const std::string&) {};
  p.ResearchServiceNames = {"Filmlexikon", "Q & A"};
  // Reminder and recommend need the telecast not yet started (20:14 yes, 20:15 no). Adding a
  // favourite needs it not to be one already.
  struct Case {
    const char* what;
    TDateTime now;
    bool favourite;
    bool reminder, recommend, addFavourite;
  } cases[] = {
      {"before the start", TestDay() + EncodeTime(20, 14, 0), false, true, true, true},
      {"at the start", TestDay() + EncodeTime(20, 15, 0), false, false, false, true},
      {"already a favourite", TestDay() + EncodeTime(19, 0, 0), true, true, true, false},
  };
  for (const auto& k : cases) {
    t->SetFavourite(k.favourite);
    c.Now = k.now;
    // Without details the menu has no "Details anzeigen" item, so ShowImages moves to the front.
    c.WithDetails = false;
    menu = BuildContextMenu(c, s, p);
    EXPECT_EQ(ItemOf(menu, TTVGuideMenuAction::Reminder).Enabled, k.reminder) << k.what;
    EXPECT_EQ(ItemOf(menu, TTVGuideMenuAction::Recommend).Enabled, k.recommend) << k.what;
    EXPECT_EQ(ItemOf(menu, TTVGuideMenuAction::Favourite).Enabled, k.addFavourite) << k.what;
    EXPECT_EQ(menu.front().Action, TTVGuideMenuAction::ShowImages) << k.what;
  }
  // After the last case the menu ends with a separator and one item per research service, with the
  // ampersand in "Q & A" doubled in its caption.
  const auto captions = Captions(menu);
  EXPECT_EQ(std::vector<std::string>(captions.end() - 3, captions.end()),
            (std::vector<std::string>{"-", "In Filmlexikon suchen nach...", "In Q && A suchen nach..."}));
  // The second service's item carries Tag 1, and its submenu starts with the telecast title as
  // search text.
  EXPECT_EQ(menu.back().Tag, 1);
  EXPECT_EQ(menu.back().Submenu.at(0).Text, "Film");
  EXPECT_TRUE(ItemOf(menu, TTVGuideMenuAction::AmazonSearch).Enabled);

  s.ShowImagesInHint = true;
  c.HintImagesEnabled = false;
  EXPECT_FALSE(ItemOf(BuildContextMenu(c, s, p), TTVGuideMenuAction::ShowImages).Checked);
  // With no telecast the research item stays in the menu, disabled and with an empty submenu.
  c.Telecast = nullptr;
  menu = BuildContextMenu(c, s, p);
  EXPECT_FALSE(ItemOf(menu, TTVGuideMenuAction::Research).Enabled);
  EXPECT_TRUE(ItemOf(menu, TTVGuideMenuAction::Research).Submenu.empty());
}
