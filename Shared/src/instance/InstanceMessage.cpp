/*
 * Gives message names process-local numbers, packs a name and two 64-bit values into a datagram,
 * and sends or receives it through per-instance socket files in the instance folder. Only the name
 * travels: a receiver registers it to get its own number, so numbers can differ between processes.
 * The name table only grows and is guarded by gNamesLock.
 */
#include "instance/InstanceMessage.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "instance/InstanceFolder.h"

namespace {
constexpr uint32_t kFirstMessage = 0xC000;
constexpr size_t kMaxNames = 1024;
constexpr size_t kMaxNameLength = 255;
constexpr std::string_view kMagic = "QVXM";
constexpr std::string_view kSocketPrefix = "msg-";
constexpr std::string_view kSocketSuffix = ".sock";

std::mutex gNamesLock;
std::vector<std::string>& Names() {
  static std::vector<std::string> names;
  return names;
}

// Byte i holds bits 8i to 8i+7, so 0x0102 is written as 02 01 followed by six zero bytes.
void PutLE64(std::string& out, int64_t v) {
  const auto u = static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// The caller must supply at least 8 bytes; DecodeInstanceDatagram's exact size check guarantees
// this.
int64_t GetLE64(std::string_view in) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  return static_cast<int64_t>(u);
}

bool MakeAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // The path plus its terminating zero must fit in sun_path; a longer path is refused rather than
  // cut.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

// "msg-<pid>-<n>.sock" -> pid; 0 for any other name.
pid_t SocketOwner(std::string_view name) {
  if (name.size() <= kSocketPrefix.size() + kSocketSuffix.size() || name.substr(0, kSocketPrefix.size()) != kSocketPrefix ||
      name.substr(name.size() - kSocketSuffix.size()) != kSocketSuffix)
    return 0;
  std::string_view middle = name.substr(kSocketPrefix.size(), name.size() - kSocketPrefix.size() - kSocketSuffix.size());
  const size_t dash = middle.find('-');
  // "msg-4321-0.sock" gives pid 4321. A pid of more than 9 digits is refused so the decimal
  // accumulation cannot overflow.
  if (dash == std::string_view::npos || dash == 0 || dash > 9) return 0;
  pid_t pid = 0;
  for (char c : middle.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// Signal 0 only probes. EPERM means the process lives under another user, so only ESRCH counts as
// gone.
bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }
}  // namespace

// A name already present keeps its number: the first name is 0xC000, the second 0xC001. The table
// stops at 1024 names.
uint32_t RegisterInstanceMessage(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return 0;
  std::lock_guard<std::mutex> g(gNamesLock);
  auto& names = Names();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return kFirstMessage + static_cast<uint32_t>(i);
  if (names.size() >= kMaxNames) return 0;
  names.emplace_back(name);
  return kFirstMessage + static_cast<uint32_t>(names.size() - 1);
}

std::string InstanceMessageName(uint32_t message) {
  std::lock_guard<std::mutex> g(gNamesLock);
  const auto& names = Names();
  if (message < kFirstMessage || message - kFirstMessage >= names.size()) return {};
  return names[message - kFirstMessage];
}

std::string EncodeInstanceDatagram(std::string_view name, int64_t wParam, int64_t lParam) {
  std::string out(kMagic);
  // Registration limits names to 255 bytes, so the length fits in one byte. The name "ab" yields 4
  // + 1 + 2 + 16 = 23 bytes.
  out.push_back(static_cast<char>(name.size()));
  out.append(name);
  PutLE64(out, wParam);
  PutLE64(out, lParam);
  return out;
}

std::optional<TInstanceDatagram> DecodeInstanceDatagram(std::string_view bytes) {
  if (bytes.size() < kMagic.size() + 1 || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  const size_t nameLength = static_cast<unsigned char>(bytes[kMagic.size()]);
  // The length must be exact, so trailing bytes cause the datagram to be rejected.
  if (nameLength == 0 || bytes.size() != kMagic.size() + 1 + nameLength + 16) return std::nullopt;
  TInstanceDatagram d;
  d.name = std::string(bytes.substr(kMagic.size() + 1, nameLength));
  d.wParam = GetLE64(bytes.substr(kMagic.size() + 1 + nameLength));
  d.lParam = GetLE64(bytes.substr(kMagic.size() + 1 + nameLength + 8));
  return d;
}

int BroadcastInstanceMessage(uint32_t message, int64_t wParam, int64_t lParam) {
  const std::string name = InstanceMessageName(message);
  if (name.empty()) return 0;
  const std::string datagram = EncodeInstanceDatagram(name, wParam, lParam);
  const std::string folder = InstanceFolder();
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int delivered = 0;
  // Without a socket the loop never runs and 0 is returned.
  while (fd >= 0) {
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const pid_t owner = SocketOwner(entry->d_name);
    // Entries that do not match the socket name pattern, including "." and "..", are skipped.
    if (owner <= 0) continue;
    const std::string path = folder + entry->d_name;
    sockaddr_un addr{};
    if (!MakeAddress(path, addr)) continue;
    const ssize_t sent = ::sendto(fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    if (sent == static_cast<ssize_t>(datagram.size())) {
      ++delivered;
    } else if ((errno == ECONNREFUSED || errno == ENOTSOCK) && ProcessGone(owner)) {
      ::unlink(path.c_str());
    }
    // A full queue (EAGAIN) is skipped: the sender never waits for a receiver.
  }
  if (fd >= 0) ::close(fd);
  ::closedir(dir);
  return delivered;
}

TInstanceMessageReceiver::TInstanceMessageReceiver() {
  // The counter keeps the names of several receivers in one process apart; the pid separates
  // processes.
  static std::atomic<int> counter{0};
  path_ = InstanceObjectPath(std::string(kSocketPrefix) + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter++),
                             kSocketSuffix);
  sockaddr_un addr{};
  if (!MakeAddress(path_, addr)) throw std::runtime_error("TInstanceMessageReceiver: socket path too long: " + path_);
  fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) throw std::runtime_error(std::string("TInstanceMessageReceiver: socket: ") + std::strerror(errno));
  // A socket file of an ended process that had our pid.
  ::unlink(path_.c_str());
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const int err = errno;
    ::close(fd_);
    throw std::runtime_error(std::string("TInstanceMessageReceiver: bind: ") + std::strerror(err));
  }
  ::chmod(path_.c_str(), 0600);
}

TInstanceMessageReceiver::~TInstanceMessageReceiver() {
  ::unlink(path_.c_str());
  ::close(fd_);
}

std::optional<TInstanceMessage> TInstanceMessageReceiver::Receive() {
  char buf[512];
  for (;;) {
    // MSG_TRUNC makes recv return the datagram's full length, so a datagram longer than the buffer
    // is recognised and dropped.
    const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_TRUNC);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (static_cast<size_t>(n) > sizeof buf) continue;
    const auto d = DecodeInstanceDatagram(std::string_view(buf, static_cast<size_t>(n)));
    if (!d) continue;
    // Receiving can add names to this process's table; when the table is full the datagram is
    // skipped.
    const uint32_t message = RegisterInstanceMessage(d->name);
    if (message == 0) continue;
    return TInstanceMessage{message, d->wParam, d->lParam};
  }
}
