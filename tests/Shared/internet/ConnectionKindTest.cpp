/*
 * Tests how the connection kind is derived from the text of the IPv4 and IPv6 route tables, given
 * either as strings or as files read by TRouteTableConnectionState. Also tests that
 * SetConnectionState puts any IConnectionState behind GetConnectionKind and IsConnected.
 */
#include <gtest/gtest.h>

#include "core/FileUtils.h"
#include "internet/ConnectionKind.h"
#include "internet/TestServers.h"

namespace {
// Title line of the IPv4 table, with tab-separated columns in the same order as the rows below.
const char* kHead = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(ConnectionKind, FromRouteTables) {
  // Loopback alone gives none, and an up default route on eth0 gives LAN. The same row with flags
  // 0002 instead of 0003 gives none, a ppp0 route wins over an eth0 route, and an IPv6 route on
  // wlan0 alone gives LAN. Rows that cannot be parsed are ignored rather than failing.
  const struct {
    const char* name;
    std::string v4, v6;
    uint8_t want;
  } cases[] = {
      {"empty", "", "", ckNone},
      {"title only", kHead, "", ckNone},
      {"loopback only", std::string(kHead) + "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n",
       "00000000000000000000000000000001 80 00000000000000000000000000000000 00 00000000000000000000000000000000 "
       "00000000 00000002 00000000 80200001       lo\n",
       ckNone},
      {"ethernet default route", std::string(kHead) + "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", "",
       ckLan},
      {"route not up", std::string(kHead) + "eth0\t00000000\t0101A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n", "", ckNone},
      {"modem before lan",
       std::string(kHead) + "eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n" +
           "ppp0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n",
       "", ckModem},
      {"ipv6 only",
       kHead, "20010db8000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 "
              "00000100 00000001 00000000 00000001   wlan0\n",
       ckLan},
      {"garbage", "x\ny z\n\t\t\n\x01\x02", "short line\n", ckNone},
      {"bad flags", std::string(kHead) + "eth0\t00000000\t00000000\tzz\t0\n", "", ckNone},
  };
  for (const auto& c : cases) EXPECT_EQ(ConnectionKindFromRoutes(c.v4, c.v6), c.want) << c.name;
}

TEST(ConnectionKind, TablesReadFromFilesAndStateReplaceable) {
  TTempDir dir;
  WriteFileAtomic(dir.Path() + "route", std::string(kHead) + "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
  // The IPv6 path does not exist, and the IPv4 default route alone still gives LAN. With both
  // files missing the result is none.
  TRouteTableConnectionState fromFiles(dir.Path() + "route", dir.Path() + "missing");
  EXPECT_EQ(fromFiles.ConnectionKind(), ckLan);
  TRouteTableConnectionState none(dir.Path() + "missing", dir.Path() + "missing");
  EXPECT_EQ(none.ConnectionKind(), ckNone);

  struct TFixed : IConnectionState {
    uint8_t kind = ckNone;
    uint8_t ConnectionKind() override { return kind; }
  } fixed;
  // A fixed state replaces the route tables. IsConnected follows it: false for ckNone, true for
  // ckProxy.
  SetConnectionState(&fixed);
  EXPECT_FALSE(IsConnected());
  fixed.kind = ckProxy;
  EXPECT_EQ(GetConnectionKind(), ckProxy);
  EXPECT_TRUE(IsConnected());
  // Resets to nullptr so no later test uses this local object after it goes out of scope.
  SetConnectionState(nullptr);
}
}  // namespace
