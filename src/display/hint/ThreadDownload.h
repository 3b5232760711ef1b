#pragma once
// One picture download on its own thread: http(s) only, at most 2 MiB, the
// body in memory. The completion is posted to the user-interface thread with
// a liveness token; destroying the download cancels the transfer at once
// (no waiting out the read time-out) and joins the thread, also from inside
// its own completion.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "display/hint/TVGuidePictureCache.h"
#include "internet/ProxySettings.h"

class IMainThreadDispatcher;

inline constexpr int64_t kPictureDownloadCap = int64_t(2) << 20;

// True for an http:// or https:// address (letters in any case).
bool IsHttpAddress(const std::string& address);

class TThreadDownload : public IPictureTransfer {
 public:
  using TDone = std::function<void(bool ok, std::string data)>;
  TThreadDownload(IMainThreadDispatcher& dispatcher, std::string address, const TProxySettings& proxy, TDone done,
                  int readTimeoutMs = 15000);
  ~TThreadDownload() override;
  TThreadDownload(const TThreadDownload&) = delete;
  TThreadDownload& operator=(const TThreadDownload&) = delete;

 private:
  struct TShared {
    std::atomic<bool> cancel{false};
  };
  std::shared_ptr<TShared> FShared;
  std::shared_ptr<TDone> FDone;  // the token: posts hold it weakly
  std::thread FThread;
};

// Starts TThreadDownloads with a copy of the proxy settings.
class TThreadDownloadFetcher : public IPictureFetcher {
 public:
  TThreadDownloadFetcher(IMainThreadDispatcher& dispatcher, TProxySettings proxy)
      : FDispatcher(dispatcher), FProxy(std::move(proxy)) {}
  // For the downloads started from now on.
  void SetProxy(TProxySettings proxy) { FProxy = std::move(proxy); }
  std::unique_ptr<IPictureTransfer> Start(const std::string& address,
                                          std::function<void(bool ok, std::string data)> done) override;

 private:
  IMainThreadDispatcher& FDispatcher;
  TProxySettings FProxy;
};
