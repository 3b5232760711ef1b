/*
 * Builds the printed programme page: it selects the marked channels, drops those without programme
 * data, lays out pages of a fixed number of channels, and joins their HTML tables into one page
 * that the printer object saves. PrintRun reports through IPrintProgress, checks its cancel flag
 * between pages, and returns its counts, path or error in TPrintRunResult. The helpers around it
 * copy the day lists and prepare the channel copies the dialog prints from.
 */
#include "printing/PrintRun.h"

#include <algorithm>

#include "core/Format.h"
#include "core/StrUtils.h"
#include "display/views/TVGuideDayLayout.h"
#include "printing/HTMLText.h"

namespace {

// The export needs no sizes: every text measures nothing.
class TNullTextMeasurer : public ITextMeasurer {
 public:
  // The layout is built only to export HTML, so zero sizes for every text are enough.
  TDisplaySize Extent(TDisplayFont, std::string_view) override { return {0, 0}; }
  TDisplaySize WrapExtent(TDisplayFont, std::string_view, int) override { return {0, 0}; }
};

bool DayHasChannel(const TDaysChannels* days, const std::string& id) {
  // Only the first day's list is searched; with no days, or no day lists, no channel counts as
  // present.
  if (!days || days->DayCount() == 0) return false;
  for (const TChannel* c : *days->Day(0))
    if (SameText(c->Name(), id)) return true;
  return false;
}

}  // namespace

std::vector<std::string> CollectPrintChannels(const TTVGuideChannelData& data) {
  TLstTVGuideChannel active(false);
  data.ActiveChannelsInto(active, true);
  std::vector<std::string> ids;
  for (int i = 0; i < active.Count(); ++i) ids.push_back(active.Items(i)->ID);
  return ids;
}

// Pages rounded up; for example 10 channels at 4 per page give 2 + 1 = 3 pages. Zero or negative
// inputs give 0.
int PrintPageCount(int channels, int columnsPerPage) {
  if (channels <= 0 || columnsPerPage <= 0) return 0;
  return channels / columnsPerPage + (channels % columnsPerPage != 0 ? 1 : 0);
}

// A deep copy: every list, channel and telecast list is new, so the copy stays valid when the
// source is freed.
std::unique_ptr<TDaysChannels> CopyDays(const TDaysChannels& days) {
  auto copy = std::make_unique<TDaysChannels>();
  for (const TChannelsList* list : days) {
    auto channels = std::make_unique<TChannelsList>();
    for (const TChannel* source : *list) {
      auto c = std::make_unique<TChannel>();
      c->SetName(source->Name());
      c->SetDateText(source->DateText());
      source->Telecasts().CopyInto(c->Telecasts());
      c->SetDisplayName(source->DisplayName());
      channels->Add(std::move(c));
    }
    copy->AddDay(std::move(channels));
  }
  return copy;
}

TPrintRunResult PrintRun(IPrintProgress& progress, const TPrintJob& job, const TPrinterEnvironment& environment,
                         const TPrintPageOpener& open) {
  TPrintRunResult result;
  TTVGuidePrinterStandardHTML printer(environment);
  progress.ShowStatus("Ermittle Sender...");

  std::vector<std::string> ids;
  if (job.Channels) ids = CollectPrintChannels(*job.Channels);
  const size_t before = ids.size();
  // IDs missing from the day data are removed and counted, so the page count and the progress text
  // count only channels that can print.
  std::erase_if(ids, [&job](const std::string& id) { return !DayHasChannel(job.Days.get(), id); });
  result.Ignored = static_cast<int>(before - ids.size());
  if (result.Ignored > 0) progress.ShowError(Format("%d Sender ignoriert (Programmdaten fehlen)", {result.Ignored}));
  // With no printable channels, no page is written and Pages stays 0.
  if (ids.empty()) return result;

  const int n = static_cast<int>(ids.size());
  // Columns outside 1..1000, the dialog's spin range, are clamped, so the loop always takes at
  // least one channel per page.
  const int c = std::clamp(job.ColumnsPerPage, 1, 1000);
  const int pages = PrintPageCount(n, c);
  TNullTextMeasurer measurer;
  // The page is written as it grows: the frame's start, the page tables joined
  // by CR LF as they come, the frame's end; the same text BuildPage gives.
  const TTVGuidePrinterStandardHTML::TPageFrame frame = printer.PageFrame(job.Date);
  std::string page;
  size_t tablesAt = 0;
  bool anyText = false;
  int i = 0;
  for (int j = 1;; ++j) {
    progress.ShowPageProgress(Format("Seite %d von %d", {j, pages}));
    progress.ShowStatus("Bereite Daten vor...");
    TTVGuideFilter filter;
    // Each page takes the next up to c IDs; with 10 channels at 4 per page, i goes 4, 8, 10 and
    // the third page is the last.
    for (int k = 0; k < c && i < n; ++k) filter.ShownChannels().Add(ids[static_cast<size_t>(i++)]);
    const bool last = i >= n || filter.ShownChannels().Count() == 0;
    progress.ShowChannelProgress(Format("Sender %d von %d", {i, n}));
    if (filter.ShownChannels().Count() > 0) {
      filter.ShownRows = job.Rows;
      TTVGuideDayLayout layout;
      layout.Build(job.Days.get(), job.Date, filter, measurer, TTVGuideLayoutMetrics{});
      progress.ShowStatus("Erstelle HTML-Seite...");
      // The second argument is true for every page but the last, so PostProcessTable can treat the
      // last table apart.
      const std::string table = printer.PostProcessTable(TrimView(ExportTableHTML(layout, printer)), !last);
      const std::string_view text = TrimView(table);
      // The frame's start goes in only with the first page's table, and the tables are separated
      // by CR LF; the reserve assumes tables of the same size as the first.
      if (result.Pages++ == 0) {
        page.reserve(frame.Before.size() + (text.size() + 2) * static_cast<size_t>(pages) + frame.After.size());
        page += frame.Before;
        tablesAt = page.size();
      } else {
        page += "\r\n";
      }
      page += text;
      anyText = anyText || !text.empty();
    }
    if (last) break;
    // The cancel flag is checked only between pages and not after the last one, so a request
    // during the last page still lets the page be saved.
    if (progress.CancelRequested()) {
      result.Cancelled = true;
      result.Pages = 0;  // nothing was written
      return result;
    }
  }
  // When every table is empty after trimming, nothing is saved and PagePath stays empty.
  if (!anyText) return result;
  if (!frame.HasBody) page.resize(tablesAt);  // the template has no place for them
  page += frame.After;
  TrimInPlace(page);
  try {
    // SavePage's EPrintPageError becomes the result's Error; any other exception passes to the
    // caller.
    result.PagePath = printer.SavePage(page);
  } catch (const EPrintPageError& e) {
    result.Error = e.what();
    return result;
  }
  // The opener is optional; the dialog passes none and opens the page itself.
  if (open) open(result.PagePath);
  return result;
}

std::shared_ptr<TTVGuideChannelData> AllChannelsToPrint(const TTVGuideChannelData& data) {
  // The user's own choice stays marked: inactive channels are never fetched, so
  // marking them would only list them as ignored.
  return data.Clone();
}

// Returns null when the copy has no category with this ID.
std::shared_ptr<TTVGuideChannelData> ChannelGroupToPrint(const TTVGuideChannelData& data, int32_t categoryID) {
  std::shared_ptr<TTVGuideChannelData> copy = data.Clone();
  TRecTVGuideChannelCategory* category = copy->FindCategory(categoryID);
  if (!category) return nullptr;
  std::vector<bool> active;
  // The category's marks are saved before SetAllActive clears every mark in the copy, then
  // restored, so only that category's own marks remain for printing.
  for (int i = 0; i < category->channels.Count(); ++i) active.push_back(category->channels.Items(i)->ACTIVE);
  copy->SetAllActive(false);
  for (int i = 0; i < category->channels.Count(); ++i) category->channels.Items(i)->ACTIVE = active[static_cast<size_t>(i)];
  return copy;
}
