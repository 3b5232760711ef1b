#include "core/FileUtils.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "core/StrUtils.h"

namespace {
std::string ErrText(const std::string& what, const std::string& path, int err) {
  return what + " \"" + path + "\": " + std::strerror(err);
}

std::mutex gProgramPathLock;
std::string gProgramPath;

// ext4 writes a file renamed over an existing one out at once (its guard for
// writers that skip fsync), and replacing that file again waits for the disk.
// Where a torn file is acceptable, swapping the two names and unlinking the old
// file keeps the replacement atomic without either. False: not done, nothing
// changed (no regular file there, or a file system without the swap).
bool SwapInPlaceOf(const std::string& tmp, const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) return false;
  ::unlink(tmp.c_str());  // now the previous version
  return true;
}
// Writes into an unnamed file and links it in only once it is complete, so a
// crash at any point leaves no temporary behind. A new file is linked under
// its name at once; an existing one is replaced through a short-lived name.
// False: the system offers no unnamed files here, nothing was done.
bool WriteUnnamed(const std::string& path, std::string_view data, const TWriteOptions& options) {
  const std::string folder = ExtractFilePath(path);
  const std::string dir = folder.empty() ? std::string(".") : folder;
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, options.mode);
  if (fd < 0 && errno == ENOENT && options.createFolders && !folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw EFileError("Ordner kann nicht angelegt werden \"" + folder + "\": " + ec.message());
    fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, options.mode);
  }
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return false;
    throw EFileError(ErrText("Datei kann nicht geschrieben werden", path, errno));
  }
  auto fail = [&](const char* what, int err) {
    ::close(fd);
    throw EFileError(ErrText(what, path, err));
  };
  if (::fchmod(fd, options.mode) != 0) fail("Rechte können nicht gesetzt werden", errno);
  if (const int err = WriteAllToFd(fd, data)) fail("Datei kann nicht geschrieben werden", err);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    ::close(fd);
    return true;
  }
  if (errno != EEXIST) {
    // E.g. no /proc, or a folder in the target's place: the named temporary
    // does it, or says why not.
    ::close(fd);
    return false;
  }
  static std::atomic<uint64_t> counter{0};
  std::string tmp;
  for (int attempt = 0;; ++attempt) {
    tmp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
    if (errno != EEXIST || attempt == 8) fail("Datei kann nicht geschrieben werden", errno);
  }
  ::close(fd);
  if (SwapInPlaceOf(tmp, path)) return true;
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    throw EFileError(ErrText("Datei kann nicht ersetzt werden", path, err));
  }
  return true;
}
}  // namespace

void WriteFileAtomic(const std::string& path, std::string_view data, const TWriteOptions& options) {
  namespace fs = std::filesystem;
  // Unsynced files (checked when read) take the unnamed route.
  if (!options.sync && !options.keepOld && WriteUnnamed(path, data, options)) return;
  std::string tmpl = path + ".tmpXXXXXX";
  int fd = mkostemp(tmpl.data(), O_CLOEXEC);
  const std::string folder = ExtractFilePath(path);
  // Folders are made only when missing: most writes go to one that exists.
  if (fd < 0 && errno == ENOENT && options.createFolders && !folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw EFileError("Ordner kann nicht angelegt werden \"" + folder + "\": " + ec.message());
    tmpl = path + ".tmpXXXXXX";
    fd = mkostemp(tmpl.data(), O_CLOEXEC);
  }
  if (fd < 0) throw EFileError(ErrText("Datei kann nicht geschrieben werden", path, errno));
  auto fail = [&](const char* what, int err) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    throw EFileError(ErrText(what, path, err));
  };
  if (::fchmod(fd, options.mode) != 0) fail("Rechte können nicht gesetzt werden", errno);
  if (const int err = WriteAllToFd(fd, data)) fail("Datei kann nicht geschrieben werden", err);
  if (options.sync && ::fsync(fd) != 0) fail("Datei kann nicht geschrieben werden", errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmpl.c_str());
    throw EFileError(ErrText("Datei kann nicht geschrieben werden", path, err));
  }
  if (options.keepOld && FileExists(path)) {
    const std::string old = ChangeFileExt(path, ".old");
    if (old != path) {
      // The hard link keeps the target in place until the rename replaces it.
      ::unlink(old.c_str());
      if (::link(path.c_str(), old.c_str()) != 0) {
        std::error_code ec;
        fs::copy_file(path, old, fs::copy_options::overwrite_existing, ec);
      }
    }
  }
  if (!options.sync && !options.keepOld && SwapInPlaceOf(tmpl, path)) return;
  if (::rename(tmpl.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmpl.c_str());
    throw EFileError(ErrText("Datei kann nicht ersetzt werden", path, err));
  }
}

int WriteAllToFd(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

bool TryReadWholeFile(const std::string& path, std::string& out, size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > maxBytes) {
    ::close(fd);
    return false;
  }
  std::string data;
  data.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    if (data.size() + static_cast<size_t>(n) > maxBytes) {
      ::close(fd);
      return false;
    }
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  out = std::move(data);
  return true;
}

std::string ReadWholeFile(const std::string& path, size_t maxBytes) {
  std::string out;
  if (!TryReadWholeFile(path, out, maxBytes)) {
    const int err = errno;
    if (FileExists(path) && FileSize(path) >= 0 && static_cast<unsigned long long>(FileSize(path)) > maxBytes)
      throw EFileError("Datei ist zu groß \"" + path + "\"");
    throw EFileError(ErrText("Datei kann nicht gelesen werden", path, err ? err : EIO));
  }
  return out;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FolderHoldsFileWith(const std::string& folder, const std::string& extension) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() > extension.size() && EndsText(extension, name) && FileExists(folder + "/" + name)) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

long long FileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

std::string ProgramFilePath() {
  std::lock_guard<std::mutex> lock(gProgramPathLock);
  if (gProgramPath.empty()) {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    gProgramPath = ec ? std::string("./quovix") : p.string();
  }
  return gProgramPath;
}

void SetProgramFilePath(const std::string& path) {
  std::lock_guard<std::mutex> lock(gProgramPathLock);
  gProgramPath = path;
}

std::string ProgramFolder() { return ExtractFilePath(ProgramFilePath()); }
