/*
 * Runs a UDP time server on loopback, answering each received packet with whatever the script
 * returns for it. Replies marked fromOtherPort leave through a second socket, so tests can check
 * that clients ignore answers from an unexpected port. One thread polls the main socket together
 * with an eventfd, and the destructor writes the eventfd to stop that thread before closing the
 * descriptors. WaitForRequests lets tests wait until the server has handled a given number of
 * requests.
 */
#pragma once
// A time server on 127.0.0.1 with a port of its own choosing, answering each
// request with the packets a script makes from it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "exacttime/Sntp.h"

struct TFakeReply {
  std::vector<uint8_t> bytes;
  bool fromOtherPort = false;
};

// A valid answer to `request` saying the time is `unixMSecs`.
inline std::vector<uint8_t> MakeSntpReply(const uint8_t* request, int64_t unixMSecs) {
  std::vector<uint8_t> r(kSntpPacketSize, 0);
  // Leap indicator 0, version 4, mode 4 (server); byte 1 sets stratum 2.
  r[0] = (0 << 6) | (4 << 3) | 4;
  r[1] = 2;
  // Echoes the request's transmit timestamp (bytes 40 to 47) as the originate timestamp at 24,
  // then writes the time as both receive and transmit timestamps.
  std::copy(request + 40, request + 48, r.begin() + 24);
  WriteNtpTimestamp(r.data() + 32, UnixMSecsToNtp(unixMSecs));
  WriteNtpTimestamp(r.data() + 40, UnixMSecsToNtp(unixMSecs));
  return r;
}

class TFakeSntpServer {
 public:
  using TScript = std::function<std::vector<TFakeReply>(const uint8_t* request, size_t size)>;

  explicit TFakeSntpServer(TScript script) : script_(std::move(script)) {
    sock_ = Bind(&port_);
    other_ = Bind(nullptr);
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { Run(); });
  }
  ~TFakeSntpServer() {
    const uint64_t one = 1;
    (void)!::write(stop_, &one, sizeof one);
    // Joining before closing keeps Run from polling descriptors that are already closed.
    thread_.join();
    ::close(sock_);
    ::close(other_);
    ::close(stop_);
  }
  uint16_t Port() const { return port_; }
  // Waits until `n` requests have come (at most 10 s); the count then.
  int WaitForRequests(int n) {
    std::unique_lock<std::mutex> lock(lock_);
    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return requests_ >= n; });
    return requests_;
  }

 private:
  // The zeroed address has port 0, so the kernel picks a free port, which getsockname then reads
  // back.
  static int Bind(uint16_t* port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    if (port != nullptr) *port = ntohs(a.sin_port);
    return fd;
  }
  void Run() {
    for (;;) {
      pollfd fds[2] = {{sock_, POLLIN, 0}, {stop_, POLLIN, 0}};
      // Any event on the stop eventfd ends the loop, even if a request is pending.
      if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0) return;
      uint8_t buf[512];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(sock_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n <= 0) continue;
      for (const TFakeReply& r : script_(buf, static_cast<size_t>(n)))
        ::sendto(r.fromOtherPort ? other_ : sock_, r.bytes.data(), r.bytes.size(), 0,
                 reinterpret_cast<sockaddr*>(&from), len);
      // The count rises only after all replies have gone out, so a test woken by it sees them
      // already sent.
      std::lock_guard<std::mutex> guard(lock_);
      ++requests_;
      cv_.notify_all();
    }
  }

  TScript script_;
  int sock_ = -1, other_ = -1, stop_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable cv_;
  int requests_ = 0;
};
