/*
 * Builds the list view of one day. Telecasts of the shown channels are sorted into time blocks
 * and, within a block, into lines by start minute. Rows are laid out as a header row for each
 * block followed by one row per line, each entry measured through an ITextMeasurer. Row heights go
 * into FEngine in row order, with lines of collapsed blocks at zero height. Build has to run
 * before Reheight, SetExpanded, RowForTime or HitTest have rows to work with.
 */
#include "display/views/TVGuideNavigatorLayout.h"

#include <algorithm>
#include <cmath>

#include "core/Format.h"
#include "core/StrUtils.h"

namespace {

int MinuteOfDay(TDateTime t) {
  const int64_t ms = DateTimeToMSecs(TimeOf(t));
  // Rounds to the nearest minute. 23:59:40 gives 1440, and the modulo turns that into 0.
  return static_cast<int>((ms + 30000) / 60000) % 1440;
}

}  // namespace

int TVDayMinute(TDateTime timeOfDay) {
  const int m = MinuteOfDay(timeOfDay);
  // The TV day starts at 06:00: 06:00 gives 0, 23:00 gives 1020, 01:00 gives 1140, 05:59 gives
  // 1439.
  return m < 6 * 60 ? m + 18 * 60 : m - 6 * 60;
}

// ---- TTVGuideNavigatorData

TTVGuideNavigatorData::TTVGuideNavigatorData() { Clear(); }

void TTVGuideNavigatorData::Clear() {
  for (int b = 0; b < kBlockCount; ++b) {
    // Block b always carries Number b+1, so block numbers line up with the row-set bits 1 and up.
    FBlocks[static_cast<size_t>(b)].Number = b + 1;
    FBlocks[static_cast<size_t>(b)].Lines.clear();
    FIndex[static_cast<size_t>(b)].clear();
  }
}

void TTVGuideNavigatorData::AddChannel(const TChannel& channel, TDateTime day, const TTVGuideFilter& filter) {
  // Channels are looked up by Name in the shown list, which ignores case.
  if (!filter.ShownChannels().Contains(channel.Name())) return;
  const TDateTime date = DateOf(day);
  for (TTeleCasting* t : channel.Telecasts()) {
    const TDateTime start = t->Zeit();
    int block = -1;
    for (int b = 0; b < kBlockCount; ++b) {
      const auto& def = BlockTable[static_cast<size_t>(b)];
      // The first slot containing the start time decides. The telecast joins that block only if
      // its date equals the shown date plus the block's DayOffset; otherwise it is dropped rather
      // than tried against later blocks.
      if (!InTimeSlot(start, def.Start, def.End)) continue;
      if (DateOf(start) == date + def.DayOffset) block = b;
      break;
    }
    // The filter runs only for telecasts that landed in a block, so its mask must already be
    // prepared.
    if (block < 0 || !filter.Matches(*t)) continue;
    auto& lines = FBlocks[static_cast<size_t>(block)].Lines;
    auto& index = FIndex[static_cast<size_t>(block)];
    const int minute = MinuteOfDay(start);
    // The index maps a rounded start minute to that line's position in `lines`, so telecasts
    // starting in the same minute share one line.
    auto it = index.find(minute);
    if (it == index.end()) {
      // Keep the lines ascending: insert before the first later one.
      const auto next = index.upper_bound(minute);
      // With lines at 20:15 (0) and 21:45 (1), adding 20:30 gives position 1, and 21:45 moves to
      // 2.
      const size_t at = next == index.end() ? lines.size() : next->second;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), TTVGuideNavigatorTimeLine{});
      // The line keeps the unrounded time of the first telecast that opened it.
      lines[at].Start = TimeOf(start);
      // Positions at or after the insertion point shift by one before the new minute is added, so
      // the new entry is not shifted.
      for (auto& [m, i] : index)
        if (i >= at) ++i;
      it = index.emplace(minute, at).first;
    }
    auto& line = lines[it->second];
    line.Telecasts.push_back(t);
    // Telecasts and Channels stay parallel: index i of each belongs to the same entry.
    line.Channels.push_back(&channel);
  }
}

// ---- texts

std::string NavigatorChannelCaption(const TChannel* channel, const TTeleCasting& t) {
  std::string name = channel ? channel->DisplayName() : t.ChannelDisplayName();
  // One display name is replaced by another.
  if (name == "KAKA") name = "KABEL1";
  return name;
}

std::string NavigatorTitleText(const TTeleCasting& t) {
  std::string title = t.Titel();
  // A trimmed episode is appended in parentheses, e.g. "Title (3. Teil)".
  const std::string_view episode = TrimView(t.Folge());
  if (!episode.empty()) {
    title += ' ';
    title += Format("(%s. Teil)", {episode});
  }
  return title;
}

std::string NavigatorInfoText(const TTeleCasting& t) {
  std::string info;
  // Duration, then end time; either part is left out when it is zero.
  if (t.DauerMin() != 0) info = std::to_string(t.DauerMin()) + " Min.";
  if (t.EndZeit() != 0) {
    if (!info.empty()) info += ' ';
    info += "bis " + FormatTimeDot(t.EndZeit());
  }
  return info;
}

std::string NavigatorDescriptionText(const TTeleCasting& t) {
  std::string text;
  // Subtitle and character text are joined by a separator, and archive text follows on its own
  // line.
  for (std::string_view part : {TrimView(t.Ut()), TrimView(t.Char())}) {
    if (part.empty()) continue;
    if (!text.empty()) text += " \xC2\xB7 ";
    text.append(part);
  }
  const std::string_view archive = TrimView(t.ArchivText());
  if (!archive.empty()) {
    text += '\n';
    text.append(archive);
  }
  return text;
}

const char* NavigatorBlockCaption(int block) {
  switch (block) {
    case 1: return "Vormittag";
    case 2: return "Nachmittag";
    case 3: return "Abend";
    case 4: return "Nacht";
    // Block 0, or any number outside 1 to 4, is captioned as the tip.
    default: return "Tipp";
  }
}

// ---- TTVGuideNavigatorLayout

void TTVGuideNavigatorLayout::Clear() {
  FData.Clear();
  FRows.clear();
  FEngine.Clear();
  FEmptyDay = true;
}

TTVGuideNavigatorEntry TTVGuideNavigatorLayout::LayoutEntry(TTeleCasting& t, const TChannel* channel, int y,
                                                            ITextMeasurer& m) const {
  TTVGuideNavigatorEntry e;
  e.Telecast = &t;
  e.Top = y;
  // Channel, time and title columns each start 3 px below the entry's top and grow independently.
  int channelBottom = y + 3, timeBottom = y + 3, titleBottom = y + 3;
  e.Channel = NavigatorChannelCaption(channel, t);
  const TDisplaySize name = m.Extent(TDisplayFont::EntryBold, e.Channel);
  e.ChannelRect = {kChannelLeft, channelBottom, kChannelRight, channelBottom + name.Height};
  channelBottom += name.Height;

  e.Time = FormatTimeDot(t.Zeit());
  const TDisplaySize time = m.Extent(TDisplayFont::EntryBold, e.Time);
  e.TimeRect = {kTimeLeft, timeBottom, kTimeRight, timeBottom + time.Height};
  timeBottom += time.Height;

  e.Title = NavigatorTitleText(t);
  const TDisplaySize title = m.Extent(TDisplayFont::EntryBold, e.Title);
  // The title's width comes from its text but never reaches past FWidth; when FWidth is below
  // kTitleLeft the rectangle has zero width.
  const int titleRight = std::min(kTitleLeft + title.Width, std::max(kTitleLeft, FWidth));
  e.TitleRect = {kTitleLeft, titleBottom, titleRight, titleBottom + title.Height};
  e.Info = NavigatorInfoText(t);
  if (!e.Info.empty()) {
    const int left = e.TitleRect.Right + 3;
    // Info starts 3 px right of the title, spans to FWidth and shares the title's line height.
    e.InfoRect = {left, titleBottom, std::max(left, FWidth), titleBottom + title.Height};
  }
  titleBottom += title.Height;

  const std::string description = NavigatorDescriptionText(t);
  if (!description.empty()) {
    // Each paragraph wraps to the width right of kTitleLeft, at least 1 px, and paragraphs stack
    // below the title.
    const int width = std::max(1, FWidth - kTitleLeft);
    size_t start = 0;
    while (start <= description.size()) {
      const size_t end = std::min(description.find('\n', start), description.size());
      std::string paragraph = description.substr(start, end - start);
      const TDisplaySize size = m.WrapExtent(TDisplayFont::EntryNormal, paragraph, width);
      e.DescriptionRects.push_back({kTitleLeft, titleBottom, kTitleLeft + width, titleBottom + size.Height});
      e.Description.push_back(std::move(paragraph));
      titleBottom += size.Height;
      start = end + 1;
    }
  }
  // The tallest column sets the entry's bottom, where the next entry starts.
  e.Bottom = std::max({channelBottom, timeBottom, titleBottom});
  return e;
}

void TTVGuideNavigatorLayout::Build(const TDaysChannels* days, TDateTime day, TTVGuideFilter& filter,
                                    ITextMeasurer& m, int width) {
  Clear();
  FDay = DateOf(day);
  FWidth = width;
  FExpanded = filter.ExpandedBlocks;
  // With no days, or an empty first day, the layout stays empty and FEmptyDay remains true.
  if (!days || days->DayCount() == 0 || days->Day(0)->Count() == 0) return;
  FEmptyDay = false;
  // The mask exists only while the channels are scanned.
  filter.PrepareMask();
  for (const TChannelsList* list : *days)
    for (const TChannel* channel : *list) FData.AddChannel(*channel, FDay, filter);
  filter.ReleaseMask();

  for (const TTVGuideNavigatorBlock& block : FData.Blocks()) {
    // Blocks left out of ShownRows, or with no lines, get no header row.
    if (!RowSetHas(filter.ShownRows, block.Number) || block.Lines.empty()) continue;
    const int blockRow = RowCount();
    TTVGuideNavigatorRow head;
    head.Kind = TTVGuideNavigatorRowKind::Block;
    head.Block = block.Number;
    FRows.push_back(std::move(head));
    int index = 0;
    for (const TTVGuideNavigatorTimeLine& line : block.Lines) {
      TTVGuideNavigatorRow row;
      row.Kind = TTVGuideNavigatorRowKind::TimeLine;
      row.Block = block.Number;
      row.BlockRow = blockRow;
      row.IndexInBlock = index++;
      row.Start = line.Start;
      int y = 0;
      for (size_t i = 0; i < line.Telecasts.size(); ++i) {
        row.Entries.push_back(LayoutEntry(*line.Telecasts[i], line.Channels[i], y, m));
        y = row.Entries.back().Bottom;
      }
      // 3 px of padding below the last entry; a line with no entries measures 0.
      row.MeasuredHeight = y > 0 ? y + 3 : 0;
      FRows.push_back(std::move(row));
    }
  }
  // Heights are set apart from measuring, so expanding or collapsing never measures text again.
  Reheight();
}

void TTVGuideNavigatorLayout::Reheight() {
  FEngine.Clear();
  for (const TTVGuideNavigatorRow& row : FRows) {
    // One height per row, in FRows order, so engine indexes equal row indexes. A collapsed block
    // shows its short header, and its lines take 0 px.
    if (row.Kind == TTVGuideNavigatorRowKind::Block)
      FEngine.Add(RowSetHas(FExpanded, row.Block) ? kNavigatorBlockRowExpanded : kNavigatorBlockRowCollapsed);
    else
      FEngine.Add(RowSetHas(FExpanded, row.Block) ? row.MeasuredHeight : 0);
  }
}

void TTVGuideNavigatorLayout::SetExpanded(int blockRow, bool expanded, TTVGuideFilter& filter) {
  if (blockRow < 0 || blockRow >= RowCount() || Row(blockRow).Kind != TTVGuideNavigatorRowKind::Block) return;
  const int member = Row(blockRow).Block;
  const TRowSet bit = static_cast<TRowSet>(1u << member);
  FExpanded = expanded ? static_cast<TRowSet>(FExpanded | bit) : static_cast<TRowSet>(FExpanded & ~bit);
  // The filter gets the same bit, so the choice carries over when the filter is copied to the next
  // day.
  filter.ExpandedBlocks = expanded ? static_cast<TRowSet>(filter.ExpandedBlocks | bit)
                                   : static_cast<TRowSet>(filter.ExpandedBlocks & ~bit);
  Reheight();
}

int TTVGuideNavigatorLayout::BlockRowOf(int block) const {
  for (int i = 0; i < RowCount(); ++i)
    if (FRows[static_cast<size_t>(i)].Kind == TTVGuideNavigatorRowKind::Block && FRows[static_cast<size_t>(i)].Block == block)
      return i;
  return -1;
}

int TTVGuideNavigatorLayout::RowForTime(TDateTime time) const {
  const int target = TVDayMinute(time);
  int previous = -1;
  for (int i = 0; i < RowCount(); ++i) {
    const TTVGuideNavigatorRow& row = FRows[static_cast<size_t>(i)];
    if (row.Kind != TTVGuideNavigatorRowKind::TimeLine) continue;
    // TV-day minutes place after-midnight lines after the evening. The first line starting later
    // than the target ends the scan: the line before it is returned, or that line itself when it
    // is the first.
    if (TVDayMinute(row.Start) > target) return previous >= 0 ? previous : i;
    previous = i;
  }
  return -1;
}

int TTVGuideNavigatorLayout::VisibleRowOf(int row) const {
  if (row < 0 || row >= RowCount()) return -1;
  const TTVGuideNavigatorRow& r = FRows[static_cast<size_t>(row)];
  // A line of a collapsed block is represented by its header row.
  if (r.Kind == TTVGuideNavigatorRowKind::TimeLine && !RowSetHas(FExpanded, r.Block)) return r.BlockRow;
  return row;
}

TTVGuideHit TTVGuideNavigatorLayout::HitTest(TDisplayPoint p) const {
  TTVGuideHit hit;
  hit.Row = FEngine.RowAt(p.Y);
  // Outside the width only the row is set.
  if (hit.Row < 0 || p.X < 0 || p.X >= FWidth) return hit;
  hit.Column = 0;
  const TTVGuideNavigatorRow& row = FRows[static_cast<size_t>(hit.Row)];
  const int top = FEngine.Top(hit.Row);
  const TDisplayPoint local{p.X, p.Y - top};
  for (size_t i = 0; i < row.Entries.size(); ++i) {
    const auto& e = row.Entries[i];
    if (local.Y < e.Top || local.Y >= e.Bottom) continue;
    hit.Entry = static_cast<int>(i);
    // The telecast is set only when the point lies strictly inside the title rectangle. Its
    // rectangle is moved by the row's top into content coordinates.
    if (e.TitleRect.ContainsStrictly(local)) {
      hit.Telecast = e.Telecast;
      hit.TitleRect = e.TitleRect.Translated(0, top);
    }
    // Entries do not overlap in height, so the first one whose height range holds the point is the
    // only candidate.
    break;
  }
  return hit;
}
