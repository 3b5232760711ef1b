#pragma once
// Whether an Internet connection exists. On Linux: some interface other than the
// loopback is up with a route. Tests put their own state in place.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint8_t ckNone = 0;
inline constexpr uint8_t ckModem = 1;
inline constexpr uint8_t ckLan = 2;
inline constexpr uint8_t ckProxy = 4;
inline constexpr uint8_t ckModemBusy = 8;
inline constexpr uint8_t ckOther = 255;

class IConnectionState {
 public:
  virtual ~IConnectionState() = default;
  // 0 none, else the first of 1 modem, 2 LAN, 4 proxy, 8 modem busy; 255 for
  // a connection of none of these kinds.
  virtual uint8_t ConnectionKind() = 0;
};

// Reads the kernel's route tables.
class TRouteTableConnectionState : public IConnectionState {
 public:
  explicit TRouteTableConnectionState(std::string ipv4Table = "/proc/net/route",
                                      std::string ipv6Table = "/proc/net/ipv6_route");
  uint8_t ConnectionKind() override;

 private:
  std::string FIpv4Table;
  std::string FIpv6Table;
};

// Point-to-point links (ppp, wwan) count as modem, others as LAN.
uint8_t ConnectionKindFromRoutes(std::string_view ipv4Table, std::string_view ipv6Table);

uint8_t GetConnectionKind();
inline bool IsConnected() { return GetConnectionKind() != ckNone; }
// Not owned; null puts the route tables back. Set before workers start.
void SetConnectionState(IConnectionState* state);
