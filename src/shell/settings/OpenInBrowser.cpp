/*
 * Checks an address against an allow list, takes the program to start from the "Global" settings
 * and starts it detached. Every error text goes to a replaceable presenter, or to standard error
 * when no presenter is set. Both hooks sit behind one mutex. Each use copies the hook under the
 * lock and calls the copy after the lock is released, so a hook may install hooks itself without
 * deadlocking. Errors found after a start arrive through the exit callback.
 */
#include "shell/settings/OpenInBrowser.h"

#include <filesystem>
#include <iostream>
#include <mutex>

#include "core/FileUtils.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "process/ProcessStart.h"
#include "shell/settings/IniFileMediaManager.h"

namespace {
std::mutex gHookLock;
TBrowserErrorPresenter gPresenter;
TBrowserProcessStarter gStarter;

void Present(const std::string& error) {
  const std::string message =
      "Beim Versuch, die Seite im Browser zu öffnen, ist ein Fehler aufgetreten.\n\n" + error;
  TBrowserErrorPresenter presenter;
  {
    std::lock_guard<std::mutex> guard(gHookLock);
    presenter = gPresenter;
  }
  if (presenter)
    presenter(message);
  else
    std::cerr << message << '\n';
}

// An installed starter replaces process creation entirely, including the exit-code report below.
std::string Start(const std::vector<std::string>& argv) {
  TBrowserProcessStarter starter;
  {
    std::lock_guard<std::mutex> guard(gHookLock);
    starter = gStarter;
  }
  if (starter) return starter(argv);
  // A handler that starts but finds no browser fails only later: its exit code tells.
  const std::string program = argv.empty() ? std::string() : argv[0];
  // Only the immediate start error is returned. A failure after the start reaches the user later,
  // through Present in the exit callback.
  return StartProcess(argv, {.detached = true,
                             .searchPath = true,
                             .onExit =
                                 [program](int code) {
                                   // Exit codes 0 and -1 produce no message. Any other code is
                                   // shown together with the program name.
                                   if (code == 0 || code == -1) return;
                                   Present(Format("Die Seite konnte nicht geöffnet werden: %s endete mit dem Fehlercode %d.",
                                                  {program, code}));
                                 }})
      .error;
}

// Accepts either case: 'B' and 'b' both give 11, and any other character gives -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "a%2Fb" decodes to "a/b". A '%' without two hex digits after it, as in "%4", fails, and so does
// a result containing NUL. '+' is kept as it is.
bool PercentDecode(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return false;
    const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out.find('\0') == std::string::npos;
}

// Both paths are resolved with weakly_canonical, then compared component by component. With folder
// "/opt/q/", "/opt/q/help/a.html" passes. "/opt/qx/a" fails at "qx", and "/opt/q" fails because
// the target needs at least one component past the folder.
bool InsideProgramFolder(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec1, ec2;
  const fs::path target = fs::weakly_canonical(fs::path(path), ec1);
  const fs::path folder = fs::weakly_canonical(fs::path(ProgramFolder()), ec2);
  if (ec1 || ec2) return false;
  auto t = target.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++t) {
    if (f->empty()) continue;  // the trailing "/" of the folder
    if (t == target.end() || *t != *f) return false;
  }
  return t != target.end();
}

// http(s) addresses, and files (plain path or file: URL) inside the program folder
// once ".." and symbolic links are resolved.
bool Allowed(const std::string& url) {
  if (url.empty()) return false;
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7F) return false;
  for (std::string_view scheme : {"http://", "https://"})
    if (StartsText(scheme, url) && url.size() > scheme.size()) return true;
  std::string path;
  if (StartsText("file://", url)) {
    if (!PercentDecode(std::string_view(url).substr(7), path)) return false;
  } else {
    path = url;
  }
  return !path.empty() && path.front() == '/' && InsideProgramFolder(path);
}

// A browser chosen on Windows may be stored in double quotes.
std::string BrowserProgram(const std::string& activeBrowser) {
  // "\"/usr/bin/b\" -x" gives "/usr/bin/b", because text after the closing quote is dropped.
  // Without a closing quote the value is kept as it stands.
  std::string_view b = TrimView(activeBrowser);
  if (b.size() >= 2 && b.front() == '"') {
    const size_t close = b.find('"', 1);
    if (close != std::string_view::npos) b = TrimView(b.substr(1, close - 1));
  }
  return std::string(b);
}
}  // namespace

void SetBrowserErrorPresenter(TBrowserErrorPresenter presenter) {
  std::lock_guard<std::mutex> guard(gHookLock);
  gPresenter = std::move(presenter);
}

void SetBrowserProcessStarter(TBrowserProcessStarter starter) {
  std::lock_guard<std::mutex> guard(gHookLock);
  gStarter = std::move(starter);
}

bool OpenInBrowser(const std::string& url) {
  if (!Allowed(url)) {
    Present("Die Adresse \"" + url +
            "\" wird nicht geöffnet: erlaubt sind nur http- und https-Adressen und Dateien im Programmordner.");
    return false;
  }
  bool useOwn = false;
  std::string browser;
  if (IniFileMediaManagerExists()) {
    auto& global = IniFileMediaManager().Global();
    useOwn = global.UseOwnBrowser();
    browser = BrowserProgram(global.ActiveBrowser());
  }
  // A failing chosen browser is reported with its program and address and does not fall back to
  // the default handler.
  if (useOwn && !browser.empty()) {
    const std::string error = Start({browser, url});
    if (error.empty()) return true;
    Present(error + "\n" + Format("(Datei %s, Parameter %s)", {browser, url}));
    return false;
  }
  const std::string error = Start({kDefaultOpenCommand, url});
  if (error.empty()) return true;
  Present(error);
  return false;
}
