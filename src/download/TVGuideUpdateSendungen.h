#pragma once
// The synchronous update: the user waits while a modal progress dialog fetches
// the channel days one after another (the work runs off the user-interface
// thread; the dialog's cancel ends it between files). And the download of the
// channel list. Neither knows a window: questions, errors and the dialog come
// in through the interfaces below.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "download/ChannelDayClaims.h"
#include "guidedata/TVGuideValueAtDate.h"
#include "internet/ProgressHandler.h"
#include "internet/ProxySettings.h"

class TIniFileMediaManager;

// What the update asks the user and shows.
class ITVGuideUpdateUI {
 public:
  virtual ~ITVGuideUpdateUI() = default;
  // The question with the buttons "Alles herunterladen", "Nur fehlende
  // herunterladen", "&Abbrechen" and the check box; answers 0, 1 or 2.
  virtual int AskDownloadAll(const std::string& text, bool& checked) = 0;
  // An error message; may be called from the worker (it must not wait).
  virtual void ShowError(const std::string& text) = 0;
  // Width of a text in the dialog's font ("Tahoma"), for lining up the days.
  virtual int TextWidth(const std::string& text) = 0;
};

class TTVGuideUpdateSendungen {
 public:
  using TCheckFile = std::function<void(const std::string& fileName)>;

  // `dataFolder` with trailing "/"; `handler` shows the dialog and runs the
  // work (RunWithDialog); `checkFile` (optional) is the favourites' check.
  TTVGuideUpdateSendungen(std::string dataFolder, TProgressHandlerBase* handler, TCheckFile checkFile,
                          const TProxySettings& proxy, std::string baseAddress, std::string passPhrase,
                          ITVGuideUpdateUI& ui, TIniFileMediaManager& settings);

  // 0: nothing attempted or all arrived (also when the user cancels the
  // question), 1: some failed, 2: every attempted file failed.
  int Run(int days, const std::vector<std::string>& channels, bool missingOnly, TDateTime firstDate);

  // The question's text for the days that already hold data, or "" when none
  // does (then everything is fetched without asking).
  std::string QuestionText();

  bool SomeFailed() const { return FSomeFailed; }
  int Attempted() const { return FAttempted; }
  int Failed() const { return FFailed; }
  std::string FileExtension = ".dat";
  int ReadTimeoutMs = 15000;
  // The registry of channel days being fetched (the download manager's);
  // none: this run is the only one that fetches.
  IChannelDayClaims* Claims = nullptr;

 private:
  void Fetch(TTVGuideValueAtDate& set, bool missingOnly);
  // Claims the channel day for this run, waiting while someone else fetches
  // it. None when it need not be fetched any more (it arrived meanwhile, or
  // the run was cancelled while waiting).
  TFetchClaim Claim(const std::string& id, TDateTime day, const std::string& file, const std::string& url,
                    bool missingOnly);

  std::string FDataFolder;
  TProgressHandlerBase* FHandler;
  TCheckFile FCheckFile;
  TProxySettings FProxy;
  std::string FBaseAddress;
  std::string FPassPhrase;
  ITVGuideUpdateUI& FUI;
  TIniFileMediaManager& FSettings;
  TTVGuideValueAtDate FChannelDays{TDuplicates::dupIgnore};
  int FAttempted = 0;
  int FFailed = 0;
  bool FSomeFailed = false;
};

// The channel list document from LINKCHANNELLIST into `stream`, the sub gauge
// of `handler` following the bytes. False, with an empty stream and the text
// "Beim Empfangen der Daten ist ein Fehler aufgetreten: \r\n\r\n<class>: <message>"
// in `errorText` (logged at error level), when anything went wrong: a failed or
// partial download never reaches the parser as if it were the list.
class TTVGuideUpdateChannelList {
 public:
  TTVGuideUpdateChannelList(std::string url, const TProxySettings& proxy, int readTimeoutMs = 15000);
  bool DownloadChannelList(TProgressHandlerBase* handler, std::string& stream, std::string& errorText);

 private:
  std::string FURL;
  TProxySettings FProxy;
  int FReadTimeoutMs;
};
