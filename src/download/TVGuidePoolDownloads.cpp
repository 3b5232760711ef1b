/*
 * Adapts the download manager to the pool's worker interface. Claims, releases, failure queries,
 * waits and reports go straight to the manager when one is set, and become no-ops, false or
 * TFetchClaim::None when none is. Fetch is the one method with its own state. Under FLock it finds
 * or creates the calling thread's fetcher and copies the current proxy, then runs the transfer
 * outside the lock with the stop flag wired into the fetcher. SetProxy and Fetch share FLock, so a
 * transfer sees either the old proxy or the new one, never a mix.
 */
#include "download/TVGuidePoolDownloads.h"

TTVGuidePoolManagerDownloads::TTVGuidePoolManagerDownloads(TTVGuideDownloadManager* manager) : FManager(manager) {}

void TTVGuidePoolManagerDownloads::SetProxy(const TProxySettings& proxy) {
  std::lock_guard lock(FLock);
  FProxy = proxy;
}

TFetchClaim TTVGuidePoolManagerDownloads::ClaimForFetch(const std::string& channelID, TDateTime date,
                                                        bool queuedOnly) {
  // Without a manager nothing can be fetched either (Fetch fails).
  return FManager ? FManager->ClaimForFetch(channelID, date, queuedOnly) : TFetchClaim::None;
}

void TTVGuidePoolManagerDownloads::ReleaseFetch(const std::string& channelID, TDateTime date, bool ok) {
  if (FManager) FManager->ReleaseFetch(channelID, date, ok);
}

bool TTVGuidePoolManagerDownloads::FetchFailed(const std::string& channelID, TDateTime date) {
  return FManager != nullptr && FManager->FetchFailed(channelID, date);
}

void TTVGuidePoolManagerDownloads::WaitWhileInProgress(const std::string& channelID, TDateTime date,
                                                       const std::atomic<bool>& stop) {
  // The atomic flag becomes a predicate the manager can poll; capturing `stop` by reference holds
  // because the wait returns before this call does.
  if (FManager) FManager->WaitWhileInProgress(channelID, date, [&stop] { return stop.load(); });
}

void TTVGuidePoolManagerDownloads::StopWaiting() {
  if (FManager) FManager->WakeWaiters();
}

bool TTVGuidePoolManagerDownloads::Fetch(const std::string& url, const std::string& fileName, std::string& error,
                                         const std::atomic<bool>& stop, std::unique_ptr<TChannel>* loaded) {
  if (FManager == nullptr) {
    error = "Kein Download-Manager";
    return false;
  }
  TChannelDayFetcher* fetcher;
  TProxySettings proxy;
  {
    std::lock_guard lock(FLock);
    // operator[] adds an empty slot the first time a thread calls; the fetcher then made is reused
    // by every later Fetch from that thread. The pass phrase and timeout are read only at
    // creation.
    auto& slot = FFetchers[std::this_thread::get_id()];
    if (!slot)
      slot = std::make_unique<TChannelDayFetcher>(FManager->Settings().PassPhrase, FManager->Settings().ReadTimeoutMs);
    fetcher = slot.get();
    // The proxy is copied under the lock, so a SetProxy during the transfer reaches only the next
    // Fetch.
    proxy = FProxy;
  }
  // Only the calling thread uses this fetcher, so the callback is set without the lock.
  fetcher->ShouldContinue = [&stop] { return !stop.load(); };
  const bool ok = fetcher->Fetch(proxy, url, fileName, error, loaded);
  // Cleared so the fetcher keeps no reference to the caller's `stop` once this call returns.
  fetcher->ShouldContinue = nullptr;
  return ok;
}

void TTVGuidePoolManagerDownloads::ReportStarted(const std::string& channelID, const std::string& url,
                                                 TDateTime date) {
  if (FManager) FManager->ReportStarted(channelID, url, date);
}

void TTVGuidePoolManagerDownloads::ReportSucceeded(const std::string& channelID, const std::string& url,
                                                   TDateTime date) {
  if (FManager) FManager->ReportSucceeded(channelID, url, date);
}

void TTVGuidePoolManagerDownloads::ReportFailed(const std::string& channelID, const std::string& url,
                                                const std::string& error, TDateTime date) {
  if (FManager) FManager->ReportFailed(channelID, url, error, date);
}
