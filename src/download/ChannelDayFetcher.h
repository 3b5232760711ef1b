#pragma once
// Fetches one channel day and stores it only once it is known to load: the
// body is held in memory, decrypted, checked against its digest, inflated and
// parsed; only then is it written (temporary file, rename). A failure of any
// step leaves the old file as it was. Used by the download manager's workers
// and by the guide pool's workers alike; one object per thread, so the
// connection stays open between files.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "guidedata/Channel.h"
#include "guidedata/TeleCastFiles.h"
#include "internet/InternetIndy.h"
#include "internet/ProxySettings.h"

class TChannelDayFetcher {
 public:
  // An empty pass phrase fails every file with a clear error.
  TChannelDayFetcher(std::string passPhrase, int readTimeoutMs);
  TChannelDayFetcher(const TChannelDayFetcher&) = delete;
  TChannelDayFetcher& operator=(const TChannelDayFetcher&) = delete;

  // True when the file was fetched, verified and stored. Otherwise `errorText`
  // is "Fehlercode: %s / Fehlerklasse: %s / Fehlertext: %s" and nothing was
  // written. With `loaded`, the verified channel is handed over as well.
  bool Fetch(const TProxySettings& proxy, const std::string& url, const std::string& fileName, std::string& errorText,
             std::unique_ptr<TChannel>* loaded = nullptr);
  // The first half of Fetch: fetched and verified, nothing written. The
  // protected bytes are swapped into `body` (its old buffer is kept for the
  // next transfer).
  bool FetchVerified(const TProxySettings& proxy, const std::string& url, std::string& body, std::string& errorText,
                     std::unique_ptr<TChannel>* loaded = nullptr);
  // The second half: verified bytes written (temporary file, rename); false
  // with `errorText` set when that fails, the old file then unchanged.
  static bool Store(const std::string& fileName, std::string_view body, std::string& errorText);

  // Asked while a transfer runs; false cancels it (from any thread, via its flag).
  std::function<bool()> ShouldContinue;
  // The transfer, for its limits and for tests.
  TInternetIndy& Http() { return FHttp; }

 private:
  TInternetIndy FHttp;
  TTypeManagerChannel FReader;
  std::string FBody;
};

// "Fehlercode: %s / Fehlerklasse: %s / Fehlertext: %s", line breaks of the
// text replaced by blanks.
std::string DownloadErrorText(const std::string& code, const std::string& errorClass, const std::string& message);
