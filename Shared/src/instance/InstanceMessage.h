#pragma once
// Registered messages between running instances: each instance listens on its
// own datagram socket in the instance folder; a broadcast sends one datagram to
// every socket there and never waits for a receiver.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The number of a message name in this process, like a registered window
// message (0xC000 upwards); 0 for an empty or over-long name or a full table.
uint32_t RegisterInstanceMessage(std::string_view name);
// The name behind a number; empty when it is not registered.
std::string InstanceMessageName(uint32_t message);

struct TInstanceMessage {
  uint32_t message = 0;
  int64_t wParam = 0;
  int64_t lParam = 0;
};

// The datagram: "QVXM", name length (1 byte), name, wParam and lParam (8 bytes
// each, little-endian).
std::string EncodeInstanceDatagram(std::string_view name, int64_t wParam, int64_t lParam);
struct TInstanceDatagram {
  std::string name;
  int64_t wParam = 0;
  int64_t lParam = 0;
};
std::optional<TInstanceDatagram> DecodeInstanceDatagram(std::string_view bytes);

// Sends to every listening instance, this one included; sockets of instances
// that ended are removed. Returns how many took the datagram.
int BroadcastInstanceMessage(uint32_t message, int64_t wParam, int64_t lParam);

class TInstanceMessageReceiver {
 public:
  // Throws std::runtime_error when the socket cannot be made.
  TInstanceMessageReceiver();
  ~TInstanceMessageReceiver();
  TInstanceMessageReceiver(const TInstanceMessageReceiver&) = delete;
  TInstanceMessageReceiver& operator=(const TInstanceMessageReceiver&) = delete;

  // Readable when a datagram waits (for a socket notifier).
  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }
  // One waiting message; nullopt when none is left. Malformed datagrams are skipped.
  std::optional<TInstanceMessage> Receive();

 private:
  int fd_ = -1;
  std::string path_;
};
