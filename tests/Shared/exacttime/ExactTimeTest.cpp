/*
 * Tests the exact-time service against a fake SNTP server on loopback, with fake boot and wall
 * clocks, a dispatcher that holds posted closures, and a clock setter that records its calls. Each
 * test builds a TFixture, takes options from it and constructs one TExactTime; the fixture's
 * atomics let a test move either clock between calls. Background checks post their result to the
 * dispatcher, so a test waits for the post with WaitFor and applies it with RunAll on its own
 * thread. Expected readings are UTC plus one hour throughout, matching the fixture's utcToLocal.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "exacttime/ExactTime.h"
#include "exacttime/FakeSntpServer.h"
#include "exacttime/ScopedZone.h"
#include "exacttime/TimeZoneInfo.h"
#include "exacttime/TimeZoneUtils.h"

namespace {

// The server is two minutes ahead of the fake wall clock, so a synced reading is visibly different
// from an unsynced one.
const int64_t kServerTime = DateTimeToUnixMSecs(EncodeDateTime(2026, 6, 1, 12, 0, 0));
const int64_t kLocalTime = DateTimeToUnixMSecs(EncodeDateTime(2026, 6, 1, 11, 58, 0));

// Keeps posted closures until the test runs them; tells when one arrived.
class TRecordingDispatcher : public IMainThreadDispatcher {
 public:
  // Closures are only stored, never run here; a test can therefore check the state before and
  // after a result is applied.
  void Post(std::function<void()> fn) override {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.push_back(std::move(fn));
    cv_.notify_all();
  }
  // Runs the closure on the calling thread at once, so code that waits for the main thread never
  // blocks in these tests.
  void InvokeAndWait(const std::function<void()>& fn) override { fn(); }
  // Waits (at most 10 s) until `n` closures are queued.
  size_t WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(lock_);
    // Returns the count reached, which may be below `n` if ten seconds pass; callers compare it
    // with `n` to detect that.
    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return queue_.size() >= n; });
    return queue_.size();
  }
  void RunAll() {
    std::deque<std::function<void()>> q;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Swapping under the lock and running outside it lets a closure call Post again without
      // blocking on the non-recursive lock_.
      q.swap(queue_);
    }
    for (auto& fn : q) fn();
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
};

class TFakeClockSetter : public IClockSetter {
 public:
  // Every call is recorded whether it fails or not; on failure the error text is filled and false
  // returned.
  bool SetTime(int64_t usec, bool interactive, std::string& error) override {
    calls.push_back({usec, interactive});
    if (!succeed) error = "Automatic time synchronization is enabled";
    return succeed;
  }
  struct TCall {
    int64_t usec;
    bool interactive;
  };
  std::vector<TCall> calls;
  bool succeed = true;
};

struct TFixture {
  // Starts at 100000 ms and moves only when a test adds to it; atomic because the fake server's
  // thread may add to it through Answer while the service reads it.
  std::atomic<int64_t> boot{100000};
  std::atomic<int64_t> utc{kLocalTime};
  TRecordingDispatcher dispatcher;
  TFakeClockSetter setter;
  std::vector<std::string> logged;

  TExactTimeOptions Options(uint16_t port, const std::string& host1 = "127.0.0.1",
                            const std::string& host2 = "127.0.0.1") {
    TExactTimeOptions o;
    o.dispatcher = &dispatcher;
    o.clockSetter = &setter;
    o.host1 = host1;
    o.host2 = host2;
    o.port = port;
    // One minute by default; tests expecting silence lower it so they finish quickly, and
    // StartCheckLimits relies on destruction cancelling waits this long.
    o.timeoutMs = 60000;
    // The clock and log lambdas capture the fixture, so it must outlive any TExactTime built from
    // these options; each test declares the fixture first.
    o.bootClock = [this] { return boot.load(); };
    o.utcClock = [this] { return utc.load(); };
    o.utcToLocal = [](TDateTime x) { return x + kOneHour; };  // a fixed zone an hour east
    o.log = [this](const std::string& text, int) { logged.push_back(text); };
    return o;
  }
};

// The reading the service should give: a Unix millisecond time converted and shifted by the same
// hour as the fixture's utcToLocal.
TDateTime Local(int64_t utcMSecs) { return UnixMSecsToDateTime(utcMSecs) + kOneHour; }

// With a boot pointer, the script adds `delay` to the boot clock before replying, so the exchange
// appears to take `delay` milliseconds.
TFakeSntpServer::TScript Answer(int64_t time, std::atomic<int64_t>* boot = nullptr, int64_t delay = 0) {
  return [=](const uint8_t* req, size_t) {
    if (boot != nullptr) *boot += delay;
    return std::vector<TFakeReply>{{MakeSntpReply(req, time)}};
  };
}

TFakeSntpServer::TScript Silent() {
  return [](const uint8_t*, size_t) { return std::vector<TFakeReply>{}; };
}

TEST(ExactTime, OnlyOneInstanceAtATime) {
  TFixture f;
  {
    TExactTime first(f.Options(123));
    EXPECT_EQ(TExactTime::Instance(), &first);
    try {
      // A second instance while one exists must throw, and the first must stay registered
      // afterwards.
      TExactTime second(f.Options(123));
      FAIL() << "a second instance was made";
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), "Objekt existiert bereits.");
    }
    EXPECT_EQ(TExactTime::Instance(), &first);
  }
  EXPECT_EQ(TExactTime::Instance(), nullptr);
  // Host names are cut to twenty characters, as "a-host-name-of-thirt" shows; short names are kept
  // whole.
  TExactTime again(f.Options(123, "a-host-name-of-thirty-chars.org", "b"));
  EXPECT_EQ(again.Host(0), "a-host-name-of-thirt");
  EXPECT_EQ(again.Host(1), "b");
}

TEST(ExactTime, UnsyncedItIsTheLocalClock) {
  TFixture f;
  TExactTime exact(f.Options(123));
  EXPECT_FALSE(exact.Synced());
  // Unsynced, ExactNow follows the wall clock: adding 1000 ms to utc moves the reading by exactly
  // 1000 ms.
  EXPECT_TRUE(SameDateTime(exact.ExactNow(), Local(kLocalTime)));
  f.utc += 1000;
  EXPECT_TRUE(SameDateTime(exact.ExactNow(), Local(kLocalTime + 1000)));
}

TEST(ExactTime, SynchronizeKeepsTheAnswerAsReferenceOnTheBootClock) {
  TFixture f;
  TFakeSntpServer server(Answer(kServerTime));
  // Host 1 refuses (nothing listens on 127.0.0.2), host 2 answers.
  TExactTime exact(f.Options(server.Port(), "127.0.0.2", "127.0.0.1"));
  ASSERT_TRUE(exact.Synchronize());
  // The answer is tied to boot time 100000; afterwards the hour added to utc is ignored and only
  // the 2500 ms of boot time counts, giving kServerTime + 2500.
  EXPECT_TRUE(SameDateTime(exact.ExactNow(), Local(kServerTime)));
  // The wall clock may jump; the exact time follows the boot clock alone.
  f.utc += 3600000;
  f.boot += 2500;
  EXPECT_TRUE(SameDateTime(exact.ExactNow(), Local(kServerTime + 2500)));
  EXPECT_EQ(exact.ExactUtcMSecs(), kServerTime + 2500);
}

TEST(ExactTime, SynchronizeWithoutAnswerStaysUnsynced) {
  TFixture f;
  TFakeSntpServer server(Silent());
  TExactTimeOptions o = f.Options(server.Port(), "127.0.0.2", "127.0.0.1");
  o.timeoutMs = 200;
  TExactTime exact(o);
  EXPECT_FALSE(exact.Synchronize());
  EXPECT_FALSE(exact.Synced());
  // Two log lines are expected, one for each host that gave no answer.
  EXPECT_EQ(f.logged.size(), 2u);
}

TEST(ExactTime, ACheckReportsThroughOnTimeChangedOnTheMainThread) {
  TFixture f;
  TFakeSntpServer server(Answer(kServerTime));
  TExactTime exact(f.Options(server.Port()));
  int calls = 0;
  exact.OnTimeChanged = [&](TExactTime& sender, TDateTime oldExact, TDateTime newExact, TDateTime atReference,
                            TDateTime now) {
    ++calls;
    EXPECT_EQ(&sender, &exact);
    // No boot time passes before the result runs, so the old reading, the reference and now all
    // equal the unsynced reading, while the new one is the server's.
    EXPECT_TRUE(SameDateTime(oldExact, Local(kLocalTime)));
    EXPECT_TRUE(SameDateTime(newExact, Local(kServerTime)));
    EXPECT_TRUE(SameDateTime(atReference, Local(kLocalTime)));
    EXPECT_TRUE(SameDateTime(now, Local(kLocalTime)));
  };
  exact.StartCheck();
  EXPECT_EQ(exact.RunningChecks(), 1);
  ASSERT_EQ(f.dispatcher.WaitFor(1), 1u);
  EXPECT_FALSE(exact.Synced());  // nothing changes before the main thread runs it
  f.dispatcher.RunAll();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(exact.RunningChecks(), 0);
  EXPECT_TRUE(exact.Synced());
}

TEST(ExactTime, StartCheckLimits) {
  TFixture f;
  // The spacing is measured across the point where a 32-bit tick count wraps.
  f.boot = (int64_t(1) << 32) - 2000;
  TFakeSntpServer server(Silent());
  TExactTime exact(f.Options(server.Port()));
  exact.StartCheck();
  f.boot += 4999;
  // 4999 ms after the first start is too soon; the next millisecond reaches 5000 and the second
  // check is allowed.
  exact.StartCheck();  // within five seconds: nothing
  EXPECT_EQ(exact.RunningChecks(), 1);
  f.boot += 1;
  exact.StartCheck();
  EXPECT_EQ(exact.RunningChecks(), 2);
  f.boot += 60000;
  // The spacing is met, but two checks already run, so a third is refused.
  exact.StartCheck();  // two running: nothing
  EXPECT_EQ(exact.RunningChecks(), 2);
  // Both running checks must have reached the server before the scope ends.
  EXPECT_EQ(server.WaitForRequests(2), 2);
  // Leaving the scope while both wait a minute on a silent server returns at
  // once: their waits are cancelled and they are joined.
}

TEST(ExactTime, UncheckedRepliesNeverSetTheClock) {
  TFixture f;
  TFakeSntpServer server([](const uint8_t* req, size_t) {
    std::vector<uint8_t> wrongOriginate = MakeSntpReply(req, kServerTime);
    // Byte 30 lies in the originate timestamp (bytes 24 to 31), so the echo no longer matches the
    // request.
    wrongOriginate[30] ^= 0x40;
    std::vector<uint8_t> unsynchronized = MakeSntpReply(req, kServerTime);
    // Sets both leap-indicator bits, the value an unsynchronized server sends.
    unsynchronized[0] |= 0xC0;
    // The only unspoiled reply comes from the server's second socket, so no reply here is
    // acceptable and the set ends with no connection after 200 ms.
    return std::vector<TFakeReply>{{wrongOriginate}, {unsynchronized}, {MakeSntpReply(req, kServerTime), true}};
  });
  TExactTimeOptions o = f.Options(server.Port());
  o.timeoutMs = 200;
  TExactTime exact(o);
  EXPECT_EQ(exact.SetSystemClock(), scNoConnection);
  EXPECT_TRUE(f.setter.calls.empty());
  EXPECT_FALSE(exact.Synced());
}

TEST(ExactTime, AZoneChangeNeedsNoNewQuery) {
  TScopedZone zone("Europe/Berlin");
  TFixture f;
  std::atomic<int64_t> zoneBoot{0};
  TTimeZoneUtils utils([&] { return zoneBoot.load(); });
  TFakeSntpServer server(Answer(kServerTime));
  TExactTimeOptions o = f.Options(server.Port());
  o.utcToLocal = [&](TDateTime utc) { return utils.UtcToLocal(utc); };
  TExactTime exact(o);
  ASSERT_TRUE(exact.Synchronize());
  // Berlin in June is UTC+2.
  EXPECT_TRUE(SameDateTime(exact.ExactNow(), UnixMSecsToDateTime(kServerTime) + 2 * kOneHour));
  ::setenv("TZ", "Asia/Tokyo", 1);
  // Just over five seconds on the zone utility's own boot clock, enough for it to read the zone
  // again, as NoticesAZoneChangeAtMostEveryFiveSeconds shows.
  zoneBoot += 5001;
  EXPECT_TRUE(SameDateTime(exact.ExactNow(), UnixMSecsToDateTime(kServerTime) + 9 * kOneHour));
  EXPECT_EQ(server.WaitForRequests(1), 1);  // the conversion asked no server
}

TEST(ExactTime, AResultArrivingAfterTheServiceIsGoneDoesNothing) {
  TFixture f;
  TFakeSntpServer server(Answer(kServerTime));
  int calls = 0;
  {
    // The service is destroyed while its result still waits in the dispatcher; running the closure
    // afterwards must not reach OnTimeChanged.
    TExactTime exact(f.Options(server.Port()));
    exact.OnTimeChanged = [&](TExactTime&, TDateTime, TDateTime, TDateTime, TDateTime) { ++calls; };
    exact.StartCheck();
    ASSERT_EQ(f.dispatcher.WaitFor(1), 1u);
  }
  f.dispatcher.RunAll();
  EXPECT_EQ(calls, 0);
}

struct TSetCase {
  const char* name;
  const char* host1;
  const char* host2;
  bool setterSucceeds;
  uint8_t result;
  size_t setterCalls;
};

class TSetSystemClock : public ::testing::TestWithParam<TSetCase> {};

TEST_P(TSetSystemClock, Results) {
  const TSetCase& c = GetParam();
  TFixture f;
  f.setter.succeed = c.setterSucceeds;
  // The query takes 2 s of the boot clock; the time set is the one at its end.
  TFakeSntpServer server(Answer(kServerTime, &f.boot, 2000));
  TExactTime exact(f.Options(server.Port(), c.host1, c.host2));
  EXPECT_EQ(exact.SetSystemClock(), c.result) << c.name;
  EXPECT_EQ(f.setter.calls.size(), c.setterCalls) << c.name;
  if (c.result == scSet) {
    ASSERT_EQ(f.setter.calls.size(), 1u);
    // The setter takes microseconds, hence the factor of 1000.
    EXPECT_EQ(f.setter.calls[0].usec, (kServerTime + 1000) * 1000);
    EXPECT_FALSE(f.setter.calls[0].interactive);
    // The wall clock now reads the set time; the exact time must not lag behind it.
    f.utc = kServerTime + 1000;
    EXPECT_TRUE(SameDateTime(exact.ExactNow(), Local(kServerTime + 1000)));
    f.boot += 500;
    EXPECT_TRUE(SameDateTime(exact.ExactNow(), Local(kServerTime + 1500)));
  } else {
    EXPECT_FALSE(exact.Synced()) << c.name;
  }
}

// The result reflects the last host tried: a reachable host whose set fails gives scFailed, an
// unreachable one scNoConnection, and host 2 is tried only when host 1 did not set the clock.
INSTANTIATE_TEST_SUITE_P(
    Table, TSetSystemClock,
    ::testing::Values(TSetCase{"set by host 1", "127.0.0.1", "127.0.0.2", true, scSet, 1},
                      TSetCase{"set by host 2", "127.0.0.2", "127.0.0.1", true, scSet, 1},
                      TSetCase{"host 1 not set, host 2 unreachable", "127.0.0.1", "127.0.0.2", false,
                               scNoConnection, 1},
                      TSetCase{"host 1 unreachable, host 2 not set", "127.0.0.2", "127.0.0.1", false, scFailed, 1},
                      TSetCase{"both unreachable", "127.0.0.2", "127.0.0.2", true, scNoConnection, 0},
                      TSetCase{"both not set", "127.0.0.1", "127.0.0.1", false, scFailed, 2}));

TEST(ExactTime, SetSystemClockAsksInteractivelyOnlyWhenTold) {
  TFixture f;
  TFakeSntpServer server(Answer(kServerTime));
  TExactTime exact(f.Options(server.Port()));
  EXPECT_EQ(exact.SetSystemClock(true), scSet);
  ASSERT_EQ(f.setter.calls.size(), 1u);
  EXPECT_TRUE(f.setter.calls[0].interactive);
}

TEST(ExactTime, ApplyExactTimeSetsTheClockFromTheReference) {
  TFixture f;
  TFakeSntpServer server(Answer(kServerTime));
  TExactTime exact(f.Options(server.Port()));
  // Before any synchronization there is no reference, so applying throws and the setter is never
  // called.
  EXPECT_THROW(exact.ApplyExactTime(), std::runtime_error);  // nothing known yet
  EXPECT_TRUE(f.setter.calls.empty());
  ASSERT_TRUE(exact.Synchronize());
  f.boot += 700;
  exact.ApplyExactTime();
  ASSERT_EQ(f.setter.calls.size(), 1u);
  // 700 ms of boot time after the sync gives kServerTime + 700, in microseconds.
  EXPECT_EQ(f.setter.calls[0].usec, (kServerTime + 700) * 1000);
  EXPECT_FALSE(f.setter.calls[0].interactive);
  f.setter.succeed = false;
  // A setter that fails also makes ApplyExactTime throw.
  EXPECT_THROW(exact.ApplyExactTime(), std::runtime_error);
}

TEST(ExactTime, KeepsACopyOfTheProxySettings) {
  TFixture f;
  TExactTime exact(f.Options(123));
  TProxySettings p;
  p.UsesProxy = true;
  p.Server = "proxy.example";
  p.Port = 3128;
  exact.SetProxySettings(p);
  // Changing the caller's struct afterwards must not reach the copy held by the service.
  p.Server = "changed";
  EXPECT_EQ(exact.ProxySettings().Server, "proxy.example");
  EXPECT_EQ(exact.ProxySettings().Port, 3128);
}

}  // namespace
