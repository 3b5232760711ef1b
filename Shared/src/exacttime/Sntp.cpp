/*
 * Queries one SNTP server and turns its reply into a UTC reading paired with the boot clock.
 * SntpQuery resolves the host through ResolveCancellable and connects a UDP socket to the first
 * address that accepts it. It sends a version-4 client request whose transmit field holds a random
 * value, then polls the socket and the cancel eventfd until a reply passes CheckSntpReply or the
 * deadline passes. The timestamp helpers convert between the 64-bit wire form and Unix
 * milliseconds, choosing the era from the local UTC clock. A raised TCancelSignal ends both the
 * name lookup and the wait.
 */
#include "exacttime/Sntp.h"

#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

namespace {
// Seconds from 1900-01-01 (NTP) to 1970-01-01.
constexpr int64_t kNtpUnixOffset = 2208988800LL;
// Length of one NTP era in seconds: the 32-bit seconds field wraps after 2^32 seconds.
constexpr int64_t kEra = int64_t(1) << 32;

// Loops until the value is nonzero; when getrandom does not fill all eight bytes, the boot clock
// and a stack address are mixed into v instead.
uint64_t RandomTransmit() {
  uint64_t v = 0;
  while (v == 0) {
    if (::getrandom(&v, sizeof v, 0) != static_cast<ssize_t>(sizeof v)) {
      // Without the kernel's generator: still unpredictable enough to tell our reply.
      v ^= static_cast<uint64_t>(BootMSecs()) * 0x9E3779B97F4A7C15ULL ^ reinterpret_cast<uintptr_t>(&v);
    }
  }
  return v;
}

// Writes the text only when the caller asked for an error string.
void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

// Owns a descriptor and closes it on every return path of SntpQuery; -1 means none.
struct TFd {
  int fd = -1;
  ~TFd() {
    if (fd >= 0) ::close(fd);
  }
};

// One name lookup run by the C library's own resolver threads. Whoever is
// last, the waiting caller or the completion notice, frees it, so a caller
// can stop waiting for a resolver that hangs.
struct TLookup {
  // Own copies of the strings and hints, because the request points into them and the resolver may
  // still use them after the caller has returned.
  std::string host, port;
  addrinfo hints{};
  gaicb request{};
  // Becomes readable when LookupDone signals completion; if eventfd fails, ResolveCancellable
  // falls back to blocking getaddrinfo.
  int doneFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Two shares, one for the waiting caller and one for the completion notice; whichever Release
  // comes second deletes the object.
  std::atomic<int> owners{2};
  ~TLookup() {
    if (request.ar_result != nullptr) ::freeaddrinfo(request.ar_result);
    if (doneFd >= 0) ::close(doneFd);
  }
  void Release() {
    if (owners.fetch_sub(1) == 1) delete this;
  }
};

// Runs on a resolver notice thread. It writes to doneFd before giving up its share, because once
// both shares are released the object is deleted.
void LookupDone(sigval value) {
  auto* lookup = static_cast<TLookup*>(value.sival_ptr);
  const uint64_t one = 1;
  (void)!::write(lookup->doneFd, &one, sizeof one);
  lookup->Release();
}

// getaddrinfo that a cancel signal ends at once. 0 or an EAI_ code; on 0 the
// caller owns *found.
int ResolveCancellable(const std::string& host, const std::string& port, const addrinfo& hints,
                       const TCancelSignal* cancel, addrinfo** found, bool& cancelled) {
  cancelled = false;
#if defined(__SANITIZE_THREAD__)
  // The C library's notice thread is unknown to ThreadSanitizer: such builds wait.
  constexpr bool kAsync = false;
#else
  constexpr bool kAsync = true;
#endif
  // Plain blocking getaddrinfo when there is no cancel signal to watch, it has no descriptor, or
  // the build uses ThreadSanitizer.
  if (!kAsync || cancel == nullptr || cancel->Fd() < 0) return ::getaddrinfo(host.c_str(), port.c_str(), &hints, found);
  auto* lookup = new TLookup;
  lookup->host = host;
  lookup->port = port;
  lookup->hints = hints;
  lookup->request.ar_name = lookup->host.c_str();
  lookup->request.ar_service = lookup->port.c_str();
  lookup->request.ar_request = &lookup->hints;
  if (lookup->doneFd < 0) {
    delete lookup;
    return ::getaddrinfo(host.c_str(), port.c_str(), &hints, found);
  }
  sigevent notice{};
  notice.sigev_notify = SIGEV_THREAD;
  notice.sigev_notify_function = LookupDone;
  notice.sigev_value.sival_ptr = lookup;
  gaicb* list[1] = {&lookup->request};
  // If the request cannot be queued no notice will ever come, so the object is deleted directly.
  if (const int rc = ::getaddrinfo_a(GAI_NOWAIT, list, 1, &notice); rc != 0) {
    delete lookup;
    return rc;
  }
  for (;;) {
    pollfd fds[2] = {{lookup->doneFd, POLLIN, 0}, {cancel->Fd(), POLLIN, 0}};
    // Waits without a time-out on both descriptors; EINTR only restarts the wait.
    const int n = ::poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (fds[0].revents != 0) break;
    // A failed poll is treated as a cancel as well.
    if (n < 0 || fds[1].revents != 0 || cancel->Cancelled()) {
      cancelled = true;
      // A request not started yet never sends its notice: its share is ours too.
      if (::gai_cancel(&lookup->request) == EAI_CANCELED) lookup->Release();
      // The caller's own share; if the notice is still pending, the notice thread frees the object
      // when the resolver finishes.
      lookup->Release();
      return EAI_SYSTEM;
    }
  }
  const int rc = ::gai_error(&lookup->request);
  if (rc == 0) {
    *found = lookup->request.ar_result;
    // The result moves to the caller; clearing ar_result keeps ~TLookup from freeing it.
    lookup->request.ar_result = nullptr;
  }
  lookup->Release();
  return rc;
}
}  // namespace

TCancelSignal::TCancelSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TCancelSignal::~TCancelSignal() {
  if (fd_ >= 0) ::close(fd_);
}

// Sets the flag before writing, so a wait woken by the descriptor already sees Cancelled(). The
// eventfd is never read, so it stays readable for every later wait.
void TCancelSignal::Cancel() {
  cancelled_ = true;
  const uint64_t one = 1;
  if (fd_ >= 0) (void)!::write(fd_, &one, sizeof one);
}

// Reads 8 bytes big-endian: 32 bits of seconds since 1900 in the top half, 32 bits of fraction
// below.
uint64_t ReadNtpTimestamp(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

void WriteNtpTimestamp(uint8_t* p, uint64_t value) {
  for (int i = 7; i >= 0; --i) {
    p[i] = static_cast<uint8_t>(value & 0xFF);
    value >>= 8;
  }
}

// Example: 500 ms past a whole second gives fraction (500 << 32) / 1000 = 2^31, half a second.
uint64_t UnixMSecsToNtp(int64_t unixMSecs) {
  const int64_t ms = unixMSecs + kNtpUnixOffset * 1000;
  const int64_t seconds = ms / 1000;
  const int64_t fraction = ((ms % 1000) << 32) / 1000;
  return (static_cast<uint64_t>(seconds) << 32) | static_cast<uint64_t>(fraction);
}

int64_t NtpToUnixMSecs(uint64_t ntp, int64_t nearUnixMSecs) {
  const int64_t seconds = static_cast<int64_t>(ntp >> 32);
  // Keeps whole milliseconds only: a fraction of 2^31 gives (2^31 * 1000) >> 32 = 500.
  const int64_t fractionMs = static_cast<int64_t>(((ntp & 0xFFFFFFFFULL) * 1000) >> 32);
  const int64_t near = nearUnixMSecs / 1000 + kNtpUnixOffset;
  // The era whose reading lies nearest the local clock.
  int64_t era = (near - seconds) / kEra;
  int64_t best = seconds + era * kEra;
  // Division truncates, so the nearest era can be one off and both neighbours are tried. Example:
  // near = 4294967200 (just before a wrap) and seconds = 100 give era 0 and best 100, but era 1
  // gives 4294967396, only 196 s away, and wins.
  for (const int64_t e : {era - 1, era + 1}) {
    const int64_t c = seconds + e * kEra;
    if (std::llabs(c - near) < std::llabs(best - near)) best = c;
  }
  return (best - kNtpUnixOffset) * 1000 + fractionMs;
}

// Checks run in order and the first failure is returned; the originate field at offset 24 must
// equal the random value that was sent, which ties a reply to this request.
TSntpCheck CheckSntpReply(const uint8_t* data, size_t size, uint64_t sentTransmit) {
  if (size < kSntpPacketSize) return TSntpCheck::TooShort;
  if (ReadNtpTimestamp(data + 24) != sentTransmit) return TSntpCheck::WrongOriginate;
  const int leap = data[0] >> 6;
  const int version = (data[0] >> 3) & 7;
  const int mode = data[0] & 7;
  if (leap == 3) return TSntpCheck::BadLeap;
  if (version < 1 || version > 4) return TSntpCheck::BadVersion;
  if (mode != 4) return TSntpCheck::BadMode;
  if (data[1] < 1 || data[1] > 15) return TSntpCheck::BadStratum;
  if (ReadNtpTimestamp(data + 40) == 0) return TSntpCheck::ZeroTransmit;
  return TSntpCheck::Ok;
}

std::optional<TSntpAnswer> SntpQuery(const std::string& host, const TSntpOptions& options, std::string* error) {
  // Injected clocks only stamp the round trip and pick the era; the deadline below always uses
  // BootMSecs.
  const TMSecsClock boot = options.bootClock ? options.bootClock : TMSecsClock(BootMSecs);
  const TMSecsClock utc = options.utcClock ? options.utcClock : TMSecsClock(UtcNowMSecs);
  // A signal already raised ends the query before any lookup.
  if (options.cancel != nullptr && options.cancel->Cancelled()) {
    SetError(error, "abgebrochen");
    return std::nullopt;
  }
  if (host.empty()) {
    SetError(error, "kein Zeitserver angegeben");
    return std::nullopt;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(options.port);
  bool cancelled = false;
  if (const int rc = ResolveCancellable(host, port, hints, options.cancel, &found, cancelled); rc != 0) {
    SetError(error, cancelled ? std::string("abgebrochen") : std::string("Name nicht aufgelöst: ") + ::gai_strerror(rc));
    return std::nullopt;
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
  TFd sock;
  // Tries the addresses in resolver order; the error below reports errno from the last failed
  // socket or connect.
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    sock.fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (sock.fd < 0) continue;
    // Connected: the kernel drops datagrams from any other address or port.
    if (::connect(sock.fd, a->ai_addr, a->ai_addrlen) == 0) break;
    ::close(sock.fd);
    // Cleared so TFd does not close the descriptor a second time.
    sock.fd = -1;
  }
  if (sock.fd < 0) {
    SetError(error, std::string("keine Verbindung: ") + std::strerror(errno));
    return std::nullopt;
  }

  uint8_t request[kSntpPacketSize] = {};
  request[0] = (0 << 6) | (4 << 3) | 3;  // no leap warning, version 4, client
  // A random value rather than the real clock, so only a server that saw this request can echo it.
  const uint64_t transmit = RandomTransmit();
  WriteNtpTimestamp(request + 40, transmit);
  const int64_t sentAt = boot();
  if (::send(sock.fd, request, sizeof request, 0) != static_cast<ssize_t>(sizeof request)) {
    SetError(error, std::string("Senden fehlgeschlagen: ") + std::strerror(errno));
    return std::nullopt;
  }
  // The wait runs on the real boot clock; an injected one only stamps the answer.
  const int64_t deadline = BootMSecs() + std::max(0, options.timeoutMs);
  const bool withCancel = options.cancel != nullptr && options.cancel->Fd() >= 0;
  for (;;) {
    const int64_t left = deadline - BootMSecs();
    if (left <= 0) {
      SetError(error, "keine gültige Antwort");
      return std::nullopt;
    }
    pollfd fds[2] = {{sock.fd, POLLIN, 0}, {withCancel ? options.cancel->Fd() : -1, POLLIN, 0}};
    // The poll time-out is capped at 60 s so it fits in an int; the loop recomputes the time left
    // on each pass.
    const int n = ::poll(fds, withCancel ? 2 : 1, static_cast<int>(std::min<int64_t>(left, 60000)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetError(error, std::string("Warten fehlgeschlagen: ") + std::strerror(errno));
      return std::nullopt;
    }
    // A cancel wins over a reply that arrived in the same wake-up.
    if (withCancel && (fds[1].revents != 0 || options.cancel->Cancelled())) {
      SetError(error, "abgebrochen");
      return std::nullopt;
    }
    // Wake-ups without data on the socket loop back and recompute the time left.
    if (n == 0 || fds[0].revents == 0) continue;
    uint8_t reply[512];
    const ssize_t got = ::recv(sock.fd, reply, sizeof reply, 0);
    if (got < 0) {
      // EAGAIN on the non-blocking socket means nothing to read yet; any other error ends the
      // query.
      if (errno == EAGAIN || errno == EINTR) continue;
      SetError(error, std::string("keine Verbindung: ") + std::strerror(errno));
      return std::nullopt;
    }
    const int64_t receivedAt = boot();
    // Replies that fail the checks are dropped and the wait goes on until the deadline, so a stray
    // datagram cannot end the query.
    if (CheckSntpReply(reply, static_cast<size_t>(got), transmit) != TSntpCheck::Ok) continue;
    const int64_t near = utc();
    // A zero receive timestamp means the server gave none; its processing time then cannot be
    // subtracted.
    const int64_t serverReceive = ReadNtpTimestamp(reply + 32) == 0 ? 0 : NtpToUnixMSecs(ReadNtpTimestamp(reply + 32), near);
    const int64_t serverTransmit = NtpToUnixMSecs(ReadNtpTimestamp(reply + 40), near);
    // Example: sent at boot 1000, received at 1100, server receive 5000 and transmit 5020 give
    // roundTrip 100 - 20 = 80, within 0..100, and the answer 5020 + 40 = 5060 UTC at boot 1100.
    int64_t roundTrip = receivedAt - sentAt;
    if (serverReceive != 0 && serverReceive <= serverTransmit) roundTrip -= serverTransmit - serverReceive;
    roundTrip = std::clamp<int64_t>(roundTrip, 0, std::max<int64_t>(0, receivedAt - sentAt));
    return TSntpAnswer{serverTransmit + roundTrip / 2, receivedAt};
  }
}
