#pragma once
// The search over the stored days: worker threads walk the channel-day files
// of the data folder, test them with the matching rules and hand the hits to
// the user-interface thread in batches, so a list fills while the search runs.
//
// The controller owns its threads and joins them; workers never wait on the
// user-interface thread, they only post through IMainThreadDispatcher, and
// every posted closure holds a liveness token of its run, so a post arriving
// after Stop or after the controller is gone does nothing.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/DateTime.h"
#include "guidedata/TeleCasting.h"
#include "search/TVGuideSearchParams.h"

class IMainThreadDispatcher;

// Where the channel-day files lie and how they are keyed.
struct TSearchDataSource {
  std::string DataFolder;     // tvdata/
  std::string FileExtension;  // ".dat"
  std::string PassPhrase;
  // The channels in the order they are walked; empty: the files of each day
  // folder in name order.
  std::vector<std::string> ChannelIDs;
};

struct TSearchHit {
  std::unique_ptr<TTeleCasting> Telecast;
  std::string ChannelID;
  TDateTime Day = 0;
  // Day, channel and telecast position: sorting by it gives the order of a
  // walk by one thread.
  uint64_t Order = 0;
};

// The decoded texts of channel-day files, kept between runs of one program so
// a second search does not decrypt and inflate again. A file is known by its
// path, size and change time; the cache stops taking texts at its byte limit.
class TSearchFileCache {
 public:
  explicit TSearchFileCache(size_t maxBytes = size_t(384) << 20) : FMaxBytes(maxBytes) {}
  std::shared_ptr<const std::string> Find(const std::string& path, long long size, int64_t changed) const;
  void Store(const std::string& path, long long size, int64_t changed, std::shared_ptr<const std::string> text);
  size_t Bytes() const;
  size_t Count() const;
  void Clear();

 private:
  struct TEntry {
    long long size;
    int64_t changed;
    std::shared_ptr<const std::string> text;
  };
  mutable std::mutex FLock;
  std::unordered_map<std::string, TEntry> FEntries;
  size_t FBytes = 0;
  size_t FMaxBytes;
};

// The events of a run; all run on the user-interface thread.
struct TSearchEvents {
  std::function<void()> OnStart;
  std::function<void(const std::string&)> OnStatus;
  std::function<void(const std::string&)> OnProgress;
  // Hits in batches; the receiver takes the telecasts.
  std::function<void(std::vector<TSearchHit>&)> OnFound;
  // The run ended: completed, cancelled or with an error (German text, empty
  // when none).
  std::function<void(const std::string& error)> OnFinished;
};

class TTVGuideSeacher {
 public:
  // `threads` 0: one per processor, at most 8.
  TTVGuideSeacher(IMainThreadDispatcher& dispatcher, TSearchEvents events,
                  std::shared_ptr<TSearchFileCache> cache = nullptr, unsigned threads = 0);
  // Stops and joins a running search; its later posts do nothing.
  ~TTVGuideSeacher();
  TTVGuideSeacher(const TTVGuideSeacher&) = delete;
  TTVGuideSeacher& operator=(const TTVGuideSeacher&) = delete;

  // Starts a run on a private copy of `params` (the caller's object is never
  // changed). A running search is stopped first. OnStart runs at once.
  void Start(const TTVGuideSearchParams& params, TSearchDataSource source, TDateTime today);
  // Cancels the run. With `wait` the threads are joined before it returns
  // (they never wait on this thread, so joining cannot hang) and OnFinished
  // has run; without, OnFinished comes later through the dispatcher.
  void Stop(bool wait);
  bool Running() const { return FRun != nullptr; }
  unsigned ThreadCount() const { return FThreads; }

 private:
  struct TRun;
  void Finish(const std::shared_ptr<TRun>& run, const std::string& error);
  void Deliver(const std::shared_ptr<TRun>& run);

  IMainThreadDispatcher& FDispatcher;
  TSearchEvents FEvents;
  std::shared_ptr<TSearchFileCache> FCache;
  unsigned FThreads;
  std::shared_ptr<TRun> FRun;
};

// The long date of the status text: "Montag, 14. Dezember 2026".
std::string SearchDayText(TDateTime day);

// Runs a whole search on the calling thread's behalf and returns the hits in
// walk order (the command-line tool and tests); `error` gets the German text
// of a failed run.
std::vector<TSearchHit> RunSearchToEnd(const TTVGuideSearchParams& params, const TSearchDataSource& source,
                                       TDateTime today, std::string& error,
                                       std::shared_ptr<TSearchFileCache> cache = nullptr, unsigned threads = 0);
