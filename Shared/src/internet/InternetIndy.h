#pragma once
// The HTTP client of every transfer. No operation raises for network or HTTP
// failures: each returns a TInternetResult and leaves the reason in
// LastErrorMessage. One object is used by one thread at a time and keeps its
// connection open between its requests.
#include <cstdint>
#include <curl/curl.h>
#include <functional>
#include <string>

#include "internet/InternetResult.h"
#include "internet/ProgressHandler.h"
#include "internet/ProxySettings.h"

class TInternetIndy {
 public:
  explicit TInternetIndy(TProgressHandlerBase* progressHandler = nullptr);
  virtual ~TInternetIndy();
  TInternetIndy(const TInternetIndy&) = delete;
  TInternetIndy& operator=(const TInternetIndy&) = delete;

  // GET; the body byte for byte. Sends Content-Type "text/xml".
  TInternetResult GetText(const TProxySettings* proxy, const std::string& url, std::string& text);
  // Empties `stream`, performs the request and puts the body there (empty
  // unless the result is successful). Sends the trimmed ContentType.
  TInternetResult GetStream(const TProxySettings* proxy, const std::string& url, std::string& stream);
  // The body goes to a temporary file beside `fileName` that replaces it only
  // when the transfer succeeded and is complete; otherwise the file is untouched.
  TInternetResult DownloadFile(const TProxySettings* proxy, const std::string& url, const std::string& fileName);
  // proxy may be null (direct); a proxy that is off or has no server is ignored,
  // and so is the environment's.

  // Class name of the last error ("" after a clean request) and its text.
  std::string LastErrorClass;
  std::string LastErrorMessage;  // German, for the user
  std::string LastErrorDetail;   // the library's or server's own words, for diagnosis; never shown
  TProgressHandlerBase* ProgressHandler = nullptr;
  std::string URL;
  std::string AcceptEncoding;
  std::string ContentType;
  // A transfer during which no byte moves for this long ends (milliseconds; <= 0: never).
  int ReadTimeout = 20000;
  int ConnectTimeout = 20000;
  // Larger bodies end the transfer.
  int64_t MaxSize = int64_t(256) << 20;
  // Called with bytes so far and expected (-1 unknown), also while no byte
  // moves; false cancels the transfer. Runs on the transferring thread.
  std::function<bool(int64_t done, int64_t total)> OnWork;
  // Status of the last response (0: none), and whether OnWork cancelled it.
  long LastStatus() const { return lastStatus_; }
  bool LastCanceled() const { return lastCanceled_; }

 protected:
  // The transfer handle, made once and kept so the connection is reused.
  virtual CURL* CreateHTTP();
  // Forgets the request's options; keeps the handle and its connection.
  virtual void ReleaseHTTP();
  // Closes the handle and its connection.
  virtual void DiscardHTTP();
  // Sets the method and runs the transfer.
  virtual CURLcode PerformRequest(CURL* http);

 private:
  class TSink;
  class TMemorySink;
  class TFileSink;
  struct TTransfer;
  TInternetResult Request(const TProxySettings* proxy, const std::string& url, const std::string& contentType, TSink& sink);
  static size_t WriteCallback(char* data, size_t size, size_t count, void* user);
  static size_t HeaderCallback(char* data, size_t size, size_t count, void* user);
  static int ProgressCallback(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow);

  CURL* http_ = nullptr;
  long lastStatus_ = 0;
  bool lastCanceled_ = false;
};

class TInternetIndyPost : public TInternetIndy {
 public:
  using TInternetIndy::TInternetIndy;
  // The body sent by GetStream and DownloadFile (also by GetText).
  std::string PostData;

 protected:
  CURLcode PerformRequest(CURL* http) override;
};
