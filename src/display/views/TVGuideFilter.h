#pragma once
// What a display shows of a day: categories, a time range, a quick text filter,
// channels and row kinds. Copied from day to day by the window.
#include <cstdint>
#include <memory>
#include <string>

#include "core/DateTime.h"
#include "guidedata/TeleCasting.h"
#include "lists/HashedStringList.h"
#include "search/MaskSearch.h"

// Row kinds 0 (daily tip) and 1..4 (time blocks) as bits.
using TRowSet = uint8_t;
inline constexpr TRowSet kAllRows = 0x1F;
constexpr bool RowSetHas(TRowSet set, int member) { return member >= 0 && member <= 4 && (set >> member) & 1; }
constexpr TRowSet RowSetWith(TRowSet set, int member) { return static_cast<TRowSet>(set | (1u << member)); }
// "0;1;2;3;4" for the full set, "" for the empty one.
std::string FormatRowSet(TRowSet set);
// Member n when the digit n stands anywhere in the text.
TRowSet ParseRowSet(std::string_view text);

// Frac(slotStart) - 1 s <= Frac(time) < slotEnd - 1 s; slotEnd is used as given,
// so 1.0 is the midnight ending the day. A time at a slot's start belongs to
// it, one at its end to the next slot.
bool InTimeSlot(TDateTime time, TDateTime slotStart, TDateTime slotEnd);

class TTVGuideFilter {
 public:
  TTVGuideFilter();
  TTVGuideFilter(const TTVGuideFilter&) = delete;
  TTVGuideFilter& operator=(const TTVGuideFilter&) = delete;

  TRowSet ExpandedBlocks = kAllRows;
  TRowSet ShownRows = kAllRows;
  bool TextFilterActive = false;
  bool SearchInDescription = false;
  std::string SearchText;
  bool HideEmptyChannels = false;
  bool TimeRangeActive = false;
  TDateTime TimeFrom = 0;
  bool UseTimeTo = false;
  TDateTime TimeTo = 0;

  THashedStringListWithOutSorting& KnownCategories() { return FKnownCategories; }
  THashedStringListWithOutSorting& ExcludedCategories() { return FExcludedCategories; }
  // Channel IDs that get a column, in column order.
  THashedStringListWithOutSorting& ShownChannels() { return FShownChannels; }
  const THashedStringListWithOutSorting& KnownCategories() const { return FKnownCategories; }
  const THashedStringListWithOutSorting& ExcludedCategories() const { return FExcludedCategories; }
  const THashedStringListWithOutSorting& ShownChannels() const { return FShownChannels; }

  // Every field but the mask, which is rebuilt from the copied text.
  void Assign(const TTVGuideFilter& other);
  // Builds the mask from SearchText when TextFilterActive; "*" is appended
  // unless the text ends in "*" or "?". Text typed live never raises: an
  // unclosed "[" stands for itself.
  void PrepareMask();
  void ReleaseMask() { FMask.reset(); }
  const TWildcardMask* Mask() const { return FMask.get(); }

  // Categories, then the time range, then the mask, in that order.
  bool Matches(const TTeleCasting& telecast) const;

 private:
  bool MatchesTime(TDateTime start) const;

  std::unique_ptr<TWildcardMask> FMask;
  THashedStringListWithOutSorting FKnownCategories{TDuplicates::dupIgnore, TStringCase::Insensitive};
  THashedStringListWithOutSorting FExcludedCategories{TDuplicates::dupIgnore, TStringCase::Insensitive};
  THashedStringListWithOutSorting FShownChannels{TDuplicates::dupIgnore, TStringCase::Insensitive};
};
