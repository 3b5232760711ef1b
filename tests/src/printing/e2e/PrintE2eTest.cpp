// Quovix itself prints, in its own X server and program folder, against the
// served demo data: the two print entries by their keys, the dialog, OK, and
// the page handed to the user's own browser (a script that records its
// argument). Python's HTML parser reads the page back. Waits poll with a bound.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "core/FileUtils.h"
#include "download/DataServerProcess.h"
#include "support/E2eSuite.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Downloads and dialogs of the real program on a loaded machine.
constexpr std::chrono::milliseconds kWait = 40s;

// The user's channels: "MITTE" stands in two categories of the demo tree, the
// first category holds the first three, the demo titles with "&" and "<" are
// on "NORD1", and two names hold an ampersand.
constexpr const char* kActive = "NORD1,MITTE,SUED,WEST3,OST3,BOERSE,FUCHS";
const std::vector<std::string> kActiveNames = {"Nordwelle Eins", "Mitteland TV", "Südkanal",      "West Drei",
                                               "Ost Drei",       "Börse & Markt", "Fuchs & Elster"};
constexpr int kColumnsPerPage = 3;

// Reads the page as the browser does (Windows-1252) and prints, in UTF-8: the
// start tags, the header cells and every non-blank text, one per line.
constexpr const char* kParser = R"(import sys, html.parser
class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags, self.th, self.cell, self.texts = set(), [], None, []
    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        if tag == 'th': self.cell = ''
    def handle_endtag(self, tag):
        if tag == 'th' and self.cell is not None:
            self.th.append(self.cell)
            self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
        if data.strip(): self.texts.append(' '.join(data.split()))
p = Page()
p.feed(open(sys.argv[1], encoding='cp1252').read())
p.close()
out = open(sys.stdout.fileno(), 'w', encoding='utf-8')
out.write('tags ' + ' '.join(sorted(p.tags)) + '\n')
for t in p.th: out.write('th ' + t + '\n')
for t in p.texts: out.write('text ' + t + '\n')
)";

struct TParsedPage {
  std::set<std::string> tags;
  std::vector<std::string> headers;  // the header cells, time columns included
  std::vector<std::string> texts;
  bool Has(const std::string& text) const {
    for (const auto& t : texts)
      if (t.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> Channels() const {
    std::vector<std::string> names;
    for (const auto& h : headers)
      if (!h.empty()) names.push_back(h);
    return names;
  }
};

size_t CountOf(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

class PrintE2eTest : public TE2eTest {
 protected:
  static void SetUpTestSuite() { StartDisplay("xdotool python3 import", "1280x800x24"); }
  void SetUp() override {
    if (!ready) GTEST_SKIP() << "Xvfb, xdotool, python3 or imagemagick missing";
    ASSERT_TRUE(MakeProgramFolder("qvx_print_e2e_", QUOVIX_EXE, "app", dir));
    data = (dir / "daten").string();
    app = (dir / "app").string();
    today = TVDayOf(Now());
    ASSERT_EQ(RunToEnd({TDataServerProcess::kExe, "generate", "--out", data, "--seed", "1", "--today",
                        FormatDate(today)}),
              0);
    StartServer();
    ASSERT_EQ(RunToEnd({TDataServerProcess::kExe, "program-channels", "--data", data, "--program", app + "/Quovix",
                        "--channels", kActive}),
              0);
    // The user's browser records the address it was given.
    const std::string browser = (dir / "browser.sh").string();
    std::ofstream(browser) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << Opened() << "'\n";
    fs::permissions(browser, fs::perms::owner_all);
    // Category 1 is the group selected in the guide's channel tree.
    std::ofstream(app + "/Quovix.ini") << "[Global]\nUseOwnBrowser=1\nActiveBrowser=" << browser
                                       << "\n[TVGuide]\nHtmlColumnsPerPage=" << kColumnsPerPage
                                       << "\nSelectedChannelCategory=1\n";
    std::ofstream((dir / "parse.py").string()) << kParser;
  }
  void StartServer() {
    std::string base;
    ASSERT_TRUE(ServeFor({TDataServerProcess::kExe, "serve", "--root", data, "--port", "0"}, app + "/Quovix", server,
                         out, base));
  }
  std::string Opened() const { return (dir / "opened.txt").string(); }
  std::string Page() const { return app + "/data/quovixtvprogramm.html"; }
  std::vector<std::string> OpenedPaths() const {
    std::vector<std::string> lines;
    std::string text, line;
    TryReadWholeFile(Opened(), text);
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }
  std::string Window(const std::string& title) const {
    return FirstLine(Sh("xdotool search --all --onlyvisible --pid " + std::to_string(guide) + " --name '^" + title +
                        "$' 2>/dev/null"));
  }
  std::string AwaitWindow(const std::string& title) const {
    std::string w;
    WaitFor([&] { return !(w = Window(title)).empty(); }, kWait);
    return w;
  }
  void Shot(const std::string& name) const {
    Sh("import -window root /tmp/print-e2e-" + name + ".png 2>/dev/null");
    if (const char* d = std::getenv("QUOVIX_SHOTS_DIR")) Sh("import -window root " + std::string(d) + "/" + name + ".png");
  }
  // Starts the guide, confirms the period question and waits until the day is loaded.
  void StartGuideWithTheDay() {
    guide = SpawnProgram({app + "/Quovix", "-log"});
    running.push_back(guide);
    const std::string period = AwaitWindow("TV Programmdaten Synchronisation");
    ASSERT_FALSE(period.empty());
    ASSERT_TRUE(WaitFor([&] {
      Sh("xdotool mousemove --window " + period + " 30 20 click 1 key Return 2>/dev/null");
      return Window("TV Programmdaten Synchronisation").empty();
    }, kWait));
    // The log is Windows-1252: "verfügbar".
    const std::string loaded = "Guide verf\xFCgbar - " + FormatDate(today);
    ASSERT_TRUE(WaitFor([&] {
      std::string log;
      TryReadWholeFile(app + "/Quovix.log", log);
      return log.find(loaded) != std::string::npos;
    }, kWait)) << "the day was not loaded";
    mainWindow = Window("Quovix");
    ASSERT_FALSE(mainWindow.empty());
  }
  // Presses the entry's keys in the guide window, shows the dialog and confirms
  // it; returns the page once the browser got it for the `n`th time.
  std::string PrintWith(const std::string& keys, const std::string& shot, size_t n) {
    Sh("xdotool windowfocus --sync " + mainWindow + " key --clearmodifiers " + keys + " 2>/dev/null");
    const std::string dialog = AwaitWindow("Programm drucken");
    if (dialog.empty()) {
      ADD_FAILURE() << "no print dialog after " << keys;
      return {};
    }
    Shot(shot);
    Sh("xdotool windowfocus --sync " + dialog + " key Return 2>/dev/null");
    if (!WaitFor([&] { return OpenedPaths().size() >= n; }, kWait)) {
      ADD_FAILURE() << "the browser got no page after " << keys;
      return {};
    }
    EXPECT_EQ(OpenedPaths().back(), Page());
    EXPECT_TRUE(WaitFor([&] { return Window("Programm drucken").empty(); }, kWait));
    std::string page;
    EXPECT_TRUE(TryReadWholeFile(Page(), page));
    return page;
  }
  TParsedPage Parse() const {
    TParsedPage parsed;
    std::istringstream in(Sh("python3 " + (dir / "parse.py").string() + " '" + Page() + "' 2>&1"));
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("tags ", 0) == 0) {
        std::istringstream tags(line.substr(5));
        for (std::string t; tags >> t;) parsed.tags.insert(t);
      } else if (line.rfind("th ", 0) == 0 || line == "th") {
        parsed.headers.push_back(line.size() > 3 ? line.substr(3) : std::string());
      } else if (line.rfind("text ", 0) == 0) {
        parsed.texts.push_back(line.substr(5));
      } else {
        ADD_FAILURE() << "parser: " << line;
      }
    }
    return parsed;
  }

  std::string data, app, mainWindow;
  TDateTime today = 0;
  pid_t guide = -1;
};

TEST_F(PrintE2eTest, BothEntriesWriteAnEscapedPageAndOpenItInTheUsersBrowser) {
  StartGuideWithTheDay();
  if (HasFatalFailure()) return;
  const std::set<std::string> markup = {"a",      "body",  "br",    "div", "head", "html",  "meta", "p",
                                        "span",   "strong", "style", "table", "td", "th",  "title", "tr"};

  // Ctrl+P: the channels of the selected group, one page of three.
  std::string page = PrintWith("ctrl+p", "dialog-group", 1);
  ASSERT_FALSE(page.empty());
  TParsedPage parsed = Parse();
  for (const auto& tag : parsed.tags) EXPECT_TRUE(markup.contains(tag)) << "unexpected element <" << tag << ">";
  EXPECT_EQ(parsed.Channels(), std::vector<std::string>(kActiveNames.begin(), kActiveNames.begin() + 3));
  EXPECT_TRUE(parsed.Has("Quiz <Spezial>: Wer weiß mehr?"));
  EXPECT_TRUE(parsed.Has("Frühstück & Co."));
  EXPECT_NE(page.find("Quiz &lt;Spezial&gt;: Wer wei&szlig; mehr?"), std::string::npos);
  EXPECT_NE(page.find("Fr&uuml;hst&uuml;ck &amp; Co."), std::string::npos);
  EXPECT_NE(page.find("<th>S&uuml;dkanal</th>"), std::string::npos);
  EXPECT_EQ(CountOf(page, "<table class=\"default\""), 1u);
  EXPECT_EQ(CountOf(page, "<p>"), 0u);

  // Ctrl+Alt+P: every channel the user has, each once, three per printed page.
  page = PrintWith("ctrl+alt+p", "dialog-all", 2);
  ASSERT_FALSE(page.empty());
  parsed = Parse();
  for (const auto& tag : parsed.tags) EXPECT_TRUE(markup.contains(tag)) << "unexpected element <" << tag << ">";
  EXPECT_EQ(parsed.Channels(), kActiveNames);
  const size_t pages = (kActiveNames.size() + kColumnsPerPage - 1) / kColumnsPerPage;
  EXPECT_EQ(CountOf(page, "<table class=\"default\""), pages);
  EXPECT_EQ(CountOf(page, "<p>"), pages - 1);  // a page break after every page but the last
  EXPECT_NE(page.find("<th>B&ouml;rse &amp; Markt</th>"), std::string::npos);
  EXPECT_NE(page.find("<th>Fuchs &amp; Elster</th>"), std::string::npos);
  EXPECT_TRUE(parsed.Has("Quiz <Spezial>: Wer weiß mehr?"));
  EXPECT_EQ(OpenedPaths(), std::vector<std::string>(2, Page()));
}

}  // namespace
