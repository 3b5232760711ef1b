/*
 * Implements the hint's picture pipeline: a POSIX file backend that refuses links and non-regular
 * files, cache path and folder derivation, a per-address image state machine, and a cleaner for
 * marked folders. Request tries the disk cache first and otherwise starts a transfer. The
 * transfer's completion decodes the picture, writes it to the cache and reports through the list's
 * Finished. Finished counts download failures in a row and calls the arrival callback. The cleaner
 * deletes the oldest files, and only files whose name and first bytes look like a cached picture.
 */
#include "display/hint/TVGuidePictureCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "guidedata/ChannelDayPath.h"
#include "logging/Logging.h"

namespace fs = std::filesystem;

namespace {

// 2 << 20 is 2,097,152 bytes; a cache file larger than this is not read.
constexpr size_t kMaxCachedPicture = size_t(2) << 20;

// Opens a regular file without following a link; -1 otherwise.
int OpenRegularNoFollow(const std::string& path, struct stat& st) {
  // O_NOFOLLOW makes the open fail when the last component is a symlink. O_NONBLOCK keeps a FIFO
  // from blocking the open before fstat rejects it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // fstat checks the descriptor that will be read, not the path again, so the check and the read
  // concern the same file.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Up to `size` bytes from the start of an open file.
std::string ReadHead(int fd, size_t size) {
  std::string data(size, '\0');
  size_t got = 0;
  // read may return fewer bytes than asked, so it loops. EINTR is retried; end of file or an error
  // stops, and the string is cut to what arrived.
  while (got < size) {
    const ssize_t n = ::read(fd, data.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  data.resize(got);
  return data;
}

class TDiskFiles : public IPictureCacheFiles {
 public:
  bool Read(const std::string& path, std::string& data) override {
    struct stat st {};
    const int fd = OpenRegularNoFollow(path, st);
    if (fd < 0) return false;
    // Succeeds only when every byte of the reported size was read, so a file that shrank during
    // the read is refused.
    const bool fits = st.st_size >= 0 && static_cast<size_t>(st.st_size) <= kMaxCachedPicture;
    if (fits) data = ReadHead(fd, static_cast<size_t>(st.st_size));
    ::close(fd);
    return fits && data.size() == static_cast<size_t>(st.st_size);
  }
  bool Write(const std::string& path, const std::string& data) override {
    try {
      TWriteOptions o;
      o.sync = false;  // a torn picture fails to decode and is fetched again
      WriteFileAtomic(path, data, o);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  // A null times argument sets both times to now, so a picture read from the cache sorts as newest
  // for the cleaner.
  void Touch(const std::string& path) override {
    struct stat st {};
    const int fd = OpenRegularNoFollow(path, st);
    if (fd < 0) return;
    ::futimens(fd, nullptr);
    ::close(fd);
  }
  void Remove(const std::string& path) override {
    std::error_code ec;
    // The error_code overload makes a failed removal silent.
    fs::remove(path, ec);
  }
};

}  // namespace

IPictureCacheFiles& DiskPictureCacheFiles() {
  // Function-local static: one shared instance, created on first use.
  static TDiskFiles files;
  return files;
}

std::optional<std::string> PictureCachePath(std::string_view cacheFolder, std::string_view address) {
  if (cacheFolder.empty()) return std::nullopt;
  const size_t cut = address.find_last_of("/\\");
  const std::string_view name = cut == std::string_view::npos ? address : address.substr(cut + 1);
  if (name.empty() || name.front() == '.' || !IsPlainChannelID(name)) return std::nullopt;
  std::string path(cacheFolder);
  if (path.back() != '/') path += '/';
  return path + std::string(name);
}

std::string ImageBaseAddress(std::string link) {
  if (!link.empty() && link.back() != '/' && link.back() != '\\') link += '/';
  return link;
}

std::optional<std::string> PictureCacheFolder(std::string_view setting, std::string_view programFolder) {
  std::string s(setting);
  // Backslashes are turned into separators before parsing. lexically_normal then resolves "." and
  // ".." on the text alone, so "../prog" under program folder "/opt/prog" becomes "/opt/prog" and
  // is refused.
  std::replace(s.begin(), s.end(), '\\', '/');
  if (s.empty()) return std::nullopt;
  fs::path p(s);
  if (p.is_relative()) p = fs::path(std::string(programFolder)) / p;
  p = p.lexically_normal();
  fs::path program = fs::path(std::string(programFolder)).lexically_normal();
  // Trailing slashes are dropped so "/opt/prog/" and "/opt/prog" compare equal; a lone "/" is
  // kept.
  auto strip = [](fs::path x) {
    std::string t = x.string();
    while (t.size() > 1 && t.back() == '/') t.pop_back();
    return t;
  };
  // The cleaner deletes files of this folder: never the program folder or the root.
  if (strip(p) == strip(program) || strip(p) == "/" || strip(p) == "." || strip(p).empty()) return std::nullopt;
  // The result always ends in exactly one "/".
  std::string out = strip(p);
  return out + "/";
}

// --- images ---------------------------------------------------------------

TAutoDownloadImage::TAutoDownloadImage(TAutoDownloadImageList& owner, std::string address, TImageState state)
    : FOwner(owner), FAddress(std::move(address)), FState(state) {}

// A cache hit notifies with fromDownload false, so it leaves the failure count unchanged.
bool TAutoDownloadImage::LoadFromCache(bool notify) {
  const auto path = PictureCachePath(FOwner.FCacheFolder, FAddress);
  if (!path) return false;
  std::string data;
  if (!FOwner.FFiles.Read(*path, data)) return false;
  auto picture = FOwner.FDecoder.Decode(data, FAddress);
  if (!picture) {
    // A damaged cache file is dropped and the picture fetched again.
    FOwner.FFiles.Remove(*path);
    return false;
  }
  FPicture = std::move(picture);
  FState = TImageState::Loaded;
  FOwner.FFiles.Touch(*path);
  if (notify) FOwner.Finished(*this, false);
  return true;
}

void TAutoDownloadImage::Request(bool notify) {
  // Only Idle and Off images look on disk, so an Off image can still show a cached picture. A
  // Loading or Failed image does nothing here; a failed address is tried again only after
  // SetEnabled(true) makes it Idle.
  if ((FState == TImageState::Idle || FState == TImageState::Off) && LoadFromCache(notify)) return;
  switch (FState) {
    case TImageState::Idle:
      FState = TImageState::Loading;
      // The callback captures this. The transfer is owned by the image, and destroying the
      // transfer cancels it, so the callback cannot run after the image is gone.
      FTransfer = FOwner.FFetcher.Start(FAddress, [this](bool ok, std::string data) { Completed(ok, data); });
      break;
    case TImageState::Loaded:
      // An image that is already loaded is reported again so the caller can show it.
      if (notify) FOwner.Finished(*this, false);
      break;
    default:
      break;
  }
}

void TAutoDownloadImage::Completed(bool ok, const std::string& data) {
  auto transfer = std::move(FTransfer);  // freed when this returns, not while it runs
  // A completion for an image that is no longer Loading is dropped.
  if (FState != TImageState::Loading) return;
  std::unique_ptr<IPicture> picture;
  // A failed transfer and an undecodable body both end in Failed.
  if (ok) picture = FOwner.FDecoder.Decode(data, FAddress);
  if (!picture) {
    FState = TImageState::Failed;
  } else {
    FPicture = std::move(picture);
    FState = TImageState::Loaded;
    // Only what decoded is cached.
    if (FOwner.FWriteToCache)
      if (const auto path = PictureCachePath(FOwner.FCacheFolder, FAddress)) FOwner.FFiles.Write(*path, data);
  }
  // fromDownload true lets this outcome change the failure count.
  FOwner.Finished(*this, true);
}

TAutoDownloadImageList::TAutoDownloadImageList(IPictureFetcher& fetcher, IPictureDecoder& decoder, TArrived arrived,
                                               std::string cacheFolder, bool writeToCache, IPictureCacheFiles* files)
    : FFetcher(fetcher),
      FDecoder(decoder),
      FFiles(files != nullptr ? *files : DiskPictureCacheFiles()),
      FArrived(std::move(arrived)),
      FCacheFolder(std::move(cacheFolder)),
      FWriteToCache(writeToCache && !FCacheFolder.empty()) {}

TAutoDownloadImageList::~TAutoDownloadImageList() {
  // Transfers end (cancelled) before the images they report to.
  for (auto& [address, image] : FImages) image->FTransfer.reset();
}

TAutoDownloadImage& TAutoDownloadImageList::FindOrCreate(const std::string& address) {
  auto it = FImages.find(address);
  if (it != FImages.end()) return *it->second;
  // A new image starts Off while the list is disabled or after more than three failures in a row,
  // so no transfer starts for it.
  const TImageState state = !FEnabled || TooManyFailures() ? TImageState::Off : TImageState::Idle;
  auto image = std::make_unique<TAutoDownloadImage>(*this, address, state);
  return *FImages.emplace(address, std::move(image)).first->second;
}

void TAutoDownloadImageList::RequestImage(const std::string& address) { FindOrCreate(address).Request(true); }

// Enabling reopens Off and Failed images and clears the count. Disabling switches only Idle images
// to Off, so running transfers go on.
void TAutoDownloadImageList::SetEnabled(bool enabled) {
  FEnabled = enabled;
  for (auto& [address, image] : FImages) {
    if (enabled && (image->FState == TImageState::Off || image->FState == TImageState::Failed))
      image->FState = TImageState::Idle;
    else if (!enabled && image->FState == TImageState::Idle)
      image->FState = TImageState::Off;
  }
  if (enabled) FFailures = 0;
}

// Only download outcomes count: a failure adds one and a success resets the count, so four
// failures in a row make TooManyFailures (4 > 3) true.
void TAutoDownloadImageList::Finished(TAutoDownloadImage& image, bool fromDownload) {
  if (fromDownload) {
    if (image.FState == TImageState::Failed)
      ++FFailures;
    else if (image.FState == TImageState::Loaded)
      FFailures = 0;
  }
  // Runs for every outcome, failures included.
  if (FArrived) FArrived(*this, image);
}

// --- cleaner --------------------------------------------------------------

const char* const kPictureCacheMark = ".quovix-bildcache";

namespace {

std::string InFolder(const std::string& folder, const char* name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  return path + name;
}

bool WriteMark(const std::string& folder, std::string& why) {
  try {
    WriteFileAtomic(InFolder(folder, kPictureCacheMark),
                    "Bilder-Cache von Quovix: Dateien in diesem Ordner werden automatisch gelöscht.\n");
    return true;
  } catch (const std::exception& e) {
    why = e.what();
    return false;
  }
}

}  // namespace

// lstat means a symlink with the mark's name does not count as the mark.
bool IsPictureCacheFolder(const std::string& folder) {
  struct stat st {};
  return !folder.empty() && ::lstat(InFolder(folder, kPictureCacheMark).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PreparePictureCacheFolder(const std::string& folder, std::string& why) {
  why.clear();
  std::error_code ec;
  // symlink_status treats a dangling link as existing, so nothing is created through it; the
  // directory check below then refuses it.
  if (!fs::exists(fs::symlink_status(folder, ec))) {
    fs::create_directories(folder, ec);
    if (ec) {
      why = ec.message();
      return false;
    }
    return WriteMark(folder, why);
  }
  // is_directory follows links, so a link to a directory is accepted.
  if (!fs::is_directory(folder, ec)) {
    why = "kein Ordner";
    return false;
  }
  if (IsPictureCacheFolder(folder)) return true;
  // A folder that is unmarked and not empty is refused, and so is one that cannot be listed.
  if (!fs::is_empty(folder, ec) || ec) {
    why = ec ? ec.message() : std::string("Ordner enthält fremde Dateien");
    return false;
  }
  return WriteMark(folder, why);
}

// The name rules match PictureCachePath. Eight bytes of head cover the longest signature checked,
// which is six.
bool IsCachedPictureFile(std::string_view name, std::string_view head) {
  if (name.empty() || name.front() == '.' || !IsPlainChannelID(name)) return false;
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  // The extension runs from the last dot and is lowercased, so "A.JPG" counts as ".jpg".
  const std::string ext = AsciiLowerCase(name.substr(dot));
  auto starts = [&](std::string_view magic) { return head.substr(0, magic.size()) == magic; };
  if (ext == ".bmp") return starts("BM");
  if (ext == ".gif") return starts("GIF87a") || starts("GIF89a");
  if (ext == ".jpg" || ext == ".jpeg") return starts("\xFF\xD8\xFF");
  return false;
}

int CleanPictureCache(const std::string& cacheFolder, int maxFileCount, int maxFileSizeInKB,
                      const std::atomic<bool>& stop) {
  struct TFindFileResult {
    int64_t Time;
    int64_t Size;
    std::string Path;
  };
  if (!IsPictureCacheFolder(cacheFolder)) {
    // Somebody else's folder: not one of its files is ours to delete.
    TLogging::LogCurrent("Bilder-Cache: " + cacheFolder + " trägt nicht die Markierung " + kPictureCacheMark +
                             " und wird nicht aufgeräumt",
                         llWarning);
    return 0;
  }
  std::vector<TFindFileResult> files;
  std::error_code ec;
  // A listing error ends the scan, and stop is checked before each entry.
  for (fs::directory_iterator it(cacheFolder, ec), end; !ec && it != end; it.increment(ec)) {
    if (stop) return 0;
    // Opened without following a link, so nothing outside the folder is touched.
    struct stat st {};
    const std::string path = it->path().string();
    const int fd = OpenRegularNoFollow(path, st);
    if (fd < 0) continue;
    const std::string head = ReadHead(fd, 8);
    ::close(fd);
    if (!IsCachedPictureFile(it->path().filename().string(), head)) continue;
    // The modification time in nanoseconds, the key for oldest-first.
    files.push_back({static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     static_cast<int64_t>(st.st_size), path});
  }
  if (stop) return 0;
  // Sorted oldest first, so deletion starts with the least recently written or touched picture.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.Time < b.Time; });
  int64_t total = 0;
  for (const auto& f : files) total += f.Size;
  int deleted = 0;
  size_t next = 0;
  while (!stop && next < files.size()) {
    const auto count = static_cast<int64_t>(files.size() - next);
    // Negative limits count as 0, so everything goes. For example, 5 files with maxFileCount 3
    // lose the two oldest if their size is within the limit. total / 1024 rounds down, so 2047
    // bytes counts as 1 KiB.
    if (count <= std::max(maxFileCount, 0) && total / 1024 <= std::max(maxFileSizeInKB, 0)) break;
    std::error_code rc;
    if (fs::remove(files[next].Path, rc)) ++deleted;
    total -= files[next].Size;  // dropped from the list even when it could not be deleted
    ++next;
  }
  return deleted;
}

TThreadCleanCache::TThreadCleanCache(std::string cacheFolder, int maxFileCount, int maxFileSizeInKB)
    : FThread([this, folder = std::move(cacheFolder), maxFileCount, maxFileSizeInKB] {
        FDeleted = CleanPictureCache(folder, maxFileCount, maxFileSizeInKB, FStop);
      }) {}

TThreadCleanCache::~TThreadCleanCache() {
  // Setting stop before the join lets a running clean end early.
  FStop = true;
  WaitFor();
}

void TThreadCleanCache::WaitFor() {
  // The joinable check lets WaitFor run before the destructor without joining twice.
  if (FThread.joinable()) FThread.join();
}
