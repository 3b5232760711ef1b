/*
 * Gives the search its shared state: the list of saved searches, the file cache, and the search
 * window, each created on first use. Every public entry point except HideWindow runs LoadMacros
 * first. EnsureWindow builds the window after the list exists, so the window always finds macros
 * to show. A failed read blocks saving over a file that still exists.
 */
#include "display/search/TVGuideSearchHandler.h"

#include "core/FileUtils.h"
#include "display/search/FormTVGuideSearch.h"

TTVGuideSearchHandler::TTVGuideSearchHandler(TTVGuideSearchEnvironment environment) : FEnv(std::move(environment)) {}

// Drops the window first, while the macros, the cache and the environment it can reach through the
// handler are still alive.
TTVGuideSearchHandler::~TTVGuideSearchHandler() { FWindow.reset(); }

// The `now` hook lets tests fix the clock. DateOf cuts off the time of day.
TDateTime TTVGuideSearchHandler::Today() const { return DateOf(FEnv.now ? FEnv.now() : Now()); }

void TTVGuideSearchHandler::LoadMacros() {
  // A list that exists, even one left empty by a failed read, is never read again.
  if (FMacros) return;
  FMacros = std::make_unique<TTVGuideLstSearchParams>();
  const std::string message = LoadMacroFile(FEnv.macroFile, FEnv.macrosPacked, *FMacros);
  if (!message.empty()) {
    // A file that could not be set aside must not be overwritten.
    FSaveBlocked = FileExists(FEnv.macroFile);
    if (FEnv.message) FEnv.message(message);
  }
  if (FWindow) FWindow->FillMacroList();
  if (OnChanged) OnChanged();
}

void TTVGuideSearchHandler::SaveMacros() {
  // With no list or a blocked file nothing is written, but OnChanged still runs below.
  if (FMacros && !FSaveBlocked) {
    try {
      TTVGuideSearchParamsSaver::SaveToFile(FEnv.macroFile, FEnv.macrosPacked, *FMacros);
    } catch (const std::exception& e) {
      if (FEnv.message)
        FEnv.message("Die Suchmakros konnten nicht gespeichert werden:\r\n" + std::string(e.what()));
    }
  }
  if (OnChanged) OnChanged();
}

void TTVGuideSearchHandler::EnsureWindow() {
  LoadMacros();
  if (!FWindow) {
    FWindow = std::make_unique<TfrmTVGuideSearch>(*this);
    FWindow->FillMacroList();
  }
}

void TTVGuideSearchHandler::ShowWindow() {
  EnsureWindow();
  FWindow->BringToFront();
}

void TTVGuideSearchHandler::HideWindow() {
  if (FWindow && FWindow->isVisible()) FWindow->hide();
}

void TTVGuideSearchHandler::SearchFor(const std::string& text, bool description) {
  EnsureWindow();
  FWindow->SearchFor(text, description);
  FWindow->BringToFront();
}

void TTVGuideSearchHandler::RunMacro(int32_t id, TDateTime firstDay, TDateTime lastDay) {
  LoadMacros();
  // An unknown id returns before any window is created.
  if (FMacros->IndexOfId(id) < 0) return;
  EnsureWindow();
  FWindow->RunMacro(id, firstDay, lastDay);
}
