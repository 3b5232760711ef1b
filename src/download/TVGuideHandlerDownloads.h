#pragma once
// The handler's downloads inside the program: the download manager (made
// once the user's channel data exists), the pool's access to it, the
// synchronous update and the channel list download of the service
// configuration's LINKCHANNELLIST.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "download/TVGuideDownloadManager.h"
#include "download/TVGuideHandler.h"
#include "download/TVGuidePoolDownloads.h"

class TTVGuideHandlerManagerDownloads : public ITVGuideHandlerDownloads {
 public:
  // `showError` shows a text as an error message (user-interface thread).
  TTVGuideHandlerManagerDownloads(IMainThreadDispatcher& dispatcher, std::function<void(const std::string&)> showError,
                                  ITVGuideDownloadManagerView* view = nullptr);
  ~TTVGuideHandlerManagerDownloads() override;
  // Reads Quovix.dat (or `serviceConfigFile`) and starts the manager; false,
  // logged, when the service configuration cannot be read: nothing is then
  // downloaded, ServiceError says why, and every request for a download shows
  // it instead of doing nothing.
  bool Start(const TTVGuideChannelData& channelData, const std::string& serviceConfigFile = {});
  // The German text for the user while the service configuration is unreadable; "" otherwise.
  const std::string& ServiceError() const { return FServiceError; }
  // Joins the manager's workers (the pool's must have ended before).
  void Stop();
  // The proxy settings changed: the next transfer of the pool and the manager uses the new ones.
  void ProxyChanged();
  ITVGuidePoolDownloads& PoolSide() { return FPool; }
  TProxySettings PoolProxy() { return FPool.Proxy(); }
  TTVGuideDownloadManager* Manager() const { return FManager.get(); }
  std::string BaseAddress() const { return FSettings.BaseAddress; }

  void QueueAll(int days, bool missingOnly, TDateTime first) override;
  void Queue(int days, const std::vector<std::string>& channels, bool missingOnly, TDateTime first) override;
  // The synchronous update with the settings, proxy and service configuration
  // read now; a service configuration that cannot be read fails the run (2).
  int RunSynchronous(int days, const std::vector<std::string>& channels, bool missingOnly, TDateTime first,
                     bool& failed, TProgressHandlerBase* progress, ITVGuideUpdateUI& ui) override;
  bool DownloadChannelList(std::string& document, TProgressHandlerBase* progress) override;
  bool HasInternetConnection() override;

 private:
  // Shows ServiceError; false when there is none.
  bool TellServiceError();
  IMainThreadDispatcher& FDispatcher;
  std::function<void(const std::string&)> FShowError;
  ITVGuideDownloadManagerView* FView;
  TTVGuideDownloadSettings FSettings;
  std::string FServiceConfigFile;
  TTVGuidePoolManagerDownloads FPool;
  std::string FServiceError;
  std::unique_ptr<TTVGuideDownloadManager> FManager;
};
