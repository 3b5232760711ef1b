#pragma once
// The download manager as the pool's workers use it: claims, waits and reports
// go to the manager; each worker thread fetches with its own verifying fetcher.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "download/ChannelDayFetcher.h"
#include "download/TVGuideDownloadManager.h"
#include "download/TVGuidePool.h"

class TTVGuidePoolManagerDownloads : public ITVGuidePoolDownloads {
 public:
  // Without a manager (no service configuration) nothing is fetched.
  explicit TTVGuidePoolManagerDownloads(TTVGuideDownloadManager* manager = nullptr);
  // User-interface thread, before the pool starts work.
  void SetManager(TTVGuideDownloadManager* manager) { FManager = manager; }
  // User-interface thread: the proxy settings the next transfers use.
  void SetProxy(const TProxySettings& proxy);
  TProxySettings Proxy() {
    std::lock_guard g(FLock);
    return FProxy;
  }

  TFetchClaim ClaimForFetch(const std::string& channelID, TDateTime date, bool queuedOnly) override;
  void ReleaseFetch(const std::string& channelID, TDateTime date, bool ok) override;
  bool FetchFailed(const std::string& channelID, TDateTime date) override;
  void WaitWhileInProgress(const std::string& channelID, TDateTime date, const std::atomic<bool>& stop) override;
  void StopWaiting() override;
  bool Fetch(const std::string& url, const std::string& fileName, std::string& error, const std::atomic<bool>& stop,
             std::unique_ptr<TChannel>* loaded = nullptr) override;
  void ReportStarted(const std::string& channelID, const std::string& url, TDateTime date) override;
  void ReportSucceeded(const std::string& channelID, const std::string& url, TDateTime date) override;
  void ReportFailed(const std::string& channelID, const std::string& url, const std::string& error,
                    TDateTime date) override;

 private:
  TTVGuideDownloadManager* FManager;
  std::mutex FLock;
  TProxySettings FProxy;
  // One fetcher per worker thread, so each keeps its connection open.
  std::map<std::thread::id, std::unique_ptr<TChannelDayFetcher>> FFetchers;
};
