/*
 * Loads TV guide days for display and keeps a window of neighbouring days cached. Each held day
 * has a guide and one request per active channel. Requests wait in a main queue that worker
 * threads drain, or in a deferred queue that moves to the main queue only once the pool is idle. A
 * worker reads the channel file or fetches it through the downloads interface, stores a response
 * and posts MergeResponse to the dispatcher. MergeResponse finds the day by request ID, adds the
 * channel and fires the arrival, category and completion events. Event handlers may remove days,
 * so the code checks GuideOf(date) again after each callback.
 */
#include "download/TVGuidePool.h"


#include <algorithm>
#include <cmath>

#include "core/FileUtils.h"
#include "core/Format.h"
#include "core/MainThread.h"
#include "core/StrUtils.h"
#include "core/ThreadPriority.h"
#include "guidedata/ChannelDayPath.h"
#include "guidedata/TeleCastFiles.h"
#include "logging/Logging.h"

namespace {

// Floor gives the day number, so 45000.25 and 45000.9 count as the same day.
int32_t DayNumber(TDateTime date) { return static_cast<int32_t>(std::floor(date)); }

// IDs are compared with SameText, not ==.
bool ContainsID(const std::vector<std::string>& ids, std::string_view id) {
  return std::any_of(ids.begin(), ids.end(), [&](const std::string& s) { return SameText(s, id); });
}

// Each ID once, the first spelling kept.
void AppendUnique(std::vector<std::string>& target, const std::vector<std::string>& ids) {
  // Each ID is checked against the whole target, so the cost grows with both list sizes.
  for (const std::string& id : ids)
    if (!ContainsID(target, id)) target.push_back(id);
}

// Whether every active channel of `c` and its sub-categories has settled; runs
// for each category of each arriving channel, so it stops at the first one open.
bool ActiveChannelsSettled(const TRecTVGuideChannelCategory& c, const TTVGuide& guide) {
  // Recurses into sub-categories after its own channels; inactive channels are ignored.
  for (int i = 0; i < c.channels.Count(); ++i) {
    const TRecTVGuideChannel* ch = c.channels.Items(i);
    if (ch->ACTIVE && !guide.IsChannelSettled(ch->ID)) return false;
  }
  for (int i = 0; i < c.categories.Count(); ++i)
    if (!ActiveChannelsSettled(*c.categories.Items(i), guide)) return false;
  return true;
}

}  // namespace

std::vector<std::string> ActiveChannelIDs(const TTVGuideChannelData& data) {
  TLstTVGuideChannel list(false);
  data.ActiveChannelsInto(list, true);
  std::vector<std::string> ids;
  for (int i = 0; i < list.Count(); ++i)
    if (!ContainsID(ids, list.Items(i)->ID)) ids.push_back(list.Items(i)->ID);
  return ids;
}

std::vector<std::string> ActiveCategoryChannelIDs(const TTVGuideChannelData& data, int32_t categoryID) {
  std::vector<std::string> ids;
  const TRecTVGuideChannelCategory* c = data.FindCategory(categoryID);
  if (c == nullptr) return ids;
  TLstTVGuideChannel list(false);
  c->ActiveChannelsInto(list, true);
  for (int i = 0; i < list.Count(); ++i)
    if (!ContainsID(ids, list.Items(i)->ID)) ids.push_back(list.Items(i)->ID);
  return ids;
}

// Accepts 1 to 10 threads; anything else becomes 3, so 0 gives 3, 11 gives 3 and 5 stays 5.
int PoolThreadCount(int setting) { return setting >= 1 && setting <= 10 ? setting : 3; }

// ---- request queue

void TTVGuidePoolLstRequest::Append(std::unique_ptr<TTVGuidePoolRequest> request) {
  std::lock_guard lock(FLock);
  FItems.push_back(std::move(request));
}

std::unique_ptr<TTVGuidePoolRequest> TTVGuidePoolLstRequest::TakeFirst() {
  std::lock_guard lock(FLock);
  // Returns null when the queue is empty.
  if (FItems.empty()) return nullptr;
  auto r = std::move(FItems.front());
  FItems.pop_front();
  return r;
}

void TTVGuidePoolLstRequest::RemoveGuide(const TTVGuide* guide) {
  std::lock_guard lock(FLock);
  // Matches by guide pointer only, so every request of that day is removed.
  std::erase_if(FItems, [guide](const auto& r) { return r->Guide == guide; });
}

void TTVGuidePoolLstRequest::BringToFront(const TTVGuide* guide) {
  std::lock_guard lock(FLock);
  std::deque<std::unique_ptr<TTVGuidePoolRequest>> own;
  std::deque<std::unique_ptr<TTVGuidePoolRequest>> others;
  // This guide's requests keep their relative order at the new front.
  for (auto& r : FItems) (r->Guide == guide ? own : others).push_back(std::move(r));
  FItems = std::move(own);
  for (auto it = others.rbegin(); it != others.rend(); ++it) FItems.push_back(std::move(*it));
}

void TTVGuidePoolLstRequest::MoveAllTo(TTVGuidePoolLstRequest& target) {
  // scoped_lock takes both locks together, avoiding the deadlock of locking them one after the
  // other.
  std::scoped_lock lock(FLock, target.FLock);
  for (auto& r : FItems) target.FItems.push_back(std::move(r));
  FItems.clear();
}

void TTVGuidePoolLstRequest::MoveMatchingTo(TTVGuidePoolLstRequest& target,
                                            const std::function<bool(const TTVGuidePoolRequest&)>& pred) {
  std::scoped_lock lock(FLock, target.FLock);
  std::vector<std::unique_ptr<TTVGuidePoolRequest>> moved;
  // Walks backwards so an erase never shifts an index that is still to be visited.
  for (size_t i = FItems.size(); i-- > 0;) {
    if (!pred(*FItems[i])) continue;
    moved.push_back(std::move(FItems[i]));
    FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Found from the last to the first; appended in their own order, so a
  // category fills in the order the user sees its channels.
  for (auto it = moved.rbegin(); it != moved.rend(); ++it) target.FItems.push_back(std::move(*it));
}

int TTVGuidePoolLstRequest::Count() {
  std::lock_guard lock(FLock);
  return static_cast<int>(FItems.size());
}

std::vector<std::string> TTVGuidePoolLstRequest::ChannelIDs() {
  std::lock_guard lock(FLock);
  std::vector<std::string> ids;
  for (const auto& r : FItems) ids.push_back(r->ChannelID);
  return ids;
}

// ---- response list

void TTVGuidePoolLstResponse::Append(std::unique_ptr<TTVGuidePoolResponse> response) {
  std::lock_guard lock(FLock);
  FItems.push_back(std::move(response));
}

// Returns null when no response has this ID, for example when it was already merged.
std::unique_ptr<TTVGuidePoolResponse> TTVGuidePoolLstResponse::Take(int requestID) {
  std::lock_guard lock(FLock);
  for (auto it = FItems.begin(); it != FItems.end(); ++it) {
    if ((*it)->RequestID != requestID) continue;
    auto r = std::move(*it);
    FItems.erase(it);
    return r;
  }
  return nullptr;
}

// A copy of the IDs, so MergePending can merge each one without holding this lock.
std::vector<int> TTVGuidePoolLstResponse::IDs() {
  std::lock_guard lock(FLock);
  std::vector<int> ids;
  for (const auto& r : FItems) ids.push_back(r->RequestID);
  return ids;
}

bool TTVGuidePoolLstResponse::Empty() {
  std::lock_guard lock(FLock);
  return FItems.empty();
}

void TTVGuidePoolLstResponse::Clear() {
  std::lock_guard lock(FLock);
  FItems.clear();
}

// ---- pool

TTVGuidePool::TTVGuidePool(TTVGuideChannelData& channelData, ITVGuidePoolFavourites* favourites,
                           ITVGuidePoolDownloads* downloads, ITVGuidePoolEvents& events,
                           IMainThreadDispatcher& dispatcher, TSettingsSource settings, int threadCount,
                           bool lowPriority)
    : FChannelData(channelData),
      FFavourites(favourites),
      FDownloads(downloads),
      FEvents(events),
      FDispatcher(dispatcher),
      FSettings(std::move(settings)),
      FAlive(std::make_shared<TTVGuidePool*>(this)) {
  const int n = PoolThreadCount(threadCount);
  try {
    for (int i = 0; i < n; ++i)
      FWorkers.emplace_back([this, lowPriority] {
        // A thread whose priority cannot be lowered still works; the failure is only logged.
        if (lowPriority && !LowerCurrentThreadPriority())
          TLogging::LogCurrent("TV-Programm: Priorität des Arbeitsthreads nicht gesenkt", llWarning);
        WorkerLoop();
      });
  } catch (...) {
    {
      // If starting a thread throws, the threads already running are stopped and joined before the
      // rethrow; destroying a joinable std::thread would terminate the program.
      std::lock_guard lock(FMainQueue.Lock());
      FStop = true;
    }
    FWork.notify_all();
    for (auto& t : FWorkers) t.join();
    throw;
  }
}

TTVGuidePool::~TTVGuidePool() {
  {
    // FStop is set under the queue lock, so a worker between its check and its wait cannot miss
    // the notify.
    std::lock_guard lock(FMainQueue.Lock());
    FStop = true;
  }
  FWork.notify_all();
  // Releases workers blocked in WaitWhileInProgress, so the joins below can finish.
  if (FDownloads) FDownloads->StopWaiting();
  for (auto& t : FWorkers) t.join();
  // Callbacks still queued on the dispatcher then find the weak pointer expired and do nothing.
  FAlive.reset();
  FResponses.Clear();
  FDays.clear();
}

void TTVGuidePool::WakeWorkers() { FWork.notify_all(); }

// Linear search by day number; -1 when the day is not held.
int TTVGuidePool::IndexOfDay(TDateTime date) const {
  const int32_t n = DayNumber(date);
  for (size_t i = 0; i < FDays.size(); ++i)
    if (DayNumber(FDays[i]->Date) == n) return static_cast<int>(i);
  return -1;
}

// -1 when the request is no longer outstanding, either because it was merged or because its day
// was removed.
int TTVGuidePool::IndexOfRequest(int requestID) const {
  for (size_t i = 0; i < FDays.size(); ++i) {
    const auto& o = FDays[i]->Outstanding;
    if (std::find(o.begin(), o.end(), requestID) != o.end()) return static_cast<int>(i);
  }
  return -1;
}

TTVGuide* TTVGuidePool::GuideOf(TDateTime date) const {
  const int i = IndexOfDay(date);
  return i < 0 ? nullptr : FDays[static_cast<size_t>(i)]->Guide.get();
}

std::vector<TDateTime> TTVGuidePool::HeldDays() const {
  std::vector<TDateTime> days;
  for (const auto& d : FDays) days.push_back(d->Date);
  return days;
}

// There are three cases. A day not yet held is created with the category first, and its requests
// are moved to the front. A finished day gets only its cache neighbours, and its settled
// categories and completion are announced again. A day still loading is announced again and has
// the requested category promoted.
void TTVGuidePool::RequestDate(int32_t categoryID, TDateTime date) {
  // What has arrived is merged now rather than by pumping events here.
  MergePending();
  Log(Format("TV-Programm: Neue Anfrage nach Datum: %s (Kategorie: %d)", {FormatDate(date), categoryID}));
  FCurrentDate = DateOf(date);
  const TTVGuidePoolSettings s = FSettings();
  // Evicting first centres the cache window on the new date before any day is created.
  Evict(date, s);
  const int held = IndexOfDay(date);
  if (held < 0) {
    CreateAndQueue(categoryID, true, date, s);
    if (TTVGuide* guide = GuideOf(date)) {
      FMainQueue.BringToFront(guide);
      FDeferredQueue.BringToFront(guide);
    }
    // The base for StartupProgress: with 40 queued now and 30 left later, it reports {40, 10}.
    FQueuedAtNewDay = FMainQueue.Count();
    WakeWorkers();
    if (FEvents.StartupProgressShowing()) FEvents.StartupProgress("Programmdaten werden geladen...", -1, false);
    return;
  }
  TTVGuidePoolGuideData* day = FDays[static_cast<size_t>(held)].get();
  if (!day->Guide->Loading()) {
    CreateAndQueue(categoryID, true, date, s);  // only the neighbours
    WakeWorkers();
    ReportSettledCategories(*day);
    // The callbacks above may have removed or replaced the day, so the same object must still be
    // held.
    if (IndexOfDay(date) >= 0 && FDays[static_cast<size_t>(IndexOfDay(date))].get() == day) AnnounceComplete(*day);
    // Posted rather than called, so the deferred requests move after the current handling
    // finishes.
    PostMoveDeferred();
    return;
  }
  CreateAndQueue(categoryID, true, date, s);
  FMainQueue.BringToFront(day->Guide.get());
  FDeferredQueue.BringToFront(day->Guide.get());
  WakeWorkers();
  TTVGuide* guide = day->Guide.get();
  FEvents.OnGuideCreated(*guide, day->Date);
  // OnGuideCreated may have removed the day.
  if (GuideOf(date) != guide) return;
  ReportSettledCategories(*day);
  if (GuideOf(date) != guide) return;
  std::vector<std::string> left = ActiveCategoryChannelIDs(FChannelData, categoryID);
  // What is left are the category's channels that have not settled; when none remain, the category
  // is already complete.
  guide->RemoveSettledChannels(left);
  if (!left.empty()) {
    PromoteCategory(categoryID, date);
    FDeferredQueue.BringToFront(guide);
  } else if (FChannelData.FindCategory(categoryID) != nullptr) {
    FEvents.OnCategoryComplete(*guide, categoryID, day->Date);
  }
}

// Every main request is parked in the deferred queue, then only this day's requests for the
// category's channels come back. Nothing happens when the day is done or the category has no
// active channels.
void TTVGuidePool::PromoteCategory(int32_t categoryID, TDateTime date) {
  const int i = IndexOfDay(date);
  if (i < 0) return;
  TTVGuidePoolGuideData& day = *FDays[static_cast<size_t>(i)];
  std::vector<std::string> ids = ActiveCategoryChannelIDs(FChannelData, categoryID);
  if (day.Outstanding.empty() || ids.empty()) return;
  const TTVGuide* guide = day.Guide.get();
  {
    std::lock_guard lock(FMainQueue.Lock());
    FMainQueue.MoveAllTo(FDeferredQueue);
    FDeferredQueue.MoveMatchingTo(FMainQueue, [&](const TTVGuidePoolRequest& r) {
      return r.Guide == guide && ContainsID(ids, r.ChannelID);
    });
  }
  WakeWorkers();
}

void TTVGuidePool::RemoveSettled(std::vector<std::string>& channels, TDateTime date) const {
  if (const TTVGuide* guide = GuideOf(date)) guide->RemoveSettledChannels(channels);
}

bool TTVGuidePool::IsLoading(TDateTime date) const {
  const TTVGuide* guide = GuideOf(date);
  return guide != nullptr && guide->Loading();
}

int TTVGuidePool::PercentLoaded(TDateTime date) const {
  const int i = IndexOfDay(date);
  if (i < 0) return 0;
  const TTVGuidePoolGuideData& day = *FDays[static_cast<size_t>(i)];
  if (day.Total <= 0) return 100;
  // Total 40 with 10 outstanding gives 30 * 100 / 40 = 75; a Total of 0 counts as 100, and a day
  // that is not held gives 0.
  return (day.Total - static_cast<int>(day.Outstanding.size())) * 100 / day.Total;
}

// FBusy counts requests inside workers; unmerged responses also count as busy.
bool TTVGuidePool::IsBusy() { return FMainQueue.Count() > 0 || !FResponses.Empty() || FBusy.load() > 0; }

void TTVGuidePool::ClearAll() {
  {
    std::lock_guard lock(FMainQueue.Lock());
    std::lock_guard lock2(FDeferredQueue.Lock());
    FMainQueue.FItems.clear();
    FDeferredQueue.FItems.clear();
  }
  // Responses still on their way find no day and are dropped.
  while (!FDays.empty()) RemoveDay(static_cast<int>(FDays.size()) - 1);
}

void TTVGuidePool::MarkFavourites(const std::string& channelID, const TTeleCastingList& telecasts, TDateTime date) {
  // An empty list changes nothing.
  if (telecasts.Count() == 0) return;
  if (TTVGuide* guide = GuideOf(date)) guide->SetFavouriteMarks(channelID, telecasts, true);
}

void TTVGuidePool::UnmarkFavourites(const TTeleCastingList& telecasts) {
  for (const auto& day : FDays)
    for (int i = 0; i < telecasts.Count(); ++i) {
      const TTeleCasting* t = telecasts.Items(i);
      day->Guide->SetFavouriteMark(t->Aid(), t->Sender(), false, t->Zeit());
    }
}

std::pair<int, int> TTVGuidePool::StartupProgress() {
  const int now = FMainQueue.Count();
  // {0, 0} once the main queue is empty.
  if (now == 0) return {0, 0};
  return {FQueuedAtNewDay, FQueuedAtNewDay - now};
}

// With the cache on, before 2 and after 3, day 100 keeps days 98 to 103; with the cache off, only
// day 100 is kept. The loop runs backwards so removals do not skip entries.
void TTVGuidePool::Evict(TDateTime date, const TTVGuidePoolSettings& s) {
  const int32_t n = DayNumber(date);
  for (int i = static_cast<int>(FDays.size()) - 1; i >= 0; --i) {
    if (i >= static_cast<int>(FDays.size())) continue;  // a callback removed more
    const int32_t d = DayNumber(FDays[static_cast<size_t>(i)]->Date);
    const bool keep = s.CacheEnabled ? (d >= n - s.CacheDaysBefore && d <= n + s.CacheDaysAfter) : d == n;
    if (!keep) RemoveDay(i);
  }
}

// Queued requests go first, then OnGuideRemoved fires. The day is then found again by pointer,
// because the callback may have changed FDays. Erasing it destroys its guide.
void TTVGuidePool::RemoveDay(int index) {
  TTVGuidePoolGuideData* day = FDays[static_cast<size_t>(index)].get();
  {
    std::lock_guard lock(FMainQueue.Lock());
    std::lock_guard lock2(FDeferredQueue.Lock());
    FMainQueue.RemoveGuide(day->Guide.get());
    FDeferredQueue.RemoveGuide(day->Guide.get());
  }
  FEvents.OnGuideRemoved(*day->Guide);
  auto it = std::find_if(FDays.begin(), FDays.end(), [day](const auto& d) { return d.get() == day; });
  if (it != FDays.end()) FDays.erase(it);
}

// Each request gets a new ID from FRequestCounter, recorded in Outstanding, so every one must get
// a response before the day completes.
void TTVGuidePool::QueueRequests(TTVGuidePoolGuideData& day, const std::vector<std::string>& ids,
                                 TTVGuidePoolLstRequest& queue, const TTVGuidePoolSettings& s) {
  for (const std::string& id : ids) {
    auto r = std::make_unique<TTVGuidePoolRequest>();
    r->ID = ++FRequestCounter;
    r->Guide = day.Guide.get();
    r->ChannelID = id;
    r->Date = day.Date;
    r->DownloadAllowed = s.DownloadManagerActive;
    r->Extension = s.FileExtension;
    try {
      r->FileName = ChannelDayFilePath(s.DataFolder, day.Date, id, s.FileExtension);
      // No URL when there is no base address, so Process only reads from disk.
      if (!s.BaseAddress.empty()) r->URL = ChannelDayURL(s.BaseAddress, day.Date, id, s.FileExtension);
    } catch (const EChannelIDError& e) {
      // An empty FileName makes Process throw, so the request still gets a response and leaves
      // Outstanding.
      r->FileName.clear();
      Log(std::string("TV-Programm: ") + e.what(), 1);
    }
    day.Outstanding.push_back(r->ID);
    queue.Append(std::move(r));
  }
}

// A day is only created when it is not already held. With priority, the main queue is parked and
// the category's channels go first. Neighbour days are created without priority and go wholly to
// the deferred queue; they also do not recurse further. For example, after 2 and before 1 create
// date+1, date+2 and date-1.
void TTVGuidePool::CreateAndQueue(int32_t categoryID, bool withPriority, TDateTime date,
                                  const TTVGuidePoolSettings& s) {
  if (IndexOfDay(date) < 0) {
    std::vector<std::string> category;
    if (withPriority) {
      std::vector<std::string> raw = ActiveCategoryChannelIDs(FChannelData, categoryID);
      AppendUnique(category, raw);
    }
    const std::vector<std::string> all = ActiveChannelIDs(FChannelData);
    std::vector<std::string> others;
    for (const std::string& id : all)
      if (!ContainsID(category, id) && !ContainsID(others, id)) others.push_back(id);

    Log(Format("TV-Programm: Lade Guide - %s", {FormatDate(date)}));
    auto entry = std::make_unique<TTVGuidePoolGuideData>();
    entry->Date = DateOf(date);
    entry->Guide = std::make_unique<TTVGuide>(std::string());
    entry->Guide->SetName(ChannelDayFolderName(date));
    entry->Guide->SetLoading(true);
    entry->Total = static_cast<int>(category.size() + others.size());
    std::vector<std::string> expected = category;
    expected.insert(expected.end(), others.begin(), others.end());
    entry->Guide->SetExpectedChannels(std::move(expected));
    TTVGuidePoolGuideData& day = *entry;
    FDays.push_back(std::move(entry));
    {
      std::lock_guard lock(FMainQueue.Lock());
      if (withPriority) {
        FMainQueue.MoveAllTo(FDeferredQueue);
        // When the category is unknown or has no active channels, every channel goes to the main
        // queue.
        if (category.empty()) {
          QueueRequests(day, others, FMainQueue, s);
        } else {
          QueueRequests(day, category, FMainQueue, s);
          QueueRequests(day, others, FDeferredQueue, s);
        }
      } else {
        std::vector<std::string> both = category;
        both.insert(both.end(), others.begin(), others.end());
        QueueRequests(day, both, FDeferredQueue, s);
      }
    }
    TTVGuide* guide = day.Guide.get();
    const TDateTime dayDate = day.Date;
    // OnGuideCreated is skipped while the startup progress is showing.
    if (!FEvents.StartupProgressShowing()) FEvents.OnGuideCreated(*guide, dayDate);
    // A day without channels has nothing to wait for.
    if (GuideOf(dayDate) == guide && day.Outstanding.empty()) {
      guide->SetLoading(false);
      AnnounceComplete(day);
    }
  }
  if (withPriority && s.CacheEnabled) {
    for (int i = 1; i <= s.CacheDaysAfter; ++i) CreateAndQueue(categoryID, false, date + i, s);
    for (int i = 1; i <= s.CacheDaysBefore; ++i) CreateAndQueue(categoryID, false, date - i, s);
  }
}

void TTVGuidePool::ReportSettledCategories(TTVGuidePoolGuideData& day) {
  TCategoryNameList categories;
  // The category IDs are collected before any event fires, and reporting stops once the guide is
  // no longer held.
  FChannelData.Root().AllInto(categories);
  std::vector<int32_t> ids;
  for (const auto& c : categories) ids.push_back(c.second->ID);
  TTVGuide* guide = day.Guide.get();
  const TDateTime date = day.Date;
  for (int32_t id : ids) {
    if (GuideOf(date) != guide) return;
    if (CategorySettled(*guide, id)) FEvents.OnCategoryComplete(*guide, id, date);
  }
}

bool TTVGuidePool::CategorySettled(const TTVGuide& guide, int32_t categoryID) const {
  const TRecTVGuideChannelCategory* c = FChannelData.FindCategory(categoryID);
  // An unknown category counts as settled.
  return c == nullptr || ActiveChannelsSettled(*c, guide);
}

void TTVGuidePool::AnnounceComplete(TTVGuidePoolGuideData& day) {
  TTVGuide* guide = day.Guide.get();
  const TDateTime date = day.Date;
  if (FEvents.StartupProgressShowing())
    FEvents.StartupProgress("Tagesansicht wird vorbereitet...", 90, false);
  else
    Log(Format("TV-Programm: Guide verfügbar - %s", {FormatDate(date)}));
  // While the startup progress shows, progress steps at 90 and at 100 surround OnGuideComplete.
  FEvents.OnGuideComplete(*guide, date);
  if (FEvents.StartupProgressShowing()) FEvents.StartupProgress("Fenster wird geöffnet", 100, true);
}

void TTVGuidePool::MergePending() {
  for (int id : FResponses.IDs()) MergeResponse(id);
}

// A loaded channel is added to the guide and its favourites are marked; a failed download and a
// missing file are marked instead. Every category holding the channel then gets OnChannelArrived
// and, if settled, OnCategoryComplete. The day completes when Outstanding empties.
void TTVGuidePool::MergeResponse(int requestID) {
  std::unique_ptr<TTVGuidePoolResponse> response = FResponses.Take(requestID);
  if (!response) return;
  // By request ID: a removed day's guide address may belong to a new day now.
  const int index = IndexOfRequest(requestID);
  if (index >= 0) {
    TTVGuidePoolGuideData& day = *FDays[static_cast<size_t>(index)];
    TTVGuide* guide = day.Guide.get();
    const TDateTime date = day.Date;
    const std::string channelID = response->ChannelID;
    if (response->Channel) {
      // The pointer is taken before ownership moves into the guide, so favourites can still use
      // it.
      TChannel* channel = response->Channel.get();
      channel->SetDisplayName(FChannelData.ChannelDisplayName(channelID, false));
      guide->AddLoadedChannel(std::move(response->Channel));
      if (FFavourites) {
        try {
          FFavourites->MarkTelecasts(*guide, *channel, date);
        } catch (const std::exception& e) {
          Log(std::string("TV-Programm: Favoriten: ") + e.what(), 2);
        }
      }
    } else if (response->DownloadFailed) {
      guide->MarkDownloadFailed(channelID);
    } else {
      guide->MarkChannelMissing(channelID);
    }
    std::erase(day.Outstanding, requestID);
    const bool complete = day.Outstanding.empty();

    TLstTVGuideChannelCategory categories(false);
    FChannelData.Root().CategoriesWithChannel(channelID, categories);
    std::vector<int32_t> ids;
    for (int i = 0; i < categories.Count(); ++i) ids.push_back(categories.Items(i)->ID);
    for (int32_t id : ids) {
      if (GuideOf(date) != guide) break;
      FEvents.OnChannelArrived(*guide, id, channelID, date);
      if (GuideOf(date) != guide) break;
      if (CategorySettled(*guide, id)) FEvents.OnCategoryComplete(*guide, id, date);
    }
    if (complete && GuideOf(date) == guide) {
      guide->SetLoading(false);
      AnnounceComplete(day);
    }
  }
  // Runs even for a dropped response, so an idle pool always releases the deferred requests.
  if (!IsBusy()) MoveDeferredToMain();
}

void TTVGuidePool::MoveDeferredToMain() {
  if (FDeferredQueue.Count() == 0) return;
  FDeferredQueue.MoveAllTo(FMainQueue);
  WakeWorkers();
}

void TTVGuidePool::PostMoveDeferred() {
  std::weak_ptr<TTVGuidePool*> alive = FAlive;
  // Only a weak pointer is captured, so the callback does nothing once the pool is gone.
  FDispatcher.Post([alive] {
    if (auto p = alive.lock()) (*p)->MoveDeferredToMain();
  });
}

void TTVGuidePool::WorkerLoop() {
  std::weak_ptr<TTVGuidePool*> alive = FAlive;
  for (;;) {
    std::unique_ptr<TTVGuidePoolRequest> request;
    {
      std::unique_lock lock(FMainQueue.Lock());
      for (;;) {
        if (FStop) return;
        if (!FMainQueue.FItems.empty()) break;
        FWork.wait(lock);
        // Counts wakeups that found no work.
        if (!FStop && FMainQueue.FItems.empty()) ++FIdleWakeups;
      }
      request = std::move(FMainQueue.FItems.front());
      FMainQueue.FItems.pop_front();
      // Incremented under the lock, so IsBusy never sees an empty queue and zero busy workers
      // between taking a request and processing it.
      ++FBusy;
    }
    // Exactly one response and one decrement per request, whatever happens.
    auto response = std::make_unique<TTVGuidePoolResponse>();
    response->RequestID = request->ID;
    response->ChannelID = request->ChannelID;
    try {
      Process(*request, *response);
    } catch (const std::exception& e) {
      response->Channel.reset();
      TLogging::LogCurrent(Format("TV-Programm: %s (%s)", {std::string(e.what()), request->ChannelID}), llError);
    } catch (...) {
      response->Channel.reset();
    }
    if (!response->Channel && FDownloads != nullptr && request->DownloadAllowed)
      response->DownloadFailed = FDownloads->FetchFailed(request->ChannelID, request->Date);
    const int id = request->ID;
    FResponses.Append(std::move(response));
    --FBusy;
    // The merge runs through the dispatcher rather than on this worker.
    FDispatcher.Post([alive, id] {
      if (auto p = alive.lock()) (*p)->MergeResponse(id);
    });
  }
}

void TTVGuidePool::Process(const TTVGuidePoolRequest& r, TTVGuidePoolResponse& response) {
  // Thrown so the worker logs the refusal and answers with no channel.
  if (r.FileName.empty()) throw EChannelIDError("TTVGuidePool.Process: channel identifier refused");
  const bool canFetch = r.DownloadAllowed && FDownloads != nullptr && !r.URL.empty();
  bool fetched = false;
  if (canFetch) {
    // Fetched first: a day the manager has queued, or a file missing from a
    // day that holds others, unless its last fetch failed (that is told, not
    // asked of the server again and again).
    const bool missing = !FileExists(r.FileName) && FolderHoldsFileWith(ExtractFilePath(r.FileName), r.Extension) &&
                         !FDownloads->FetchFailed(r.ChannelID, r.Date);
    // When the file is not missing, a claim is made only if the manager has queued this channel
    // and day.
    fetched = FetchClaimed(r, response, !missing);
    if (response.Channel) return;
  }
  if (!FileExists(r.FileName)) return;
  const std::string pass = TTVGuideFileSettings::PassPhrase();
  response.Channel = TTVGuide::CreateNewChannel(r.FileName, r.ChannelID, pass);
  // A second fetch is tried only after an unreadable file, and only if none was fetched yet, the
  // pool is not stopping and no failure is recorded.
  if (response.Channel || !canFetch || fetched || FStop || FDownloads->FetchFailed(r.ChannelID, r.Date)) return;
  // A file that does not load counts as missing for this run; only a verified
  // download replaces it, and it is never deleted (a wrong pass phrase would
  // otherwise wipe good data).
  if (FetchClaimed(r, response, false) && !response.Channel && FileExists(r.FileName))
    response.Channel = TTVGuide::CreateNewChannel(r.FileName, r.ChannelID, pass);
}

// The result says whether anything was fetched or awaited. None returns false so the caller reads
// the disk. Busy waits for the other fetch and returns true, so the caller only reads. Any other
// claim fetches: a queued claim reports its result to the manager, and any other claim is released
// with the result.
bool TTVGuidePool::FetchClaimed(const TTVGuidePoolRequest& r, TTVGuidePoolResponse& response, bool queuedOnly) {
  const TFetchClaim claim = FDownloads->ClaimForFetch(r.ChannelID, r.Date, queuedOnly);
  if (claim == TFetchClaim::None) return false;
  if (claim == TFetchClaim::Busy) {
    // Someone else is fetching it: wait, then only read.
    FDownloads->WaitWhileInProgress(r.ChannelID, r.Date, FStop);
    return true;
  }
  const bool queued = claim == TFetchClaim::Queued;
  if (queued) FDownloads->ReportStarted(r.ChannelID, r.URL, r.Date);
  std::string error;
  bool ok = false;
  try {
    ok = FDownloads->Fetch(r.URL, r.FileName, error, FStop, &response.Channel);
  } catch (const std::exception& e) {
    error = e.what();
  }
  // Released whatever happened.
  if (!queued)
    FDownloads->ReleaseFetch(r.ChannelID, r.Date, ok);
  else if (ok)
    FDownloads->ReportSucceeded(r.ChannelID, r.URL, r.Date);
  else
    FDownloads->ReportFailed(r.ChannelID, r.URL, error, r.Date);
  // Only a successful download is queued for favourites.
  if (ok && FFavourites) FFavourites->QueueFile(r.FileName);
  // A channel is kept only when the fetch succeeded; a partial one is dropped.
  if (ok && response.Channel)
    response.Channel->SetName(r.ChannelID);  // verified as it arrived: named like a channel read from disk
  else
    response.Channel.reset();
  return true;
}
