/*
 * Downloads the channel days of a chosen period into the data folder, and separately fetches the
 * channel list. Run builds the plain channel IDs per day and the subset without a local file.
 * Unless only missing days are wanted, it asks, or reads the stored answer, whether present files
 * are fetched again. Fetch then walks the chosen set, inside the progress dialog when a handler is
 * given. Each channel day passes through Claim, which uses Claims, when set, so the same day is
 * not fetched twice at once and the manager's counts stay right. FAttempted and FFailed decide
 * Run's result: 0, 1 or 2.
 */
#include "download/TVGuideUpdateSendungen.h"

#include <algorithm>

#include "core/FileUtils.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "download/ChannelDayFetcher.h"
#include "guidedata/ChannelDayPath.h"
#include "internet/InternetIndy.h"
#include "logging/Logging.h"
#include "shell/settings/IniFileMediaManager.h"

#include <filesystem>

namespace {
constexpr const char* kFolderError =
    "Achtung: Die notwendigen Dateiordner konnten nicht angelegt werden. Bitte überprüfen Sie, ob Sie Schreibrechte "
    "für das Installationsverzeichnis des Programms haben.";
}  // namespace

TTVGuideUpdateSendungen::TTVGuideUpdateSendungen(std::string dataFolder, TProgressHandlerBase* handler,
                                                 TCheckFile checkFile, const TProxySettings& proxy,
                                                 std::string baseAddress, std::string passPhrase, ITVGuideUpdateUI& ui,
                                                 TIniFileMediaManager& settings)
    : FDataFolder(std::move(dataFolder)),
      FHandler(handler),
      FCheckFile(std::move(checkFile)),
      FProxy(proxy),
      FBaseAddress(std::move(baseAddress)),
      FPassPhrase(std::move(passPhrase)),
      FUI(ui),
      FSettings(settings) {}

// Counts, per day, the files already present. Only days with at least one get a line, and an empty
// string means no file exists at all. For example, 3 of 5 present gives the "3 von 5" wording, 5
// of 5 gives "alle 5", and a single channel present gives the singular text.
std::string TTVGuideUpdateSendungen::QuestionText() {
  struct TDayLine {
    std::string head;
    int present, total;
  };
  std::vector<TDayLine> lines;
  for (int i = 0; i < FChannelDays.DayCount(); ++i) {
    const TDateTime day = FChannelDays.DayAt(i);
    const std::vector<std::string> ids = FChannelDays.ValuesAt(i);
    int present = 0;
    for (const std::string& id : ids)
      if (IsPlainChannelID(id) && FileExists(ChannelDayFilePath(FDataFolder, day, id, FileExtension))) ++present;
    if (present > 0) lines.push_back({"    " + FormatLongDate(day) + ":", present, static_cast<int>(ids.size())});
  }
  if (lines.empty()) return {};
  int widest = 0;
  // Widths come from the interface's own measure, so the tab after each date lines up in its font.
  for (const auto& l : lines) widest = std::max(widest, FUI.TextWidth(l.head));
  std::string text = lines.size() == 1 ? "Für folgenden Tag wurden bereits Daten heruntergeladen:"
                                       : "Für die folgendenden Tage wurden bereits Daten heruntergeladen:";
  text += "\n";
  for (auto& l : lines) {
    // Blanks until every date is as wide as the widest; a measurer that does
    // not grow with a blank ends the padding.
    for (int guard = 0; guard < 400 && FUI.TextWidth(l.head) < widest; ++guard) {
      const int before = FUI.TextWidth(l.head);
      l.head += ' ';
      // A blank that adds no width would otherwise keep the loop running until the guard ends it.
      if (FUI.TextWidth(l.head) <= before) break;
    }
    text += l.head + "\t";
    if (l.present < l.total)
      text += Format("Programminformationen für %d von %d Sendern vorhanden.", {l.present, l.total});
    else if (l.total == 1)
      text += "Programminformationen für Sender vorhanden.";
    else
      text += Format("Programminformationen für alle %d Sender vorhanden.", {l.total});
    text += "\n";
  }
  text += "\nSollen auch die bereits lokal vorhandenen Daten erneut heruntergeladen werden?";
  return text;
}

// Non-plain IDs are dropped here. Each of the `days` days from DateOf(firstDate) gets every
// remaining channel.
int TTVGuideUpdateSendungen::Run(int days, const std::vector<std::string>& channels, bool missingOnly,
                                 TDateTime firstDate) {
  FAttempted = FFailed = 0;
  FSomeFailed = false;
  FChannelDays.Clear();
  for (int i = 0; i < days; ++i)
    for (const std::string& id : channels)
      if (IsPlainChannelID(id)) FChannelDays.Add(id, DateOf(firstDate) + i);

  // The channel days without a local file.
  std::unique_ptr<TTVGuideValueAtDate> missing = FChannelDays.Clone();
  for (int i = 0; i < missing->DayCount(); ++i) {
    const TDateTime day = missing->DayAt(i);
    for (const std::string& id : missing->ValuesAt(i))
      if (FileExists(ChannelDayFilePath(FDataFolder, day, id, FileExtension))) missing->Remove(id, day);
  }
  TTVGuideValueAtDate* fetch = missing.get();
  if (!missingOnly) {
    const std::string question = QuestionText();
    // No file present means the missing set equals the full set, so nothing is asked.
    if (question.empty()) {
      fetch = &FChannelDays;
    } else {
      // Answers: 0 fetch everything, 1 only the missing days, 2 cancel. With the confirmation
      // turned off, the stored DownloadMissingOnly picks 1 or 0.
      int answer = 1;
      bool checked = false;
      if (FSettings.MessageDialogs().ShowConfirmDownloadAllTVGuideChannels())
        answer = FUI.AskDownloadAll(question, checked);
      else
        answer = FSettings.TVGuide().DownloadMissingOnly() ? 1 : 0;
      if (answer == 2) return 0;
      if (answer == 0) fetch = &FChannelDays;
      // A checked box stores the answer and stops the question being asked again; a cancel has
      // already returned, so it is never stored.
      if (checked) {
        FSettings.TVGuide().SetDownloadMissingOnly(answer == 1);
        FSettings.MessageDialogs().SetShowConfirmDownloadAllTVGuideChannels(false);
      }
    }
  }
  // Days left with no channel are dropped, so no folder is made for them. An empty set returns 0
  // without opening the dialog.
  fetch->RemoveEmptyDays();
  if (fetch->TotalCount() == 0) return 0;
  if (FHandler) {
    FHandler->MainMax = fetch->TotalCount();
    // Passing true tells Fetch to check again for a file present before each transfer, since one
    // may have arrived since the set was built.
    FHandler->RunWithDialog([this, fetch, &missing] { Fetch(*fetch, fetch == missing.get()); });
  } else {
    Fetch(*fetch, fetch == missing.get());
  }
  // 0 when nothing was attempted or nothing failed, 2 when every attempt failed, 1 otherwise.
  if (FAttempted == 0 || FFailed == 0) return 0;
  return FFailed == FAttempted ? 2 : 1;
}

// None means skip the day. Taken means this caller must release it with ReleaseFetch. Queued means
// the manager counts it and expects ReportStarted followed by a success or failure report. Without
// Claims the result is always Taken unless a missing-only day already has its file.
TFetchClaim TTVGuideUpdateSendungen::Claim(const std::string& id, TDateTime day, const std::string& file,
                                           const std::string& url, bool missingOnly) {
  if (missingOnly && FileExists(file)) return TFetchClaim::None;
  if (Claims == nullptr) return TFetchClaim::Taken;
  const auto cancelled = [this] { return FHandler && !FHandler->ShouldContinue(); };
  // Busy waits until the other fetch ends. A cancel or a file that appeared then ends with None;
  // otherwise the claim is tried again.
  for (;;) {
    const TFetchClaim claim = Claims->ClaimForFetch(id, day, false);
    if (claim != TFetchClaim::Busy) {
      // Fetched by someone else between the check above and the claim.
      if (missingOnly && FileExists(file)) {
        if (claim == TFetchClaim::Taken) Claims->ReleaseFetch(id, day, true);
        if (claim == TFetchClaim::Queued) {
          // The manager counted it: it ends as done in its window too.
          Claims->ReportStarted(id, url, day);
          Claims->ReportSucceeded(id, url, day);
        }
        return TFetchClaim::None;
      }
      return claim;
    }
    // The guide or its download manager has it: what they store is as fresh
    // as what this run would fetch.
    Claims->WaitWhileInProgress(id, day, cancelled);
    if (cancelled() || FileExists(file)) return TFetchClaim::None;
  }
}

void TTVGuideUpdateSendungen::Fetch(TTVGuideValueAtDate& set, bool missingOnly) {
  // One fetcher serves the whole run.
  TChannelDayFetcher fetcher(FPassPhrase, ReadTimeoutMs);
  fetcher.Http().ProgressHandler = FHandler;
  fetcher.ShouldContinue = [this] { return !FHandler || FHandler->ShouldContinue(); };
  // `done` counts every channel day, skipped ones included, so the gauge ends level with MainMax.
  int done = 0;
  for (int i = 0; i < set.DayCount(); ++i) {
    const TDateTime day = set.DayAt(i);
    std::error_code ec;
    std::filesystem::create_directories(ChannelDayFolder(FDataFolder, day), ec);
    // On failure the error is shown once per day, and the day's channels are counted as done
    // without being attempted.
    if (ec) {
      FUI.ShowError(kFolderError);
      done += static_cast<int>(set.ValuesAt(i).size());
      continue;
    }
    for (const std::string& id : set.ValuesAt(i)) {
      if (FHandler) {
        FHandler->SetMainPosition(done);
        FHandler->SetMainMessage(Format("Lade Sender %s, %s", {id, FormatLongDate(day)}));
      }
      // "&Abbrechen" ends the run before the next file.
      if (FHandler && !FHandler->ShouldContinue()) return;
      ++done;
      // Counted before the claim and taken back only on a cancel. A day skipped because its file
      // exists stays counted as attempted but not failed, so 3 attempts with 1 skip and 2 failures
      // give result 1, not 2.
      ++FAttempted;
      const std::string file = ChannelDayFilePath(FDataFolder, day, id, FileExtension);
      const std::string url = ChannelDayURL(FBaseAddress, day, id, FileExtension);
      if (FHandler) {
        // The sub gauge starts afresh for each file, also while the server is slow to answer.
        FHandler->SubMax = 0;
        // With no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole URL is shown.
        FHandler->SetSubMessage(url.substr(url.rfind('/') + 1));
        FHandler->SetSubPosition(0);
      }
      const TFetchClaim claim = Claim(id, day, file, url, missingOnly);
      if (claim == TFetchClaim::None) {
        if (FHandler && !FHandler->ShouldContinue()) {
          --FAttempted;
          return;
        }
        continue;
      }
      if (claim == TFetchClaim::Queued) Claims->ReportStarted(id, url, day);
      std::string error;
      const bool ok = fetcher.Fetch(FProxy, url, file, error);
      // Each claim is ended the way its kind requires; a Queued failure is reported with the
      // trimmed error text.
      if (claim == TFetchClaim::Taken && Claims != nullptr)
        Claims->ReleaseFetch(id, day, ok);
      else if (claim == TFetchClaim::Queued && ok)
        Claims->ReportSucceeded(id, url, day);
      else if (claim == TFetchClaim::Queued)
        Claims->ReportFailed(id, url, Trim(error), day);
      if (!ok) {
        // A transfer cut short by the user is neither a failure nor stored.
        if (FHandler && !FHandler->ShouldContinue()) {
          --FAttempted;
          return;
        }
        ++FFailed;
        FSomeFailed = true;
        TLogging::LogCurrent("TV-Programm: " + id + " " + FormatDate(day) + ": " + error, llWarning);
        continue;
      }
      // Exceptions from the check are swallowed, so a single file's check cannot end the run.
      if (FCheckFile) {
        try {
          FCheckFile(file);
        } catch (...) {
        }
      }
    }
  }
  // Not reached when the run is cancelled, so the gauge then stays where it stopped.
  if (FHandler) FHandler->SetMainPosition(FHandler->MainMax);
}

TTVGuideUpdateChannelList::TTVGuideUpdateChannelList(std::string url, const TProxySettings& proxy, int readTimeoutMs)
    : FURL(std::move(url)), FProxy(proxy), FReadTimeoutMs(readTimeoutMs) {}

// Every failure becomes an exception caught below: a result that is not a success, with its code
// and text, or an empty body. The catch clears `stream`, fills `errorText` and logs it, so false
// always comes with an empty stream and a message.
bool TTVGuideUpdateChannelList::DownloadChannelList(TProgressHandlerBase* handler, std::string& stream,
                                                    std::string& errorText) {
  errorText.clear();
  try {
    TInternetIndy http(handler);
    http.ReadTimeout = FReadTimeoutMs;
    // Returning ShouldContinue from the work callback lets the progress handler stop the transfer.
    if (handler) http.OnWork = [handler](int64_t, int64_t) { return handler->ShouldContinue(); };
    const TInternetResult r = http.GetStream(&FProxy, FURL, stream);
    if (!IsInternetSuccess(r)) {
      std::string message = Format("Code: %d / Wert: %s", {static_cast<int>(r), InternetResultText(r)});
      if (!http.LastErrorMessage.empty()) message += " (" + http.LastErrorMessage + ")";
      throw EInternetIndyException(message, r);
    }
    if (stream.empty()) throw EInternetIndyException("Code: 0 / Wert: iyOK (Leere Antwort)", r);
    return true;
  } catch (const std::exception& e) {
    stream.clear();
    errorText = "Beim Empfangen der Daten ist ein Fehler aufgetreten: \r\n\r\n" + ExceptionClassName(e) + ": " + e.what();
    TLogging::LogCurrent(errorText, llError);
    return false;
  }
}
