/*
 * Decides what kind of network connection the machine has by reading the kernel's IPv4 and IPv6
 * route tables. Each table line is split into blank-separated fields, and the interface and flags
 * fields go to Note, which sets a modem or LAN flag for each route that is up on an interface
 * other than the loopback. GetConnectionKind asks a state object installed with SetConnectionState
 * when there is one, otherwise reads the tables directly, and turns any exception into ckNone.
 */
#include "internet/ConnectionKind.h"

#include <atomic>
#include <vector>

#include "core/FileUtils.h"
#include "core/StrUtils.h"

namespace {
constexpr unsigned kRouteUp = 0x1;

// Runs of spaces and tabs count as one separator, and leading or trailing ones give no empty
// field, so "  a\t b " yields {"a", "b"}.
std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.emplace_back(line.substr(start, i - start));
  }
  return out;
}

// Both tables write the flags in hexadecimal. A value that does not parse, or that is negative,
// counts as down; otherwise bit 0x1 alone decides.
bool IsUp(const std::string& flags) {
  const auto v = TryStrToInt64("$" + flags);
  return v && *v >= 0 && (static_cast<unsigned long long>(*v) & kRouteUp);
}

bool IsModem(const std::string& iface) {
  return StartsText("ppp", iface) || StartsText("wwan", iface) || StartsText("wwp", iface);
}

void Note(const std::string& iface, const std::string& flags, bool& modem, bool& lan) {
  if (iface.empty() || iface == "lo" || !IsUp(flags)) return;
  (IsModem(iface) ? modem : lan) = true;
}

// The installed state is not owned; null means the route tables are read.
std::atomic<IConnectionState*> gState{nullptr};
}  // namespace

uint8_t ConnectionKindFromRoutes(std::string_view ipv4Table, std::string_view ipv6Table) {
  bool modem = false;
  bool lan = false;
  const auto v4 = SplitLines(ipv4Table);
  // Iface Destination Gateway Flags ...; the first line names the columns.
  for (size_t i = 1; i < v4.size(); ++i) {
    const auto f = Fields(v4[i]);
    if (f.size() >= 4) Note(f[0], f[3], modem, lan);
  }
  // dest plen src plen next-hop metric refcnt use flags iface; no title line.
  for (const auto& line : SplitLines(ipv6Table)) {
    const auto f = Fields(line);
    if (f.size() >= 10) Note(f[9], f[8], modem, lan);
  }
  // A modem route wins over a LAN route, so a machine with both reports ckModem.
  if (modem) return ckModem;
  if (lan) return ckLan;
  return ckNone;
}

TRouteTableConnectionState::TRouteTableConnectionState(std::string ipv4Table, std::string ipv6Table)
    : FIpv4Table(std::move(ipv4Table)), FIpv6Table(std::move(ipv6Table)) {}

uint8_t TRouteTableConnectionState::ConnectionKind() {
  std::string v4;
  std::string v6;
  // A table TryReadWholeFile cannot read is taken as empty, so only the other table counts.
  if (!TryReadWholeFile(FIpv4Table, v4, 1 << 20)) v4.clear();
  if (!TryReadWholeFile(FIpv6Table, v6, 1 << 20)) v6.clear();
  return ConnectionKindFromRoutes(v4, v6);
}

uint8_t GetConnectionKind() {
  try {
    if (IConnectionState* s = gState.load()) return s->ConnectionKind();
    TRouteTableConnectionState routes;
    return routes.ConnectionKind();
  } catch (...) {
    return ckNone;
  }
}

void SetConnectionState(IConnectionState* state) { gState.store(state); }
