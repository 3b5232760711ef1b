/*
 * Tests OpenInBrowser. It checks an address, picks the program from the Global settings, and
 * reports each failure through the error presenter as kPrefix plus a reason. The fixture points
 * the settings manager at the test folder's file and collects shown messages. RecordStarts swaps
 * in a process starter that records each argv and returns a chosen error text, so no real program
 * runs. TearDown clears both hooks before it frees the manager. Two tests do start real processes:
 * a script that writes its arguments into a FIFO, and a fake xdg-open put first on PATH.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/settings/IniFileMediaManager.h"
#include "shell/settings/OpenInBrowser.h"
#include "shell/settings/SettingsTestDir.h"

namespace {
// Every shown message begins with this text and a blank line.
const std::string kPrefix = "Beim Versuch, die Seite im Browser zu öffnen, ist ein Fehler aufgetreten.\n\n";
}

class OpenInBrowserTest : public SettingsTestDir {
 protected:
  void SetUp() override {
    SettingsTestDir::SetUp();
    // Freeing first means CreateIniFileMediaManager starts from no manager, so the settings read
    // come from this test's file.
    FreeIniFileMediaManager();
    CreateIniFileMediaManager(ini);
    SetBrowserErrorPresenter([this](const std::string& m) { shown.push_back(m); });
  }
  void TearDown() override {
    // Both hooks are reset to empty so the next test does not call into this fixture's lambdas.
    SetBrowserErrorPresenter({});
    SetBrowserProcessStarter({});
    FreeIniFileMediaManager();
    SettingsTestDir::TearDown();
  }
  // An empty error string means the start worked. A non-empty one is shown as the failure text.
  void RecordStarts(std::string error = {}) {
    SetBrowserProcessStarter([this, error](const std::vector<std::string>& argv) {
      started.push_back(argv);
      return error;
    });
  }
  // Both settings are needed: with only one of them set, or with a blank path, the default handler
  // is used.
  void UseBrowser(const std::string& path) {
    IniFileMediaManager().Global().SetUseOwnBrowser(true);
    IniFileMediaManager().Global().SetActiveBrowser(path);
  }
  std::vector<std::string> shown;
  std::vector<std::vector<std::string>> started;
};

// Refused: schemes other than http(s), a missing host, text with no scheme, option-like text,
// absolute paths outside the program folder (given plainly, as file URLs, with ".." or with its
// percent-encoded form), relative paths, and a line break. Each one gives a single message and
// starts nothing.
TEST_F(OpenInBrowserTest, RefusesAnythingButWebAddressesAndOwnFiles) {
  RecordStarts();
  for (const std::string& url : std::vector<std::string>{"", "ftp://example.org/", "javascript:alert(1)", "www.example.org", "http://", "--new-window",
        "/etc/passwd", "file:///etc/passwd", dir + "../outside.html", "file://" + dir + "%2e%2e/x.html",
        "data/relative.html", "http://example.org/\nzweite Zeile"}) {
    shown.clear();
    EXPECT_FALSE(OpenInBrowser(url)) << url;
    ASSERT_EQ(shown.size(), 1u) << url;
    // rfind with position 0 returns 0 only when the message starts with the expected text.
    EXPECT_EQ(shown[0].rfind(kPrefix + "Die Adresse \"" + url + "\" wird nicht geöffnet", 0), 0u) << shown[0];
  }
  EXPECT_TRUE(started.empty());
}

// Both schemes pass in any case, and so do files under the program folder, given plainly or as a
// file URL. Each reaches xdg-open unchanged as one argument, so spaces, quotes and "&" are never
// split.
TEST_F(OpenInBrowserTest, DefaultHandlerGetsTheAddressAsOneArgument) {
  RecordStarts();
  const std::vector<std::string> urls = {"https://example.org/a b?c=1&d=\"2\"", "HTTP://example.org/",
                                         dir + "data/quovixtvprogramm.html",
                                         "file://" + dir + "data/quovix%20tv.html"};
  for (const auto& url : urls) EXPECT_TRUE(OpenInBrowser(url)) << url;
  ASSERT_EQ(started.size(), urls.size());
  for (size_t i = 0; i < urls.size(); ++i)
    EXPECT_EQ(started[i], (std::vector<std::string>{"xdg-open", urls[i]}));
  EXPECT_TRUE(shown.empty());

  // "UseOwnBrowser" without a browser, or a browser without "UseOwnBrowser": still the default.
  IniFileMediaManager().Global().SetUseOwnBrowser(true);
  // A path of only spaces counts as no browser.
  IniFileMediaManager().Global().SetActiveBrowser("   ");
  OpenInBrowser("http://a/");
  EXPECT_EQ(started.back()[0], "xdg-open");
}

TEST_F(OpenInBrowserTest, OwnBrowserIsStartedWithTheAddress) {
  const std::string fifo = dir + "argv.fifo";
  // The script writes its arguments, one per line, into this FIFO, so the test sees the real argv
  // of the started process.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string browser = dir + "mein browser";
  // The path contains a space, so a start that split the path on spaces would fail.
  WriteFileAtomic(browser, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + fifo + "'\n", {.mode = 0755});
  // The stored path has double quotes around it, which must be removed before the start.
  UseBrowser("\"" + browser + "\"");  // as a Windows path would have been stored
  // The reader opens first, and non-blocking, so it does not wait for a writer, and the script's
  // open for writing finds a reader.
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // "$(id)" would be expanded if the address went through a shell; the output shows it arrived as
  // literal text.
  ASSERT_TRUE(OpenInBrowser("http://example.org/?a=1&b=$(id)"));
  EXPECT_EQ(ReadUntilClosed(fd), "http://example.org/?a=1&b=$(id)\n");
  EXPECT_TRUE(shown.empty());
}

TEST_F(OpenInBrowserTest, StartFailuresAreShown) {
  UseBrowser("/nonexistent/browser");
  EXPECT_FALSE(OpenInBrowser("https://example.org/"));
  ASSERT_EQ(shown.size(), 1u);
  // A missing browser file reports strerror(ENOENT), then the file and the parameter on a new
  // line.
  EXPECT_EQ(shown[0], kPrefix + std::strerror(ENOENT) +
                          "\n(Datei /nonexistent/browser, Parameter https://example.org/)");

  shown.clear();
  // Back to the default handler. Here the starter's own error text follows the prefix with nothing
  // added.
  IniFileMediaManager().Global().SetUseOwnBrowser(false);
  RecordStarts("Kein Programm für Webseiten");
  EXPECT_FALSE(OpenInBrowser("https://example.org/"));
  EXPECT_EQ(shown, (std::vector<std::string>{kPrefix + "Kein Programm für Webseiten"}));
}

// The default handler starts, finds no browser and ends with an error code: the
// user still reads why nothing opened.
TEST_F(OpenInBrowserTest, DefaultHandlerFailingAfterItsStartIsShown) {
  const std::string bin = dir + "bin/";
  // A fake xdg-open that starts fine and exits with code 4.
  WriteFileAtomic(bin + "xdg-open", "#!/bin/sh\nexit 4\n", {.mode = 0755, .createFolders = true});
  const char* old = std::getenv("PATH");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("PATH", (bin + ":" + saved).c_str(), 1);
  // The failure is reported after OpenInBrowser has already returned true, so the presenter
  // records under a lock and wakes the waiting test.
  std::mutex lock;
  std::condition_variable cv;
  std::vector<std::string> late;
  SetBrowserErrorPresenter([&](const std::string& m) {
    std::lock_guard<std::mutex> g(lock);
    late.push_back(m);
    cv.notify_all();
  });
  // PATH is restored right after the call, because only the program lookup at start needs the fake
  // folder.
  const bool started = OpenInBrowser("https://example.org/");
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_TRUE(started);
  std::unique_lock<std::mutex> g(lock);
  // Waits at most 30 seconds for the late message instead of hanging.
  ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(30), [&] { return !late.empty(); }));
  EXPECT_EQ(late[0], kPrefix + "Die Seite konnte nicht geöffnet werden: xdg-open endete mit dem Fehlercode 4.");
  g.unlock();
  // The presenter is cleared before lock, cv and late go out of scope, so a later call cannot
  // touch them.
  SetBrowserErrorPresenter({});
}
