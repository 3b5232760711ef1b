/*
 * Tests the shopping helpers without a window. BuildShoppingAddress fills the placeholders of a
 * shop link, or appends the text as "q". ShopOfMode, ShopCaption and ShopLink map a view mode to a
 * shop, its caption and its TDatShopping link. IsLocalAddress decides whether an address points at
 * this machine. RememberShoppingText and ShopSwitchedOn work on the Shopping section of a settings
 * manager built for each case on a temporary file, and the history test checks the returned list,
 * MRUList and the written lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/serviceconfig/OrvanoDat.h"
#include "shell/settings/IniFileMediaManager.h"
#include "shopping/ShoppingSearch.h"
#include "support/TestHelpers.h"

namespace {

// Text is percent-encoded byte by byte as UTF-8, with spaces as %20. Link and text are trimmed,
// and every occurrence of a placeholder is filled. Text typed into the search is inserted as data,
// so a "{ANZAHL}" inside it stays literal. A how of 0, 1 or 2 picks "alle", "einer" or "phrase".
// Without {SUCHTEXT}, "q=" is added after "?" or "&" as needed, before any "#" fragment.
TEST(ShoppingAddress, PlaceholdersAppendedQueryAndEncoding) {
  struct Case {
    std::string link, text;
    int how, count;
    std::string address;
  } cases[] = {
      {"http://h/s?q={SUCHTEXT}", "Tatort & Co", 0, 10, "http://h/s?q=Tatort%20%26%20Co"},
      {"http://h/s?q={SUCHTEXT}", "Akte #7", 0, 10, "http://h/s?q=Akte%20%237"},
      {"http://h/s?q={SUCHTEXT}", "Größe für Ärzte", 0, 10, "http://h/s?q=Gr%C3%B6%C3%9Fe%20f%C3%BCr%20%C3%84rzte"},
      {"http://h/s?q={SUCHTEXT}", "a+b=c/d?e", 0, 10, "http://h/s?q=a%2Bb%3Dc%2Fd%3Fe"},
      {"  http://h/s?q={SUCHTEXT}&r={SUCHTEXT}  ", "  x  ", 0, 10, "http://h/s?q=x&r=x"},
      // A placeholder typed into the search stays text.
      {"http://h/s?n={ANZAHL}&q={SUCHTEXT}", "{ANZAHL}", 0, 50, "http://h/s?n=50&q=%7BANZAHL%7D"},
      {"http://h/s?v={VERKNUEPFUNG}&q={SUCHTEXT}", "x", 1, 10, "http://h/s?v=einer&q=x"},
      {"http://h/s?v={VERKNUEPFUNG}&q={SUCHTEXT}", "x", 2, 10, "http://h/s?v=phrase&q=x"},
      {"http://h/s?v={VERKNUEPFUNG}&q={SUCHTEXT}", "x", 0, 10, "http://h/s?v=alle&q=x"},
      // Without a text placeholder the text is the parameter "q".
      {"http://h/ebay.html", "Tatort", 0, 10, "http://h/ebay.html?q=Tatort"},
      {"http://h/a.html?lang=de", "a/b", 0, 10, "http://h/a.html?lang=de&q=a%2Fb"},
      {"http://h/a.html?", "x", 0, 10, "http://h/a.html?q=x"},
      {"http://h/a.html?n=1&", "x", 0, 10, "http://h/a.html?n=1&q=x"},
      {"http://h/a.html#oben", "x & y", 0, 10, "http://h/a.html?q=x%20%26%20y#oben"},
      {"http://h/a.html?n={ANZAHL}#oben", "x", 0, 20, "http://h/a.html?n=20&q=x#oben"},
  };
  for (const auto& c : cases) {
    // The brace list is text, how and count. The last argument is the shop caption, used only in
    // the error text.
    const TShoppingAddress a = BuildShoppingAddress(c.link, {c.text, c.how, c.count}, "eBay");
    EXPECT_EQ(a.address, c.address) << c.link << " / " << c.text;
    EXPECT_EQ(a.error, "") << c.link;
  }
}

// An error always comes with an empty address. When link and text are both blank, the missing link
// is the error reported.
TEST(ShoppingAddress, MissingLinkOrTextGivesTheMessageAndNoAddress) {
  struct Case {
    std::string link, text, error;
  } cases[] = {
      {"", "Tatort", "Für die Suche bei \"Amazon\" ist in der Dienstkonfiguration keine Adresse eingerichtet."},
      {"   ", "Tatort", "Für die Suche bei \"Amazon\" ist in der Dienstkonfiguration keine Adresse eingerichtet."},
      {"http://h/s?q={SUCHTEXT}", "  ", "Bitte geben Sie einen Suchbegriff ein."},
      {"", "", "Für die Suche bei \"Amazon\" ist in der Dienstkonfiguration keine Adresse eingerichtet."},
  };
  for (const auto& c : cases) {
    const TShoppingAddress a = BuildShoppingAddress(c.link, {c.text, 0, 10}, "Amazon");
    EXPECT_EQ(a.address, "") << c.link;
    EXPECT_EQ(a.error, c.error) << c.link;
  }
}

// Modes 0, 1 and 2 pick three shops, and any other mode, such as 7, falls back to the shop of mode
// 0. The returned link is trimmed.
TEST(ShoppingShops, ModesCaptionsAndLinks) {
  TDatShopping links;
  links.Link = " http://h/vergleich ";
  links.LinkForBrowserTVGuide = "http://h/ebay";
  links.LinkForBrowserTVGuideAmazon = "http://h/amazon";
  links.LinkForBrowserDigTV = "http://h/digtv";
  struct Case {
    int mode;
    TShoppingShop shop;
    std::string caption, link;
  } cases[] = {
      {0, TShoppingShop::ShoppingDotCom, "Shopping.com", "http://h/vergleich"},
      {1, TShoppingShop::Ebay, "eBay", "http://h/ebay"},
      {2, TShoppingShop::Amazon, "Amazon", "http://h/amazon"},
      {7, TShoppingShop::ShoppingDotCom, "Shopping.com", "http://h/vergleich"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShopOfMode(c.mode), c.shop) << c.mode;
    EXPECT_EQ(ShopCaption(c.shop), c.caption);
    EXPECT_EQ(ShopLink(links, c.shop), c.link);
  }
  // The service configuration has no link for it.
  EXPECT_EQ(ShopCaption(TShoppingShop::Kalmuth), "Kalmuth");
  EXPECT_EQ(ShopLink(links, TShoppingShop::Kalmuth), "");
}

// Local means localhost in any case, a dotted 127 address with exactly four parts each up to 255,
// or [::1]. User info before "@" is skipped. The host must match completely, so prefixes, query
// text and a missing scheme do not count.
TEST(ShoppingAddress, LocalAddresses) {
  struct Case {
    std::string address;
    bool local;
  } cases[] = {
      {"http://127.0.0.1:8080/seiten/einkauf.html?q=x", true},
      {"http://127.1.2.3/", true},
      {"https://localhost/a", true},
      {"http://LOCALHOST:99", true},
      {"http://[::1]:8080/a", true},
      {"http://user@127.0.0.1/a", true},
      {"http://127.0.0.1.example.com/a", false},
      {"http://127.0.0.256/a", false},
      {"http://127.0.0/a", false},
      {"http://example.com/?h=127.0.0.1", false},
      {"http://localhost.example.com/", false},
      {"http://127.0.0.1@example.com/", false},
      {"http://[::2]/", false},
      {"127.0.0.1", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLocalAddress(c.address), c.local) << c.address;
}

// Each case writes its own ini and creates the global manager. TearDown frees it only if one
// exists, because cases also free it themselves.
class ShoppingHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeTestFolder("quovix-shopping-", dir));
    file = (dir / "Quovix.ini").string();
  }
  void TearDown() override {
    if (IniFileMediaManagerExists()) FreeIniFileMediaManager();
    std::filesystem::remove_all(dir);
  }
  TIniFileSectionShopping& Start(const std::string& ini) {
    // The temporary stream is flushed and closed at the end of this statement, before the manager
    // reads the file.
    std::ofstream(file) << ini;
    return CreateIniFileMediaManager(file).Shopping();
  }
  std::string Ini() const {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The trailing "\r" is dropped, so "\r\n" and "\n" lines compare alike.
  bool HasLine(const std::string& line) const {
    std::istringstream in(Ini());
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      if (l == line) return true;
    }
    return false;
  }
  std::filesystem::path dir;
  std::string file;
};

// The text is trimmed and moved to the front. An entry equal in other case is replaced by the new
// spelling: "tatort" drops "Tatort". The list is cut to MaxLengthMRU, so 0 gives an empty list,
// and blank text changes nothing.
TEST_F(ShoppingHistoryTest, NewestFirstAtMostMaxLengthMRUAndOtherKeysKept) {
  using V = std::vector<std::string>;
  struct Case {
    std::string ini, text;
    V history;
  } cases[] = {
      {"", "  Tatort ", {"Tatort"}},
      {"[Shopping]\nMRU0=a\nMRU1=b\n", "b", {"b", "a"}},
      {"[Shopping]\nMRU0=a\nMRU1=Tatort\n", "tatort", {"tatort", "a"}},
      {"[Shopping]\nMaxLengthMRU=3\nMRU0=c\nMRU1=b\nMRU2=a\n", "d", {"d", "c", "b"}},
      // A limit made smaller meanwhile trims the list, also for a text already first.
      {"[Shopping]\nMaxLengthMRU=2\nMRU0=c\nMRU1=b\nMRU2=a\n", "c", {"c", "b"}},
      {"[Shopping]\nMaxLengthMRU=0\nMRU0=c\n", "d", {}},
      {"[Shopping]\nMRU0=a\n", "   ", {"a"}},
  };
  for (const auto& c : cases) {
    // Each ini gets "MRUx=bleibt" appended, with a header added when it is empty, to prove that
    // rewriting MRU0, MRU1 and so on keeps unrelated keys.
    TIniFileSectionShopping& s = Start(c.ini + (c.ini.empty() ? "[Shopping]\n" : "") + "MRUx=bleibt\n");
    EXPECT_EQ(RememberShoppingText(s, c.text), c.history) << c.ini;
    EXPECT_EQ(s.MRUList(), c.history) << c.ini;
    EXPECT_TRUE(HasLine("MRUx=bleibt")) << Ini();
    for (size_t i = 0; i < c.history.size(); ++i)
      EXPECT_TRUE(HasLine("MRU" + std::to_string(i) + "=" + c.history[i])) << Ini();
    // Numbered entries past the new end must be removed. With the limit of 2, the old "MRU2=a"
    // must no longer be in the file.
    EXPECT_EQ(Ini().find("MRU" + std::to_string(c.history.size()) + "="), std::string::npos) << Ini();
    FreeIniFileMediaManager();
  }
}

// Only ShowEbayTab=0 switches a shop off. Shops without a key stay on, and the unrelated
// ShowVelmiTab key has no effect.
TEST_F(ShoppingHistoryTest, TabSwitchesFollowTheSettings) {
  TIniFileSectionShopping& s = Start("[Shopping]\nShowEbayTab=0\nShowVelmiTab=1\n");
  EXPECT_FALSE(ShopSwitchedOn(s, TShoppingShop::Ebay));
  EXPECT_TRUE(ShopSwitchedOn(s, TShoppingShop::ShoppingDotCom));
  EXPECT_TRUE(ShopSwitchedOn(s, TShoppingShop::Amazon));
  EXPECT_TRUE(ShopSwitchedOn(s, TShoppingShop::Kalmuth));
}

}  // namespace
