/*
 * Runs a TV guide search on a background thread and hands hits, status and progress to the
 * user-interface thread through a dispatcher. Start clones the parameters into a TRun; its main
 * thread collects the days, builds the mask and the prefilter, and lists the channel-day files.
 * Workers then claim files through an atomic index. Each file is read through TSearchFileCache,
 * keyed by path, size and modification time, or else decrypted and inflated; it is cut to
 * candidate telecasts, parsed, and each telecast is tested. Outputs gather under TRun's lock and
 * go out in one coalesced post. A weak token stops queued posts once the run has ended.
 * RunSearchToEnd drives the same machinery until it finishes.
 */
#include "search/TVGuideSearchEngine.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "core/FileUtils.h"
#include "core/MainThread.h"
#include "core/StrUtils.h"
#include "crypt/KryptUtils.h"
#include "crypt/StreamCompression.h"
#include "guidedata/Channel.h"
#include "guidedata/ChannelDayPath.h"
#include "guidedata/TeleCastFiles.h"
#include "search/TVGuideSearchCheck.h"

std::shared_ptr<const std::string> TSearchFileCache::Find(const std::string& path, long long size,
                                                          int64_t changed) const {
  std::lock_guard<std::mutex> lock(FLock);
  const auto it = FEntries.find(path);
  // An entry counts only when size and change time both equal what the caller just read; otherwise
  // the caller reloads.
  if (it == FEntries.end() || it->second.size != size || it->second.changed != changed) return nullptr;
  return it->second.text;
}

void TSearchFileCache::Store(const std::string& path, long long size, int64_t changed,
                             std::shared_ptr<const std::string> text) {
  std::lock_guard<std::mutex> lock(FLock);
  auto it = FEntries.find(path);
  if (it != FEntries.end()) {
    // The old entry goes first, so a replacement that is too large leaves no entry for the path.
    FBytes -= it->second.text->capacity();
    FEntries.erase(it);
  }
  // A text that does not fit the budget is not stored, and no other entry is evicted. Sizes are
  // counted by capacity.
  if (FBytes + text->capacity() > FMaxBytes) return;
  FBytes += text->capacity();
  FEntries.emplace(path, TEntry{size, changed, std::move(text)});
}

size_t TSearchFileCache::Bytes() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FBytes;
}

size_t TSearchFileCache::Count() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FEntries.size();
}

void TSearchFileCache::Clear() {
  std::lock_guard<std::mutex> lock(FLock);
  FEntries.clear();
  FBytes = 0;
}

std::string SearchDayText(TDateTime day) { return FormatLongDate(day); }

namespace {

struct TWorkItem {
  TDateTime day;
  // Both indices are packed into the hit's Order.
  uint64_t dayIndex, channelIndex;
  std::string channelID;
  std::string path;
};

std::string MaskErrorText(const std::string& keywordText) {
  return "Der Suchbegriff \"" + keywordText +
         "\" ist ungültig: eine eckige Klammer \"[\" wird nicht geschlossen.";
}

// The channel identifiers of the files in a day folder, in name order.
std::vector<std::string> ChannelsInFolder(const std::string& folder, const std::string& extension) {
  std::vector<std::string> ids;
  std::error_code ec;
  // An error ends the listing quietly; a missing folder gives an empty list.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    // The name must be longer than the extension, which is then cut off to give the identifier.
    if (name.size() <= extension.size() || !EndsText(extension, name)) continue;
    ids.push_back(name.substr(0, name.size() - extension.size()));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

struct TTVGuideSeacher::TRun {
  std::unique_ptr<TTVGuideSearchParams> params;
  TSearchDataSource source;
  TDateTime today = 0;
  std::shared_ptr<TSearchFileCache> cache;
  unsigned threads = 1;
  std::atomic<bool> cancelled{false};
  // token is the only strong owner; posts hold weak copies. Once it is reset, queued posts do
  // nothing.
  std::shared_ptr<int> token = std::make_shared<int>(0);
  std::thread main;

  // What waits for the user-interface thread; one post at a time carries it.
  std::mutex lock;
  std::vector<TSearchHit> hits;
  std::string status, progress;
  // postPending marks a queued post that has not run yet; later changes ride on it.
  bool statusChanged = false, progressChanged = false, postPending = false;

  // Set on the run's thread and read on the user-interface thread after the
  // finish post (or after joining).
  std::string error;
};

TTVGuideSeacher::TTVGuideSeacher(IMainThreadDispatcher& dispatcher, TSearchEvents events,
                                 std::shared_ptr<TSearchFileCache> cache, unsigned threads)
    : FDispatcher(dispatcher), FEvents(std::move(events)), FCache(std::move(cache)) {
  // Zero means one thread per hardware thread, clamped to 1..8. A hardware count of 0 gives 1.
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  FThreads = threads;
}

TTVGuideSeacher::~TTVGuideSeacher() {
  if (!FRun) return;
  FRun->cancelled = true;
  // The token is reset before the join, so any post still queued, the final one included, does
  // nothing.
  FRun->token.reset();
  if (FRun->main.joinable()) FRun->main.join();
  FRun.reset();
}

void TTVGuideSeacher::Start(const TTVGuideSearchParams& params, TSearchDataSource source, TDateTime today) {
  // A running search is stopped and finished first, so its OnFinished comes before the new
  // OnStart.
  if (FRun) Stop(true);
  auto run = std::make_shared<TRun>();
  // The run works on a clone, and CollectDays writes its chosen dates into that clone.
  run->params = params.Clone(true);
  run->source = std::move(source);
  run->today = today;
  run->cache = FCache;
  run->threads = FThreads;
  FRun = run;
  if (FEvents.OnStart) FEvents.OnStart();

  // Everything a worker hands over goes through here.
  const std::weak_ptr<int> alive = run->token;
  TRun* r = run.get();
  // post holds run, so the TRun lives until every queued callback has run.
  auto post = [this, r, alive, run]() {
    // Called with r->lock held.
    if (r->postPending) return;
    r->postPending = true;
    FDispatcher.Post([this, alive, run] {
      if (alive.expired()) return;
      Deliver(run);
    });
  };
  auto setStatus = [r, post](const std::string& text) {
    std::lock_guard<std::mutex> lock(r->lock);
    r->status = text;
    // A new status clears the progress text. Deliver sends the progress along whenever the status
    // changed.
    r->progress.clear();
    r->statusChanged = true;
    r->progressChanged = false;
    post();
  };
  auto setProgress = [r, post](const std::string& text) {
    std::lock_guard<std::mutex> lock(r->lock);
    r->progress = text;
    r->progressChanged = true;
    post();
  };

  run->main = std::thread([this, r, alive, run, setStatus, setProgress, post] {
    std::string error;
    try {
      setStatus("Ermittle zu durchsuchende Tage...");
      std::vector<TDateTime> days =
          CollectDays(r->params->Dates, r->today, [r] { return r->cancelled.load(); }, setProgress);
      std::unique_ptr<TMaskSearch> pattern;
      try {
        pattern = BuildSearchPattern(*r->params);
      } catch (const EMaskError&) {
        // The mask error becomes a message that names the keyword text.
        throw std::runtime_error(MaskErrorText(r->params->KeywordText()));
      }
      const TSearchPreFilter filter(r->params->KeywordText(), r->params->SearchTypes);

      // The files to read, day by day in channel order.
      std::vector<TWorkItem> items;
      for (size_t d = 0; d < days.size() && !r->cancelled; ++d) {
        const std::string folder = ChannelDayFolder(r->source.DataFolder, days[d]);
        if (!DirectoryExists(folder)) continue;
        // A given ChannelIDs list is used for every day; otherwise each folder is listed.
        const std::vector<std::string> ids = r->source.ChannelIDs.empty()
                                                 ? ChannelsInFolder(folder, r->source.FileExtension)
                                                 : r->source.ChannelIDs;
        for (size_t c = 0; c < ids.size(); ++c) {
          if (!ChannelPasses(*r->params, ids[c])) continue;
          try {
            // ChannelDayFilePath throws EChannelIDError for such an identifier, and the file is
            // skipped.
            items.push_back({days[d], d, c, ids[c],
                             ChannelDayFilePath(r->source.DataFolder, days[d], ids[c], r->source.FileExtension)});
          } catch (const EChannelIDError&) {
            // A name that is no plain file name names no file of ours.
          }
        }
      }

      std::atomic<size_t> next{0};
      std::atomic<int64_t> announcedDay{-1};
      auto work = [&] {
        // Each worker has its own reader and buffers, reused from file to file.
        TTypeManagerChannel reader(std::string(), r->source.PassPhrase);
        std::string bytes, candidates, inflated;
        for (;;) {
          // fetch_add hands each item to one worker only; workers finish in no fixed order.
          const size_t i = next.fetch_add(1);
          if (i >= items.size() || r->cancelled) return;
          const TWorkItem& item = items[i];
          int64_t seen = announcedDay.load();
          // announcedDay only rises, and only the worker whose exchange raised it posts the
          // status. Example: once day 3 is announced, a worker on day 2 sees 3 and posts nothing.
          while (seen < static_cast<int64_t>(item.dayIndex) &&
                 !announcedDay.compare_exchange_weak(seen, static_cast<int64_t>(item.dayIndex))) {
          }
          if (seen < static_cast<int64_t>(item.dayIndex)) setStatus("Durchsuche " + SearchDayText(item.day));
          setProgress(item.channelID);

          struct stat st {};
          // Missing files and anything that is not a regular file are skipped.
          if (::stat(item.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
          // The modification time in nanoseconds, taken from POSIX st_mtim.
          const int64_t changed = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
          std::shared_ptr<const std::string> text;
          if (r->cache) text = r->cache->Find(item.path, st.st_size, changed);
          if (!text) {
            // Files over 64 MiB, or files that cannot be read, are skipped.
            if (!TryReadWholeFile(item.path, bytes, size_t(64) << 20)) continue;
            try {
              TKryptUtils::DecryptStreamWithHash(bytes, r->source.PassPhrase);
              inflated.clear();
              TStreamCompression::InflateTo(bytes, inflated);
            } catch (const std::exception&) {
              continue;  // a damaged file counts as missing
            }
            // Inflating into a buffer that keeps its capacity, then one copy
            // of the exact size, spares the growing and shrinking per file.
            text = std::make_shared<const std::string>(inflated);
            if (r->cache) r->cache->Store(item.path, st.st_size, changed, text);
          }
          if (r->cancelled) return;
          // Only the telecasts that may hold a hit are parsed.
          if (!filter.Candidates(*text, candidates)) continue;
          std::unique_ptr<TChannel> channel = reader.LoadStream(candidates.empty() ? *text : candidates);
          if (!channel) continue;
          TTeleCastingList& list = channel->Telecasts();
          std::vector<TSearchHit> found;
          uint64_t position = 0;
          // Extract removes the item at t, so t stays put on a hit. position still advances,
          // keeping each telecast's index in the parsed text.
          for (int t = 0; t < list.Count(); ++position) {
            if (r->cancelled) return;
            if (!MatchesTelecast(*r->params, pattern.get(), *list.Items(t))) {
              ++t;
              continue;
            }
            TSearchHit hit;
            hit.Telecast.reset(static_cast<TTeleCasting*>(list.Extract(t)));
            hit.ChannelID = item.channelID;
            hit.Day = item.day;
            // Day goes in bits 44 and up, channel in bits 20 to 43, position in bits 0 to 19.
            // Sorting by Order then gives day, channel and file order while position stays below
            // 2^20.
            hit.Order = (item.dayIndex << 44) | (item.channelIndex << 20) | position;
            found.push_back(std::move(hit));
          }
          if (!found.empty()) {
            std::lock_guard<std::mutex> lock(r->lock);
            for (auto& h : found) r->hits.push_back(std::move(h));
            // Hits from one file go into the shared list together, under one lock.
            post();
          }
        }
      };
      // A failing worker ends the run for all; its text is the run's error.
      std::mutex failLock;
      std::string failure;
      auto guarded = [&] {
        try {
          work();
        } catch (const std::exception& e) {
          std::lock_guard<std::mutex> lock(failLock);
          // Only the first failure's text is kept; setting cancelled stops the other workers.
          if (failure.empty()) failure = e.what();
          r->cancelled = true;
        }
      };
      std::vector<std::thread> helpers;
      // Helpers start only for more than one item; the run's own thread works as well.
      for (unsigned t = 1; t < r->threads && items.size() > 1; ++t) helpers.emplace_back(guarded);
      guarded();
      for (auto& h : helpers) h.join();
      if (!failure.empty()) throw std::runtime_error(failure);
    } catch (const std::exception& e) {
      error = e.what();
    }
    {
      std::lock_guard<std::mutex> lock(r->lock);
      // The error is set under the lock, because Stop reads it after joining.
      r->error = error;
    }
    // The final post skips the coalescing flag, so it is always queued.
    FDispatcher.Post([this, alive, run] {
      if (alive.expired()) return;
      Finish(run, run->error);
    });
  });
}

void TTVGuideSeacher::Deliver(const std::shared_ptr<TRun>& run) {
  std::vector<TSearchHit> hits;
  std::string status, progress;
  bool statusChanged, progressChanged;
  {
    std::lock_guard<std::mutex> lock(run->lock);
    // The swap takes the hits and leaves the run's vector empty. The cleared flags let the next
    // change post again.
    hits.swap(run->hits);
    status = run->status;
    progress = run->progress;
    statusChanged = run->statusChanged;
    progressChanged = run->progressChanged;
    run->statusChanged = run->progressChanged = run->postPending = false;
  }
  if (statusChanged && FEvents.OnStatus) FEvents.OnStatus(status);
  // The progress goes out on a status change too, so the emptied progress text reaches the user
  // interface.
  if ((progressChanged || statusChanged) && FEvents.OnProgress) FEvents.OnProgress(progress);
  if (!hits.empty() && FEvents.OnFound) FEvents.OnFound(hits);
}

void TTVGuideSeacher::Finish(const std::shared_ptr<TRun>& run, const std::string& error) {
  // A finish for a run that was already stopped or replaced is ignored.
  if (FRun != run) return;
  if (run->main.joinable()) run->main.join();
  run->token.reset();
  FRun.reset();
  // Delivering after the reset hands over the hits and status still held.
  Deliver(run);
  if (FEvents.OnFinished) FEvents.OnFinished(error);
}

void TTVGuideSeacher::Stop(bool wait) {
  if (!FRun) return;
  FRun->cancelled = true;
  // Without waiting, only cancelled is set; the finish comes later through the thread's final
  // post.
  if (!wait) return;
  std::shared_ptr<TRun> run = FRun;
  if (run->main.joinable()) run->main.join();
  std::string error;
  {
    std::lock_guard<std::mutex> lock(run->lock);
    error = run->error;
  }
  // Finish resets the token here, so the thread's own finish post finds it expired.
  Finish(run, error);
}

std::vector<TSearchHit> RunSearchToEnd(const TTVGuideSearchParams& params, const TSearchDataSource& source,
                                       TDateTime today, std::string& error, std::shared_ptr<TSearchFileCache> cache,
                                       unsigned threads) {
  TQueuedDispatcher dispatcher;
  std::vector<TSearchHit> all;
  bool finished = false;
  TSearchEvents events;
  events.OnFound = [&](std::vector<TSearchHit>& hits) {
    for (auto& h : hits) all.push_back(std::move(h));
  };
  events.OnFinished = [&](const std::string& e) {
    error = e;
    finished = true;
  };
  TTVGuideSeacher searcher(dispatcher, std::move(events), std::move(cache), threads);
  searcher.Start(params, source, today);
  while (!finished) dispatcher.WaitAndDrain(1000);
  // Workers deliver in any order, so the hits are sorted by Order.
  std::sort(all.begin(), all.end(), [](const TSearchHit& a, const TSearchHit& b) { return a.Order < b.Order; });
  return all;
}
