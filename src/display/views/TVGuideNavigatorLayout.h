#pragma once
// The navigator's day without any window: one list for the whole TV day, one
// collapsible row per time block and under it one row per distinct start
// minute listing every shown channel's telecasts of that minute. Rows sit on the
// programme view's row engine; a collapsed block gives its rows height 0, so
// painting, hover and jumps all read the same offsets. Coordinates: x from the
// row's left edge, y from the top of the first row.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "display/views/TVGuideDayLayout.h"
#include "display/views/TVGuideFilter.h"
#include "display/views/TextMeasurer.h"
#include "guidedata/Channel.h"

inline constexpr int kNavigatorBlockRowExpanded = 23;
inline constexpr int kNavigatorBlockRowCollapsed = 16;

// A time row: the start minute and every telecast starting then, channels in
// the order they were added.
struct TTVGuideNavigatorTimeLine {
  TDateTime Start = 0;  // time of day
  std::vector<TTeleCasting*> Telecasts;
  std::vector<const TChannel*> Channels;  // the channel of each telecast
};

struct TTVGuideNavigatorBlock {
  int Number = 0;  // 1..4
  std::vector<TTVGuideNavigatorTimeLine> Lines;  // ascending start
};

// The four blocks of a TV day, filled channel by channel.
class TTVGuideNavigatorData {
 public:
  TTVGuideNavigatorData();
  void Clear();
  // Places the channel's telecasts of `day` that pass the filter (the mask must
  // be prepared). Channels not in ShownChannels are skipped.
  void AddChannel(const TChannel& channel, TDateTime day, const TTVGuideFilter& filter);
  const std::array<TTVGuideNavigatorBlock, kBlockCount>& Blocks() const { return FBlocks; }

 private:
  std::array<TTVGuideNavigatorBlock, kBlockCount> FBlocks;
  // Minute of day -> line index, per block, while filling.
  std::array<std::map<int, size_t>, kBlockCount> FIndex;
};

// Texts of an entry.
// The channel's display name (its ID when blank); "KAKA" is shown as "KABEL1".
std::string NavigatorChannelCaption(const TChannel* channel, const TTeleCasting& telecast);
// The title, with " (%s. Teil)" when the trimmed episode is not empty.
std::string NavigatorTitleText(const TTeleCasting& telecast);
// "90 Min. bis 21.45", either part alone, or empty.
std::string NavigatorInfoText(const TTeleCasting& telecast);
// Subtitle and "char" joined by " · ", then a line break and the archive text.
std::string NavigatorDescriptionText(const TTeleCasting& telecast);
// "Vormittag", "Nachmittag", "Abend", "Nacht"; "Tipp" for 0.
const char* NavigatorBlockCaption(int block);

// One telecast inside a time row; x relative to the row's left, y to its top.
struct TTVGuideNavigatorEntry {
  TTeleCasting* Telecast = nullptr;
  int Top = 0, Bottom = 0;
  std::string Channel, Time, Title, Info;
  std::vector<std::string> Description;  // paragraphs
  TDisplayRect ChannelRect, TimeRect, TitleRect, InfoRect;
  std::vector<TDisplayRect> DescriptionRects;
};

enum class TTVGuideNavigatorRowKind : uint8_t { Block, TimeLine };

struct TTVGuideNavigatorRow {
  TTVGuideNavigatorRowKind Kind = TTVGuideNavigatorRowKind::Block;
  int Block = 0;        // 1..4 (0: a row without block)
  int BlockRow = -1;    // for a time row: the index of its block row
  int IndexInBlock = -1;  // for a time row: 0-based within its block
  TDateTime Start = 0;  // time row: time of day
  int MeasuredHeight = 0;
  std::vector<TTVGuideNavigatorEntry> Entries;
};

class TTVGuideNavigatorLayout {
 public:
  static constexpr int kChannelLeft = 10, kChannelRight = 110, kTimeLeft = 100, kTimeRight = 145, kTitleLeft = 145;

  // `days` may be none and is not owned; the telecasts must outlive the layout's
  // use. `width` is the width of a row.
  void Build(const TDaysChannels* days, TDateTime day, TTVGuideFilter& filter, ITextMeasurer& measurer, int width);
  void Clear();

  bool IsEmptyDay() const { return FEmptyDay; }
  TDateTime Day() const { return FDay; }
  int Width() const { return FWidth; }
  const TTVGuideNavigatorData& Data() const { return FData; }

  int RowCount() const { return static_cast<int>(FRows.size()); }
  const TTVGuideNavigatorRow& Row(int index) const { return FRows[static_cast<size_t>(index)]; }
  const TTVGuideRowEngine& Rows() const { return FEngine; }

  bool IsExpanded(int blockRow) const { return RowSetHas(FExpanded, FRows[static_cast<size_t>(blockRow)].Block); }
  // Expands or collapses a block row and records it in the filter's
  // ExpandedBlocks (which the window carries to the next day).
  void SetExpanded(int blockRow, bool expanded, TTVGuideFilter& filter);

  // The first block row of block 1..4, or -1.
  int BlockRowOf(int block) const;
  // The row JumpToTime centres: walking the time rows in TV-day order (before
  // 06:00 counts as the next day), the row before the first that starts later
  // than `time`, that row itself when it is the first; -1 when none starts later.
  int RowForTime(TDateTime time) const;
  // Where a row is seen: itself, or its block row while the block is collapsed.
  int VisibleRowOf(int row) const;

  // Row under the point, and the telecast whose title holds it.
  TTVGuideHit HitTest(TDisplayPoint content) const;

 private:
  TTVGuideNavigatorEntry LayoutEntry(TTeleCasting& telecast, const TChannel* channel, int y, ITextMeasurer& m) const;
  void Reheight();

  bool FEmptyDay = true;
  TDateTime FDay = 0;
  int FWidth = 0;
  TRowSet FExpanded = kAllRows;
  TTVGuideNavigatorData FData;
  std::vector<TTVGuideNavigatorRow> FRows;
  TTVGuideRowEngine FEngine;
};

// Minutes since 06:00 of the TV day (a time before 06:00 counts to the next day).
int TVDayMinute(TDateTime timeOfDay);
