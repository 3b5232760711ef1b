/*
 * Turns a URL into a stored channel-day file in two halves. FetchVerified pulls the body into the
 * reused FBody buffer and lets FReader prove that it loads, and Store writes it atomically; Fetch
 * chains the two. Each failure path fills errorText through DownloadErrorText, so callers get one
 * text shape whether the transfer, the check or the write failed.
 */
#include "download/ChannelDayFetcher.h"

#include "core/FileUtils.h"
#include "core/Format.h"
#include "core/StrUtils.h"

std::string DownloadErrorText(const std::string& code, const std::string& errorClass, const std::string& message) {
  // "\r\n" is replaced first so a CRLF becomes a single blank; replacing "\r" first would leave
  // two.
  std::string text = ReplaceAll(ReplaceAll(ReplaceAll(message, "\r\n", " "), "\r", " "), "\n", " ");
  return Format("Fehlercode: %s / Fehlerklasse: %s / Fehlertext: %s", {code, errorClass, text});
}

TChannelDayFetcher::TChannelDayFetcher(std::string passPhrase, int readTimeoutMs)
    : FReader(std::string(), std::move(passPhrase)) {
  FReader.SetRequireWholeDocument(true);
  FHttp.ReadTimeout = readTimeoutMs;
  FHttp.ConnectTimeout = readTimeoutMs;
  // A channel day is a few hundred kilobytes at most.
  FHttp.MaxSize = int64_t(32) << 20;
  // Without a ShouldContinue callback every progress report continues the transfer; otherwise its
  // answer decides.
  FHttp.OnWork = [this](int64_t, int64_t) { return !ShouldContinue || ShouldContinue(); };
}

bool TChannelDayFetcher::Fetch(const TProxySettings& proxy, const std::string& url, const std::string& fileName,
                               std::string& errorText, std::unique_ptr<TChannel>* loaded) {
  std::unique_ptr<TChannel> channel;
  // FBody as the target: the verified bytes stay in the kept buffer.
  if (!FetchVerified(proxy, url, FBody, errorText, loaded ? &channel : nullptr)) return false;
  if (!Store(fileName, FBody, errorText)) return false;
  if (loaded) *loaded = std::move(channel);
  return true;
}

bool TChannelDayFetcher::FetchVerified(const TProxySettings& proxy, const std::string& url, std::string& body,
                                       std::string& errorText, std::unique_ptr<TChannel>* loaded) {
  // Cleared first so that a true result always leaves errorText empty.
  errorText.clear();
  const TInternetResult r = FHttp.GetStream(&proxy, url, FBody);
  if (!IsInternetSuccess(r)) {
    errorText = DownloadErrorText(InternetResultText(r), FHttp.LastErrorClass, FHttp.LastErrorMessage);
    return false;
  }
  // Both work on a copy; the body is kept for the write. The channel is built
  // only for a caller that takes it.
  std::unique_ptr<TChannel> channel;
  const bool verified = loaded ? (channel = FReader.LoadProtected(FBody)) != nullptr : FReader.CheckProtected(FBody);
  if (!verified) {
    // An empty response gets its own text, since the reader's last error need not describe it; the
    // code part stays the transfer's own result text.
    const std::string why = FBody.empty() ? std::string("Leere Antwort") : FReader.LastError();
    errorText = DownloadErrorText(InternetResultText(r), "EChannelFileError", why);
    return false;
  }
  // When the caller passed FBody itself, as Fetch does, nothing moves; otherwise the caller's old
  // buffer becomes FBody for the next transfer.
  if (&body != &FBody) FBody.swap(body);
  if (loaded) *loaded = std::move(channel);
  return true;
}

bool TChannelDayFetcher::Store(const std::string& fileName, std::string_view body, std::string& errorText) {
  try {
    WriteFileAtomic(fileName, body, {.keepOld = false, .mode = 0644, .createFolders = true, .sync = false});
    return true;
  } catch (const std::exception& e) {
    errorText = DownloadErrorText(InternetResultText(iyFailedTargetFileWrite), "EInternetFileError", e.what());
    return false;
  }
}
