#pragma once
// The older downloader of single files: TInternet stores a file, TThreadDownload
// fetches one into memory on its own thread. Both run on TInternetIndy.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "internet/InternetIndy.h"
#include "internet/ProxySettings.h"

enum TDownloadState : uint8_t {
  dsNotStarted,
  dsStarted,
  dsSuccessful,
  dsFailedURLNotFound,
  dsFailedCanceled,
  dsFailedUnknownError,
  dsFailedTargetFileWrite,
};

std::string DownloadStateText(TDownloadState s);

class TInternet {
 public:
  // Bytes so far and expected (-1 unknown); false cancels.
  using TProgress = std::function<bool(int64_t done, int64_t total)>;

  // The settings are copied; null means a direct connection.
  explicit TInternet(const TProxySettings* proxy);
  virtual ~TInternet() = default;
  TInternet(const TInternet&) = delete;
  TInternet& operator=(const TInternet&) = delete;

  // Never raises. The target is replaced only by a complete download.
  TDownloadState Download(const std::string& url, const std::string& targetFile, TProgress progress = {});
  const std::string& LastErrorMessage() const { return FHttp.LastErrorMessage; }
  // The result of the last Download on the calling thread.
  static TDownloadState LastThreadState();

 private:
  TProxySettings FProxy;
  TInternetIndy FHttp;
};

class TThreadDownload {
 public:
  using TOnTerminate = std::function<void(TThreadDownload&)>;

  // The settings are copied. `onTerminate` runs on the worker thread as its last step.
  TThreadDownload(std::string url, const TProxySettings* proxy, TOnTerminate onTerminate = {});
  // Waits for the worker.
  ~TThreadDownload();
  TThreadDownload(const TThreadDownload&) = delete;
  TThreadDownload& operator=(const TThreadDownload&) = delete;

  void Start();
  void WaitFor();
  bool Finished() const { return FFinished.load(); }

  // Read after the worker has finished.
  bool Failed() const { return FFailed; }
  const std::string& ErrorMessage() const { return FErrorMessage; }
  const std::string& Data() const { return FData; }
  const std::string& URL() const { return FURL; }
  // The transfer's read time-out (milliseconds); set before Start.
  int ReadTimeout = 20000;

 private:
  void Execute();

  std::string FURL;
  TProxySettings FProxy;
  TOnTerminate FOnTerminate;
  std::string FData;
  std::string FErrorMessage;
  bool FFailed = false;
  std::atomic<bool> FFinished{false};
  std::thread FThread;
};
