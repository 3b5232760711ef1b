/*
 * Tests the SNTP client: the time it derives from a reply, which replies it rejects, how it fails
 * on silence, refusal and cancellation, and how it places 32-bit NTP seconds in the right era.
 * Queries go to TFakeSntpServer on loopback, with a fixed wall clock and, where timing matters, a
 * boot clock that the server script advances to simulate the round trip.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "exacttime/FakeSntpServer.h"
#include "exacttime/Sntp.h"
#include "exacttime/TimeZoneInfo.h"

namespace {

const int64_t kServerTime = DateTimeToUnixMSecs(EncodeDateTime(2026, 6, 1, 12, 0, 0, 500));
// Far from the real answer, so any accepted spoofed reply would show in the result.
const int64_t kSpoofTime = DateTimeToUnixMSecs(EncodeDateTime(2035, 1, 1, 0, 0));
const int64_t kLocalTime = DateTimeToUnixMSecs(EncodeDateTime(2026, 6, 1, 11, 58));

TSntpOptions Options(uint16_t port, int timeoutMs, std::atomic<int64_t>* boot = nullptr) {
  TSntpOptions o;
  o.port = port;
  o.timeoutMs = timeoutMs;
  o.utcClock = [] { return kLocalTime; };
  if (boot != nullptr) o.bootClock = [boot] { return boot->load(); };
  return o;
}

TEST(Sntp, AValidReplyGivesTheServersTimePlusHalfTheRoundTrip) {
  std::atomic<int64_t> boot{1000};
  TFakeSntpServer server([&](const uint8_t* req, size_t size) {
    EXPECT_EQ(size, kSntpPacketSize);
    EXPECT_EQ(req[0], (4 << 3) | 3);  // version 4, client
    // The boot clock moves 300 ms during the exchange, so the answer is kServerTime + 150 and the
    // reference boot time is the value at receipt, 1300.
    boot += 300;                      // the way there and back
    return std::vector<TFakeReply>{{MakeSntpReply(req, kServerTime)}};
  });
  const auto answer = SntpQuery("127.0.0.1", Options(server.Port(), 10000, &boot));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->utcMSecs, kServerTime + 150);
  EXPECT_EQ(answer->bootMSecs, 1300);
}

struct TSpoof {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> spoil;
  bool fromOtherPort = false;
};

class TSpoofedReplies : public ::testing::TestWithParam<TSpoof> {};

// The spoiled reply comes first; only the valid one after it may count.
TEST_P(TSpoofedReplies, AreIgnored) {
  const TSpoof& spoof = GetParam();
  TFakeSntpServer server([&](const uint8_t* req, size_t) {
    std::vector<uint8_t> bad = MakeSntpReply(req, kSpoofTime);
    spoof.spoil(bad);
    return std::vector<TFakeReply>{{bad, spoof.fromOtherPort}, {MakeSntpReply(req, kServerTime)}};
  });
  std::atomic<int64_t> boot{5};
  const auto answer = SntpQuery("127.0.0.1", Options(server.Port(), 10000, &boot));
  ASSERT_TRUE(answer.has_value()) << spoof.name;
  EXPECT_EQ(answer->utcMSecs, kServerTime) << spoof.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TSpoofedReplies,
    ::testing::Values(TSpoof{"wrong originate", [](auto& p) { p[31] ^= 1; }},
                      TSpoof{"mode 3", [](auto& p) { p[0] = (p[0] & ~7) | 3; }},
                      TSpoof{"mode 5", [](auto& p) { p[0] = (p[0] & ~7) | 5; }},
                      TSpoof{"version 0", [](auto& p) { p[0] = p[0] & ~(7 << 3); }},
                      TSpoof{"version 5", [](auto& p) { p[0] = (p[0] & ~(7 << 3)) | (5 << 3); }},
                      TSpoof{"stratum 0", [](auto& p) { p[1] = 0; }},
                      TSpoof{"stratum 16", [](auto& p) { p[1] = 16; }},
                      TSpoof{"leap 3", [](auto& p) { p[0] |= 0xC0; }},
                      TSpoof{"47 bytes", [](auto& p) { p.resize(47); }},
                      TSpoof{"transmit 0", [](auto& p) { std::fill(p.begin() + 40, p.end(), 0); }},
                      TSpoof{"another port", [](auto&) {}, true}),
    [](const auto& info) {
      // gtest parameter names allow only letters, digits and underscores, so spaces become
      // underscores.
      std::string n = info.param.name;
      for (char& c : n)
        if (c == ' ') c = '_';
      return n;
    });

TEST(Sntp, ChecksEachFieldOfTheReply) {
  uint8_t req[kSntpPacketSize] = {};
  WriteNtpTimestamp(req + 40, 0x1234567890ABCDEFULL);
  auto check = [&](const std::function<void(std::vector<uint8_t>&)>& spoil) {
    std::vector<uint8_t> p = MakeSntpReply(req, kServerTime);
    spoil(p);
    return CheckSntpReply(p.data(), p.size(), 0x1234567890ABCDEFULL);
  };
  // Version 1, stratum 15 and a longer packet are still accepted, while each spoiled field gives
  // its own code; with no data at all the check reports TooShort.
  EXPECT_EQ(check([](auto&) {}), TSntpCheck::Ok);
  EXPECT_EQ(check([](auto& p) { p[0] = (1 << 3) | 4; }), TSntpCheck::Ok);  // version 1
  EXPECT_EQ(check([](auto& p) { p[1] = 15; }), TSntpCheck::Ok);
  EXPECT_EQ(check([](auto& p) { p.push_back(0); }), TSntpCheck::Ok);  // with an extension field
  EXPECT_EQ(check([](auto& p) { p.resize(47); }), TSntpCheck::TooShort);
  // Byte 24 starts the originate timestamp, which must equal the value written into the request's
  // transmit field.
  EXPECT_EQ(check([](auto& p) { p[24] ^= 0x80; }), TSntpCheck::WrongOriginate);
  EXPECT_EQ(check([](auto& p) { p[0] |= 0xC0; }), TSntpCheck::BadLeap);
  EXPECT_EQ(check([](auto& p) { p[0] = (6 << 3) | 4; }), TSntpCheck::BadVersion);
  EXPECT_EQ(check([](auto& p) { p[0] = (4 << 3) | 3; }), TSntpCheck::BadMode);
  EXPECT_EQ(check([](auto& p) { p[1] = 0; }), TSntpCheck::BadStratum);
  EXPECT_EQ(check([](auto& p) { std::fill(p.begin() + 40, p.end(), 0); }), TSntpCheck::ZeroTransmit);
  EXPECT_EQ(CheckSntpReply(nullptr, 0, 1), TSntpCheck::TooShort);
}

TEST(Sntp, OnlySpoofedRepliesGiveNoTime) {
  TFakeSntpServer server([&](const uint8_t* req, size_t) {
    std::vector<uint8_t> wrongPort = MakeSntpReply(req, kSpoofTime);
    std::vector<uint8_t> stratum0 = MakeSntpReply(req, kSpoofTime);
    stratum0[1] = 0;
    return std::vector<TFakeReply>{{wrongPort, true}, {stratum0}};
  });
  std::string error;
  // Neither reply counts, so the query waits out its 300 ms and reports that no valid answer came.
  EXPECT_FALSE(SntpQuery("127.0.0.1", Options(server.Port(), 300), &error).has_value());
  EXPECT_EQ(error, "keine gültige Antwort");
}

TEST(Sntp, ASilentServerGivesNoTimeWithinTwiceTheTimeOut) {
  TFakeSntpServer server([](const uint8_t*, size_t) { return std::vector<TFakeReply>{}; });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(SntpQuery("127.0.0.1", Options(server.Port(), 500)).has_value());
  // With a 500 ms timeout the query must return within a second, and the server must have received
  // exactly one request.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(server.WaitForRequests(1), 1);
}

TEST(Sntp, AClosedPortIsNoConnection) {
  TFakeSntpServer server([](const uint8_t*, size_t) { return std::vector<TFakeReply>{}; });
  std::string error;
  // 127.0.0.2 is loopback too, but nothing listens there on this port.
  EXPECT_FALSE(SntpQuery("127.0.0.2", Options(server.Port(), 60000), &error).has_value());
  EXPECT_NE(error.find("keine Verbindung"), std::string::npos) << error;
  // An empty host name fails as well.
  EXPECT_FALSE(SntpQuery("", Options(server.Port(), 60000), &error).has_value());
}

TEST(Sntp, ACancelWakesTheWaitAtOnce) {
  TFakeSntpServer server([](const uint8_t*, size_t) { return std::vector<TFakeReply>{}; });
  TCancelSignal cancel;
  TSntpOptions o = Options(server.Port(), 600000);
  o.cancel = &cancel;
  // The cancel comes only after the server has seen the request, so the query is already waiting;
  // with a ten-minute timeout, a return proves that the cancel woke it.
  std::thread canceller([&] {
    server.WaitForRequests(1);
    cancel.Cancel();
  });
  std::string error;
  EXPECT_FALSE(SntpQuery("127.0.0.1", o, &error).has_value());
  canceller.join();
  EXPECT_EQ(error, "abgebrochen");
  // The signal stays raised, so a second query with the same options fails too.
  EXPECT_FALSE(SntpQuery("127.0.0.1", o, &error).has_value());  // raised for ever
}

TEST(Sntp, TakesTheEraNearestTheLocalClock) {
  struct {
    TDateTime server, local;
  } cases[] = {
      {EncodeDateTime(2026, 6, 1, 12, 0), EncodeDateTime(2026, 6, 1, 11, 0)},
      {EncodeDateTime(2036, 2, 7, 6, 28, 15), EncodeDateTime(2036, 2, 7, 6, 28, 17)},  // just before the wrap
      {EncodeDateTime(2036, 2, 7, 6, 28, 17), EncodeDateTime(2036, 2, 7, 6, 28, 15)},  // just after it
      {EncodeDate(2040, 1, 1), EncodeDate(2026, 1, 1)},
      {EncodeDate(2000, 1, 1), EncodeDate(2010, 1, 1)},
  };
  for (const auto& c : cases) {
    const int64_t ms = DateTimeToUnixMSecs(c.server);
    // NTP seconds count from 1900 in 32 bits and wrap in 2036, so NtpToUnixMSecs picks the era
    // that lands nearest the local time passed in; the cases lie on both sides of the wrap and a
    // decade or more away.
    const uint64_t ntp = UnixMSecsToNtp(ms);  // the seconds wrap in 2036
    EXPECT_EQ(NtpToUnixMSecs(ntp, DateTimeToUnixMSecs(c.local)), ms) << FormatLogStamp(c.server);
  }
}

}  // namespace
