/*
 * Runs the channel-day downloads. Worker threads move entries from the pending set to the
 * in-progress set, fetch and verify each one, and pass the body to one writer thread through a
 * bounded queue. The writer stores the file and reports the outcome. Each report records success
 * or failure, removes the in-progress entry and posts a user-interface update through the
 * dispatcher, guarded by a weak liveness token. On the user-interface thread the posted updates
 * move the gauge, extend the log and hide the window once both sets are empty. Idle workers and
 * waiters meet on the wake lock, its generation counter and three condition variables.
 */
#include "download/TVGuideDownloadManager.h"

#include <algorithm>

#include "core/FileUtils.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "core/ThreadPriority.h"
#include "download/ChannelDayFetcher.h"
#include "guidedata/ChannelDayPath.h"
#include "guidedata/TVGuideChannelData.h"
#include "guidedata/TeleCastFiles.h"
#include "logging/Logging.h"
#include "shell/serviceconfig/OrvanoDat.h"
#include "shell/settings/IniFileMediaManager.h"

namespace {
// 1 MiB. A finished body whose buffer capacity is above this is freed instead of being kept for
// reuse.
constexpr size_t kMaxSpareBody = size_t(1) << 20;
}  // namespace

TTVGuideDownloadSettings DownloadSettingsFrom(TIniFileMediaManager& settings, const TOrvanoDat& serviceConfig) {
  TTVGuideDownloadSettings s;
  TIniFileSectionTVGuide& tv = settings.TVGuide();
  s.DataFolder = tv.Directory();
  s.FileExtension = tv.FileExtension();
  // The getter already turns a value outside 1 to 10 into 3.
  s.ThreadCount = tv.DownloadManagerThreadCount();
  s.ReadTimeoutMs = tv.DownloadManagerTimeout();
  s.BaseAddress = Trim(serviceConfig.TVGuide().LinkPrograms);
  s.PassPhrase = Trim(serviceConfig.TVGuide().PassPhrase);
  // This is a side effect beyond the returned struct, since every channel-file reader made later
  // uses this pass phrase. LowPriority keeps its default.
  TTVGuideFileSettings::SetPassPhrase(s.PassPhrase);
  return s;
}

TTVGuideDownloadSettings LoadDownloadSettings(TIniFileMediaManager& settings, const std::string& serviceConfigFile) {
  std::unique_ptr<TOrvanoDat> config;
  LoadServiceConfiguration(config, serviceConfigFile);
  return DownloadSettingsFrom(settings, *config);
}

TTVGuideDownloadManager::TTVGuideDownloadManager(IMainThreadDispatcher& dispatcher,
                                                 const TTVGuideChannelData& channelData,
                                                 TTVGuideDownloadSettings settings, ITVGuideDownloadManagerView* view,
                                                 TProxyProvider proxy, TQueueFile queueFile, TLog log)
    : FDispatcher(dispatcher),
      FChannelData(channelData),
      FSettings(std::move(settings)),
      FView(view),
      FProxyProvider(std::move(proxy)),
      FQueueFile(std::move(queueFile)),
      FLog(std::move(log)),
      FAlive(std::make_shared<TTVGuideDownloadManager*>(this)),
      FAliveToken(FAlive) {
  // Sets FProxy before any worker exists that could copy it.
  RefreshProxy();
  // For example, ThreadCount 12 gives 10 workers and a store capacity of 10. A count of 0 starts
  // neither workers nor the writer thread.
  const int count = std::clamp(FSettings.ThreadCount, 0, 10);
  try {
    FStoreCapacity = static_cast<size_t>(count);
    if (count > 0) FStoreThread = std::thread([this] { StoreLoop(); });
    for (int i = 0; i < count; ++i) FThreads.emplace_back([this, i] { WorkerLoop(i); });
  } catch (...) {
    StopThreads();
    throw;
  }
}

TTVGuideDownloadManager::~TTVGuideDownloadManager() {
  // The token is dropped before the join, so posts still queued in the dispatcher find it expired
  // and do nothing.
  FAlive.reset();
  StopThreads();
}

void TTVGuideDownloadManager::StopThreads() {
  {
    std::lock_guard g(FWakeLock);
    // The flag is set under the wake lock so every predicate waiting on FWake, FDone or FIdle sees
    // it. It also makes each fetcher's ShouldContinue false, which cancels running transfers.
    FStopping = true;
  }
  FWake.notify_all();
  FDone.notify_all();
  FIdle.notify_all();
  {
    std::lock_guard g(FStoreLock);
    FStoreStopping = true;
  }
  FStoreRoom.notify_all();
  FStoreWake.notify_all();
  // Workers are joined before the writer. Any job they hand over from now on is released
  // unwritten, and the writer empties its queue before it returns.
  for (std::thread& t : FThreads)
    if (t.joinable()) t.join();
  if (FStoreThread.joinable()) FStoreThread.join();
}

std::string TTVGuideDownloadManager::FileNameOf(const std::string& channel, TDateTime date) const {
  return ChannelDayFilePath(FSettings.DataFolder, date, channel, FSettings.FileExtension);
}

std::string TTVGuideDownloadManager::URLOf(const std::string& channel, TDateTime date) const {
  return ChannelDayURL(FSettings.BaseAddress, date, channel, FSettings.FileExtension);
}

void TTVGuideDownloadManager::RefreshProxy() {
  if (!FProxyProvider) return;
  TProxySettings p = FProxyProvider();
  std::lock_guard g(FProxyLock);
  FProxy = std::move(p);
}

void TTVGuideDownloadManager::QueueAll(int days, bool missingOnly, TDateTime firstDate) {
  TLstTVGuideChannel active(false);
  FChannelData.Root().ActiveChannelsInto(active, true);
  std::vector<std::string> channels;
  for (int i = 0; i < active.Count(); ++i) channels.push_back(active.Items(i)->ID);
  Queue(days, channels, missingOnly, firstDate);
}

void TTVGuideDownloadManager::Queue(int days, const std::vector<std::string>& channels, bool missingOnly,
                                    TDateTime firstDate) {
  RefreshProxy();
  int pendingTotal = 0;
  int inProgressTotal = 0;
  {
    // Pending, then in progress: the order every user of both keeps.
    auto pending = FPending.ScopedLock();
    for (int i = 0; i < days; ++i) {
      // DateOf drops the time of day. With days = 3 the loop covers firstDate, +1 and +2, and days
      // <= 0 adds nothing.
      const TDateTime day = DateOf(firstDate) + i;
      for (const std::string& channel : channels) {
        if (!IsPlainChannelID(channel)) continue;
        // A channel day that a worker or the pool is already fetching is not queued a second time.
        if (FInProgress.Contains(channel, day)) continue;
        if (missingOnly && FileExists(FileNameOf(channel, day))) continue;
        FPending.Add(channel, day);
      }
    }
    FPending.RemoveEmptyDays();
    // When nothing is pending, there is no wake-up, no change to the gauge and no window.
    if (FPending.DayCount() == 0) return;
    pendingTotal = FPending.TotalCount();
    inProgressTotal = FInProgress.TotalCount();
  }
  {
    std::lock_guard g(FWakeLock);
    // Workers note the generation before TakeNext. If work arrives between a failed TakeNext and
    // the wait, the changed generation ends the wait at once, so the wake-up is not lost.
    ++FGeneration;
  }
  FWake.notify_all();
  // The gauge counts running items as already started. For example, 5 pending and 2 in progress
  // give maximum 7 and position 2, and each ItemStarted adds 1.
  SetProgress(pendingTotal + inProgressTotal, inProgressTotal);
  if (FView) FView->ShowProgress();
}

int TTVGuideDownloadManager::Claim(const std::string& channel, bool take, TDateTime date) {
  {
    auto pending = FPending.ScopedLock();
    if (FPending.Contains(channel, date)) {
      if (take) {
        FInProgress.Add(channel, date);
        FPending.Remove(channel, date);
        FPending.RemoveEmptyDays();
      }
      return 1;
    }
  }
  // Checked after the pending lock is released, so an entry that leaves in between answers 0.
  return FInProgress.Contains(channel, date) ? 2 : 0;
}

TFetchClaim TTVGuideDownloadManager::ClaimForFetch(const std::string& channel, TDateTime date, bool queuedOnly) {
  // Both locks, pending first: a test and its registration are one step.
  auto pending = FPending.ScopedLock();
  auto inProgress = FInProgress.ScopedLock();
  // A day already in progress is never registered twice. The caller gets Busy and can wait with
  // WaitWhileInProgress.
  if (FInProgress.Contains(channel, date)) return TFetchClaim::Busy;
  if (FPending.Contains(channel, date)) {
    FInProgress.Add(channel, date);
    FPending.Remove(channel, date);
    FPending.RemoveEmptyDays();
    return TFetchClaim::Queued;
  }
  // With queuedOnly, a day that was never queued is left alone. Otherwise it is registered as in
  // progress without ever having been pending.
  if (queuedOnly) return TFetchClaim::None;
  FInProgress.Add(channel, date);
  return TFetchClaim::Taken;
}

void TTVGuideDownloadManager::ReleaseFetch(const std::string& channel, TDateTime date, bool ok) {
  NoteOutcome(channel, date, ok);
  // Not one of the window's items, but the window may have waited for it.
  Release(channel, date, [](TTVGuideDownloadManager& m) { m.CheckFinished(); });
}

// FFailed ignores duplicates, so repeated failures leave one entry, and one success removes it.
void TTVGuideDownloadManager::NoteOutcome(const std::string& channel, TDateTime date, bool ok) {
  // Before the release, so whoever waited for the day sees the outcome.
  auto failed = FFailed.ScopedLock();
  if (ok) {
    FFailed.Remove(channel, date);
    FFailed.RemoveEmptyDays();
  } else {
    FFailed.Add(channel, date);
  }
}

bool TTVGuideDownloadManager::FetchFailed(const std::string& channel, TDateTime date) {
  return FFailed.Contains(channel, date);
}

bool TTVGuideDownloadManager::TakeNext(TItem& item) {
  auto pending = FPending.ScopedLock();
  // Claim and ClaimForFetch can leave empty days behind, and those would make DayAt(0) give a day
  // with no channel.
  FPending.RemoveEmptyDays();
  if (FPending.DayCount() == 0) return false;
  item.date = FPending.DayAt(0);
  // Only the first entry: a copy of the day's whole list per take grows with the queue.
  item.channel = FPending.FirstValueAt(0);
  FInProgress.Add(item.channel, item.date);
  FPending.Remove(item.channel, item.date);
  FPending.RemoveEmptyDays();
  return true;
}

void TTVGuideDownloadManager::CancelAll() {
  // In-progress entries stay, and their workers report as usual. The wake lets idle waiters see
  // idleness if nothing is running.
  FPending.Clear();
  WakeDoneWaiters();
}

void TTVGuideDownloadManager::Release(const std::string& channel, TDateTime date,
                                     std::function<void(TTVGuideDownloadManager&)> report) {
  // The report is posted under the wake lock together with the release, so a
  // thread that sees the manager idle knows every report is already posted.
  bool items = false;
  bool idle = false;
  {
    std::lock_guard g(FWakeLock);
    {
      auto inProgress = FInProgress.ScopedLock();
      FInProgress.Remove(channel, date);
      FInProgress.RemoveEmptyDays();
    }
    // If the report were posted after the lock, a thread woken as idle could look at the
    // user-interface side before the last report had been queued.
    if (report) Post(std::move(report));
    items = FItemWaiters > 0;
    // Each count is read under the same lock its waiter uses to increment it, so a waiter that has
    // just registered is always woken.
    idle = FIdleWaiters > 0 && IsIdle();
  }
  if (items) FDone.notify_all();
  if (idle) FIdle.notify_all();
}

void TTVGuideDownloadManager::WakeDoneWaiters() {
  // Only threads that wait are woken, and a wait for idleness only once it is
  // reached: a wake-up per finished file costs a switch to a thread that
  // mostly goes back to sleep.
  bool items = false;
  bool idle = false;
  {
    std::lock_guard g(FWakeLock);
    items = FItemWaiters > 0;
    idle = FIdleWaiters > 0 && IsIdle();
  }
  if (items) FDone.notify_all();
  if (idle) FIdle.notify_all();
}

void TTVGuideDownloadManager::Post(std::function<void(TTVGuideDownloadManager&)> fn) {
  std::weak_ptr<TTVGuideDownloadManager*> alive = FAliveToken;
  FDispatcher.Post([alive, fn = std::move(fn)] {
    // FAlive holds this manager's address. Once the destructor has reset it, the lock fails and fn
    // is skipped.
    if (const auto self = alive.lock()) fn(**self);
  });
}

void TTVGuideDownloadManager::ReportStarted(const std::string& channel, const std::string& url, TDateTime date) {
  Post([=](TTVGuideDownloadManager& m) { m.ItemStarted(channel, url, date); });
}

void TTVGuideDownloadManager::ReportSucceeded(const std::string& channel, const std::string& url, TDateTime date) {
  // The outcome is noted before the release, so a thread that Release wakes already gets the right
  // answer from FetchFailed.
  NoteOutcome(channel, date, true);
  Release(channel, date, [=](TTVGuideDownloadManager& m) { m.ItemSucceeded(channel, url, date); });
}

void TTVGuideDownloadManager::ReportFailed(const std::string& channel, const std::string& url, const std::string& error,
                                           TDateTime date) {
  NoteOutcome(channel, date, false);
  Release(channel, date, [=](TTVGuideDownloadManager& m) { m.ItemFailed(channel, url, error, date); });
}

bool TTVGuideDownloadManager::WaitWhileInProgress(const std::string& channel, TDateTime date,
                                                  const std::function<bool()>& stop) {
  std::unique_lock lock(FWakeLock);
  ++FItemWaiters;
  // `stop` runs while FWakeLock is held, so it must not take that lock itself, for example through
  // WakeWaiters, because std::mutex is not recursive. The call returns false when it ended through
  // stopping or `stop` while the day is still in progress.
  FDone.wait(lock, [&] { return FStopping || (stop && stop()) || !FInProgress.Contains(channel, date); });
  --FItemWaiters;
  return !FInProgress.Contains(channel, date);
}

void TTVGuideDownloadManager::WakeWaiters() {
  {
    // The empty lock and unlock make a waiter that is between its predicate check and its wait
    // reach the wait before the notify, so a change that `stop` reads is not missed.
    std::lock_guard g(FWakeLock);
  }
  FDone.notify_all();
}

bool TTVGuideDownloadManager::IsIdle() { return FPending.TotalCount() == 0 && FInProgress.TotalCount() == 0; }

int TTVGuideDownloadManager::PendingCount() { return FPending.TotalCount(); }

int TTVGuideDownloadManager::InProgressCount() { return FInProgress.TotalCount(); }

void TTVGuideDownloadManager::WaitUntilIdle() {
  std::unique_lock lock(FWakeLock);
  ++FIdleWaiters;
  // FIdleWaiters lets Release and WakeDoneWaiters skip FIdle notifications when nobody waits.
  FIdle.wait(lock, [&] { return FStopping || IsIdle(); });
  --FIdleWaiters;
}

void TTVGuideDownloadManager::WorkerLoop(int) {
  // If lowering the priority fails, the worker still runs at normal priority and only logs a
  // warning.
  if (FSettings.LowPriority && !LowerCurrentThreadPriority())
    TLogging::LogCurrent("Download-Manager: Priorität des Arbeitsthreads nicht gesenkt", llWarning);
  TChannelDayFetcher fetcher(FSettings.PassPhrase, FSettings.ReadTimeoutMs);
  // The body is reused across transfers. QueueStore takes it and hands back a spare buffer.
  std::string body;
  fetcher.ShouldContinue = [this] {
    std::lock_guard g(FWakeLock);
    return !FStopping;
  };
  for (;;) {
    // The generation is read before TakeNext. See Queue.
    uint64_t seen = 0;
    {
      std::lock_guard g(FWakeLock);
      if (FStopping) return;
      seen = FGeneration;
    }
    TItem item;
    if (!TakeNext(item)) {
      std::unique_lock lock(FWakeLock);
      FWake.wait(lock, [&] { return FStopping || FGeneration != seen; });
      continue;
    }
    std::string url;
    std::string error;
    bool ok = false;
    try {
      url = URLOf(item.channel, item.date);
      // The start is posted before the transfer, so the log line exists when FinishLine later
      // appends the outcome to it.
      ReportStarted(item.channel, url, item.date);
      TProxySettings proxy;
      {
        std::lock_guard g(FProxyLock);
        // The proxy is copied under its lock, because RefreshProxy may replace it on the
        // user-interface thread during a transfer.
        proxy = FProxy;
      }
      ok = fetcher.FetchVerified(proxy, url, body, error);
      // From here the writer reports it.
      if (ok) QueueStore(item, url, FileNameOf(item.channel, item.date), body);
    } catch (const std::exception& e) {
      ok = false;
      error = e.what();
    } catch (...) {
      ok = false;
      error = "Unbekannter Fehler";
    }
    // The failure report also removes the in-progress entry, so the day can be claimed again.
    if (!ok) ReportFailed(item.channel, url, Trim(error), item.date);
  }
}

void TTVGuideDownloadManager::QueueStore(TItem item, std::string url, std::string file, std::string& body) {
  TStoreJob job{std::move(item), std::move(url), std::move(file), {}};
  std::unique_lock lock(FStoreLock);
  // This holds workers back when the writer falls behind. With 3 workers, a fourth finished body
  // waits here until the writer takes the queue.
  FStoreRoom.wait(lock, [&] { return FStoreStopping || FStoreQueue.size() < FStoreCapacity; });
  // Stopping: the writer stores what is queued and then ends; a job that comes
  // too late is released unwritten, and nobody hears of it any more.
  if (FStoreStopping) {
    lock.unlock();
    Release(job.item.channel, job.item.date);
    return;
  }
  // job.body starts empty, so after the swap the caller's buffer is empty. It then receives a
  // cleared spare buffer if one exists, which keeps the spare's capacity.
  job.body.swap(body);
  if (!FSpareBodies.empty()) {
    body.swap(FSpareBodies.back());
    FSpareBodies.pop_back();
  }
  FStoreQueue.push_back(std::move(job));
  lock.unlock();
  FStoreWake.notify_one();
}

void TTVGuideDownloadManager::StoreLoop() {
  if (FSettings.LowPriority && !LowerCurrentThreadPriority())
    TLogging::LogCurrent("Download-Manager: Priorität des Schreibthreads nicht gesenkt", llWarning);
  std::vector<TStoreJob> jobs;
  for (;;) {
    {
      std::unique_lock lock(FStoreLock);
      // Buffers go back for the next transfers; an unusually large one is freed.
      for (TStoreJob& done : jobs) {
        if (done.body.capacity() > kMaxSpareBody) continue;
        done.body.clear();
        FSpareBodies.push_back(std::move(done.body));
      }
      jobs.clear();
      FStoreWake.wait(lock, [&] { return FStoreStopping || !FStoreQueue.empty(); });
      // The writer returns only when stopping and the queue is empty, so jobs already queued are
      // always written first.
      if (FStoreQueue.empty()) return;
      // The whole batch is taken at once and written outside the lock. The queue is then empty, so
      // waiting workers are given room straight away.
      jobs.swap(FStoreQueue);
    }
    FStoreRoom.notify_all();
    for (const TStoreJob& job : jobs) {
      std::string error;
      bool ok = false;
      try {
        ok = TChannelDayFetcher::Store(job.file, job.body, error);
      } catch (const std::exception& e) {
        error = e.what();
      }
      Stored(job, ok, error);
    }
  }
}

void TTVGuideDownloadManager::Stored(const TStoreJob& job, bool ok, const std::string& error) {
  if (ok && FQueueFile) {
    // An exception from the file-pool callback is swallowed. A file that was stored still counts
    // as a success, and the writer thread keeps running.
    try {
      FQueueFile(job.file);
    } catch (...) {
    }
  }
  if (ok)
    ReportSucceeded(job.item.channel, job.url, job.item.date);
  else
    ReportFailed(job.item.channel, job.url, Trim(error), job.item.date);
}

// ---- user-interface thread

std::string TTVGuideDownloadManager::Caption() const {
  // The product is computed in 64 bits so that position * 100 cannot overflow int. For example, 3
  // of 7 gives 42%, and with maximum 0 the caption shows 100%.
  const int percent = FMaximum > 0 ? static_cast<int>(int64_t(FPosition) * 100 / FMaximum) : 100;
  return Format("%d%% Quovix-Download", {percent});
}

void TTVGuideDownloadManager::SetProgress(int maximum, int position) {
  FMaximum = std::max(0, maximum);
  // For example, SetProgress(7, 9) gives 7 of 7, and the button reads "&Schließen". With maximum 0
  // it stays "&Abbrechen".
  FPosition = std::clamp(position, 0, FMaximum);
  if (!FView) return;
  FView->SetGauge(FMaximum, FPosition);
  FView->SetCaption(Caption());
  FView->SetButtonCaption(FMaximum > 0 && FPosition >= FMaximum ? "&Schließen" : "&Abbrechen");
}

std::string TTVGuideDownloadManager::StartText(const std::string& channel, const std::string& url) const {
  std::string name = FChannelData.ChannelDisplayName(channel, true);
  if (name.empty()) name = channel;
  // The trailing space separates the suffix that FinishLine appends later.
  return Format("Lade Sender %s (%s)... ", {name, url});
}

void TTVGuideDownloadManager::ItemStarted(const std::string& channel, const std::string& url, TDateTime) {
  SetProgress(FMaximum, FPosition + 1);
  const std::string line = StartText(channel, url);
  FLogLines.push_back(line);
  if (FLog) FLog(line, 0);
  if (!FView) return;
  FView->SetLabel(line);
  FView->LogAppended(line);
}

void TTVGuideDownloadManager::FinishLine(const std::string& channel, const std::string& url, const std::string& suffix) {
  const std::string start = Trim(StartText(channel, url));
  // The search runs from the end, so the latest matching start line gets the suffix. Trim and
  // SameText make the match ignore surrounding blanks and case. If no line matches, for example
  // after the log was cleared, nothing is changed.
  for (int i = static_cast<int>(FLogLines.size()) - 1; i >= 0; --i) {
    std::string& line = FLogLines[static_cast<size_t>(i)];
    if (!SameText(Trim(line), start)) continue;
    line += suffix;
    if (FView) FView->LogLineChanged(i, line);
    break;
  }
  CheckFinished();
}

void TTVGuideDownloadManager::ItemSucceeded(const std::string& channel, const std::string& url, TDateTime) {
  FinishLine(channel, url, "erfolgreich");
}

void TTVGuideDownloadManager::ItemFailed(const std::string& channel, const std::string& url, const std::string& error,
                                         TDateTime) {
  // Failures also go to the external log, at level 2. Start lines use level 0.
  if (FLog) FLog(StartText(channel, url) + "fehlgeschlagen (" + error + ")", 2);
  FinishLine(channel, url, "fehlgeschlagen (" + error + ")");
}

void TTVGuideDownloadManager::CheckFinished() {
  // Finished only when nothing waits and nothing runs any more.
  if (!IsIdle()) return;
  if (!FView) {
    ClearLog();
    return;
  }
  // While the user is looking at the window, the log stays visible. It is cleared later through
  // WindowHidden, once the window has hidden itself.
  if (FView->IsActiveWindow()) {
    FView->HideWhenInactive();
  } else {
    ClearLog();
    FView->HideProgress();
  }
}

void TTVGuideDownloadManager::ClearLog() {
  FLogLines.clear();
  if (!FView) return;
  FView->SetLabel({});
  FView->LogCleared();
}

void TTVGuideDownloadManager::WindowHidden() { ClearLog(); }

void TTVGuideDownloadManager::CancelPressed() {
  // The window is hidden before the pending set is emptied. Downloads already running still finish
  // and release their entries.
  ClearLog();
  if (FView) FView->HideProgress();
  CancelAll();
}
