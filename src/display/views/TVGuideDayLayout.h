#pragma once
// The programme view's day without any window: which telecast goes into which
// time line of which channel, and every rectangle of every row, computed once
// per display. Painting, hover hit tests and the print export read the same
// rectangles. Coordinates are "content" pixels: x from the left of the time
// column, y from the top of the first row (the header is not included).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/DateTime.h"
#include "display/views/DisplayGeometry.h"
#include "display/views/TVGuideFilter.h"
#include "display/views/TVGuideViewSettings.h"
#include "display/views/TextMeasurer.h"
#include "guidedata/Channel.h"

inline constexpr int kTimeColumnWidth = 26;
inline constexpr int kChannelColumnWidth = 184;
inline constexpr int kLinesPerBlock = 3;
inline constexpr int kBlockCount = 4;
inline constexpr int kEmptyViewRowHeight = 100;
inline constexpr const char* kEmptyViewText =
    "Keine Programmdaten vorhanden. Bitte hier klicken, um Programmdaten für diesen Tag herunterzuladen.";

struct TTVGuideBlockDef {
  TDateTime Start, End;
  int DayOffset;
};
// 06-12, 12-18, 18-24 of the date, 00-06 of the next date.
extern const std::array<TTVGuideBlockDef, kBlockCount> BlockTable;

struct TTVGuideTimeLine {
  TDateTime Start = 0, End = 0;
  std::vector<TTeleCasting*> Telecasts;  // not owned, in the order added
};

struct TTVGuideTimeBlock {
  int Number = 0;  // 1..4
  std::array<TTVGuideTimeLine, kLinesPerBlock> Lines;
};

class TTVGuideChannelAtDay {
 public:
  explicit TTVGuideChannelAtDay(TChannel* channel);
  TChannel* Channel = nullptr;
  TTeleCasting* TipTeleCasting = nullptr;
  std::array<TTVGuideTimeBlock, kBlockCount> Blocks;
};

// Places the channel's telecasts of `day` (06:00 of the date to 06:00 of the
// next) into its lines; answers whether any telecast passed the filter.
bool FillChannel(TTVGuideChannelAtDay& channel, TDateTime day, const TTVGuideFilter& filter);
// A tip is a "tipp" value that is neither empty nor "0".
bool IsTip(const TTeleCasting& telecast);

// Sizes of the pictures that take part in layout.
struct TTVGuideLayoutMetrics {
  TDisplaySize CategoryIcon{16, 16};
  TDisplaySize FormatIcon{22, 11};
  int ClockImageHeight = 20;  // 0: no clock images
  int TipImageHeight = 0;     // 0: no daily-tip image
  int HeaderHeight = 24;
};

enum class TCategoryIcon : uint8_t { None, Live, Series, Movie };
// Format icon numbers: sw, breit, dolby, dolbydog, hdtv, stereo.
inline constexpr int kFormatIconCount = 6;

// At most six format icons, kept inline so copying an entry allocates nothing.
class TFormatIconList {
 public:
  using value_type = std::pair<int, TDisplayRect>;
  void emplace_back(int index, TDisplayRect rect) { FItems[FCount++] = {index, rect}; }
  size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  const value_type& operator[](size_t i) const { return FItems[i]; }
  value_type* begin() { return FItems.data(); }
  value_type* end() { return FItems.data() + FCount; }
  const value_type* begin() const { return FItems.data(); }
  const value_type* end() const { return FItems.data() + FCount; }

 private:
  std::array<value_type, kFormatIconCount> FItems{};
  size_t FCount = 0;
};

// One telecast inside its cell: x relative to the cell's left edge, y relative
// to the row's top.
struct TTVGuideEntryLayout {
  TTeleCasting* Telecast = nullptr;
  int Top = 0, Bottom = 0;
  std::string TimeText;
  TDisplayRect TimeRect;
  TCategoryIcon Category = TCategoryIcon::None;
  TDisplayRect CategoryRect;
  TDisplayRect TitleRect;
  TFormatIconList FormatIcons;
  TDisplayRect SubtitleRect;  // empty without subtitle
};

struct TTVGuideCell {
  std::vector<TTVGuideEntryLayout> Entries;
  int Height = 0;
};

enum class TTVGuideRowKind : uint8_t { DailyTip, TimeLine };

struct TTVGuideRow {
  TTVGuideRowKind Kind = TTVGuideRowKind::TimeLine;
  int BlockIndex = -1, LineIndex = -1;  // -1 for the daily-tip row
  int ClockImageIndex = -1;             // 0..11, -1 for the daily-tip row
  std::vector<TTVGuideCell> Cells;      // one per channel column, in column order
  bool IsEven(int index) const { return index % 2 == 0; }
};

// Row offsets of a view: rows are found by binary search, the visible ones by
// two searches. The navigator uses the same engine.
class TTVGuideRowEngine {
 public:
  void Clear();
  void Add(int height);
  void SetHeight(int row, int height);
  int Count() const { return static_cast<int>(FHeights.size()); }
  int Top(int row) const { return FTops[static_cast<size_t>(row)]; }
  int Height(int row) const { return FHeights[static_cast<size_t>(row)]; }
  int Bottom(int row) const { return Top(row) + Height(row); }
  int TotalHeight() const { return FTotal; }
  // The row holding y, or -1.
  int RowAt(int y) const;
  // First and last row meeting [y0, y1); first > last when none does.
  std::pair<int, int> RowsIn(int y0, int y1) const;

 private:
  void Retop(size_t from);
  std::vector<int> FHeights, FTops;
  int FTotal = 0;
};

// What lies under a point.
struct TTVGuideHit {
  int Row = -1;
  int Column = -1;  // 0 time column, 1.. channel columns
  int Entry = -1;
  TTeleCasting* Telecast = nullptr;  // set when the point is on the entry's title
  TDisplayRect TitleRect;            // content coordinates
  bool operator==(const TTVGuideHit&) const = default;
};

// Sizes of texts, remembered per font, width and text: a repeated display of
// the same day measures nothing again.
class TCachingTextMeasurer : public ITextMeasurer {
 public:
  explicit TCachingTextMeasurer(ITextMeasurer& inner) : FInner(inner) {}
  TDisplaySize Extent(TDisplayFont font, std::string_view text) override;
  TDisplaySize WrapExtent(TDisplayFont font, std::string_view text, int width) override;
  void Clear() { FCache.clear(); }

 private:
  ITextMeasurer& FInner;
  std::unordered_map<std::string, TDisplaySize> FCache;
  std::string FKey;
};

class TTVGuideDayLayout {
 public:
  // `days` may be none; it is not owned and must outlive the layout's use.
  void Build(const TDaysChannels* days, TDateTime day, TTVGuideFilter& filter, ITextMeasurer& measurer,
             const TTVGuideLayoutMetrics& metrics);
  void Clear();

  // No day list or no channel in the first one: the empty view is shown.
  bool IsEmptyDay() const { return FEmptyDay; }
  TDateTime Day() const { return FDay; }
  const TTVGuideLayoutMetrics& Metrics() const { return FMetrics; }

  int ChannelCount() const { return static_cast<int>(FChannels.size()); }
  TTVGuideChannelAtDay& ChannelAt(int index) const { return *FChannels[static_cast<size_t>(index)]; }
  int ColumnCount() const { return 1 + ChannelCount(); }
  int ColumnLeft(int column) const;
  int ColumnWidth(int column) const { return column == 0 ? kTimeColumnWidth : kChannelColumnWidth; }
  int ContentWidth() const { return ColumnLeft(ColumnCount()); }
  // -1 left of everything or right of the last column.
  int ColumnAt(int x) const;

  int RowCount() const { return static_cast<int>(FRows.size()); }
  const TTVGuideRow& Row(int index) const { return FRows[static_cast<size_t>(index)]; }
  const TTVGuideRowEngine& Rows() const { return FEngine; }
  bool HasDailyTipRow() const { return !FRows.empty() && FRows.front().Kind == TTVGuideRowKind::DailyTip; }
  // The first row of time block 1..4, or -1.
  int FirstRowOfBlock(int block) const;
  // Where a jump to the time of day lands (content y): the line holding the
  // time, or the next shown line after it, or the last one; within the line,
  // the entry of channel column `channelIndex` (0-based) running at that time.
  // -1 without time lines.
  int ContentTopOfTime(TDateTime timeOfDay, int channelIndex) const;
  // Content y of the moment `now` inside the shown time line holding it, in
  // proportion to the line's two hours; -1 when no shown line holds it (another
  // day, or a line without telecasts).
  int ContentYOfMoment(TDateTime now) const;

  TTVGuideHit HitTest(TDisplayPoint content) const;
  // Moves a channel column (1-based column numbers); layout only reorders.
  void MoveColumn(int from, int to);

 private:
  TTVGuideEntryLayout MeasureEntry(TTeleCasting& telecast, ITextMeasurer& measurer) const;
  TTVGuideEntryLayout LayoutEntry(TTeleCasting& telecast, int y, ITextMeasurer& measurer);
  TTVGuideCell LayoutCell(const std::vector<TTeleCasting*>& telecasts, ITextMeasurer& measurer);

  // Entries of unchanged telecasts from the previous display, at y = 0. A
  // telecast counts as unchanged while the fields layout reads are equal, so an
  // address reused by another telecast is never mistaken for the old one.
  struct TCachedEntry {
    std::string Title, Subtitle, Category;
    int64_t Start = 0;
    uint8_t Flags = 0;
    bool Live = false;
    TTVGuideEntryLayout Entry;
    uint32_t Generation = 0;
  };
  uint32_t FGeneration = 0;
  size_t FEntriesUsed = 0;
  std::unordered_map<const TTeleCasting*, TCachedEntry> FEntryCache;
  ITextMeasurer* FCacheMeasurer = nullptr;

  bool FEmptyDay = true;
  TDateTime FDay = 0;
  TTVGuideLayoutMetrics FMetrics;
  std::vector<std::unique_ptr<TTVGuideChannelAtDay>> FChannels;
  std::vector<TTVGuideRow> FRows;
  TTVGuideRowEngine FEngine;
};

// Entry looks that depend on "now" and the settings, decided once per paint pass.
struct TTVGuideEntryLook {
  bool Greyed = false;
  bool Running = false;
  TDisplayColor TextColor;   // start time and subtitle
  TDisplayColor TitleColor;
};
bool IsTelecastGreyed(const TTeleCasting& telecast, TDateTime now, const TTVGuideViewSettings& settings);
bool IsTelecastRunning(const TTeleCasting& telecast, TDateTime now);
TTVGuideEntryLook EntryLook(const TTeleCasting& telecast, TDateTime now, const TTVGuideViewSettings& settings);
TCategoryIcon CategoryIconOf(const TTeleCasting& telecast);

// Fixed colours of the programme view.
inline constexpr TDisplayColor kRowEvenColor = DisplayRGB(223, 223, 226);
inline constexpr TDisplayColor kRowOddColor = DisplayRGB(255, 255, 255);
inline constexpr TDisplayColor kGridLineColor = DisplayRGB(111, 112, 116);
inline constexpr TDisplayColor kTipGradientBottom = DisplayRGB(223, 223, 226);
inline constexpr TDisplayColor kTipHeaderColor = DisplayRGB(229, 65, 90);
inline constexpr TDisplayColor kFavouritePen = DisplayRGB(255, 0, 0);
inline constexpr TDisplayColor kFavouriteBrush = DisplayRGB(255, 183, 203);
inline constexpr TDisplayColor kFavouritePenGreyed = DisplayRGB(255, 106, 106);
inline constexpr TDisplayColor kFavouriteBrushGreyed = DisplayRGB(255, 230, 237);
inline TDisplayColor RowColor(int rowIndex) { return rowIndex % 2 == 0 ? kRowEvenColor : kRowOddColor; }
// The frame of a favourite entry in cell coordinates.
TDisplayRect FavouriteFrame(const TTVGuideEntryLayout& entry, int cellWidth);
