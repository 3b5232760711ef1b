/*
 * Locates and guards the per-user folder for instance objects and opens files inside it.
 * InstanceFolder chooses the path and calls EnsurePrivateFolder on every call, so each lookup
 * re-verifies the folder. InstanceObjectPath rejects names that could leave the folder, and
 * OpenInstanceObjectFile opens without following links and checks the file it actually got.
 */
#include "instance/InstanceFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string SysError(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// lstat rather than stat, so a symbolic link at the path fails the directory test. Group or other
// permission bits are removed with chmod rather than treated as an error.
void EnsurePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    throw EInstanceFolder(SysError("InstanceFolder: mkdir " + path, errno));
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) throw EInstanceFolder(SysError("InstanceFolder: lstat " + path, errno));
  if (!S_ISDIR(st.st_mode)) throw EInstanceFolder("InstanceFolder: not a folder: " + path);
  if (st.st_uid != ::geteuid()) throw EInstanceFolder("InstanceFolder: folder belongs to another user: " + path);
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
    throw EInstanceFolder(SysError("InstanceFolder: chmod " + path, errno));
}
}  // namespace

std::string InstanceFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string path;
  if (runtime != nullptr && runtime[0] == '/') {
    path = std::string(runtime);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    path += "/quovix";
  } else {
    path = "/tmp/quovix-" + std::to_string(::geteuid());
  }
  EnsurePrivateFolder(path);
  return path + "/";
}

std::string InstanceObjectPath(std::string_view name, std::string_view suffix) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos || name.size() > 200)
    throw std::invalid_argument("InstanceObjectPath: bad object name");
  return InstanceFolder() + std::string(name) + std::string(suffix);
}

int OpenInstanceObjectFile(std::string_view name, std::string_view suffix, struct stat* st) {
  const int fd = ::open(InstanceObjectPath(name, suffix).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  struct stat own {};
  // fstat on the descriptor checks the very file that was opened, not a path that could since have
  // changed.
  if (::fstat(fd, &own) != 0 || !S_ISREG(own.st_mode) || own.st_uid != ::geteuid()) {
    ::close(fd);
    return -1;
  }
  if (st) *st = own;
  return fd;
}
