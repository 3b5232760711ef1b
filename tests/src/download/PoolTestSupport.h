/*
 * Builds real, protected channel files on disk and scripts the two collaborators a guide pool
 * works with, so tests can drive a pool or handler without a network. ChannelBytes serialises a
 * generated telecast list and protects it with kTestPass. WriteLocalChannel and
 * TScriptedDownloads::Fetch both store such bytes atomically at the channel-day path, so a "local"
 * file and a "downloaded" one are alike. TCountingDispatcher and the condition variable in
 * TScriptedDownloads let a test block, for at most 20 seconds, until enough work is posted or
 * enough fetches are in progress. TPoolEventLog turns pool callbacks into text lines a test can
 * compare.
 */
#pragma once
// Fixtures shared by the pool and handler tests: a data folder, channel data,
// channel files, a recording handler side and a scripted download side.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "core/MainThread.h"
#include "download/TVGuidePool.h"
#include "guidedata/ChannelDayPath.h"
#include "guidedata/TeleCastFiles.h"
#include "support/TestHelpers.h"

// The same phrase protects the generated text in ChannelBytes and checks it in
// TScriptedDownloads::Fetch; bytes protected with any other phrase are refused there as "damaged".
inline constexpr const char* kTestPass = "pool-test-pass";

// A fresh folder, removed at the end.
class TPoolTempFolder {
 public:
  TPoolTempFolder() { MakeTestFolder("quovix-pool-", FPath); }
  ~TPoolTempFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(FPath, ec);
  }
  std::string Path() const { return FPath.string(); }

 private:
  std::filesystem::path FPath;
};

// The protected bytes of a channel day with `count` telecasts.
inline std::string ChannelBytes(const std::string& id, TDateTime day, int count = 3) {
  TTeleCastingList list;
  // Telecast i starts i hours after kTVDayStart on the day and lasts 60 minutes; with the default
  // count of 3 this gives back-to-back slots with aids "ID-0", "ID-1" and "ID-2".
  for (int i = 0; i < count; ++i) {
    auto t = std::make_unique<TTeleCasting>();
    t->SetAid(id + "-" + std::to_string(i));
    t->SetSender(id);
    t->SetZeit(DateOf(day) + kTVDayStart + i * kOneHour);
    t->SetDauerMin(60);
    t->SetTitel("Sendung " + std::to_string(i));
    list.Add(std::move(t));
  }
  TTeleCastsSaver saver;
  std::string text = saver.SaveToString(list, DateOf(day), id);
  // Protection runs on the saved text, so the result is exactly what LoadProtected in Fetch
  // checks.
  ProtectChannelText(text, kTestPass);
  return text;
}

inline void WriteLocalChannel(const std::string& dataFolder, const std::string& id, TDateTime day) {
  const std::string path = ChannelDayFilePath(dataFolder, day, id, ".dat");
  // The day folder may not exist yet, so it is created before the atomic write.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteFileAtomic(path, ChannelBytes(id, day));
}

// Adds a category with its channels to the channel data.
inline void AddCategory(TTVGuideChannelData& data, int32_t id, const std::vector<std::string>& channels) {
  auto c = std::make_unique<TRecTVGuideChannelCategory>();
  c->ID = id;
  c->NAME = "Kategorie " + std::to_string(id);
  for (const auto& ch : channels) {
    auto r = std::make_unique<TRecTVGuideChannel>();
    r->ID = ch;
    // Display names are the ID plus " TV"; the handler tests expect this form in their question
    // texts, such as "LEER1 TV".
    r->NAME = ch + " TV";
    c->channels.Add(std::move(r));
  }
  data.Root().Add(std::move(c));
}

// Posts are counted so a test can wait for work without draining it.
class TCountingDispatcher : public TQueuedDispatcher {
 public:
  void Post(std::function<void()> fn) override {
    // The function is queued before the count goes up, so a waiter woken by WaitPosted always
    // finds the work in the queue.
    TQueuedDispatcher::Post(std::move(fn));
    {
      std::lock_guard lock(FLock);
      ++FPosted;
    }
    FCv.notify_all();
  }
  // Waits until at least `n` posts were made in all (bounded).
  bool WaitPosted(size_t n) {
    std::unique_lock lock(FLock);
    // Gives false after 20 seconds instead of hanging the test.
    return FCv.wait_for(lock, std::chrono::seconds(20), [&] { return FPosted >= n; });
  }

 private:
  std::mutex FLock;
  std::condition_variable FCv;
  size_t FPosted = 0;
};

// Records each pool callback as a line; onComplete runs after the completion is recorded, so a
// test can act from inside the callback and already see it in `completed`.
struct TPoolEventLog : ITVGuidePoolEvents {
  std::vector<std::string> lines;
  std::vector<TDateTime> completed;
  std::vector<TTVGuide*> removed;
  std::function<void(TTVGuide&, TDateTime)> onComplete;
  void OnGuideCreated(TTVGuide&, TDateTime d) override { lines.push_back("created " + FormatDate(d)); }
  void OnChannelArrived(TTVGuide&, int32_t c, const std::string& id, TDateTime d) override {
    lines.push_back("arrived " + std::to_string(c) + " " + id + " " + FormatDate(d));
  }
  void OnCategoryComplete(TTVGuide&, int32_t c, TDateTime d) override {
    lines.push_back("category " + std::to_string(c) + " " + FormatDate(d));
  }
  void OnGuideComplete(TTVGuide& g, TDateTime d) override {
    completed.push_back(d);
    lines.push_back("complete " + FormatDate(d));
    if (onComplete) onComplete(g, d);
  }
  void OnGuideRemoved(TTVGuide& g) override { removed.push_back(&g); }
  bool IsComplete(TDateTime d) const {
    // Comparing DateOf lets a completion stamped with a time of day still match the plain date
    // asked for.
    for (TDateTime c : completed)
      if (DateOf(c) == DateOf(d)) return true;
    return false;
  }
};

// The download side: a set of pending channel-days and files "on the server".
class TScriptedDownloads : public ITVGuidePoolDownloads {
 public:
  std::string dataFolder;
  std::map<std::string, std::string> server;  // url -> bytes
  std::set<std::string> pending;               // "ID|day"
  bool hang = false;

  static std::string Key(const std::string& id, TDateTime d) { return id + "|" + FormatDate(d); }
  // A pending key is claimed once: it is erased and reported Queued, so a second claim for the
  // same day falls through. With queuedOnly a day not pending gives None; otherwise the claim is
  // Taken and counted.
  TFetchClaim ClaimForFetch(const std::string& id, TDateTime date, bool queuedOnly) override {
    std::lock_guard lock(FLock);
    auto it = pending.find(Key(id, date));
    if (it != pending.end()) {
      pending.erase(it);
      return TFetchClaim::Queued;
    }
    if (queuedOnly) return TFetchClaim::None;
    ++taken;
    return TFetchClaim::Taken;
  }
  void ReleaseFetch(const std::string&, TDateTime, bool) override {
    std::lock_guard lock(FLock);
    ++released;
  }
  // Both counters are changed only under FLock.
  int taken = 0, released = 0;
  void WaitWhileInProgress(const std::string&, TDateTime, const std::atomic<bool>&) override {}
  void StopWaiting() override {
    {
      std::lock_guard lock(FLock);
      FStopped = true;
    }
    FCv.notify_all();
  }
  bool Fetch(const std::string& url, const std::string& fileName, std::string& error, const std::atomic<bool>&,
             std::unique_ptr<TChannel>* = nullptr) override {
    std::unique_lock lock(FLock);
    ++fetchCount[url];
    // getpriority with the kernel thread ID from SYS_gettid reads the nice value of the calling
    // thread, so tests can check the priority of the pool's workers.
    fetchNice.insert(::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))));
    ++FInFetch;
    FCv.notify_all();
    // FStopped is never reset, so after StopWaiting every later fetch fails with "abgebrochen"
    // too, hanging or not.
    if (hang) FCv.wait(lock, [&] { return FStopped; });
    --FInFetch;
    if (FStopped) {
      error = "abgebrochen";
      return false;
    }
    auto it = server.find(url);
    if (it == server.end()) {
      error = "404";
      return false;
    }
    // The bytes are loaded with kTestPass before writing, so a damaged server entry never reaches
    // the data folder.
    TTypeManagerChannel check(std::string(), kTestPass);
    if (!check.LoadProtected(it->second)) {
      error = "damaged";
      return false;
    }
    std::filesystem::create_directories(std::filesystem::path(fileName).parent_path());
    WriteFileAtomic(fileName, it->second);
    return true;
  }
  void ReportStarted(const std::string& id, const std::string&, TDateTime) override { Note("started " + id); }
  void ReportSucceeded(const std::string& id, const std::string&, TDateTime) override { Note("ok " + id); }
  void ReportFailed(const std::string& id, const std::string&, const std::string& e, TDateTime) override {
    Note("failed " + id + " " + e);
  }
  void Note(const std::string& s) {
    std::lock_guard lock(FLock);
    notes.push_back(s);
  }
  bool WaitInFetch(int n) {
    std::unique_lock lock(FLock);
    // Counts fetches inside Fetch right now; with `hang` set, WaitInFetch(2) returns once two
    // workers are blocked at the same time.
    return FCv.wait_for(lock, std::chrono::seconds(20), [&] { return FInFetch >= n; });
  }
  int FetchCount(const std::string& url) {
    std::lock_guard lock(FLock);
    // operator[] adds a zero entry for an unknown URL, so a URL never fetched reads as 0.
    return fetchCount[url];
  }
  std::vector<std::string> notes;
  // The nice values of the worker threads that fetched.
  std::set<int> fetchNice;

 private:
  std::mutex FLock;
  std::condition_variable FCv;
  bool FStopped = false;
  int FInFetch = 0;
  std::map<std::string, int> fetchCount;
};
