/*
 * GUI tests for TShopping and its TfrmShopping window under a Qt application. The fixture replaces
 * three outside effects: the process starter only records argv, the connection state is a
 * TFixedConnection with a settable kind, and the message dialog hook records each dialog's text,
 * may clear its check box, and picks the answer index. Links come from the fixture through a
 * lambda, so a test can change them before calling Make. TearDown removes the hooks, frees any
 * settings manager and deletes the folder, which lets the last test build the whole application
 * with its tray menu.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/FileUtils.h"
#include "internet/ConnectionKind.h"
#include "shell/FormMessage.h"
#include "shell/FormOrvanoTVGuideMain.h"
#include "shell/FormOrvanoTVGuideSplash.h"
#include "shell/OrvanoTVGuideApplication.h"
#include "shell/QtMainThreadDispatcher.h"
#include "shell/QuovixApplication.h"
#include "shell/serviceconfig/OrvanoDat.h"
#include "shell/settings/IniFileMediaManager.h"
#include "shell/settings/OpenInBrowser.h"
#include "shopping/FormShopping.h"
#include "shopping/Shopping.h"
#include "support/QtTestApp.h"
#include "support/TestHelpers.h"

namespace {

class TFixedConnection : public IConnectionState {
 public:
  // ckLan by default, so a connection exists unless a test sets ckNone.
  uint8_t kind = ckLan;
  uint8_t ConnectionKind() override { return kind; }
};

class ShoppingGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtApp<TQuovixQApplication>();
    ASSERT_TRUE(MakeTestFolder("quovix-shopping-gui-", dir));
    links.Link = "http://shop.example/vergleich?n={ANZAHL}&q={SUCHTEXT}";
    links.LinkForBrowserTVGuide = "http://127.0.0.1:9/ebay.html";
    SetBrowserProcessStarter([this](const std::vector<std::string>& argv) {
      started.push_back(argv);
      return std::string();
    });
    SetConnectionState(&connection);
    // untick clears the dialog's check box before the answer is chosen, so the choice is stored as
    // "do not ask again".
    SetMessageDialogShownHook([this](TMessageForm& form) {
      messages.push_back(form.AsText());
      if (untick && form.CheckBox()) form.CheckBox()->setChecked(false);
      form.Choose(answer);
    });
  }
  void TearDown() override {
    SetMessageDialogShownHook({});
    SetConnectionState(nullptr);
    SetBrowserProcessStarter({});
    if (IniFileMediaManagerExists()) FreeIniFileMediaManager();
    std::filesystem::remove_all(dir);
  }
  void StartIni(const std::string& text) {
    // The temporary stream closes before CreateIniFileMediaManager reads the file.
    std::ofstream((dir / "Quovix.ini").string()) << text;
    CreateIniFileMediaManager((dir / "Quovix.ini").string());
  }
  std::unique_ptr<TShopping> Make() {
    // The lambda returns the fixture's links when TShopping calls it, not a copy taken at Make.
    return std::make_unique<TShopping>([this] { return links; });
  }
  std::vector<std::string> Opened() const {
    std::vector<std::string> out;
    // "?" stands in for any start that is not the default command with exactly one address, so a
    // wrong program shows up in the comparison.
    for (const auto& a : started) out.push_back(a.size() == 2 && a[0] == kDefaultOpenCommand ? a[1] : "?");
    return out;
  }

  std::filesystem::path dir;
  TDatShopping links;
  TFixedConnection connection;
  std::vector<std::vector<std::string>> started;
  std::vector<std::string> messages;
  int answer = 0;
  bool untick = false;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A tab appears only for a shop that is switched on and has a non-empty link. With no tabs, the
// search button stays disabled even with text entered. HideWindows hides the window but keeps it.
TEST_F(ShoppingGuiTest, TabsAreTheShopsSwitchedOnThatHaveALink) {
  struct Case {
    std::string ini;
    bool amazonLink;
    std::vector<std::string> tabs;
  } cases[] = {
      {"", false, {"eBay", "Shopping.com"}},
      {"", true, {"eBay", "Shopping.com", "Amazon"}},
      {"[Shopping]\nShowEbayTab=0\n", true, {"Shopping.com", "Amazon"}},
      {"[Shopping]\nShowEbayTab=0\nShowShoppingDotComTab=0\nShowAmazonTab=0\n", true, {}},
  };
  for (const auto& c : cases) {
    StartIni(c.ini);
    links.LinkForBrowserTVGuideAmazon = c.amazonLink ? "http://a.example/s" : "";
    auto shopping = Make();
    shopping->ShowSearch();
    TfrmShopping* w = shopping->Window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle().toStdString(), "Shopping");
    std::vector<std::string> tabs;
    for (int i = 0; i < w->ShopTabs()->count(); ++i) tabs.push_back(w->ShopTabs()->tabText(i).toStdString());
    EXPECT_EQ(tabs, c.tabs) << c.ini;
    w->SearchBox()->setCurrentText("Tatort");
    EXPECT_EQ(w->SearchButton()->isEnabled(), !c.tabs.empty()) << c.ini;
    EXPECT_TRUE(w->findChild<QCheckBox*>("chkExternalBrowser")->isChecked());
    shopping->HideWindows();
    EXPECT_FALSE(w->isVisible());
    FreeIniFileMediaManager();
  }
}

// MaxResultsPerPage=50 fills {ANZAHL}, and the text is trimmed and encoded. An empty search opens
// nothing and leaves the history alone. With MaxLengthMRU=2, only "Tatort" and "zweite" remain, so
// "alt" and the first text drop out. The search box follows that list.
TEST_F(ShoppingGuiTest, WindowSearchOpensThePageKeepsTheHistoryAndHintsOnce) {
  StartIni("[Shopping]\nMaxLengthMRU=2\nMaxResultsPerPage=50\nMRU0=alt\n");
  auto shopping = Make();
  shopping->ShowSearch();
  TfrmShopping* w = shopping->Window();
  ASSERT_EQ(w->SearchBox()->count(), 1);
  w->SelectShop(TShoppingShop::ShoppingDotCom);
  for (const char* text : {" Größe & #1 ", "zweite"}) {
    w->SearchBox()->setCurrentText(text);
    w->RunSearch();
  }
  w->SelectShop(TShoppingShop::Ebay);
  w->SearchBox()->setCurrentText("");
  w->RunSearch();  // nothing to search
  w->SearchBox()->setCurrentText("Tatort");
  w->RunSearch();
  EXPECT_EQ(Opened(), (std::vector<std::string>{"http://shop.example/vergleich?n=50&q=Gr%C3%B6%C3%9Fe%20%26%20%231",
                                                 "http://shop.example/vergleich?n=50&q=zweite",
                                                 "http://127.0.0.1:9/ebay.html?q=Tatort"}));
  // The browser hint comes once and is then switched off.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(Has(messages[0], "JavaScript")) << messages[0];
  // The hint turns its own setting off after being shown once, even though untick is false here.
  EXPECT_FALSE(IniFileMediaManager().MessageDialogs().ShowCheckForJavaScriptShopping());
  // At most "MaxLengthMRU" entries, newest first, in the box as well.
  EXPECT_EQ(IniFileMediaManager().Shopping().MRUList(), (std::vector<std::string>{"Tatort", "zweite"}));
  ASSERT_EQ(w->SearchBox()->count(), 2);
  EXPECT_EQ(w->SearchBox()->itemText(0).toStdString(), "Tatort");
  EXPECT_EQ(w->SearchBox()->currentText().toStdString(), "Tatort");
}

// Searches from the views use the mode number: 2 has no link and only gives a message, while 1
// opens.
TEST_F(ShoppingGuiTest, ViewSearchesWithoutALinkSayWhyAndOpenNothing) {
  StartIni("[MessageDialogs]\nShowCheckForJavaScriptShopping=0\n");
  auto shopping = Make();
  shopping->Search("Tatort", 2);  // Amazon: no link
  shopping->Search("Tatort", 1);
  EXPECT_EQ(Opened(), (std::vector<std::string>{"http://127.0.0.1:9/ebay.html?q=Tatort"}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(Has(messages[0], "Für die Suche bei \"Amazon\" ist in der Dienstkonfiguration keine Adresse eingerichtet."))
      << messages[0];
  // Searches of the views do not enter the history.
  EXPECT_TRUE(IniFileMediaManager().Shopping().MRUList().empty());

  // An unreadable service configuration is reported, nothing opens.
  TShopping broken([]() -> TDatShopping { throw std::runtime_error("Die Dienstkonfiguration kann nicht gelesen werden: x"); });
  broken.Search("Tatort", 0);
  EXPECT_EQ(started.size(), 1u);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(Has(messages[1], "Die Dienstkonfiguration kann nicht gelesen werden: x")) << messages[1];
  broken.ShowSearch();
  EXPECT_EQ(broken.Window()->ShopTabs()->count(), 0);
  EXPECT_FALSE(broken.Window()->SearchButton()->isEnabled());
}

// With ckNone, a local address opens without asking. Answer 1 cancels and leaves the check on,
// while answer 0 with the box cleared opens the page and stores the check as off. No
// MaxResultsPerPage is set, so {ANZAHL} gets 10.
TEST_F(ShoppingGuiTest, WithoutAConnectionTheUserDecides) {
  StartIni("[MessageDialogs]\nShowCheckForJavaScriptShopping=0\n");
  connection.kind = ckNone;
  auto shopping = Make();
  // A shop on this machine needs no connection.
  shopping->Search("a", 1);
  EXPECT_EQ(messages.size(), 0u);
  // "Abbrechen" (the default): nothing opens, the check stays on.
  answer = 1;
  shopping->Search("b", 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(Has(messages[0], "Es konnte keine aktive Internetverbindung gefunden werden!")) << messages[0];
  EXPECT_TRUE(IniFileMediaManager().MessageDialogs().ShowCheckForInternetConnectionShopping());
  // "Trotzdem öffnen" with the box cleared: opens and asks no more.
  answer = 0;
  untick = true;
  shopping->Search("c", 0);
  EXPECT_FALSE(IniFileMediaManager().MessageDialogs().ShowCheckForInternetConnectionShopping());
  shopping->Search("d", 0);
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(Opened(), (std::vector<std::string>{"http://127.0.0.1:9/ebay.html?q=a", "http://shop.example/vergleich?n=10&q=c",
                                                 "http://shop.example/vergleich?n=10&q=d"}));
}

// ShowWindowsInTaskbar=0 gives the window the Qt::Tool flag; without the key the window stays a
// normal one.
TEST_F(ShoppingGuiTest, TaskbarSettingMakesAToolWindow) {
  for (const bool taskbar : {true, false}) {
    StartIni(taskbar ? "" : "[Global]\nShowWindowsInTaskbar=0\n");
    auto shopping = Make();
    shopping->ShowSearch();
    EXPECT_EQ(shopping->Window()->windowFlags().testFlag(Qt::Tool), !taskbar);
    EXPECT_TRUE(shopping->Window()->isVisible());
    FreeIniFileMediaManager();
  }
}

// Runs the whole start: the runtime folder and program path point into the test folder, and the
// shopping factory returns the fixture's TShopping so its starter and hooks apply. The splash runs
// RunStartup, then FinishStart, and then the tray items are updated.
TEST_F(ShoppingGuiTest, TheTrayEntryOpensTheWindowOfTheApplicationsShoppingSearch) {
  std::filesystem::create_directories(dir / "rt");
  ::setenv("XDG_RUNTIME_DIR", (dir / "rt").c_str(), 1);
  SetProgramFilePath((dir / "Quovix").string());
  std::ofstream((dir / "Quovix.ini").string()) << "[Global]\nIsFirstStart=0\n";
  ShellSubsystems().shopping = [this]() -> std::unique_ptr<IShopping> { return Make(); };
  {
    TQtMainThreadDispatcher dispatcher;
    auto app = std::make_unique<TOrvanoTVGuideApplication>(nullptr, dispatcher, (dir / "Quovix.ini").string());
    TfrmSplash splash([&app](TfrmSplash& s) { app->RunStartup(s); }, app->GetVersionText());
    splash.Execute();
    app->FinishStart();
    auto& tray = *app->MainWindow()->TrayMenu();
    tray.UpdateItems();
    ASSERT_TRUE(tray.ItemShopping->isEnabled());
    auto* shopping = dynamic_cast<TShopping*>(app->Shopping());
    ASSERT_NE(shopping, nullptr);
    // No window exists until the tray entry is first triggered.
    EXPECT_EQ(shopping->Window(), nullptr);
    tray.ItemShopping->trigger();
    ASSERT_NE(shopping->Window(), nullptr);
    EXPECT_TRUE(shopping->Window()->isVisible());
    // The same window again, not a second one.
    TfrmShopping* first = shopping->Window();
    first->hide();
    // Triggering again shows the hidden window instead of building a new one.
    tray.ItemShopping->trigger();
    EXPECT_EQ(shopping->Window(), first);
    EXPECT_TRUE(first->isVisible());
  }
  ShellSubsystems().shopping = {};
  SetProgramFilePath({});
}

}  // namespace
