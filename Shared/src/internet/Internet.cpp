/*
 * Implements the single-file downloaders. TInternet::Download hands the caller's progress callback
 * to its TInternetIndy, maps the transfer result to a TDownloadState and records it per thread.
 * TThreadDownload runs Execute on its own std::thread, which fetches the URL into FData, calls the
 * terminate callback and only then sets FFinished.
 */
#include "internet/Internet.h"

#include <array>

#include "core/FileUtils.h"

namespace {
thread_local TDownloadState tLastState = dsNotStarted;
}  // namespace

std::string DownloadStateText(TDownloadState s) {
  // The texts follow the enum order, so a new state needs its text at the matching position; a
  // value past the end gives "".
  static constexpr std::array<const char*, 7> kTexts{"dsNotStarted",         "dsStarted",
                                                     "dsSuccessful",         "dsFailedURLNotFound",
                                                     "dsFailedCanceled",     "dsFailedUnknownError",
                                                     "dsFailedTargetFileWrite"};
  const auto i = static_cast<size_t>(s);
  return i < kTexts.size() ? kTexts[i] : "";
}

TInternet::TInternet(const TProxySettings* proxy) { FProxy.Assign(proxy); }

TDownloadState TInternet::Download(const std::string& url, const std::string& targetFile, TProgress progress) {
  TDownloadState state = dsNotStarted;
  try {
    state = dsStarted;
    FHttp.OnWork = std::move(progress);
    const TInternetResult r = FHttp.DownloadFile(&FProxy, url, targetFile);
    FHttp.OnWork = nullptr;
    // Success also requires the target to exist afterwards. A failure that is neither a file-write
    // failure nor a cancel is reported as dsFailedURLNotFound, whatever its cause.
    if (IsInternetSuccess(r))
      state = FileExists(targetFile) ? dsSuccessful : dsFailedTargetFileWrite;
    else if (r == iyFailedTargetFileWrite)
      state = dsFailedTargetFileWrite;
    else if (FHttp.LastCanceled())
      state = dsFailedCanceled;
    else
      state = dsFailedURLNotFound;
  } catch (...) {
    state = dsFailedUnknownError;
  }
  // Set on every path, exceptions included, so LastThreadState gives the result of the last call
  // on this thread.
  tLastState = state;
  return state;
}

TDownloadState TInternet::LastThreadState() { return tLastState; }

TThreadDownload::TThreadDownload(std::string url, const TProxySettings* proxy, TOnTerminate onTerminate)
    : FURL(std::move(url)), FOnTerminate(std::move(onTerminate)) {
  FProxy.Assign(proxy);
}

TThreadDownload::~TThreadDownload() { WaitFor(); }

void TThreadDownload::Start() {
  // Starts at most once: a download that is running or finished is not started again.
  if (!FThread.joinable() && !FFinished) FThread = std::thread([this] { Execute(); });
}

void TThreadDownload::WaitFor() {
  // A join from the worker itself, for example from the terminate callback, is skipped, because a
  // thread cannot join itself.
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TThreadDownload::Execute() {
  try {
    // Straight into memory: no temporary file, so no name taken from the URL.
    TInternetIndy http;
    http.ReadTimeout = ReadTimeout;
    const TInternetResult r = http.GetStream(&FProxy, FURL, FData);
    FFailed = !IsInternetSuccess(r);
    if (FFailed) FErrorMessage = http.LastErrorMessage.empty() ? InternetResultText(r) : http.LastErrorMessage;
  } catch (const std::exception& e) {
    FFailed = true;
    FErrorMessage = e.what();
    FData.clear();
  } catch (...) {
    FFailed = true;
    FErrorMessage = "Unknown error";
    FData.clear();
  }
  // Exceptions from the callback are swallowed so that FFinished is still set. Finished()
  // returning true therefore means the callback has returned.
  try {
    if (FOnTerminate) FOnTerminate(*this);
  } catch (...) {
  }
  FFinished = true;
}
