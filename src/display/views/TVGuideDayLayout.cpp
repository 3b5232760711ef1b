/*
 * Builds the layout of one TV-guide day: which channels show, which rows exist, and where every
 * telecast entry sits in pixels. Build sorts each shown channel's telecasts into four six-hour
 * blocks of equal time lines with FillChannel. It then makes one row per line that holds a
 * telecast in any channel, plus an optional daily-tip row, and lays out each cell with
 * LayoutEntry, which reuses measured entries from a cache kept across builds. TTVGuideRowEngine
 * keeps row tops and heights, so hit tests and scrolling to a time can map y to rows. Text sizes
 * come through an ITextMeasurer, which TCachingTextMeasurer can wrap.
 */
#include "display/views/TVGuideDayLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/StrUtils.h"

// Blocks as fractions of a day: 6 to 12, 12 to 18, 18 to 24 and 0 to 6; the last has day offset 1,
// so it takes the night after the shown day.
const std::array<TTVGuideBlockDef, kBlockCount> BlockTable = {{
    {6.0 / 24, 12.0 / 24, 0},
    {12.0 / 24, 18.0 / 24, 0},
    {18.0 / 24, 1.0, 0},
    {0.0, 6.0 / 24, 1},
}};

// Each block is split into kLinesPerBlock lines of equal length; blocks are numbered from 1, while
// number 0 in the shown-row set stands for the tip row (see Build).
TTVGuideChannelAtDay::TTVGuideChannelAtDay(TChannel* channel) : Channel(channel) {
  for (int b = 0; b < kBlockCount; ++b) {
    auto& block = Blocks[static_cast<size_t>(b)];
    block.Number = b + 1;
    const auto& def = BlockTable[static_cast<size_t>(b)];
    const double step = (def.End - def.Start) / kLinesPerBlock;
    for (int k = 0; k < kLinesPerBlock; ++k) {
      block.Lines[static_cast<size_t>(k)].Start = def.Start + k * step;
      block.Lines[static_cast<size_t>(k)].End = def.Start + k * step + step;
    }
  }
}

bool IsTip(const TTeleCasting& telecast) {
  const std::string_view tip = TrimView(telecast.Tipp());
  // A blank Tipp, or one that is just "0", means no tip.
  return !tip.empty() && tip != "0";
}

namespace {

// InTimeSlot's bounds of the blocks and lines in milliseconds of the day, so a
// telecast's start is converted once, not once per slot.
struct TSlotBounds {
  int64_t from, to;
};
constexpr int64_t kMsDay = 86400000;
TSlotBounds Bounds(TDateTime start, TDateTime end) {
  // Both edges move one second earlier, so a start up to a second before a boundary counts in the
  // later slot; for example 11:59:59.5 falls in the 12:00 block.
  return {static_cast<int64_t>(std::llround(start * kMsDay)) - 1000, static_cast<int64_t>(std::llround(end * kMsDay)) - 1000};
}

}  // namespace

bool FillChannel(TTVGuideChannelAtDay& channel, TDateTime day, const TTVGuideFilter& filter) {
  bool any = false;
  // A null channel yields no telecasts.
  if (!channel.Channel) return false;
  std::array<TSlotBounds, kBlockCount> blocks;
  std::array<std::array<TSlotBounds, kLinesPerBlock>, kBlockCount> lines;
  for (size_t b = 0; b < kBlockCount; ++b) {
    blocks[b] = Bounds(BlockTable[b].Start, BlockTable[b].End);
    for (size_t k = 0; k < kLinesPerBlock; ++k)
      lines[b][k] = Bounds(channel.Blocks[b].Lines[k].Start, channel.Blocks[b].Lines[k].End);
  }
  const int64_t date = DateTimeToMSecs(DateOf(day));
  for (TTeleCasting* t : channel.Channel->Telecasts()) {
    const int64_t start = DateTimeToMSecs(t->Zeit());
    // Negative millisecond values take their date from DateOf, because integer division rounds
    // towards zero and would give the wrong day.
    const int64_t startDate = start >= 0 ? start / kMsDay * kMsDay : DateTimeToMSecs(DateOf(t->Zeit()));
    const int64_t ms = start - startDate;
    bool excluded = false;
    for (size_t b = 0; b < kBlockCount; ++b) {
      if (ms < blocks[b].from || ms >= blocks[b].to) continue;
      // The block holding the start time decides which calendar day is accepted: with Monday
      // shown, a 02:00 start is kept only on Tuesday and an 08:00 start only on Monday.
      excluded = startDate != date + BlockTable[b].DayOffset * kMsDay;
      break;
    }
    if (excluded || !filter.Matches(*t)) continue;
    // any reports a telecast that passed the date and filter checks, whether or not a line takes
    // it.
    any = true;
    bool placed = false;
    for (size_t b = 0; b < kBlockCount && !placed; ++b)
      for (size_t k = 0; k < kLinesPerBlock && !placed; ++k)
        if (ms >= lines[b][k].from && ms < lines[b][k].to) {
          channel.Blocks[b].Lines[k].Telecasts.push_back(t);
          placed = true;
        }
    // Only a placed tip is kept, and a later tip in the list replaces an earlier one.
    if (placed && IsTip(*t)) channel.TipTeleCasting = t;
  }
  return any;
}

// ---- TTVGuideRowEngine

void TTVGuideRowEngine::Clear() {
  FHeights.clear();
  FTops.clear();
  FTotal = 0;
}

void TTVGuideRowEngine::Add(int height) {
  // Each row's top is the running total before it, so rows stay contiguous.
  FTops.push_back(FTotal);
  FHeights.push_back(height);
  FTotal += height;
}

void TTVGuideRowEngine::SetHeight(int row, int height) {
  // Changing one height shifts the tops of every row after it.
  FHeights[static_cast<size_t>(row)] = height;
  Retop(static_cast<size_t>(row));
}

void TTVGuideRowEngine::Retop(size_t from) {
  // The walk starts from the row before, so rows above from keep their tops.
  int top = from == 0 ? 0 : FTops[from - 1] + FHeights[from - 1];
  for (size_t i = from; i < FHeights.size(); ++i) {
    FTops[i] = top;
    top += FHeights[i];
  }
  FTotal = top;
}

int TTVGuideRowEngine::RowAt(int y) const {
  if (y < 0 || y >= FTotal) return -1;
  // upper_bound finds the last row starting at or before y; a zero-height row shares its top with
  // the next row, so this lands on the row that really covers y.
  const auto it = std::upper_bound(FTops.begin(), FTops.end(), y);
  int row = static_cast<int>(it - FTops.begin()) - 1;
  while (row >= 0 && Height(row) == 0) --row;  // zero rows hold no point
  return row;
}

std::pair<int, int> TTVGuideRowEngine::RowsIn(int y0, int y1) const {
  // The pair {0, -1} means no rows, so a loop from first to last does nothing.
  if (FHeights.empty() || y1 <= 0 || y0 >= FTotal || y1 <= y0) return {0, -1};
  const int first = static_cast<int>(std::upper_bound(FTops.begin(), FTops.end(), std::max(y0, 0)) - FTops.begin()) - 1;
  // last is the last row starting before y1, so the range covers every row that meets [y0, y1).
  const int last = static_cast<int>(std::lower_bound(FTops.begin(), FTops.end(), y1) - FTops.begin()) - 1;
  return {std::max(first, 0), last};
}

// ---- TCachingTextMeasurer

TDisplaySize TCachingTextMeasurer::Extent(TDisplayFont font, std::string_view text) {
  // The key starts with one letter per font and a separator byte, so Extent keys never collide
  // with WrapExtent keys, which carry a width. FKey is a member so its buffer is reused across
  // calls.
  FKey.assign(1, static_cast<char>('a' + static_cast<int>(font)));
  FKey += '\x01';
  FKey.append(text);
  const auto it = FCache.find(FKey);
  if (it != FCache.end()) return it->second;
  const TDisplaySize size = FInner.Extent(font, text);
  FCache.emplace(FKey, size);
  return size;
}

TDisplaySize TCachingTextMeasurer::WrapExtent(TDisplayFont font, std::string_view text, int width) {
  FKey.assign(1, static_cast<char>('a' + static_cast<int>(font)));
  // The width is part of the key, because the same text wraps differently at another width.
  FKey += std::to_string(width);
  FKey += '\x02';
  FKey.append(text);
  const auto it = FCache.find(FKey);
  if (it != FCache.end()) return it->second;
  const TDisplaySize size = FInner.WrapExtent(font, text, width);
  FCache.emplace(FKey, size);
  return size;
}

// ---- entry looks

TCategoryIcon CategoryIconOf(const TTeleCasting& t) {
  // Live wins over the category; otherwise the category text is compared without regard to case.
  if (t.Live()) return TCategoryIcon::Live;
  if (SameText(t.Kategorie(), "Spielfilme")) return TCategoryIcon::Movie;
  if (SameText(t.Kategorie(), "Serien")) return TCategoryIcon::Series;
  return TCategoryIcon::None;
}

bool IsTelecastGreyed(const TTeleCasting& t, TDateTime now, const TTVGuideViewSettings& s) {
  // Greying needs the setting on and a telecast whose end has already passed.
  if (!s.FinishedTelecastingGrayed || !(DateTimeToMSecs(now) > DateTimeToMSecs(t.EndZeit()))) return false;
  if (!s.FinishedTelecastingGrayedTodayOnly) return true;
  const TDateTime today = DisplayToday(now, s);
  const int64_t start = DateTimeToMSecs(t.Zeit());
  // In today-only mode, only telecasts starting between 06:00 today and 06:00 the next day are
  // greyed, the same span the four blocks cover.
  return start >= DateTimeToMSecs(today + 0.25) && start <= DateTimeToMSecs(today + 1.25);
}

bool IsTelecastRunning(const TTeleCasting& t, TDateTime now) {
  const int64_t n = DateTimeToMSecs(now), start = DateTimeToMSecs(t.Zeit()), end = DateTimeToMSecs(t.EndZeit());
  // The elapsed time must also stay below the stated duration, so an end time later than start
  // plus duration does not extend the running state.
  return n >= start && n < end && (n - start) / 1000 < static_cast<int64_t>(t.DauerMin()) * 60;
}

TTVGuideEntryLook EntryLook(const TTeleCasting& t, TDateTime now, const TTVGuideViewSettings& s) {
  TTVGuideEntryLook look;
  look.Greyed = IsTelecastGreyed(t, now, s);
  look.Running = IsTelecastRunning(t, now);
  // Greyed text takes the stored finished colour; all other text is black.
  look.TextColor = look.Greyed ? ColorFromStored(s.FinishedTelecastingColor) : DisplayRGB(0, 0, 0);
  // The title takes the current-telecast colour when running and enabled, else the text colour
  // once ended, else black.
  if (look.Running && s.UseNativeColorForCurrentTele)
    look.TitleColor = ColorFromStored(s.ColorForCurrentTele);
  else if (DateTimeToMSecs(now) > DateTimeToMSecs(t.EndZeit()))
    look.TitleColor = look.TextColor;
  else
    look.TitleColor = DisplayRGB(0, 0, 0);
  return look;
}

TDisplayRect FavouriteFrame(const TTVGuideEntryLayout& entry, int cellWidth) {
  // The frame spans the cell width less one pixel and reaches 2 pixels below the entry.
  return {0, entry.Top, cellWidth - 1, entry.Bottom + 2};
}

// ---- TTVGuideDayLayout

void TTVGuideDayLayout::Clear() {
  FChannels.clear();
  FRows.clear();
  FEngine.Clear();
  // The day counts as empty until Build finds data.
  FEmptyDay = true;
}

TTVGuideEntryLayout TTVGuideDayLayout::LayoutEntry(TTeleCasting& t, int y, ITextMeasurer& measurer) {
  const int64_t start = DateTimeToMSecs(t.Zeit());
  const uint8_t flags = t.FeatureFlags();
  auto it = FEntryCache.find(&t);
  // The cache is keyed by telecast address; any change in start, feature flags, live state, title,
  // subtitle or category measures the entry again.
  if (it == FEntryCache.end() || it->second.Start != start || it->second.Flags != flags ||
      it->second.Live != t.Live() || it->second.Title != t.Titel() || it->second.Subtitle != t.Ut() ||
      it->second.Category != t.Kategorie()) {
    TCachedEntry cached{t.Titel(), t.Ut(), t.Kategorie(), start, flags, t.Live(), MeasureEntry(t, measurer)};
    it = FEntryCache.insert_or_assign(&t, std::move(cached)).first;
  }
  // Stamping the current generation marks the entry as used by this build, so the prune in Build
  // keeps it.
  it->second.Generation = FGeneration;
  ++FEntriesUsed;
  TTVGuideEntryLayout e = it->second.Entry;
  // Cached entries are measured at y 0; every rectangle is moved down by the cell offset, while
  // empty ones stay as they are.
  if (y != 0) {
    e.Top += y;
    e.Bottom += y;
    for (TDisplayRect* r : {&e.TimeRect, &e.CategoryRect, &e.TitleRect, &e.SubtitleRect})
      if (!r->IsEmpty()) *r = r->Translated(0, y);
    for (auto& icon : e.FormatIcons) icon.second = icon.second.Translated(0, y);
  }
  return e;
}

TTVGuideEntryLayout TTVGuideDayLayout::MeasureEntry(TTeleCasting& t, ITextMeasurer& measurer) const {
  constexpr int y = 0;
  constexpr int kTitleLeft = 45, kTitleWidth = 135, kCellRight = kChannelColumnWidth;
  TTVGuideEntryLayout e;
  e.Telecast = &t;
  e.Top = y;
  // left tracks the height of the time and category column and right that of the title column;
  // both start at 3 pixels.
  int left = 3, right = 3;  // the two running heights
  e.TimeText = FormatTimeDot(t.Zeit());
  const TDisplaySize time = measurer.Extent(TDisplayFont::EntryBold, e.TimeText);
  e.TimeRect = {5, y + 3, 5 + time.Width, y + 3 + time.Height};
  left += time.Height;
  e.Category = CategoryIconOf(t);
  if (e.Category != TCategoryIcon::None) {
    e.CategoryRect = {5, y + left, 5 + FMetrics.CategoryIcon.Width, y + left + FMetrics.CategoryIcon.Height};
    left += FMetrics.CategoryIcon.Height;
  }
  const TDisplaySize title = measurer.WrapExtent(TDisplayFont::EntryBold, t.Titel(), kTitleWidth);
  e.TitleRect = {kTitleLeft, y + right, kTitleLeft + title.Width, y + right + title.Height};
  right += title.Height;

  const bool flags[kFormatIconCount] = {t.Sw(), t.Breit(), t.Dolby(), t.DolbyDig(), t.Hdtv(), t.Stereo()};
  const TDisplaySize icon = FMetrics.FormatIcon;
  int x = e.TitleRect.Right + 3;
  int rowTop = e.TitleRect.Top;
  for (int i = 0; i < kFormatIconCount; ++i) {
    if (!flags[i]) continue;
    // When an icon would reach past 4 pixels short of the cell's right edge, a new icon row starts
    // at the title's left. It goes below the text so far or below the previous icon row, whichever
    // is lower, and the right column grows to include it.
    if (x + icon.Width > kCellRight - 4) {
      rowTop = std::max(y + right, rowTop + icon.Height);
      x = kTitleLeft;
      right = rowTop + icon.Height - y;
    }
    e.FormatIcons.emplace_back(i, TDisplayRect{x, rowTop, x + icon.Width, rowTop + icon.Height});
    x += icon.Width + 3;
  }
  const std::string_view subtitle = TrimView(t.Ut());
  if (!subtitle.empty()) {
    const TDisplaySize sub = measurer.WrapExtent(TDisplayFont::EntryNormal, subtitle, kTitleWidth);
    // The subtitle goes 3 pixels below the title or below the last icon row.
    e.SubtitleRect = {kTitleLeft, y + right + 3, kTitleLeft + sub.Width, y + right + 3 + sub.Height};
    right += 3 + sub.Height;
  }
  // The entry's height is that of the taller of the two columns.
  e.Bottom = y + std::max(left, right);
  return e;
}

TTVGuideCell TTVGuideDayLayout::LayoutCell(const std::vector<TTeleCasting*>& telecasts, ITextMeasurer& m) {
  TTVGuideCell cell;
  cell.Entries.reserve(telecasts.size());
  int y = 0;
  for (TTeleCasting* t : telecasts) {
    cell.Entries.push_back(LayoutEntry(*t, y, m));
    // Entries stack, each starting at the previous one's bottom; the cell's height is the last
    // bottom, or 0 when there are no telecasts.
    y = cell.Entries.back().Bottom;
  }
  cell.Height = y;
  return cell;
}

void TTVGuideDayLayout::Build(const TDaysChannels* days, TDateTime day, TTVGuideFilter& filter,
                              ITextMeasurer& measurer, const TTVGuideLayoutMetrics& metrics) {
  Clear();
  FDay = DateOf(day);
  // Cached entries hold for the same measurer and picture sizes only.
  const bool sameMetrics = FMetrics.CategoryIcon.Width == metrics.CategoryIcon.Width &&
                           FMetrics.CategoryIcon.Height == metrics.CategoryIcon.Height &&
                           FMetrics.FormatIcon.Width == metrics.FormatIcon.Width &&
                           FMetrics.FormatIcon.Height == metrics.FormatIcon.Height;
  // Measurements depend on the measurer and the icon sizes, so a change to either drops the whole
  // cache.
  if (!sameMetrics || FCacheMeasurer != &measurer) FEntryCache.clear();
  FCacheMeasurer = &measurer;
  FMetrics = metrics;
  ++FGeneration;
  FEntriesUsed = 0;
  // TPrune's destructor runs on every return from Build, the early ones below included.
  struct TPrune {
    TTVGuideDayLayout& self;
    // Example: with 100 entries used, pruning starts once the cache holds more than 264, and then
    // drops every entry not touched in this build.
    ~TPrune() {
      // Entries of days no longer shown go once they outnumber the shown ones.
      if (self.FEntryCache.size() > 2 * self.FEntriesUsed + 64)
        std::erase_if(self.FEntryCache, [this](const auto& kv) { return kv.second.Generation != self.FGeneration; });
    }
  } prune{*this};
  // A null list, no days, or an empty first day leaves the layout empty with FEmptyDay still true.
  if (!days || days->DayCount() == 0 || days->Day(0)->Count() == 0) return;
  FEmptyDay = false;

  // PrepareMask and ReleaseMask bracket every filter.Matches call made in FillChannel.
  filter.PrepareMask();
  const auto& shown = filter.ShownChannels();
  for (const TChannelsList* list : *days) {
    for (TChannel* channel : *list) {
      if (!shown.Contains(channel->Name())) continue;
      auto at = std::make_unique<TTVGuideChannelAtDay>(channel);
      const bool any = FillChannel(*at, FDay, filter);
      // Channels without matching telecasts are dropped only when HideEmptyChannels is set.
      if (any || !filter.HideEmptyChannels) FChannels.push_back(std::move(at));
    }
  }
  filter.ReleaseMask();
  // Channels follow the order of the shown list; names missing from it go last, and stable_sort
  // keeps them in their input order.
  std::stable_sort(FChannels.begin(), FChannels.end(), [&shown](const auto& a, const auto& b) {
    const int ia = shown.IndexOf(a->Channel->Name()), ib = shown.IndexOf(b->Channel->Name());
    return (ia < 0 ? INT_MAX : ia) < (ib < 0 ? INT_MAX : ib);
  });
  if (FChannels.empty()) return;

  const bool anyTip = std::any_of(FChannels.begin(), FChannels.end(), [](const auto& c) { return c->TipTeleCasting; });
  // The tip row exists only when row 0 is in ShownRows and some channel has a tip.
  if (RowSetHas(filter.ShownRows, 0) && anyTip) {
    TTVGuideRow row;
    row.Kind = TTVGuideRowKind::DailyTip;
    // Example: tips 40 pixels tall with a 90-pixel tip picture and a 24-pixel header give max(43,
    // 67) = 67.
    int h = 0;
    for (const auto& c : FChannels) {
      std::vector<TTeleCasting*> one;
      if (c->TipTeleCasting) one.push_back(c->TipTeleCasting);
      row.Cells.push_back(LayoutCell(one, measurer));
      h = std::max(h, row.Cells.back().Height);
    }
    // The tip picture runs from the header into this row; the row is at least
    // as tall as the part below the header, and never shorter than its tips.
    if (h > 0) h = std::max(h + 3, metrics.TipImageHeight + 1 - metrics.HeaderHeight);
    FRows.push_back(std::move(row));
    FEngine.Add(std::max(h, 0));
  }
  for (int b = 0; b < kBlockCount; ++b) {
    // A block's visibility is looked up by its Number, the block index plus one; every channel
    // shares the same line layout, so the first channel's stands for all.
    if (!RowSetHas(filter.ShownRows, FChannels.front()->Blocks[static_cast<size_t>(b)].Number)) continue;
    for (int k = 0; k < kLinesPerBlock; ++k) {
      size_t most = 0;
      for (const auto& c : FChannels) most = std::max(most, c->Blocks[static_cast<size_t>(b)].Lines[static_cast<size_t>(k)].Telecasts.size());
      // A line with no telecast in any channel gets no row.
      if (most == 0) continue;
      TTVGuideRow row;
      row.BlockIndex = b;
      row.LineIndex = k;
      const TDateTime lineStart = FChannels.front()->Blocks[static_cast<size_t>(b)].Lines[static_cast<size_t>(k)].Start;
      const int hour = static_cast<int>(std::llround(lineStart * 24 * 60)) / 60;
      // Each clock picture covers two hours: a line starting at 14:00 gives index 7.
      row.ClockImageIndex = (hour % 24) / 2;
      int h = 0;
      for (const auto& c : FChannels) {
        row.Cells.push_back(LayoutCell(c->Blocks[static_cast<size_t>(b)].Lines[static_cast<size_t>(k)].Telecasts, measurer));
        h = std::max(h, row.Cells.back().Height);
      }
      // A non-empty row is at least the clock picture's height plus 4, then gets 3 more pixels;
      // for example, content 18 tall with a 20-pixel clock gives 27.
      if (h > 0 && metrics.ClockImageHeight > 0) h = std::max(h, metrics.ClockImageHeight + 4);
      h = std::max(h, 0);
      if (h > 0) h += 3;
      FRows.push_back(std::move(row));
      FEngine.Add(h);
    }
  }
}

int TTVGuideDayLayout::ContentYOfMoment(TDateTime now) const {
  // -1 means the moment lies in no shown line.
  if (FEmptyDay || FChannels.empty()) return -1;
  const int64_t n = DateTimeToMSecs(now), date = DateTimeToMSecs(DateOf(FDay));
  for (int r = 0; r < RowCount(); ++r) {
    const TTVGuideRow& row = FRows[static_cast<size_t>(r)];
    if (row.Kind != TTVGuideRowKind::TimeLine || FEngine.Height(r) <= 0) continue;
    const auto b = static_cast<size_t>(row.BlockIndex);
    const TTVGuideTimeLine& line = FChannels.front()->Blocks[b].Lines[static_cast<size_t>(row.LineIndex)];
    // Lines of the night block belong to the next calendar day.
    const int64_t day = date + BlockTable[b].DayOffset * kMsDay;
    const int64_t start = day + std::llround(line.Start * kMsDay), end = day + std::llround(line.End * kMsDay);
    if (n < start || n >= end) continue;
    // The position inside the row is linear: a 60-minute line at top 100 with height 41 puts 12:30
    // at 100 + 30 * 40 / 60 = 120.
    return FEngine.Top(r) + static_cast<int>((n - start) * (FEngine.Height(r) - 1) / (end - start));
  }
  return -1;
}

int TTVGuideDayLayout::ColumnLeft(int column) const {
  if (column <= 0) return 0;
  // Column 0 is the time column; channel column c starts after it and after c - 1 channel columns.
  return kTimeColumnWidth + (column - 1) * kChannelColumnWidth;
}

int TTVGuideDayLayout::ColumnAt(int x) const {
  if (x < 0) return -1;
  if (x < kTimeColumnWidth) return 0;
  const int c = 1 + (x - kTimeColumnWidth) / kChannelColumnWidth;
  // An x past the last channel column gives -1.
  return c < ColumnCount() ? c : -1;
}

// block is 1-based, like Number; the result is -1 when the block has no time-line row.
int TTVGuideDayLayout::FirstRowOfBlock(int block) const {
  for (int i = 0; i < RowCount(); ++i)
    if (FRows[static_cast<size_t>(i)].BlockIndex == block - 1 && FRows[static_cast<size_t>(i)].Kind == TTVGuideRowKind::TimeLine)
      return i;
  return -1;
}

int TTVGuideDayLayout::ContentTopOfTime(TDateTime timeOfDay, int channelIndex) const {
  // The line as FillChannel places a telecast starting then.
  const int64_t ms = DateTimeToMSecs(TimeOf(timeOfDay));
  int block = -1, line = -1;
  for (int b = 0; b < kBlockCount && block < 0; ++b) {
    const auto& def = BlockTable[static_cast<size_t>(b)];
    const double step = (def.End - def.Start) / kLinesPerBlock;
    for (int k = 0; k < kLinesPerBlock; ++k) {
      const TSlotBounds slot = Bounds(def.Start + k * step, def.Start + (k + 1) * step);
      if (ms >= slot.from && ms < slot.to) {
        block = b;
        line = k;
        break;
      }
    }
  }
  int row = -1;
  bool exact = false;
  for (int i = 0; i < RowCount(); ++i) {
    const TTVGuideRow& r = FRows[static_cast<size_t>(i)];
    if (r.Kind != TTVGuideRowKind::TimeLine) continue;
    row = i;
    // Takes the first time-line row at or after the wanted line, or the last time-line row when
    // all of them lie before it.
    if (r.BlockIndex > block || (r.BlockIndex == block && r.LineIndex >= line)) {
      exact = r.BlockIndex == block && r.LineIndex == line;
      break;
    }
  }
  if (row < 0) return -1;
  int top = FEngine.Top(row);
  const TTVGuideRow& r = FRows[static_cast<size_t>(row)];
  // Only when that exact line has a row is the top moved down into the given channel's cell.
  if (exact && channelIndex >= 0 && channelIndex < static_cast<int>(r.Cells.size())) {
    // The last entry that has started by then; the first when none has.
    const std::vector<TTVGuideEntryLayout>& entries = r.Cells[static_cast<size_t>(channelIndex)].Entries;
    const TTVGuideEntryLayout* hit = entries.empty() ? nullptr : &entries.front();
    for (const TTVGuideEntryLayout& e : entries)
      if (e.Telecast != nullptr && DateTimeToMSecs(TimeOf(e.Telecast->Zeit())) <= ms) hit = &e;
    if (hit != nullptr) top += hit->Top;
  }
  return top;
}

TTVGuideHit TTVGuideDayLayout::HitTest(TDisplayPoint p) const {
  TTVGuideHit hit;
  hit.Row = FEngine.RowAt(p.Y);
  hit.Column = ColumnAt(p.X);
  // For the time column, or for a point outside the rows or columns, only the row and column found
  // are reported.
  if (hit.Row < 0 || hit.Column <= 0) return hit;
  const TTVGuideCell& cell = FRows[static_cast<size_t>(hit.Row)].Cells[static_cast<size_t>(hit.Column - 1)];
  const int left = ColumnLeft(hit.Column), top = FEngine.Top(hit.Row);
  const TDisplayPoint local{p.X - left, p.Y - top};
  for (size_t i = 0; i < cell.Entries.size(); ++i) {
    const auto& e = cell.Entries[i];
    if (local.Y < e.Top || local.Y >= e.Bottom) continue;
    hit.Entry = static_cast<int>(i);
    // The telecast and its title rectangle in window coordinates are given only for a point
    // strictly inside the title; elsewhere in the entry, only Entry is set.
    if (e.TitleRect.ContainsStrictly(local)) {
      hit.Telecast = e.Telecast;
      hit.TitleRect = e.TitleRect.Translated(left, top);
    }
    break;
  }
  return hit;
}

void TTVGuideDayLayout::MoveColumn(int from, int to) {
  // Columns are channel columns counted from 1; an index out of range, or equal indexes, leave
  // everything unchanged.
  if (from < 1 || from > ChannelCount() || to < 1 || to > ChannelCount() || from == to) return;
  auto move = [from, to](auto& v) {
    auto item = std::move(v[static_cast<size_t>(from - 1)]);
    v.erase(v.begin() + (from - 1));
    v.insert(v.begin() + (to - 1), std::move(item));
  };
  move(FChannels);
  // Each row's cells move the same way, so cells stay aligned with their channels.
  for (auto& row : FRows) move(row.Cells);
}
