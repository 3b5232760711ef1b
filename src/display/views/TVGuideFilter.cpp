/*
 * Decides which telecasts a display keeps. Row sets are saved as digit lists, time slots are
 * compared as milliseconds of the day, and Matches checks categories, then the time range, then
 * the text mask. The mask exists only between PrepareMask and ReleaseMask, so Matches applies the
 * text filter only while a caller has prepared it.
 */
#include "display/views/TVGuideFilter.h"

#include <cmath>

#include "core/StrUtils.h"

namespace {

constexpr int64_t kMsPerDay = 86400000;

int64_t MsOfDay(TDateTime t) {
  // The time's milliseconds minus those of its own date's midnight, so the date part never counts.
  const int64_t ms = DateTimeToMSecs(t) - DateTimeToMSecs(DateOf(t));
  return ms;
}

// A day fraction rounded to milliseconds, used as given: 0.5 gives 43200000 and 1.0 gives the full
// 86400000, which MsOfDay could never return.
int64_t MsOf(TDateTime value) { return static_cast<int64_t>(std::llround(value * static_cast<double>(kMsPerDay))); }

}  // namespace

// Members in ascending order, each as one digit; the set 0x06 gives "1;2".
std::string FormatRowSet(TRowSet set) {
  std::string out;
  for (int n = 0; n <= 4; ++n) {
    if (!RowSetHas(set, n)) continue;
    if (!out.empty()) out += ';';
    out += static_cast<char>('0' + n);
  }
  return out;
}

// Any occurrence of a digit counts, so "1;2" and "12" both give members 1 and 2; other characters
// are ignored.
TRowSet ParseRowSet(std::string_view text) {
  TRowSet set = 0;
  for (int n = 0; n <= 4; ++n)
    if (text.find(static_cast<char>('0' + n)) != std::string_view::npos) set = RowSetWith(set, n);
  return set;
}

bool InTimeSlot(TDateTime time, TDateTime slotStart, TDateTime slotEnd) {
  const int64_t t = MsOfDay(time);
  // Both bounds move one second earlier. For a 06:00 to 12:00 slot, 11:59:59 is 43199000 ms, which
  // is not below 43199000, so it falls in the next slot.
  return MsOfDay(slotStart) - 1000 <= t && t < MsOf(slotEnd) - 1000;
}

TTVGuideFilter::TTVGuideFilter() = default;

void TTVGuideFilter::Assign(const TTVGuideFilter& other) {
  if (&other == this) return;
  ExpandedBlocks = other.ExpandedBlocks;
  ShownRows = other.ShownRows;
  TextFilterActive = other.TextFilterActive;
  SearchInDescription = other.SearchInDescription;
  SearchText = other.SearchText;
  HideEmptyChannels = other.HideEmptyChannels;
  TimeRangeActive = other.TimeRangeActive;
  TimeFrom = other.TimeFrom;
  UseTimeTo = other.UseTimeTo;
  TimeTo = other.TimeTo;
  FKnownCategories.Assign(other.FKnownCategories);
  FExcludedCategories.Assign(other.FExcludedCategories);
  FShownChannels.Assign(other.FShownChannels);
  ReleaseMask();
  // Only when the source held a mask; PrepareMask still checks this filter's own TextFilterActive
  // and text.
  if (other.FMask) PrepareMask();
}

void TTVGuideFilter::PrepareMask() {
  FMask.reset();
  // An empty text filters nothing: a mask of "" would hide every telecast.
  if (!TextFilterActive || SearchText.empty()) return;
  std::string mask = SearchText;
  // "abc" becomes "abc*", so anything may follow the typed text.
  if (mask.back() != '*' && mask.back() != '?') mask += '*';
  FMask = std::make_unique<TWildcardMask>(mask, TMaskSyntax::Literal);
}

bool TTVGuideFilter::MatchesTime(TDateTime start) const {
  const TDateTime from = TimeOf(TimeFrom);
  TDateTime to = UseTimeTo ? TimeOf(TimeTo) : from;
  // The end minute is included: a 22:00 end becomes 22:01. Without a TimeTo the range is just the
  // starting minute.
  if (MsOf(to) != 0)
    to += 1.0 / 1440.0;
  else
    to = (kMsPerDay - 1) / static_cast<double>(kMsPerDay);
  if (MsOf(to) - 1000 >= MsOf(from) - 1000) return InTimeSlot(start, from, to);
  // A range across midnight (22:00 to 02:00) covers the night: the evening up
  // to midnight and the morning from midnight.
  return InTimeSlot(start, from, 1.0) || InTimeSlot(start, 0, to);
}

bool TTVGuideFilter::Matches(const TTeleCasting& telecast) const {
  // Categories are trimmed before the case-insensitive lookup; an empty exclusion list skips it.
  if (FExcludedCategories.Count() > 0 && FExcludedCategories.Contains(TrimView(telecast.Kategorie()))) return false;
  if (TimeRangeActive && !MatchesTime(telecast.Zeit())) return false;
  if (!FMask) return true;
  if (FMask->Matches(telecast.Titel())) return true;
  // A title miss ends the check unless the description texts are searched too.
  if (!SearchInDescription) return false;
  return FMask->Matches(telecast.Ut()) || FMask->Matches(telecast.Ut2()) || FMask->Matches(telecast.CastText()) ||
         FMask->Matches(telecast.ArchivText()) || FMask->Matches(telecast.Hinweis()) ||
         FMask->Matches(telecast.Char());
}
