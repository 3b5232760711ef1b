#pragma once
// A small SNTP client (RFC 4330) over UDP. A reply is believed only when it
// passes the checks of the RFC: it comes to our connected socket, carries our
// random transmit timestamp as its originate timestamp, mode 4, version 1 to 4,
// a leap indicator other than 3, stratum 1 to 15, a transmit timestamp other than
// 0, and is at least 48 bytes long. Anything else is ignored while waiting.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "exacttime/BootClock.h"

// Wakes every wait that watches it (an eventfd), for ever once raised.
class TCancelSignal {
 public:
  TCancelSignal();
  ~TCancelSignal();
  TCancelSignal(const TCancelSignal&) = delete;
  TCancelSignal& operator=(const TCancelSignal&) = delete;
  void Cancel();
  bool Cancelled() const { return cancelled_.load(); }
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::atomic<bool> cancelled_{false};
};

struct TSntpOptions {
  uint16_t port = 123;
  int timeoutMs = 4000;
  TMSecsClock bootClock;  // stamps the round trip and the answer; default BootMSecs
  TMSecsClock utcClock;   // default UtcNowMSecs; picks the NTP era
  const TCancelSignal* cancel = nullptr;
};

// The server's time at the moment the reply arrived, and the boot clock then.
struct TSntpAnswer {
  int64_t utcMSecs = 0;
  int64_t bootMSecs = 0;
};

enum class TSntpCheck { Ok, TooShort, WrongOriginate, BadLeap, BadVersion, BadMode, BadStratum, ZeroTransmit };

constexpr size_t kSntpPacketSize = 48;

TSntpCheck CheckSntpReply(const uint8_t* data, size_t size, uint64_t sentTransmit);
// A 64-bit NTP timestamp as milliseconds since 1970, in the era nearest `nearUnixMSecs`.
int64_t NtpToUnixMSecs(uint64_t ntp, int64_t nearUnixMSecs);
uint64_t ReadNtpTimestamp(const uint8_t* p);
void WriteNtpTimestamp(uint8_t* p, uint64_t value);
uint64_t UnixMSecsToNtp(int64_t unixMSecs);

// Asks one server. std::nullopt when the host is unknown, unreachable, silent
// until the time-out, cancelled, or sent nothing that passed the checks; `error`
// then says why.
std::optional<TSntpAnswer> SntpQuery(const std::string& host, const TSntpOptions& options,
                                     std::string* error = nullptr);
