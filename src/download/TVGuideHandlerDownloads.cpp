/*
 * Loads the download settings and builds the download manager for the TV guide handler. Start
 * reads the settings from the ini file and the service configuration, then creates the manager and
 * attaches it to the pool. If the configuration cannot be read, Start keeps the error text
 * instead, and every queue request shows that text and does nothing else. Stop detaches the
 * manager from the pool before destroying it. RunSynchronous and DownloadChannelList read the
 * configuration again on each call and do not depend on Start having succeeded.
 */
#include "download/TVGuideHandlerDownloads.h"

#include "core/Format.h"
#include "download/TVGuideUpdateSendungen.h"
#include "internet/ConnectionKind.h"
#include "logging/Logging.h"
#include "shell/serviceconfig/OrvanoDat.h"
#include "shell/settings/IniFileMediaManager.h"
#include "shell/settings/ProxySettingsFromIni.h"

namespace {
// The proxy is read from the ini file on every call, so a changed setting applies to the next
// transfer. This function is also passed by name to the manager, so the manager can read it again
// later.
TProxySettings ProxyFromSettings() { return ProxySettingsFromIni(IniFileMediaManager().Proxy()); }
// The int is cast straight to TLogLevel, so callers pass the enum's numeric value.
void LogLine(const std::string& text, int level) { TLogging::LogCurrent(text, static_cast<TLogLevel>(level)); }

std::string ServiceErrorText(const std::string& why) {
  return "Die Dienstkonfiguration (Quovix.dat) kann nicht gelesen werden: " + why +
         "\r\n\r\nTV-Daten können daher weder heruntergeladen noch geöffnet werden. Bitte installieren Sie das "
         "Programm erneut.";
}
}  // namespace

TTVGuideHandlerManagerDownloads::TTVGuideHandlerManagerDownloads(IMainThreadDispatcher& dispatcher,
                                                                 std::function<void(const std::string&)> showError,
                                                                 ITVGuideDownloadManagerView* view)
    : FDispatcher(dispatcher), FShowError(std::move(showError)), FView(view) {}

TTVGuideHandlerManagerDownloads::~TTVGuideHandlerManagerDownloads() { Stop(); }

bool TTVGuideHandlerManagerDownloads::Start(const TTVGuideChannelData& channelData,
                                            const std::string& serviceConfigFile) {
  // Stored before loading, so RunSynchronous and DownloadChannelList use this file even when Start
  // fails.
  FServiceConfigFile = serviceConfigFile;
  // Cleared so that a successful Start lifts an earlier refusal.
  FServiceError.clear();
  try {
    FSettings = LoadDownloadSettings(IniFileMediaManager(), serviceConfigFile);
  } catch (const std::exception& e) {
    LogLine(std::string("TV-Programm: ") + e.what(), 2);
    FServiceError = ServiceErrorText(e.what());
    // FManager is left as it was, and the queue methods now return early through TellServiceError.
    return false;
  }
  FPool.SetProxy(ProxyFromSettings());
  // The manager gets ProxyFromSettings itself, not its result, so it can fetch the current proxy
  // when RefreshProxy runs.
  FManager = std::make_unique<TTVGuideDownloadManager>(FDispatcher, channelData, FSettings, FView, ProxyFromSettings,
                                                       TTVGuideDownloadManager::TQueueFile{}, LogLine);
  // The pool sees the manager only after it is fully built.
  FPool.SetManager(FManager.get());
  return true;
}

void TTVGuideHandlerManagerDownloads::Stop() {
  // The pool is detached first so it never holds a pointer to a destroyed manager; Stop can run
  // twice (once more from the destructor) because resetting an empty pointer does nothing.
  FPool.SetManager(nullptr);
  FManager.reset();
}

bool TTVGuideHandlerManagerDownloads::TellServiceError() {
  if (FServiceError.empty()) return false;
  // The request counts as refused even when no FShowError callback was given.
  if (FShowError) FShowError(FServiceError);
  return true;
}

void TTVGuideHandlerManagerDownloads::ProxyChanged() {
  FPool.SetProxy(ProxyFromSettings());
  if (FManager) FManager->RefreshProxy();
}

void TTVGuideHandlerManagerDownloads::QueueAll(int days, bool missingOnly, TDateTime first) {
  if (TellServiceError()) return;
  FPool.SetProxy(ProxyFromSettings());
  if (FManager) FManager->QueueAll(days, missingOnly, first);
}

void TTVGuideHandlerManagerDownloads::Queue(int days, const std::vector<std::string>& channels, bool missingOnly,
                                            TDateTime first) {
  if (TellServiceError()) return;
  FPool.SetProxy(ProxyFromSettings());
  if (FManager) FManager->Queue(days, channels, missingOnly, first);
}

int TTVGuideHandlerManagerDownloads::RunSynchronous(int days, const std::vector<std::string>& channels,
                                                    bool missingOnly, TDateTime first, bool& failed,
                                                    TProgressHandlerBase* progress, ITVGuideUpdateUI& ui) {
  failed = false;
  TIniFileMediaManager& ini = IniFileMediaManager();
  TTVGuideDownloadSettings settings;
  try {
    // Read anew rather than taken from FSettings, so the run uses the current ini; a failure shows
    // the error but leaves FServiceError untouched.
    settings = LoadDownloadSettings(ini, FServiceConfigFile);
  } catch (const std::exception& e) {
    LogLine(std::string("TV-Programm: ") + e.what(), 2);
    if (FShowError) FShowError(ServiceErrorText(e.what()));
    failed = true;
    return 2;
  }
  std::string folder = settings.DataFolder;
  // Adds a trailing slash, so "data/tv" becomes "data/tv/" and a folder that already ends in '/'
  // is left as it is.
  if (folder.empty() || folder.back() != '/') folder += '/';
  TTVGuideUpdateSendungen update(folder, progress, TTVGuideUpdateSendungen::TCheckFile{}, ProxyFromSettings(),
                                 settings.BaseAddress, settings.PassPhrase, ui, ini);
  update.FileExtension = settings.FileExtension;
  update.ReadTimeoutMs = settings.ReadTimeoutMs;
  // Null when no manager has been started.
  update.Claims = FManager.get();
  const int result = update.Run(days, channels, missingOnly, first);
  // The run can report a result and still have failed channels, so this is read separately.
  failed = update.SomeFailed();
  return result;
}

bool TTVGuideHandlerManagerDownloads::DownloadChannelList(std::string& document, TProgressHandlerBase* progress) {
  document.clear();
  std::string error;
  try {
    std::unique_ptr<TOrvanoDat> config;
    LoadServiceConfiguration(config, FServiceConfigFile);
    TTVGuideUpdateChannelList download(config->TVGuide().LinkChannelList, ProxyFromSettings());
    bool ok = false;
    // With a dialog, the download runs inside RunWithDialog; the lambda captures by reference, so
    // ok, document and error are set here.
    if (progress != nullptr)
      progress->RunWithDialog([&] { ok = download.DownloadChannelList(progress, document, error); });
    else
      ok = download.DownloadChannelList(nullptr, document, error);
    if (ok) return true;
  } catch (const std::exception& e) {
    // Any partial document is dropped, so a caller never gets half the data together with false.
    document.clear();
    error = Format("Beim Empfangen der Daten ist ein Fehler aufgetreten: \r\n\r\n%s", {std::string(e.what())});
    LogLine(error, 2);
  }
  // The window has gone before the error shows.
  if (FShowError) FShowError(error);
  return false;
}

bool TTVGuideHandlerManagerDownloads::HasInternetConnection() { return IsConnected(); }
