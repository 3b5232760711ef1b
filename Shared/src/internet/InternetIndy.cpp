/*
 * Runs HTTP and HTTPS requests through one reusable libcurl handle and passes the body to a sink.
 * Request configures the handle and runs PerformRequest (GET here, POST in TInternetIndyPost). It
 * then classifies the outcome into a TInternetResult plus LastErrorClass, LastErrorMessage and
 * LastErrorDetail. During the transfer, HeaderCallback, WriteCallback and ProgressCallback share
 * one TTransfer on Request's stack, which records the status, the byte counts and why a transfer
 * stopped. GetText and GetStream collect the body in memory. DownloadFile writes it to a temporary
 * file that Commit renames over the target only after a successful request.
 */
#include "internet/InternetIndy.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "core/FileUtils.h"
#include "core/StrUtils.h"

namespace {
using TClock = std::chrono::steady_clock;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Owns the header list of one request and frees it on every path.
class TSlist {
 public:
  ~TSlist() { curl_slist_free_all(list_); }
  void Add(const std::string& line) {
    curl_slist* n = curl_slist_append(list_, line.c_str());
    // On failure curl_slist_append returns null and leaves the old list intact, so list_ is kept
    // for the destructor and the error is thrown.
    if (!n) throw std::bad_alloc();
    list_ = n;
  }
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

// Caller-given header values cannot add header lines of their own.
std::string HeaderValue(std::string_view v) {
  std::string out;
  // CR, LF and NUL are dropped rather than replaced, so "gzip\r\nX: y" becomes the single value
  // "gzipX: y".
  for (char c : v)
    if (c != '\r' && c != '\n' && c != '\0') out += c;
  return Trim(out);
}

std::string UrlFileName(const std::string& url) {
  std::string_view v(url);
  v = v.substr(0, v.find_first_of("?#"));
  const size_t slash = v.rfind('/');
  return Trim(slash == std::string_view::npos ? v : v.substr(slash + 1));
}

// The unknown length -1 becomes 0, and sizes beyond int become INT_MAX.
int ClampInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, INT_MAX)); }

template <typename T>
void SetOpt(CURL* h, CURLoption option, T value) {
  const CURLcode c = curl_easy_setopt(h, option, value);
  // A refused option throws. Request's inner handler then resets the handle, and the outer handler
  // reports the failure.
  if (c != CURLE_OK) throw std::runtime_error(std::string("Transfer option refused: ") + curl_easy_strerror(c));
}
// What a user reads about a failed transfer: German, never the library's text
// (that goes to LastErrorDetail for the log).
std::string TransferFailureText(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "Der Server wurde nicht gefunden.";
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "Der Proxy-Server wurde nicht gefunden.";
    case CURLE_COULDNT_CONNECT:
      return "Die Verbindung zum Server konnte nicht hergestellt werden.";
    case CURLE_OPERATION_TIMEDOUT:
      return "Zeitüberschreitung bei der Verbindung zum Server.";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return "Die sichere Verbindung zum Server ist fehlgeschlagen.";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return "Die Verbindung zum Server wurde unterbrochen.";
    case CURLE_TOO_MANY_REDIRECTS:
      return "Der Server hat zu oft weitergeleitet.";
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return "Die Adresse ist ungültig.";
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_WEIRD_SERVER_REPLY:
      return "Die Antwort des Servers ist fehlerhaft.";
    default:
      return "Die Übertragung ist fehlgeschlagen.";
  }
}

}  // namespace

class TInternetIndy::TSink {
 public:
  virtual ~TSink() = default;
  virtual bool Write(const char* data, size_t n) = 0;
  // The first failure text of the sink, read by Request when a write fails.
  std::string error;
};

class TInternetIndy::TMemorySink : public TSink {
 public:
  explicit TMemorySink(std::string& out) : out_(out) {}
  bool Write(const char* data, size_t n) override {
    out_.append(data, n);
    return true;
  }

 private:
  std::string& out_;
};

// A temporary file in the target's folder, opened with the first byte.
class TInternetIndy::TFileSink : public TSink {
 public:
  explicit TFileSink(std::string target) : target_(std::move(target)) {}
  ~TFileSink() override { Abort(); }
  bool Write(const char* data, size_t n) override {
    // The temporary file is created with the first write, so a request that fails before any body
    // byte leaves nothing on disk.
    if (!Open()) return false;
    if (const int err = WriteAllToFd(fd_, std::string_view(data, n)))
      return Fail("Datei kann nicht geschrieben werden", err);
    return true;
  }
  bool Commit() {
    // Calling Open here also covers an empty body, which still produces an empty target file.
    if (!Open()) return false;
    // mkostemp creates the file readable by its owner only, so 0644 is set. fsync puts the data on
    // disk before the rename makes it visible under the target's name.
    if (::fchmod(fd_, 0644) != 0 || ::fsync(fd_) != 0) return Fail("Datei kann nicht geschrieben werden", errno);
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0) return Fail("Datei kann nicht geschrieben werden", errno);
    // The temporary file lies in the target's folder, so rename replaces the target in one step on
    // the same file system.
    if (::rename(tmp_.c_str(), target_.c_str()) != 0) return Fail("Datei kann nicht ersetzt werden", errno);
    // Clearing tmp_ keeps Abort from unlinking the file that now carries the target's name.
    tmp_.clear();
    return true;
  }
  void Abort() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tmp_.empty()) ::unlink(tmp_.c_str());
    tmp_.clear();
  }

 private:
  bool Open() {
    if (fd_ >= 0) return true;
    // After a failure Open does not retry, so every later Write fails too.
    if (failed_) return false;
    // mkostemp replaces the six X in place with a unique suffix, so name then holds the real path.
    std::string name = target_ + ".dlXXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) return Fail("Datei kann nicht geschrieben werden", errno);
    tmp_ = name;
    return true;
  }
  bool Fail(const char* what, int err) {
    failed_ = true;
    // Only the first error is kept; later failures cannot overwrite it.
    if (error.empty()) error = std::string(what) + " \"" + target_ + "\": " + std::strerror(err);
    Abort();
    return false;
  }

  std::string target_;
  std::string tmp_;
  int fd_ = -1;
  bool failed_ = false;
};

struct TInternetIndy::TTransfer {
  TInternetIndy* self = nullptr;
  TSink* sink = nullptr;
  CURL* http = nullptr;
  // Holds the code from the last HTTP status line seen, so after redirects it belongs to the final
  // response.
  long status = 0;
  std::string statusLine;
  int64_t received = 0;
  int64_t discarded = 0;
  // Stays -1 while the response length is unknown.
  int64_t expected = -1;
  bool workBegun = false;
  bool sinkFailed = false;
  bool tooLarge = false;
  bool stalled = false;
  bool canceled = false;
  std::string callbackError;
  TClock::time_point lastMove = TClock::now();
  // -1 makes the first progress call count as movement.
  curl_off_t lastBytes = -1;
};

TInternetIndy::TInternetIndy(TProgressHandlerBase* progressHandler) : ProgressHandler(progressHandler) {}

TInternetIndy::~TInternetIndy() {
  if (http_) curl_easy_cleanup(http_);
}

CURL* TInternetIndy::CreateHTTP() {
  GlobalInit();
  // The handle is created once and reused; ReleaseHTTP only resets it, keeping it for the next
  // request.
  if (!http_) http_ = curl_easy_init();
  return http_;
}

void TInternetIndy::ReleaseHTTP() {
  if (!http_) return;
  // Drops the cookies with the engine; a reset alone would keep them (and leak
  // the engine's file list in libcurl 7.88).
  curl_easy_setopt(http_, CURLOPT_COOKIEFILE, static_cast<char*>(nullptr));
  curl_easy_reset(http_);
}

void TInternetIndy::DiscardHTTP() {
  if (http_) curl_easy_cleanup(http_);
  http_ = nullptr;
}

CURLcode TInternetIndy::PerformRequest(CURL* http) {
  SetOpt(http, CURLOPT_HTTPGET, 1L);
  return curl_easy_perform(http);
}

CURLcode TInternetIndyPost::PerformRequest(CURL* http) {
  SetOpt(http, CURLOPT_POST, 1L);
  SetOpt(http, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(PostData.size()));
  // libcurl does not copy POSTFIELDS, so PostData must stay unchanged until curl_easy_perform
  // returns.
  SetOpt(http, CURLOPT_POSTFIELDS, PostData.data());
  return curl_easy_perform(http);
}

size_t TInternetIndy::HeaderCallback(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  // Every status line, including those of redirects or interim responses, replaces the status. Up
  // to three digits after the first blank are read, so "HTTP/1.1 404 Not Found" gives 404.
  if (line.size() > 9 && line.substr(0, 5) == "HTTP/") {
    const size_t blank = line.find(' ');
    long status = 0;
    if (blank != std::string_view::npos)
      for (size_t i = blank + 1; i < line.size() && i < blank + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') break;
        status = status * 10 + (line[i] - '0');
      }
    t->status = status;
    t->statusLine = Trim(line);
  }
  // Returns the full size, because any other value makes libcurl abort the transfer.
  return n;
}

size_t TInternetIndy::WriteCallback(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  TInternetIndy& self = *t->self;
  const size_t n = size * count;
  try {
    if (!IsInternetSuccess(InternetResultFromStatus(t->status))) {
      // The body of a failed response is read but not kept.
      t->discarded += static_cast<int64_t>(n);
      // Such bodies still count against MaxSize, so an endless error page also ends the transfer.
      if (t->discarded > self.MaxSize) {
        t->tooLarge = true;
        return 0;
      }
      return n;
    }
    // Returning less than n makes libcurl stop with a write error; the flag set just before tells
    // Request the real cause.
    if (t->received + static_cast<int64_t>(n) > self.MaxSize) {
      t->tooLarge = true;
      return 0;
    }
    // The content length and the progress range are set once, at the first kept byte.
    if (!t->workBegun) {
      t->workBegun = true;
      curl_off_t cl = -1;
      if (curl_easy_getinfo(t->http, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &cl) == CURLE_OK) t->expected = cl;
      if (self.ProgressHandler) {
        self.ProgressHandler->SubMax = ClampInt(t->expected);
        self.ProgressHandler->SetSubMessage(UrlFileName(self.URL));
      }
    }
    if (!t->sink->Write(data, n)) {
      t->sinkFailed = true;
      return 0;
    }
    t->received += static_cast<int64_t>(n);
    if (self.ProgressHandler) self.ProgressHandler->SetSubPosition(ClampInt(t->received));
    if (self.OnWork && !self.OnWork(t->received, t->expected)) {
      t->canceled = true;
      return 0;
    }
    return n;
  } catch (const std::exception& e) {
    t->callbackError = e.what();
  } catch (...) {
    t->callbackError = "Unknown error in the progress handler";
  }
  return 0;
}

int TInternetIndy::ProgressCallback(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* t = static_cast<TTransfer*>(user);
  // Asked here too, so a transfer that waits for its first byte can be cancelled.
  try {
    if (t->self->OnWork && !t->self->OnWork(t->received, t->expected)) {
      t->canceled = true;
      return 1;
    }
  } catch (const std::exception& e) {
    t->callbackError = e.what();
    return 1;
  } catch (...) {
    t->callbackError = "Unknown error in the progress handler";
    return 1;
  }
  const int timeout = t->self->ReadTimeout;
  const auto now = TClock::now();
  const curl_off_t bytes = dlnow + ulnow;
  // Any change in the bytes transferred, upload or download, restarts the stall clock.
  if (bytes != t->lastBytes) {
    t->lastBytes = bytes;
    t->lastMove = now;
    return 0;
  }
  // A ReadTimeout of zero or less turns the stall check off.
  if (timeout <= 0) return 0;
  curl_off_t connected = 0;
  curl_easy_getinfo(t->http, CURLINFO_CONNECT_TIME_T, &connected);
  // A kept-alive connection reports no connect time; its request is out once
  // the pre-transfer time is set.
  if (connected == 0) curl_easy_getinfo(t->http, CURLINFO_PRETRANSFER_TIME_T, &connected);
  if (connected == 0) {
    // Still connecting: the connect time-out governs.
    t->lastMove = now;
    return 0;
  }
  // With ReadTimeout 20000, a connected transfer that gets no new byte for more than 20 s stops as
  // stalled.
  if (now - t->lastMove > std::chrono::milliseconds(timeout)) {
    t->stalled = true;
    return 1;
  }
  return 0;
}

TInternetResult TInternetIndy::Request(const TProxySettings* proxy, const std::string& url, const std::string& contentType,
                                       TSink& sink) {
  // URL is kept for WriteCallback, which shows its file name in the progress handler. The error
  // fields and the status are cleared so nothing from the previous request remains.
  URL = url;
  LastErrorClass.clear();
  LastErrorMessage.clear();
  LastErrorDetail.clear();
  lastStatus_ = 0;
  lastCanceled_ = false;
  TInternetResult result = iyUnknown;
  try {
    CURL* h = CreateHTTP();
    if (!h) throw std::runtime_error("Transfer handle could not be created");
    TTransfer t;
    t.self = this;
    t.sink = &sink;
    t.http = h;
    // errbuf and headers live only for this call; ReleaseHTTP resets the handle on both paths
    // before they go out of scope.
    char errbuf[CURL_ERROR_SIZE] = {};
    TSlist headers;
    CURLcode code = CURLE_OK;
    try {
      SetOpt(h, CURLOPT_URL, url.c_str());
      SetOpt(h, CURLOPT_NOSIGNAL, 1L);
      SetOpt(h, CURLOPT_ERRORBUFFER, errbuf);
      SetOpt(h, CURLOPT_PROTOCOLS_STR, "http,https");
      SetOpt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
      SetOpt(h, CURLOPT_FOLLOWLOCATION, 1L);
      SetOpt(h, CURLOPT_MAXREDIRS, 5L);
      // Cookies live for the redirects of one request: ReleaseHTTP ends the engine.
      SetOpt(h, CURLOPT_COOKIEFILE, "");
      // A negative ConnectTimeout is sent as 0.
      SetOpt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(ConnectTimeout, 0)));
      // Lets libcurl refuse a response whose announced length exceeds MaxSize. WriteCallback
      // enforces the limit on bodies without a length.
      SetOpt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxSize));
      SetOpt(h, CURLOPT_USERAGENT, "Quovix");
      SetOpt(h, CURLOPT_NOPROGRESS, 0L);
      SetOpt(h, CURLOPT_XFERINFOFUNCTION, &TInternetIndy::ProgressCallback);
      SetOpt(h, CURLOPT_XFERINFODATA, &t);
      SetOpt(h, CURLOPT_WRITEFUNCTION, &TInternetIndy::WriteCallback);
      SetOpt(h, CURLOPT_WRITEDATA, &t);
      SetOpt(h, CURLOPT_HEADERFUNCTION, &TInternetIndy::HeaderCallback);
      SetOpt(h, CURLOPT_HEADERDATA, &t);
      const std::string encoding = HeaderValue(AcceptEncoding);
      if (!encoding.empty()) headers.Add("Accept-Encoding: " + encoding);
      const std::string type = HeaderValue(contentType);
      // An empty value ("Content-Type:") makes libcurl send no Content-Type header at all.
      headers.Add(type.empty() ? std::string("Content-Type:") : "Content-Type: " + type);
      // Keeps libcurl from waiting for a 100 Continue before it sends a POST body.
      headers.Add("Expect:");
      SetOpt(h, CURLOPT_HTTPHEADER, headers.get());
      // A proxy without a server name means a direct connection.
      if (proxy && proxy->UsesProxy && !TrimView(proxy->Server).empty()) {
        SetOpt(h, CURLOPT_PROXY, ("http://" + proxy->ProxyAddress()).c_str());
        SetOpt(h, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        // Hosts listed in NoProxy are reached without the proxy.
        SetOpt(h, CURLOPT_NOPROXY, proxy->NoProxy.c_str());
        if (proxy->NeedsAuthentication) {
          SetOpt(h, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_BASIC));
          SetOpt(h, CURLOPT_PROXYUSERNAME, proxy->UserName.c_str());
          SetOpt(h, CURLOPT_PROXYPASSWORD, proxy->Password.c_str());
        }
      } else {
        // An empty proxy keeps libcurl from taking one from the environment.
        SetOpt(h, CURLOPT_PROXY, "");
        // "*" makes every host bypass any proxy.
        SetOpt(h, CURLOPT_NOPROXY, "*");
      }
      code = PerformRequest(h);
    } catch (...) {
      // The handle is reset before the exception leaves, so the next request starts from a clean
      // handle.
      ReleaseHTTP();
      throw;
    }

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Without a response code, the proxy's answer to CONNECT is used, so a refused tunnel still
    // yields a status.
    if (status == 0) curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &status);
    curl_off_t contentLength = -1;
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &contentLength);
    // These values are read before the reset, which clears them.
    ReleaseHTTP();

    lastStatus_ = status;
    result = InternetResultFromStatus(status);
    lastCanceled_ = t.canceled;
    if (t.workBegun && ProgressHandler) {
      try {
        ProgressHandler->SetSubPosition(100);
      } catch (const std::exception& e) {
        if (t.callbackError.empty()) t.callbackError = e.what();
      } catch (...) {
        if (t.callbackError.empty()) t.callbackError = "Unknown error in the progress handler";
      }
    }
    std::string failure;
    // The checks run from most to least specific: a sink error, a stall, the size limit, a cancel,
    // a callback exception, a libcurl error, and finally a body whose length differs from the
    // announced one.
    if (t.sinkFailed)
      failure = sink.error;
    else if (t.stalled)
      failure = "Zeitüberschreitung: " + std::to_string(ReadTimeout) + " ms lang keine Daten vom Server";
    else if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
      failure = "Die Antwort ist größer als " + std::to_string(MaxSize) + " Bytes";
    else if (t.canceled)
      failure = "Übertragung abgebrochen";
    else if (!t.callbackError.empty())
      failure = t.callbackError;
    else if (code != CURLE_OK) {
      failure = TransferFailureText(code);
      // Only libcurl errors get a LastErrorDetail; the text the user reads comes from
      // TransferFailureText.
      LastErrorDetail = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code));
    } else if (IsInternetSuccess(result) && contentLength >= 0 && t.received != contentLength)
      failure = "Die Antwort ist unvollständig: " + std::to_string(t.received) + " von " +
                std::to_string(contentLength) + " Bytes";


    // A write failure under a success status becomes iyFailedTargetFileWrite.
    if (t.sinkFailed && IsInternetSuccess(result)) {
      result = iyFailedTargetFileWrite;
      LastErrorClass = "EInternetFileError";
      LastErrorMessage = Trim(failure);
    } else if (!failure.empty()) {
      // A status alone does not make a cut or aborted transfer a success.
      if (IsInternetSuccess(result)) result = iyUnknown;
      LastErrorClass = "EInternetTransferError";
      LastErrorMessage = Trim(failure);
    } else if (status >= 300 || !IsInternetSuccess(result)) {
      // A status below 300 that maps to a failure result other than iyUnknown gets no message
      // here.
      if (status >= 300 || result == iyUnknown) {
        LastErrorClass = "EInternetHttpError";
        LastErrorMessage = "Der Server antwortete mit dem Status " + std::to_string(status) + ".";
        LastErrorDetail = t.statusLine;
      }
    }
  } catch (const std::exception& e) {
    // A status that maps to success is not kept, since the transfer itself failed.
    result = IsInternetSuccess(InternetResultFromStatus(lastStatus_)) ? iyUnknown : InternetResultFromStatus(lastStatus_);
    LastErrorClass = "EInternetTransferError";
    LastErrorMessage = "Die Übertragung ist fehlgeschlagen.";
    LastErrorDetail = Trim(e.what());
  } catch (...) {
    result = iyUnknown;
    LastErrorClass = "EInternetTransferError";
    LastErrorMessage = "Die Übertragung ist fehlgeschlagen.";
  }
  return result;
}

TInternetResult TInternetIndy::GetText(const TProxySettings* proxy, const std::string& url, std::string& text) {
  text.clear();
  TMemorySink sink(text);
  const TInternetResult r = Request(proxy, url, "text/xml", sink);
  // A failed request leaves text empty, so it never holds a partial or error body.
  if (!IsInternetSuccess(r)) text.clear();
  return r;
}

TInternetResult TInternetIndy::GetStream(const TProxySettings* proxy, const std::string& url, std::string& stream) {
  stream.clear();
  TMemorySink sink(stream);
  const TInternetResult r = Request(proxy, url, ContentType, sink);
  if (!IsInternetSuccess(r)) stream.clear();
  return r;
}

TInternetResult TInternetIndy::DownloadFile(const TProxySettings* proxy, const std::string& url, const std::string& fileName) {
  try {
    // If the request fails or throws, the sink's destructor removes the temporary file and any
    // existing target stays untouched.
    TFileSink sink(fileName);
    TInternetResult r = Request(proxy, url, ContentType, sink);
    if (!IsInternetSuccess(r)) return r;
    if (!sink.Commit()) {
      LastErrorClass = "EInternetFileError";
      LastErrorMessage = Trim(sink.error);
      return iyFailedTargetFileWrite;
    }
    return r;
  } catch (const std::exception& e) {
    LastErrorClass = "EInternetFileError";
    LastErrorMessage = Trim(e.what());
    return iyFailedTargetFileWrite;
  } catch (...) {
    LastErrorClass = "EInternetFileError";
    LastErrorMessage = "Die Datei konnte nicht geschrieben werden.";
    return iyFailedTargetFileWrite;
  }
}
