#pragma once
// Small helpers the tests of several folders share.
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

// Makes a fresh, empty folder "<prefix>XXXXXX" under the system's temporary
// folder and names it in `out`; false when none can be made. The caller removes it.
inline bool MakeTestFolder(const std::string& prefix, std::filesystem::path& out) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return false;
  out = pattern;
  return true;
}

// What a child writes into a non-blocking descriptor (a pipe or FIFO) until it
// closes its end; the 10-second bound is reached only when it never writes.
// Closes `fd`.
inline std::string ReadUntilClosed(int fd) {
  std::string got;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) break;
    char buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
  }
  ::close(fd);
  return got;
}
