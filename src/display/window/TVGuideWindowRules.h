#pragma once
// The guide window's rules that need no widgets: caption texts, the search
// mask, the states of the time section, the block "now" jumps to, the date
// ranges of the search macros and the width of the inspector bar.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/DateTime.h"
#include "shopping/ShoppingSearch.h"

// "(Woche vom 7. - 13. Dezember)" or "(Woche vom 28. Dezember - 3. Januar)";
// weeks start on Monday.
std::string WeekCaptionText(TDateTime date);
// "Quovix - (Woche vom ...)"; the version is shown apart, in small type.
std::string GuideWindowCaption(const std::string& caption, TDateTime date);
std::string VersionCaptionText(const std::string& version);
// "Heute - Sonntag, 13. Dezember 2026" for today, else the long date alone.
std::string DateLabelText(TDateTime date, TDateTime today);

// The search edit's text as a mask: trimmed, "*" added at either end where
// missing; empty stays empty.
std::string SearchMaskOf(std::string_view text);
bool TextFilterActiveFor(bool sectionExpanded, std::string_view editText);

struct TTimeSectionInput {
  bool Range = true;  // "Zeitraum" (else "Tageszeit")
  bool FromChecked = false;
  bool ToChecked = false;
};
struct TTimeSectionStates {
  bool FromBoxEnabled = false, ToBoxEnabled = false;
  bool FromEditEnabled = false, ToEditEnabled = false;
  bool BlocksEnabled = false;
  std::string FromCaption;  // "von" with "bis" checked, else "um"
  bool operator==(const TTimeSectionStates&) const = default;
};
TTimeSectionStates TimeSectionStates(const TTimeSectionInput& input);
// Choosing "Zeitraum" with neither box checked checks "von".
TTimeSectionInput ChooseRange(TTimeSectionInput input);

// A time edit "hh:mm" (blanks count as "0"); none when it is not a time of day.
std::optional<TDateTime> ParseTimeEditText(std::string_view text);
// The edit's text for a time of day.
std::string TimeEditText(TDateTime time);

// The first block 1..4 of the programme view that holds the time of day.
int JumpToNowBlock(TDateTime timeOfDay);

// The five macro menus: today, tomorrow, the next 3 days, this week, next week.
enum class TMacroRange { Today, Tomorrow, NextThreeDays, ThisWeek, NextWeek };
std::pair<TDateTime, TDateTime> MacroDateRange(TMacroRange range, TDateTime today);

// Client width of the inspector bar: 168 with a scroll bar, else 151, plus the separator.
int InspectorBarWidth(int sectionsHeight, int scrollBoxHeight, int separatorWidth);

// One pass of the grey-image rule on a pixel; magenta stays as it is.
struct TRgb {
  uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TRgb&) const = default;
};
TRgb GreyPixel(TRgb pixel);

// The tool bar's shopping combo box keeps this many entries (ShoppingHistoryWith).
inline constexpr size_t kShoppingHistorySize = 10;
