#pragma once
// The search as the program uses it: the saved searches with their file and
// the search window, created on first use. Everything here runs on the
// user-interface thread.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/DateTime.h"
#include "search/TVGuideSearchEngine.h"
#include "search/TVGuideSearchMacros.h"

class IMainThreadDispatcher;
class TTVGuideChannelData;
class TTeleCasting;
class TfrmTVGuideSearch;

struct TTVGuideSearchEnvironment {
  IMainThreadDispatcher* dispatcher = nullptr;
  // The user's channel tree; none while it is not loaded.
  std::function<const TTVGuideChannelData*()> channelData;
  // Where the stored days lie, with the channels in the tree's order.
  std::function<TSearchDataSource()> source;
  std::function<TDateTime()> now;  // default: Now()
  // Opens a hit: its day, its channel at its start.
  std::function<void(const std::string& channelID, TDateTime day, TDateTime start)> openHit;
  // Reminders for several telecasts (copies) with their days; none: the entry stays disabled.
  std::function<void(const std::vector<std::pair<const TTeleCasting*, TDateTime>>&)> setUpReminders;
  // "Verfügbare Sender" over a copy of the tree with `ids` active; false when cancelled.
  std::function<bool(std::vector<std::string>& ids)> chooseChannels;
  std::string macroFile;
  bool macrosPacked = false;
  std::string categoryFile;
  // A German message for the user (errors reading or writing the macro file).
  std::function<void(const std::string&)> message;
  // A line for the program's log (the end of each search run).
  std::function<void(const std::string&)> log;
};

class TTVGuideSearchHandler {
 public:
  explicit TTVGuideSearchHandler(TTVGuideSearchEnvironment environment);
  // Stops a running search and waits for it.
  ~TTVGuideSearchHandler();
  TTVGuideSearchHandler(const TTVGuideSearchHandler&) = delete;
  TTVGuideSearchHandler& operator=(const TTVGuideSearchHandler&) = delete;

  // Reads the macro file once, when no list exists yet.
  void LoadMacros();
  // Keeps the previous file as ".old", writes atomically; OnChanged runs in
  // every case. Nothing is written over a file that could not be read.
  void SaveMacros();
  void ShowWindow();
  void HideWindow();
  void SearchFor(const std::string& text, bool description);
  void RunMacro(int32_t id, TDateTime firstDay, TDateTime lastDay);

  TTVGuideLstSearchParams* Macros() { return FMacros.get(); }
  TfrmTVGuideSearch* Window() const { return FWindow.get(); }
  const TTVGuideSearchEnvironment& Environment() const { return FEnv; }
  std::shared_ptr<TSearchFileCache> Cache() const { return FCache; }
  TDateTime Today() const;

  // The guide window rebuilds its macro menus.
  std::function<void()> OnChanged;

 private:
  void EnsureWindow();

  TTVGuideSearchEnvironment FEnv;
  std::unique_ptr<TTVGuideLstSearchParams> FMacros;
  std::shared_ptr<TSearchFileCache> FCache = std::make_shared<TSearchFileCache>();
  std::unique_ptr<TfrmTVGuideSearch> FWindow;
  bool FSaveBlocked = false;
};
