#pragma once
// The download manager: a queue of channel days (pending), the ones being
// fetched right now (in progress), and worker threads that fetch them while a
// small window shows progress and a log. The guide pool consults the same two
// sets through Claim, so no channel day is ever fetched twice at once.
//
// Threads: Queue, QueueAll, CancelAll, the Item... notifications and the view
// calls run on the user-interface thread. Claim, Report..., WaitWhileInProgress
// and the Is... queries are safe from any thread. Workers never wait on the
// user-interface thread; what they report is posted with a liveness token, so a
// post arriving after the manager is gone does nothing.
// Lock order: the wake lock, then the pending set, then the in-progress set;
// never the other way round.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/DateTime.h"
#include "core/MainThread.h"
#include "download/ChannelDayClaims.h"
#include "guidedata/TVGuideValueAtDate.h"
#include "internet/ProxySettings.h"

class TTVGuideChannelData;
class TIniFileMediaManager;
class TOrvanoDat;

// The progress window as the manager drives it; the window code implements it
// and holds no logic of its own.
class ITVGuideDownloadManagerView {
 public:
  virtual ~ITVGuideDownloadManagerView() = default;
  // Shown at the top right without taking the focus.
  virtual void ShowProgress() = 0;
  // Hidden at once; the manager has cleared label and log before.
  virtual void HideProgress() = 0;
  // Hides once the window stops being the active one (a one-second check).
  virtual void HideWhenInactive() = 0;
  virtual bool IsActiveWindow() const = 0;
  virtual void SetGauge(int maximum, int position) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetButtonCaption(const std::string& caption) = 0;
  virtual void SetLabel(const std::string& text) = 0;
  virtual void LogAppended(const std::string& line) = 0;
  virtual void LogLineChanged(int index, const std::string& line) = 0;
  virtual void LogCleared() = 0;
};

// Everything a worker needs, copied when the manager is made.
struct TTVGuideDownloadSettings {
  // Data folder with or without trailing "/"; base address ends in "/".
  std::string DataFolder;
  std::string BaseAddress;
  std::string FileExtension = ".dat";
  // Pass phrase of the channel files (never logged).
  std::string PassPhrase;
  // Own workers, 0 to 10 (0: only the pool's workers fetch, through Claim).
  int ThreadCount = 3;
  int ReadTimeoutMs = 15000;
  // Workers at the lowest thread priority (off only where the work itself is
  // measured against a reference at normal priority).
  bool LowPriority = true;
};

// Reads "Directory", "FileExtension", "DownloadManagerThreadCount" and
// "DownloadManagerTimeout" from the settings and LINKPROGRAMS and PASSPHRASE
// of the TVGUIDE section from the service configuration; also hands that pass
// phrase to every channel-file reader the program makes (TTVGuideFileSettings).
TTVGuideDownloadSettings DownloadSettingsFrom(TIniFileMediaManager& settings, const TOrvanoDat& serviceConfig);
// The same with the service configuration file beside the program (or the
// given one); throws EOrvanoDatError when it is missing or cannot be read.
TTVGuideDownloadSettings LoadDownloadSettings(TIniFileMediaManager& settings, const std::string& serviceConfigFile = {});

class TTVGuideDownloadManager : public IChannelDayClaims {
 public:
  using TProxyProvider = std::function<TProxySettings()>;
  using TQueueFile = std::function<void(const std::string& fileName)>;
  using TLog = std::function<void(const std::string& text, int level)>;

  // Starts the workers. `channelData`, `dispatcher` and `view` must outlive the
  // manager; `view` may be null (no window). `proxy` is asked on the
  // user-interface thread whenever work is queued; `queueFile` (optional) gets
  // every stored file from a worker thread (the favourites' file pool).
  TTVGuideDownloadManager(IMainThreadDispatcher& dispatcher, const TTVGuideChannelData& channelData,
                          TTVGuideDownloadSettings settings, ITVGuideDownloadManagerView* view,
                          TProxyProvider proxy = {}, TQueueFile queueFile = {}, TLog log = {});
  // Stops and joins the workers; running transfers are cancelled.
  ~TTVGuideDownloadManager() override;
  TTVGuideDownloadManager(const TTVGuideDownloadManager&) = delete;
  TTVGuideDownloadManager& operator=(const TTVGuideDownloadManager&) = delete;

  // Every active channel of the user's channel list, each once.
  void QueueAll(int days, bool missingOnly, TDateTime firstDate);
  // Adds the channels for firstDate .. firstDate + days - 1; skips channel days
  // in progress and, with missingOnly, those whose file exists. Shows the
  // window when anything is pending.
  void Queue(int days, const std::vector<std::string>& channels, bool missingOnly, TDateTime firstDate);
  // 1: it was pending (with take: now in progress and the caller's to fetch and
  // report); 2: in progress; 0: unknown here.
  int Claim(const std::string& channel, bool take, TDateTime date);
  // The one registration before any transfer of a channel day, for every path
  // that fetches one (see TFetchClaim); atomic against Queue and the workers.
  TFetchClaim ClaimForFetch(const std::string& channel, TDateTime date, bool queuedOnly) override;
  void ReleaseFetch(const std::string& channel, TDateTime date, bool ok) override;
  bool FetchFailed(const std::string& channel, TDateTime date) override;
  // Empties the pending set; running downloads finish.
  void CancelAll();

  // From any thread, for a claimed channel day: Started posts ItemStarted;
  // Succeeded and Failed first release the in-progress entry, then post.
  void ReportStarted(const std::string& channel, const std::string& url, TDateTime date) override;
  void ReportSucceeded(const std::string& channel, const std::string& url, TDateTime date) override;
  void ReportFailed(const std::string& channel, const std::string& url, const std::string& error,
                    TDateTime date) override;
  // Waits until the channel day is not in progress or `stop` answers true;
  // WakeWaiters makes every waiter ask `stop` again. True when it is done.
  bool WaitWhileInProgress(const std::string& channel, TDateTime date, const std::function<bool()>& stop) override;
  void WakeWaiters();

  // User-interface thread.
  void ItemStarted(const std::string& channel, const std::string& url, TDateTime date);
  void ItemSucceeded(const std::string& channel, const std::string& url, TDateTime date);
  void ItemFailed(const std::string& channel, const std::string& url, const std::string& error, TDateTime date);
  // The window's button: hide (log cleared) and CancelAll.
  void CancelPressed();
  // The window hid itself (after HideWhenInactive): clear label and log.
  void WindowHidden();

  // Pending and in progress both empty.
  bool IsIdle();
  int PendingCount();
  int InProgressCount();
  // Waits until idle (tests and benchmarks; never on the user-interface thread
  // of a program, which must keep draining its posts).
  void WaitUntilIdle();

  const TTVGuideDownloadSettings& Settings() const { return FSettings; }
  std::string FileNameOf(const std::string& channel, TDateTime date) const;
  std::string URLOf(const std::string& channel, TDateTime date) const;
  int Position() const { return FPosition; }
  int Maximum() const { return FMaximum; }
  const std::vector<std::string>& LogLines() const { return FLogLines; }
  std::string Caption() const;

  // Reads the proxy settings again; the next transfer uses them.
  void RefreshProxy();
  TProxySettings Proxy() {
    std::lock_guard g(FProxyLock);
    return FProxy;
  }

 private:
  struct TItem {
    std::string channel;
    TDateTime date = 0;
  };
  // A verified download waiting to be written.
  struct TStoreJob {
    TItem item;
    std::string url;
    std::string file;
    std::string body;
  };
  bool TakeNext(TItem& item);
  void Release(const std::string& channel, TDateTime date,
               std::function<void(TTVGuideDownloadManager&)> report = nullptr);
  void NoteOutcome(const std::string& channel, TDateTime date, bool ok);
  // Hands a verified body to the writer; `body` gets a spare buffer back.
  void QueueStore(TItem item, std::string url, std::string file, std::string& body);
  void StoreLoop();
  void Stored(const TStoreJob& job, bool ok, const std::string& error);
  void WakeDoneWaiters();
  void WorkerLoop(int index);
  // Stops and joins every thread; the writer first stores what is queued.
  void StopThreads();
  void Post(std::function<void(TTVGuideDownloadManager&)> fn);
  void SetProgress(int maximum, int position);
  void FinishLine(const std::string& channel, const std::string& url, const std::string& suffix);
  void CheckFinished();
  void ClearLog();
  std::string StartText(const std::string& channel, const std::string& url) const;

  IMainThreadDispatcher& FDispatcher;
  const TTVGuideChannelData& FChannelData;
  const TTVGuideDownloadSettings FSettings;
  ITVGuideDownloadManagerView* FView;
  TProxyProvider FProxyProvider;
  TQueueFile FQueueFile;
  TLog FLog;
  // Released first on destruction; workers only ever copy the weak one, which
  // is never written after construction.
  std::shared_ptr<TTVGuideDownloadManager*> FAlive;
  const std::weak_ptr<TTVGuideDownloadManager*> FAliveToken;

  TTVGuideValueAtDateSync FPending{TDuplicates::dupIgnore};
  TTVGuideValueAtDateSync FInProgress{TDuplicates::dupIgnore};
  // Channel days whose last fetch failed; its own lock, never held with another.
  TTVGuideValueAtDateSync FFailed{TDuplicates::dupIgnore};

  // Wakes idle workers (new work, stop), waiters on in-progress items (FDone)
  // and waiters for idleness (FIdle). Held before either set's lock, never
  // taken while one of them is held.
  std::mutex FWakeLock;
  std::condition_variable FWake;
  std::condition_variable FDone;
  std::condition_variable FIdle;
  int FItemWaiters = 0;
  int FIdleWaiters = 0;
  uint64_t FGeneration = 0;
  bool FStopping = false;
  std::mutex FProxyLock;
  TProxySettings FProxy;
  std::vector<std::thread> FThreads;
  // Writing is left to one thread of its own, so a worker starts its next
  // transfer while the last file goes to disk. The channel day stays in
  // progress until it is written. Bounded: at most one job per worker waits.
  std::mutex FStoreLock;
  std::condition_variable FStoreWake;
  std::condition_variable FStoreRoom;
  std::vector<TStoreJob> FStoreQueue;
  std::vector<std::string> FSpareBodies;
  bool FStoreStopping = false;
  size_t FStoreCapacity = 0;  // set before any thread starts
  std::thread FStoreThread;

  // User-interface thread only.
  int FMaximum = 0;
  int FPosition = 0;
  std::vector<std::string> FLogLines;
};
