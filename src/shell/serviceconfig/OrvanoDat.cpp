/*
 * Reads the service configuration file into TOrvanoDatValues: the bytes are decrypted and
 * decompressed when a pass phrase is given, parsed as XML, and each section is copied into its
 * field. File loads are cached per file name under a mutex, keyed by the pass phrase and a stat
 * stamp of the file. A load is reused only while the file's device, inode, size and change times
 * are the same. LoadServiceConfiguration picks the file, requires that it exists, and leaves the
 * caller's pointer null when loading fails.
 */
#include "shell/serviceconfig/OrvanoDat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>

#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "crypt/KryptSettings.h"
#include "crypt/KryptUtils.h"
#include "logging/Logging.h"
#include "xml/XmlDom.h"

// Converts the text with Utf8ToWin1252 and percent-encodes every byte except ASCII letters and
// digits in upper-case hex; a space (byte 32) becomes "%20".
std::string UrlEncodeSingleByte(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::string bytes = Utf8ToWin1252(text);
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::string SearchAddress(const TDatInternetResearch& research, std::string_view text) {
  // Without a placeholder there is nothing to replace (and nothing to loop on).
  if (research.ReplacementSearchText.empty()) return research.Link;
  // Every occurrence of the placeholder in the link is replaced.
  return ReplaceAll(research.Link, research.ReplacementSearchText, UrlEncodeSingleByte(text));
}

namespace {

class TSectionReader : public TParserBaseXML {
 public:
  explicit TSectionReader(TXmlDomNode documentElement) : root_(documentElement) {}
  TXmlDomNode Section(std::string_view name) const { return root_.ChildElement(name); }
  // The entry named `first` and every element after it, whatever its name.
  template <class F>
  void ForEachEntry(TXmlDomNode section, std::string_view first, F f) const {
    // Starts at the first child named `first`, then takes each following sibling element whatever
    // its name, so entries that come before it are skipped.
    for (TXmlDomNode n = section.ChildElement(first); n; n = n.NextSiblingElement()) f(n);
  }

 private:
  TXmlDomNode root_;
};

void ReadValues(const TSectionReader& r, TOrvanoDatValues& v) {
  r.ForEachEntry(r.Section("WWWs"), "WWW", [&](TXmlDomNode n) {
    v.WWWs.Add({r.ChildText(n, "NAME"), r.ChildText(n, "LINK")});
  });
  TXmlDomNode s = r.Section("EMAILNOTIFICATION");
  v.EmailNotification = {r.ChildText(s, "ADDJOB"), r.ChildText(s, "REMOVEJOB"),
                         r.ChildText(s, "SENDERTVGUIDENOTIFICATION")};
  s = r.Section("SMS");
  v.SMS = {r.ChildText(s, "SERVER"), r.ChildText(s, "ACCOUNT"), r.ChildText(s, "URLREGISTER")};
  s = r.Section("COMMON");
  v.Common = {r.ChildText(s, "UPDATESERVER"), r.ChildText(s, "LINKHOME"), r.ChildText(s, "LINKFORUM"),
              r.ChildText(s, "FILENAMEPRIVACYSTATEMENT"), r.ChildText(s, "FILENAMELICENCEAGREEMENT")};
  r.ForEachEntry(r.Section("INTERNETRESEARCHES"), "INTERNETRESEARCH", [&](TXmlDomNode n) {
    v.InternetResearches.Add(
        {r.ChildText(n, "NAME"), r.ChildText(n, "LINK"), r.ChildText(n, "REPLACEMENTSEARCHTEXT")});
  });
  s = r.Section("TARNOBYDOTNET");
  v.TarnobyDotNET = {r.ChildText(s, "LINKCREATENEWACCOUNT")};
  s = r.Section("SHOPPING");
  v.Shopping = {r.ChildText(s, "LINK"),
                r.ChildBool(s, "ACTIVE"),
                r.ChildBool(s, "OPENTVLINKSINBROWSER"),
                r.ChildText(s, "LINKFORBROWSERTVGUIDE"),
                r.ChildText(s, "LINKFORBROWSERDIGTV"),
                r.ChildText(s, "LINKFORBROWSERTVGUIDEAMAZON"),
                r.ChildText(s, "LINKFORBROWSERDIGTVAMAZON")};
  s = r.Section("TVGUIDE");
  v.TVGuide = {r.ChildText(s, "LINKCHANNELLIST"), r.ChildText(s, "LINKPROGRAMS"),
               r.ChildText(s, "LINKPROGRAMIMAGES"), r.ChildText(s, "PASSPHRASE")};
  s = r.Section("EMAILRECOMMENDATION");
  // Only the exact text "True" enables it; the shopping flags instead go through ChildBool.
  v.EMailRecommendation = {r.ChildText(s, "ENABLED") == "True", r.ChildText(s, "USERNAME"),
                           r.ChildText(s, "PASSWORD"), r.ChildText(s, "MAILSERVER")};
}

// What identifies one version of a file without reading it.
struct TFileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};
  // The change time is compared as well, so rewriting a file and restoring its modification time
  // still gives a different stamp.
  bool operator==(const TFileStamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

TFileStamp StampOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

struct TCacheEntry {
  std::string fileName;
  std::string passPhrase;
  TFileStamp stamp;
  std::shared_ptr<const TOrvanoDatValues> values;
};

// At most this many files stay cached; the least recently used one is dropped first.
constexpr size_t kCacheEntries = 4;
std::mutex gCacheLock;
std::list<TCacheEntry> gCache;  // most recently used first
// Counts reads from disk only; cache hits leave it unchanged.
std::atomic<uint64_t> gFileLoads{0};

std::shared_ptr<const TOrvanoDatValues> CacheFind(const std::string& fileName, std::string_view passPhrase,
                                                  const TFileStamp& stamp) {
  std::lock_guard<std::mutex> guard(gCacheLock);
  for (auto it = gCache.begin(); it != gCache.end(); ++it) {
    // A different pass phrase for the same file does not match and causes a fresh read.
    if (it->fileName == fileName && it->passPhrase == passPhrase && it->stamp == stamp) {
      // The hit moves to the front without copying, which keeps the list in order of use.
      gCache.splice(gCache.begin(), gCache, it);
      return gCache.front().values;
    }
  }
  return nullptr;
}

void CacheStore(const std::string& fileName, std::string_view passPhrase, const TFileStamp& stamp,
                std::shared_ptr<const TOrvanoDatValues> values) {
  std::lock_guard<std::mutex> guard(gCacheLock);
  // One entry per file name: an older stamp or pass phrase for the same file is replaced.
  gCache.remove_if([&](const TCacheEntry& e) { return e.fileName == fileName; });
  gCache.push_front({fileName, std::string(passPhrase), stamp, std::move(values)});
  while (gCache.size() > kCacheEntries) gCache.pop_back();
}

// Closes the descriptor on every way out of LoadFromFile, thrown errors included.
class TFd {
 public:
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void ThrowFileError(const std::string& fileName, int err) {
  throw EFileError(Format("TOrvanoDat.LoadFromFile: %s: %s", {fileName, std::strerror(err)}));
}

}  // namespace

void TOrvanoDat::LoadFromStream(std::string stream, std::string_view passPhrase) {
  // Cleared first, so a failed load leaves empty values rather than the previous ones.
  values_ = TOrvanoDatValues{};
  // A blank or all-space pass phrase means the stream is plain XML.
  if (!TrimView(passPhrase).empty()) TKryptCompressionUtils::DecryptAndDecompress(stream, passPhrase);
  TXmlDomDocument doc;
  doc.LoadFromString(stream);
  // Parsed into a local object and moved only on success, so a parse error leaves values_ empty.
  TOrvanoDatValues values;
  ReadValues(TSectionReader(doc.DocumentElement()), values);
  values_ = std::move(values);
}

void TOrvanoDat::LoadFromFile(const std::string& fileName, std::string_view passPhrase) {
  values_ = TOrvanoDatValues{};
  // The file is opened once and the descriptor is stat'ed, so the stamp, the read and the second
  // stat all refer to the same file even if the path is replaced meanwhile.
  TFd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) ThrowFileError(fileName, errno);
  struct stat before {};
  if (::fstat(fd.get(), &before) != 0) ThrowFileError(fileName, errno);
  const TFileStamp stamp = StampOf(before);
  // The cache is checked before the type and size checks; an entry only exists for a file that
  // passed them earlier.
  if (auto cached = CacheFind(fileName, passPhrase, stamp)) {
    values_ = *cached;
    return;
  }
  if (!S_ISREG(before.st_mode)) throw EFileError("TOrvanoDat.LoadFromFile: not a file: " + fileName);
  // The size is checked before the buffer is allocated from it.
  if (static_cast<unsigned long long>(before.st_size) > kMaxFileSize)
    throw EFileError("TOrvanoDat.LoadFromFile: file too large: " + fileName);
  std::string data(static_cast<size_t>(before.st_size), '\0');
  size_t got = 0;
  // Reads until the stated size. EINTR is retried, and an early end of file stops the loop with
  // fewer bytes.
  while (got < data.size()) {
    const ssize_t n = ::read(fd.get(), data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowFileError(fileName, errno);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  // Trims the buffer when the file became shorter while it was read.
  data.resize(got);
  // Counted before parsing, so a file that fails to parse is still counted.
  ++gFileLoads;
  LoadFromStream(std::move(data), passPhrase);
  // Only a file that stayed the same while it was read may stand for its stamp.
  struct stat after {};
  // Cached only when all the stated bytes were read and the stamp after the read still matches the
  // one taken before.
  if (got == static_cast<size_t>(before.st_size) && ::fstat(fd.get(), &after) == 0 && StampOf(after) == stamp)
    CacheStore(fileName, passPhrase, stamp, std::make_shared<const TOrvanoDatValues>(values_));
}

uint64_t TOrvanoDat::FileLoadCount() { return gFileLoads.load(); }

void TOrvanoDat::ClearCache() {
  std::lock_guard<std::mutex> guard(gCacheLock);
  gCache.clear();
}

// The program's own path with its extension changed to ".dat".
std::string DefaultServiceConfigurationFileName() { return ChangeFileExt(ProgramFilePath(), ".dat"); }

void LoadServiceConfiguration(std::unique_ptr<TOrvanoDat>& config, const std::string& fileName) {
  // A blank name selects the file beside the program.
  const std::string name = TrimView(fileName).empty() ? DefaultServiceConfigurationFileName() : fileName;
  if (!FileExists(name)) {
    const std::string message = Format("Die Datei \"%s\" konnte nicht gefunden werden", {name});
    TLogging::LogCurrent(message, llError);
    throw EOrvanoDatError(message);
  }
  // An existing object is reused; LoadFromFile clears its values first.
  if (!config) config = std::make_unique<TOrvanoDat>();
  try {
    config->LoadFromFile(name, TKryptSettings::ServiceConfigPassPhrase());
  } catch (...) {
    // On any failure the object is dropped, so the caller holds null instead of half-loaded
    // values.
    config.reset();
    throw;
  }
}
