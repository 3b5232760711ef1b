#pragma once
// The guide pool: one day guide per calendar day, filled channel by channel by
// worker threads from the local channel files (fetched first where allowed),
// merged on the user-interface thread, with neighbouring days loaded ahead.
//
// Threads: the workers only take from the main queue, append to the response
// list and call the thread-safe parts of ITVGuidePoolDownloads; days, guides
// and the deferred queue belong to the user-interface thread. Lock order: the
// main queue before the deferred queue; the response list's lock is never held
// with another.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/DateTime.h"
#include "download/ChannelDayClaims.h"
#include "guidedata/Channel.h"
#include "guidedata/TVGuide.h"
#include "guidedata/TVGuideChannelData.h"

class IMainThreadDispatcher;

// What the pool reads from the settings on every use.
struct TTVGuidePoolSettings {
  bool CacheEnabled = true;
  int CacheDaysBefore = 1;
  int CacheDaysAfter = 1;  // "ChacheDaysAfter"
  bool DownloadManagerActive = true;
  std::string DataFolder;  // the "Directory" setting, expanded
  std::string FileExtension = ".dat";
  // "LINKPROGRAMS" of the service configuration; empty: nothing is downloaded.
  std::string BaseAddress;
};

// The download manager as the pool's workers see it.
class ITVGuidePoolDownloads {
 public:
  virtual ~ITVGuidePoolDownloads() = default;
  // Any thread: the registration before any transfer of a channel day (see
  // TFetchClaim); a Taken one is released with ReleaseFetch, a Queued one by
  // its reports.
  virtual TFetchClaim ClaimForFetch(const std::string& channelID, TDateTime date, bool queuedOnly) = 0;
  virtual void ReleaseFetch(const std::string& channelID, TDateTime date, bool ok) = 0;
  // Any thread: the last fetch of the channel day failed.
  virtual bool FetchFailed(const std::string& /*channelID*/, TDateTime /*date*/) { return false; }
  // Worker thread: returns once the channel-day is no longer being fetched by
  // someone else, or when `stop` is set and StopWaiting was called.
  virtual void WaitWhileInProgress(const std::string& channelID, TDateTime date, const std::atomic<bool>& stop) = 0;
  // Wakes every WaitWhileInProgress and Fetch of a stopping pool.
  virtual void StopWaiting() = 0;
  // Worker thread: fetches the channel-day into memory, verifies it and only
  // then writes it atomically. False with the error text otherwise; the local
  // file is then left as it was. Ends early when `stop` is set. With
  // `loaded`, the verified channel is handed over too (saves reading it again).
  virtual bool Fetch(const std::string& url, const std::string& fileName, std::string& error,
                     const std::atomic<bool>& stop, std::unique_ptr<TChannel>* loaded = nullptr) = 0;
  // Worker thread, for channel-days the pool claimed: the download manager
  // logs and counts them as its own (Failed and Succeeded also release them).
  virtual void ReportStarted(const std::string& channelID, const std::string& url, TDateTime date) = 0;
  virtual void ReportSucceeded(const std::string& channelID, const std::string& url, TDateTime date) = 0;
  virtual void ReportFailed(const std::string& channelID, const std::string& url, const std::string& error,
                            TDateTime date) = 0;
};

// The favourites handler as the pool uses it; nothing happens while none is given.
class ITVGuidePoolFavourites {
 public:
  virtual ~ITVGuidePoolFavourites() = default;
  // Worker thread: a channel file arrived and is to be checked.
  virtual void QueueFile(const std::string& fileName) = 0;
  // User-interface thread: marks the channel's telecasts that are favourites.
  virtual void MarkTelecasts(TTVGuide& guide, TChannel& channel, TDateTime date) = 0;
};

// The handler's side; every call on the user-interface thread.
class ITVGuidePoolEvents {
 public:
  virtual ~ITVGuidePoolEvents() = default;
  virtual void OnGuideCreated(TTVGuide& guide, TDateTime date) = 0;
  virtual void OnChannelArrived(TTVGuide& guide, int32_t categoryID, const std::string& channelID, TDateTime date) = 0;
  virtual void OnCategoryComplete(TTVGuide& guide, int32_t categoryID, TDateTime date) = 0;
  virtual void OnGuideComplete(TTVGuide& guide, TDateTime date) = 0;
  virtual void OnGuideRemoved(TTVGuide& guide) = 0;
  // The application's start-up progress.
  virtual bool StartupProgressShowing() { return false; }
  virtual void StartupProgress(const std::string& /*text*/, int /*percent*/, bool /*final*/) {}
  virtual void Log(const std::string& /*text*/, int /*level*/) {}
};

struct TTVGuidePoolRequest {
  int ID = 0;
  TTVGuide* Guide = nullptr;  // compared only, never followed by a worker
  std::string ChannelID;
  TDateTime Date = 0;
  bool DownloadAllowed = true;
  // Built when the request is made; empty when the identifier is refused as
  // a path (the worker then answers without a channel).
  std::string FileName;
  std::string URL;
  std::string Extension;
};

struct TTVGuidePoolResponse {
  int RequestID = 0;
  std::string ChannelID;
  std::unique_ptr<TChannel> Channel;  // none: nothing could be loaded
  // No channel because its download failed.
  bool DownloadFailed = false;
};

// A request queue with its own lock.
class TTVGuidePoolLstRequest {
 public:
  using TLock = std::recursive_mutex;
  TLock& Lock() { return FLock; }
  void Append(std::unique_ptr<TTVGuidePoolRequest> request);
  std::unique_ptr<TTVGuidePoolRequest> TakeFirst();
  void RemoveGuide(const TTVGuide* guide);
  // The guide's requests first, in their order; the others after them in
  // reverse order of their previous positions.
  void BringToFront(const TTVGuide* guide);
  // Everything to the end of `target`, first to last (this lock first).
  void MoveAllTo(TTVGuidePoolLstRequest& target);
  int Count();
  // Channel IDs in queue order (tests and logs).
  std::vector<std::string> ChannelIDs();
  // Moves every request matching `pred` to the end of `target`, walking from
  // the last to the first (this lock first).
  void MoveMatchingTo(TTVGuidePoolLstRequest& target, const std::function<bool(const TTVGuidePoolRequest&)>& pred);

 private:
  friend class TTVGuidePool;
  TLock FLock;
  std::deque<std::unique_ptr<TTVGuidePoolRequest>> FItems;
};

class TTVGuidePoolLstResponse {
 public:
  void Append(std::unique_ptr<TTVGuidePoolResponse> response);
  std::unique_ptr<TTVGuidePoolResponse> Take(int requestID);
  std::vector<int> IDs();
  bool Empty();
  void Clear();

 private:
  std::mutex FLock;
  std::vector<std::unique_ptr<TTVGuidePoolResponse>> FItems;
};

struct TTVGuidePoolGuideData {
  TDateTime Date = 0;
  std::unique_ptr<TTVGuide> Guide;
  std::vector<int> Outstanding;
  int Total = 0;
};

class TTVGuidePool {
 public:
  using TSettingsSource = std::function<TTVGuidePoolSettings()>;

  // `threadCount` outside 1..10 counts as 3. The channel data, the downloads,
  // the favourites and the events must outlive the pool; downloads and
  // favourites may be null. The workers run at the lowest priority unless
  // `lowPriority` is false (benchmarks compare the work, not the scheduling).
  TTVGuidePool(TTVGuideChannelData& channelData, ITVGuidePoolFavourites* favourites, ITVGuidePoolDownloads* downloads,
               ITVGuidePoolEvents& events, IMainThreadDispatcher& dispatcher, TSettingsSource settings,
               int threadCount, bool lowPriority = true);
  // Stops and joins the workers (cancelling their transfers) without pumping
  // events, then frees the days.
  ~TTVGuidePool();
  TTVGuidePool(const TTVGuidePool&) = delete;
  TTVGuidePool& operator=(const TTVGuidePool&) = delete;

  void RequestDate(int32_t categoryID, TDateTime date);
  void PromoteCategory(int32_t categoryID, TDateTime date);
  void RemoveSettled(std::vector<std::string>& channels, TDateTime date) const;
  bool HasDay(TDateTime date) const { return IndexOfDay(date) >= 0; }
  bool IsLoading(TDateTime date) const;
  // 100 for a held day that expects no channel; 0 for a day not held.
  int PercentLoaded(TDateTime date) const;
  bool IsBusy();
  void ClearAll();
  void MarkFavourites(const std::string& channelID, const TTeleCastingList& telecasts, TDateTime date);
  void UnmarkFavourites(const TTeleCastingList& telecasts);
  // (maximum, position); maximum 0 when the main queue is empty.
  std::pair<int, int> StartupProgress();

  TTVGuide* GuideOf(TDateTime date) const;
  std::vector<TDateTime> HeldDays() const;
  TDateTime CurrentDate() const { return FCurrentDate; }
  // Merges every response that has arrived (what the posted messages would do).
  void MergePending();
  // Workers inside a request now (tests).
  int BusyCount() const { return FBusy.load(); }
  // Times a worker woke without work to take (stop excluded).
  uint64_t IdleWakeups() const { return FIdleWakeups.load(); }
  TTVGuidePoolLstRequest& MainQueue() { return FMainQueue; }
  TTVGuidePoolLstRequest& DeferredQueue() { return FDeferredQueue; }
  int ThreadCount() const { return static_cast<int>(FWorkers.size()); }

 private:
  int IndexOfDay(TDateTime date) const;
  int IndexOfRequest(int requestID) const;
  void Evict(TDateTime date, const TTVGuidePoolSettings& s);
  void RemoveDay(int index);
  void CreateAndQueue(int32_t categoryID, bool withPriority, TDateTime date, const TTVGuidePoolSettings& s);
  void QueueRequests(TTVGuidePoolGuideData& day, const std::vector<std::string>& ids, TTVGuidePoolLstRequest& queue,
                     const TTVGuidePoolSettings& s);
  void ReportSettledCategories(TTVGuidePoolGuideData& day);
  // No active channel of the category is still awaited (true for a category that is gone).
  bool CategorySettled(const TTVGuide& guide, int32_t categoryID) const;
  void AnnounceComplete(TTVGuidePoolGuideData& day);
  void MergeResponse(int requestID);
  void MoveDeferredToMain();
  void PostMoveDeferred();
  void WakeWorkers();
  void WorkerLoop();
  void Process(const TTVGuidePoolRequest& request, TTVGuidePoolResponse& response);
  // Fetches the channel day under a claim. True when it was fetched, or
  // fetched by someone else meanwhile (nothing to fetch again); a verified
  // download is handed over in the response.
  bool FetchClaimed(const TTVGuidePoolRequest& request, TTVGuidePoolResponse& response, bool queuedOnly);
  void Log(const std::string& text, int level = 0) { FEvents.Log(text, level); }

  TTVGuideChannelData& FChannelData;
  ITVGuidePoolFavourites* FFavourites;
  ITVGuidePoolDownloads* FDownloads;
  ITVGuidePoolEvents& FEvents;
  IMainThreadDispatcher& FDispatcher;
  TSettingsSource FSettings;

  std::vector<std::unique_ptr<TTVGuidePoolGuideData>> FDays;
  TTVGuidePoolLstRequest FMainQueue;
  TTVGuidePoolLstRequest FDeferredQueue;
  TTVGuidePoolLstResponse FResponses;
  // Incremented under the main queue's lock when a request is taken, and
  // decremented after its response is in the list, so IsBusy has no gap.
  std::atomic<int> FBusy{0};
  std::atomic<bool> FStop{false};
  std::atomic<uint64_t> FIdleWakeups{0};
  std::condition_variable_any FWork;
  int FRequestCounter = 0;
  int FQueuedAtNewDay = 0;
  TDateTime FCurrentDate = 0;
  // Posted closures hold it weakly; reset before anything is freed.
  std::shared_ptr<TTVGuidePool*> FAlive;
  std::vector<std::thread> FWorkers;
};

// The shown and downloaded (ACTIVE) channels, each ID once, depth first; of
// the whole tree or of one category with its sub-categories.
std::vector<std::string> ActiveChannelIDs(const TTVGuideChannelData& data);
std::vector<std::string> ActiveCategoryChannelIDs(const TTVGuideChannelData& data, int32_t categoryID);

// "CacheThreadCount": 1..10, otherwise 3.
int PoolThreadCount(int setting);
