#pragma once
// One print without any window: the marked channels of a day copy, a fixed
// number of channels per printed page, one HTML page written and opened.
#include <functional>
#include <memory>
#include <string>

#include "core/DateTime.h"
#include "display/views/TVGuideFilter.h"
#include "guidedata/Channel.h"
#include "guidedata/TVGuideChannelData.h"
#include "printing/TVGuidePrinter.h"

// What the progress window shows. The run may call these from any thread.
class IPrintProgress {
 public:
  virtual ~IPrintProgress() = default;
  virtual void ShowStatus(const std::string& text) = 0;
  virtual void ShowPageProgress(const std::string& text) = 0;
  virtual void ShowChannelProgress(const std::string& text) = 0;
  virtual void ShowError(const std::string& text) = 0;
  // Asked between pages.
  virtual bool CancelRequested() = 0;
};

// The run's inputs; the run owns nothing of the guide: the day and the channel
// tree are copies taken when the dialog opened.
struct TPrintJob {
  std::shared_ptr<const TDaysChannels> Days;          // may be none
  std::shared_ptr<const TTVGuideChannelData> Channels;  // active flags mark the channels to print
  TDateTime Date = 0;
  int ColumnsPerPage = 4;  // clamped to 1..1000
  TRowSet Rows = kAllRows;
};

struct TPrintRunResult {
  int Pages = 0;             // page tables written
  int Ignored = 0;           // channels without programme data
  bool Cancelled = false;
  std::string PagePath;      // set when the page was written
  std::string Error;         // a German message when writing failed
};

// Opens the written page; the caller decides on which thread.
using TPrintPageOpener = std::function<void(const std::string& path)>;

TPrintRunResult PrintRun(IPrintProgress& progress, const TPrintJob& job, const TPrinterEnvironment& environment,
                         const TPrintPageOpener& open);

// The channel IDs to print: active ones, categories in order, own channels before
// sub-categories, each ID once (letters A-Z without regard to case).
std::vector<std::string> CollectPrintChannels(const TTVGuideChannelData& data);

// pages = n div c, plus one for a rest.
int PrintPageCount(int channels, int columnsPerPage);

// A deep copy of day lists, channels and telecasts.
std::unique_ptr<TDaysChannels> CopyDays(const TDaysChannels& days);

// The channel choice of the two print entries, as copies the caller owns: the
// channels the user has active (shown and fetched) in the whole tree; or only
// the active ones standing directly in category `categoryID` (none when the
// tree has no such category). Inactive channels stay in the tree, unmarked.
std::shared_ptr<TTVGuideChannelData> AllChannelsToPrint(const TTVGuideChannelData& data);
std::shared_ptr<TTVGuideChannelData> ChannelGroupToPrint(const TTVGuideChannelData& data, int32_t categoryID);
