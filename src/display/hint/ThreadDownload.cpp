/*
 * Runs one picture download per object on a thread of its own and reports the result through a
 * call posted to the dispatcher. The constructor either posts a failure at once for an address
 * that is not http(s), or starts the thread. The thread sets the transfer's limits and polls the
 * shared cancel flag from the progress hook. Each posted call locks a weak token to the
 * completion, so a download destroyed before the call runs drops it. The destructor sets the flag,
 * drops the token and joins the thread.
 */
#include "display/hint/ThreadDownload.h"

#include "core/MainThread.h"
#include "core/StrUtils.h"
#include "internet/InternetIndy.h"

bool IsHttpAddress(const std::string& address) {
  const std::string lower = AsciiLowerCase(address.substr(0, 8));
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

TThreadDownload::TThreadDownload(IMainThreadDispatcher& dispatcher, std::string address, const TProxySettings& proxy,
                                 TDone done, int readTimeoutMs)
    : FShared(std::make_shared<TShared>()), FDone(std::make_shared<TDone>(std::move(done))) {
  std::weak_ptr<TDone> token = FDone;
  if (!IsHttpAddress(address)) {
    dispatcher.Post([token] {
      if (auto d = token.lock()) {
        TDone copy = *d;  // the download may be destroyed by its own completion
        copy(false, {});
      }
    });
    return;
  }
  FThread = std::thread([&dispatcher, shared = FShared, token, address = std::move(address), proxy, readTimeoutMs] {
    TInternetIndy http;
    http.MaxSize = kPictureDownloadCap;
    http.ReadTimeout = readTimeoutMs;
    http.ConnectTimeout = readTimeoutMs;
    http.OnWork = [shared](int64_t, int64_t) { return !shared->cancel.load(); };
    std::string body;
    const TInternetResult r = http.GetStream(&proxy, address, body);
    // A cancelled transfer posts nothing; the destructor is already waiting to join.
    if (shared->cancel) return;
    const bool ok = IsInternetSuccess(r);
    dispatcher.Post([token, ok, body = std::move(body)]() mutable {
      if (auto d = token.lock()) {
        TDone copy = *d;
        copy(ok, std::move(body));
      }
    });
  });
}

TThreadDownload::~TThreadDownload() {
  FShared->cancel = true;
  FDone.reset();  // a completion already posted now does nothing
  // The transfer ends at its next progress call; completions run on the
  // user-interface thread, never on this one.
  if (FThread.joinable()) FThread.join();
}

std::unique_ptr<IPictureTransfer> TThreadDownloadFetcher::Start(const std::string& address,
                                                                std::function<void(bool ok, std::string data)> done) {
  return std::make_unique<TThreadDownload>(FDispatcher, address, FProxy, std::move(done));
}
