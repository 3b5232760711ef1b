#pragma once
// Opening a web page or one of the program's own files in a browser: the one the
// user chose ("UseOwnBrowser", "ActiveBrowser" of section "Global") or else the
// desktop's default handler. Only http:// and https:// addresses and files
// inside the program folder are opened.
#include <functional>
#include <string>
#include <vector>

// Shows an error to the user; the message dialog installs itself here. Called
// on any thread (a browser that fails after its start reports late).
using TBrowserErrorPresenter = std::function<void(const std::string& message)>;
void SetBrowserErrorPresenter(TBrowserErrorPresenter presenter);

// Starts a program detached and returns the system's error text, empty on
// success. An empty starter restores the real one (tests replace it).
using TBrowserProcessStarter = std::function<std::string(const std::vector<std::string>& argv)>;
void SetBrowserProcessStarter(TBrowserProcessStarter starter);

// The desktop's default handler for addresses and documents.
inline constexpr const char* kDefaultOpenCommand = "xdg-open";

// Reads the settings through IniFileMediaManager() when it exists. Returns false
// after handing the error text to the presenter.
bool OpenInBrowser(const std::string& url);
