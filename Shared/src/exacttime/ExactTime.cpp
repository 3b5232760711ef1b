/*
 * Keeps an exact time for the process: an SNTP answer from one of two hosts pairs a UTC time with
 * a boot-clock reading, and later times add the boot-clock time elapsed since, so jumps of the
 * wall clock do not disturb them. Only one instance may exist at a time; its clocks, time-zone
 * conversion, dispatcher and clock setter come from the options, with defaults for the clocks and
 * the converter. Synchronize asks the hosts on the calling thread, while StartCheck asks on a
 * worker thread and hands the answer back through the dispatcher to CheckFinished. referenceLock_
 * guards the reference for readers on other threads.
 */
#include "exacttime/ExactTime.h"

#include <atomic>

#include "exacttime/TimeZoneUtils.h"

namespace {
constexpr size_t kMaxHostLength = 20;
constexpr int64_t kCheckSpacingMSecs = 5000;
constexpr int kMaxRunningChecks = 2;
std::atomic<TExactTime*> gInstance{nullptr};
}  // namespace

TExactTime::TExactTime(TExactTimeOptions options) : options_(std::move(options)) {
  TExactTime* expected = nullptr;
  // The compare-and-swap claims the single slot; a second constructor throws before touching any
  // state and leaves the first instance registered.
  if (!gInstance.compare_exchange_strong(expected, this)) throw std::logic_error("Objekt existiert bereits.");
  // Missing clocks and converter fall back to the real ones, so later calls never test for them.
  if (!options_.bootClock) options_.bootClock = BootMSecs;
  if (!options_.utcClock) options_.utcClock = UtcNowMSecs;
  if (!options_.utcToLocal) options_.utcToLocal = [](TDateTime utc) { return TimeZoneUtils().UtcToLocal(utc); };
  SetHosts(options_.host1, options_.host2);
}

TExactTime::~TExactTime() {
  // Expiring alive_ first makes callbacks already posted to the dispatcher skip their work;
  // cancelling then stops the workers between hosts, and every thread is joined before the slot is
  // freed.
  alive_.reset();
  cancel_.Cancel();
  for (TCheck& c : checks_)
    if (c.thread.joinable()) c.thread.join();
  gInstance = nullptr;
}

TExactTime* TExactTime::Instance() { return gInstance.load(); }

void TExactTime::SetHosts(const std::string& host1, const std::string& host2) {
  // Host names are cut to 20 characters.
  hosts_[0] = host1.substr(0, kMaxHostLength);
  hosts_[1] = host2.substr(0, kMaxHostLength);
}

// Any other index gives an empty name.
std::string TExactTime::Host(int index) const { return index == 0 || index == 1 ? hosts_[index] : std::string(); }

void TExactTime::Log(const std::string& text, int level) const {
  if (options_.log) options_.log(text, level);
}

TDateTime TExactTime::LocalClock() const { return options_.utcToLocal(UnixMSecsToDateTime(options_.utcClock())); }

int64_t TExactTime::ExactUtcMSecs() const {
  std::lock_guard<std::mutex> guard(referenceLock_);
  if (!synced_) return options_.utcClock();
  // A reference of 1000000 ms UTC taken at boot time 500 ms, read at boot time 2500 ms, gives
  // 1002000 ms.
  return reference_.utcMSecs + (options_.bootClock() - reference_.bootMSecs);
}

TDateTime TExactTime::ExactNow() const {
  {
    std::lock_guard<std::mutex> guard(referenceLock_);
    // The lock is released before ExactUtcMSecs takes it again, since std::mutex is not recursive.
    if (!synced_) return LocalClock();
  }
  return options_.utcToLocal(UnixMSecsToDateTime(ExactUtcMSecs()));
}

bool TExactTime::Synced() const {
  std::lock_guard<std::mutex> guard(referenceLock_);
  return synced_;
}

void TExactTime::SetReference(const TSntpAnswer& answer) {
  std::lock_guard<std::mutex> guard(referenceLock_);
  reference_ = answer;
  synced_ = true;
}

std::optional<TSntpAnswer> TExactTime::Ask(const std::string& host, std::string* error) const {
  TSntpOptions o;
  o.port = options_.port;
  o.timeoutMs = options_.timeoutMs;
  o.bootClock = options_.bootClock;
  o.utcClock = options_.utcClock;
  o.cancel = &cancel_;
  // Exceptions from the query become an empty result with their message in error, so callers only
  // test the optional.
  try {
    return SntpQuery(host, o, error);
  } catch (const std::exception& e) {
    if (error != nullptr) *error = e.what();
    return std::nullopt;
  }
}

bool TExactTime::Synchronize() {
  // Hosts are asked in order; the first answer wins and the later host is not asked.
  for (const std::string& host : hosts_) {
    std::string error;
    if (const auto answer = Ask(host, &error)) {
      SetReference(*answer);
      return true;
    }
    Log("Zeitserver " + host + ": " + error, 1);
  }
  return false;
}

void TExactTime::StartCheck() {
  const int64_t now = options_.bootClock();
  // Three gates: at most two checks running, starts at least 5000 ms apart on the boot clock, and
  // a dispatcher to report back through; a refused call changes nothing.
  if (running_ >= kMaxRunningChecks) return;
  if (lastCheckStart_ && now - *lastCheckStart_ < kCheckSpacingMSecs) return;
  if (options_.dispatcher == nullptr) return;
  const uint64_t id = ++nextCheckId_;
  // The worker gets copies of the host names, so SetHosts during a check does not touch what it
  // reads.
  const std::string hosts[2] = {hosts_[0], hosts_[1]};
  std::weak_ptr<int> alive = alive_;
  IMainThreadDispatcher* dispatcher = options_.dispatcher;
  checks_.push_back(TCheck{});
  TCheck& check = checks_.back();
  check.id = id;
  check.thread = std::thread([this, hosts, alive, dispatcher, id] {
    std::optional<TSntpAnswer> answer;
    for (const std::string& host : hosts) {
      if (cancel_.Cancelled()) break;
      answer = Ask(host, nullptr);
      if (answer) break;
    }
    // A cancelled check posts nothing, so CheckFinished never runs for it.
    if (cancel_.Cancelled()) return;
    dispatcher->Post([this, alive, id, answer] {
      // The weak pointer fails once the destructor has reset alive_, so a late post does not reach
      // a destroyed object.
      if (alive.lock()) CheckFinished(id, answer);
    });
  });
  ++running_;
  lastCheckStart_ = now;
}

void TExactTime::CheckFinished(uint64_t id, std::optional<TSntpAnswer> answer) {
  --running_;
  for (auto it = checks_.begin(); it != checks_.end(); ++it) {
    if (it->id != id) continue;
    // It posted this as its last step, so the join is immediate.
    if (it->thread.joinable()) it->thread.join();
    checks_.erase(it);
    break;
  }
  if (!answer) return;
  // The old time is read before the new reference goes in; the event gets the exact time before
  // and after the change and two readings of the local clock.
  const TDateTime old = ExactNow();
  SetReference(*answer);
  const TDateTime localAtReference = LocalClock();
  if (OnTimeChanged) OnTimeChanged(*this, old, ExactNow(), localAtReference, LocalClock());
}

// Each host is tried until one answer is applied; otherwise the result reflects the last host,
// scNoConnection when it gave no answer and scFailed when setting the clock failed.
uint8_t TExactTime::SetSystemClock(bool interactive) {
  uint8_t result = scFailed;
  for (const std::string& host : hosts_) {
    std::string error;
    const auto answer = Ask(host, &error);
    if (!answer) {
      Log("Zeitserver " + host + ": " + error, 1);
      result = scNoConnection;
      continue;
    }
    const int64_t boot = options_.bootClock();
    // The answer is carried forward by the boot time elapsed since it arrived, so the time set is
    // current.
    const int64_t utc = answer->utcMSecs + (boot - answer->bootMSecs);
    // The setter receives the milliseconds multiplied by 1000.
    if (options_.clockSetter != nullptr && options_.clockSetter->SetTime(utc * 1000, interactive, error)) {
      // The reference is the answer just applied; the wall clock's jump does not touch it.
      SetReference(TSntpAnswer{utc, boot});
      return scSet;
    }
    Log("Systemzeit nicht gesetzt: " + (options_.clockSetter != nullptr ? error : std::string("kein Dienst")), 2);
    result = scFailed;
  }
  return result;
}

void TExactTime::ApplyExactTime() {
  // Unlike ApplyExactTimeLater, missing preconditions throw instead of being logged.
  if (!Synced()) throw std::runtime_error("TExactTime.ApplyExactTime: no exact time yet");
  if (options_.clockSetter == nullptr) throw std::runtime_error("TExactTime.ApplyExactTime: no clock setter");
  std::string error;
  if (!options_.clockSetter->SetTime(ExactUtcMSecs() * 1000, false, error))
    throw std::runtime_error("TExactTime.ApplyExactTime: " + error);
}

void TExactTime::ApplyExactTimeLater() {
  if (!Synced() || options_.clockSetter == nullptr) {
    Log(std::string("Systemzeit nicht gesetzt: ") + (options_.clockSetter == nullptr ? "kein Dienst" : "keine genaue Zeit"), 2);
    return;
  }
  std::weak_ptr<int> alive = alive_;
  // The completion logs only failures, and only while this object still lives.
  options_.clockSetter->SetTimeLater(ExactUtcMSecs() * 1000, [this, alive](bool ok, const std::string& error) {
    if (!ok && alive.lock()) Log("Systemzeit nicht gesetzt: " + error, 2);
  });
}

void TExactTime::SetProxySettings(const TProxySettings& settings) {
  // The proxy settings have their own lock, apart from the time reference.
  std::lock_guard<std::mutex> guard(proxyLock_);
  proxy_ = settings;
}

TProxySettings TExactTime::ProxySettings() const {
  std::lock_guard<std::mutex> guard(proxyLock_);
  return proxy_;
}
