#pragma once
// Telecast pictures for the detail hint: one image per address with its
// state, a list that counts failures in a row, a disk cache, and the cache
// cleaner. Transfers, decoding and the files are injected, so the state
// machine runs without a display or a network; everything but the cleaner
// runs on the user-interface thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

// A decoded picture; the window side keeps a QImage behind it.
class IPicture {
 public:
  virtual ~IPicture() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
};

class IPictureDecoder {
 public:
  virtual ~IPictureDecoder() = default;
  // By the address's extension (".bmp", ".gif", ".jpg", ".jpeg"); none for any
  // other extension, for damaged data and for oversized pictures.
  virtual std::unique_ptr<IPicture> Decode(const std::string& data, const std::string& address) = 0;
};

// A running transfer; destroying it cancels it and no completion follows.
class IPictureTransfer {
 public:
  virtual ~IPictureTransfer() = default;
};

class IPictureFetcher {
 public:
  virtual ~IPictureFetcher() = default;
  // `done` runs later on the user-interface thread with the body, or with ok false.
  virtual std::unique_ptr<IPictureTransfer> Start(const std::string& address,
                                                  std::function<void(bool ok, std::string data)> done) = 0;
};

// The files of the cache.
class IPictureCacheFiles {
 public:
  virtual ~IPictureCacheFiles() = default;
  virtual bool Read(const std::string& path, std::string& data) = 0;
  // Atomically (temporary file, rename); false when it could not be written.
  virtual bool Write(const std::string& path, const std::string& data) = 0;
  virtual void Touch(const std::string& path) = 0;
  virtual void Remove(const std::string& path) = 0;
};
// The real file system.
IPictureCacheFiles& DiskPictureCacheFiles();

enum class TImageState { Idle = 0, Off = 1, Loading = 2, Failed = 3, Loaded = 4 };

// The cache file of an address: the folder and the address's last part, which
// must be a plain name (not empty, at most 200 bytes, no separators, no "..",
// no leading ".", no control characters). None otherwise, or without folder.
std::optional<std::string> PictureCachePath(std::string_view cacheFolder, std::string_view address);
// "LINKPROGRAMIMAGES" with "/" appended unless it is empty or ends in "/" or "\".
std::string ImageBaseAddress(std::string link);
// The cache folder of "ImageCacheDirectory": relative paths below the program
// folder; "\" read as "/". Never the program folder itself (that would let
// the cleaner empty it): then none.
std::optional<std::string> PictureCacheFolder(std::string_view setting, std::string_view programFolder);

class TAutoDownloadImageList;

class TAutoDownloadImage {
 public:
  TAutoDownloadImage(TAutoDownloadImageList& owner, std::string address, TImageState state);
  const std::string& Address() const { return FAddress; }
  TImageState State() const { return FState; }
  const IPicture* Picture() const { return FPicture.get(); }
  void Request(bool notify);

 private:
  friend class TAutoDownloadImageList;
  void Completed(bool ok, const std::string& data);
  bool LoadFromCache(bool notify);

  TAutoDownloadImageList& FOwner;
  std::string FAddress;
  TImageState FState;
  std::unique_ptr<IPicture> FPicture;
  std::unique_ptr<IPictureTransfer> FTransfer;
};

class TAutoDownloadImageList {
 public:
  using TArrived = std::function<void(TAutoDownloadImageList& list, TAutoDownloadImage& image)>;
  // An empty cache folder means no disk cache.
  TAutoDownloadImageList(IPictureFetcher& fetcher, IPictureDecoder& decoder, TArrived arrived,
                         std::string cacheFolder = {}, bool writeToCache = false,
                         IPictureCacheFiles* files = nullptr);
  ~TAutoDownloadImageList();

  TAutoDownloadImage& FindOrCreate(const std::string& address);
  void RequestImage(const std::string& address);
  void SetEnabled(bool enabled);
  bool Enabled() const { return FEnabled; }
  bool TooManyFailures() const { return FFailures > 3; }
  int Failures() const { return FFailures; }
  const std::string& CacheFolder() const { return FCacheFolder; }

 private:
  friend class TAutoDownloadImage;
  void Finished(TAutoDownloadImage& image, bool fromDownload);

  IPictureFetcher& FFetcher;
  IPictureDecoder& FDecoder;
  IPictureCacheFiles& FFiles;
  TArrived FArrived;
  std::string FCacheFolder;
  bool FWriteToCache;
  bool FEnabled = true;
  int FFailures = 0;
  std::map<std::string, std::unique_ptr<TAutoDownloadImage>> FImages;
};

// The file that marks a folder as the cache's own.
extern const char* const kPictureCacheMark;
// Creates the cache folder (with missing parents) and marks it. A folder that
// exists already is taken only when it carries the mark or is empty; a folder
// holding anything else is the user's, and false with `why` says so: nothing is
// then written to it or deleted from it.
bool PreparePictureCacheFolder(const std::string& folder, std::string& why);
// The folder carries the mark (a regular file, not a link).
bool IsPictureCacheFolder(const std::string& folder);
// A file the cache may have written: a plain name with a picture extension
// (".bmp", ".gif", ".jpg", ".jpeg", any case) whose first bytes are of that
// picture type.
bool IsCachedPictureFile(std::string_view name, std::string_view head);

// Deletes the oldest pictures of the cache folder until at most `maxFileCount`
// of them of at most `maxFileSizeInKB` KiB together remain. Only a marked
// folder is cleaned (any other is left alone and logged), and only regular
// files directly in it that IsCachedPictureFile accepts count; links, folders
// and anything else are neither counted nor touched. Returns the number deleted.
int CleanPictureCache(const std::string& cacheFolder, int maxFileCount, int maxFileSizeInKB,
                      const std::atomic<bool>& stop);

// The cleaner's thread, owned and joined.
class TThreadCleanCache {
 public:
  TThreadCleanCache(std::string cacheFolder, int maxFileCount, int maxFileSizeInKB);
  ~TThreadCleanCache();  // stops and joins
  void WaitFor();
  int Deleted() const { return FDeleted.load(); }

 private:
  std::atomic<bool> FStop{false};
  std::atomic<int> FDeleted{0};
  std::thread FThread;
};
