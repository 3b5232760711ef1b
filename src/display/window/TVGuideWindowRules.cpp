/*
 * Pure helpers for the guide window: caption texts for a week or a date, the search mask, the
 * enable rules of the time section, parsing of the time edits, the block for the current time,
 * macro date ranges, the side bar width and greying of pixels. Each function works only on its
 * arguments. Month names and the long date format come from the user's format settings.
 */
#include "display/window/TVGuideWindowRules.h"

#include "core/Format.h"
#include "core/StrUtils.h"
#include "xml/FormatSettings.h"

namespace {

std::string MonthName(TDateTime date) { return FormatDateTimeFS("MMMM", date, UserFormatSettings()); }

}  // namespace

// Covers Monday to Sunday of the date's week. Within one month, one name is given, taken from
// Sunday: Monday the 3rd to Sunday the 9th gives "(Woche vom 3. - 9. <month>)". Across a month
// end, as from the 29th to the 4th, each day gets its own month.
std::string WeekCaptionText(TDateTime date) {
  const TDateTime monday = MondayOf(date);
  const TDateTime sunday = monday + 6;
  const TDateParts a = DecodeDate(monday);
  const TDateParts b = DecodeDate(sunday);
  if (a.month == b.month)
    return Format("(Woche vom %d. - %d. %s)", {a.day, b.day, MonthName(sunday)});
  return Format("(Woche vom %d. %s - %d. %s)", {a.day, MonthName(monday), b.day, MonthName(sunday)});
}

std::string GuideWindowCaption(const std::string& caption, TDateTime date) {
  return caption + " - " + WeekCaptionText(date);
}

std::string VersionCaptionText(const std::string& version) { return "[Version " + version + "]"; }

std::string DateLabelText(TDateTime date, TDateTime today) {
  const std::string text = FormatDateTimeFS(UserFormatSettings().longDateFormat, date, UserFormatSettings());
  return DateOf(date) == DateOf(today) ? "Heute - " + text : text;
}

// Wraps the trimmed text in wildcards without doubling them: "news" and "*news" both give
// "*news*". Blank text gives an empty mask.
std::string SearchMaskOf(std::string_view text) {
  std::string s = Trim(std::string(text));
  if (s.empty()) return s;
  if (s.front() != '*') s.insert(s.begin(), '*');
  if (s.back() != '*') s.push_back('*');
  return s;
}

bool TextFilterActiveFor(bool sectionExpanded, std::string_view editText) {
  return sectionExpanded && !Trim(std::string(editText)).empty();
}

// The from box is usable only in range mode, and the to box only once "from" is checked. Example:
// range with only "from" checked enables both boxes and the from edit, keeps the to edit off and
// keeps the caption "um". Checking "to" switches the caption to "von".
TTimeSectionStates TimeSectionStates(const TTimeSectionInput& in) {
  TTimeSectionStates s;
  s.FromBoxEnabled = in.Range;
  s.ToBoxEnabled = in.Range && in.FromChecked;
  s.FromEditEnabled = s.FromBoxEnabled && in.FromChecked;
  s.ToEditEnabled = s.ToBoxEnabled && in.ToChecked;
  s.BlocksEnabled = !in.Range;
  s.FromCaption = in.ToChecked ? "von" : "um";
  return s;
}

TTimeSectionInput ChooseRange(TTimeSectionInput input) {
  input.Range = true;
  if (!input.FromChecked && !input.ToChecked) input.FromChecked = true;
  return input;
}

// Blanks left by the input mask count as zeros, so the empty edit "  :  " reads as 00:00. "25:00"
// passes the digit check but fails TryEncodeTime and gives no value.
std::optional<TDateTime> ParseTimeEditText(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == ' ') c = '0';
  if (s.size() != 5 || s[2] != ':') return std::nullopt;
  for (size_t i : {0u, 1u, 3u, 4u})
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
  const int h = (s[0] - '0') * 10 + (s[1] - '0');
  const int m = (s[3] - '0') * 10 + (s[4] - '0');
  TDateTime t = 0;
  if (!TryEncodeTime(h, m, 0, 0, t)) return std::nullopt;
  return t;
}

std::string TimeEditText(TDateTime time) { return FormatTime(TimeOf(time)); }

// Bounds are inclusive and tested in this order, so 12:00 falls into the first block and gives 1.
// The results are 1 to 4, with 1 as the fallback.
int JumpToNowBlock(TDateTime timeOfDay) {
  const double t = TimeOf(timeOfDay);
  // 06-12, 12-18, 18-24, 00-06: the first whose bounds hold the time.
  const double bounds[4][2] = {{6.0 / 24, 12.0 / 24}, {12.0 / 24, 18.0 / 24}, {18.0 / 24, 1.0}, {0.0, 6.0 / 24}};
  for (int b = 0; b < 4; ++b)
    if (bounds[b][0] <= t && t <= bounds[b][1]) return b + 1;
  return 1;
}

// Week ranges start from the Monday of today's week. NextWeek is that Monday plus 7 to plus 13
// days.
std::pair<TDateTime, TDateTime> MacroDateRange(TMacroRange range, TDateTime today) {
  const TDateTime d = DateOf(today);
  const TDateTime monday = MondayOf(d);
  switch (range) {
    case TMacroRange::Today: return {d, d};
    case TMacroRange::Tomorrow: return {d + 1, d + 1};
    case TMacroRange::NextThreeDays: return {d, d + 2};
    case TMacroRange::ThisWeek: return {monday, monday + 6};
    case TMacroRange::NextWeek: return {monday + 7, monday + 13};
  }
  return {d, d};
}

int InspectorBarWidth(int sectionsHeight, int scrollBoxHeight, int separatorWidth) {
  return (sectionsHeight > scrollBoxHeight ? 168 : 151) + separatorWidth;
}

// The darkness d is 765 minus the channel sum, and v is a fifth of it. White gives v 0 and so grey
// 240. Black gives v 153 and so grey 102. Any pixel with d below 75 ends up at 240, and
// (255,0,255) is returned unchanged.
TRgb GreyPixel(TRgb p) {
  if (p.R == 255 && p.G == 0 && p.B == 255) return p;
  const int d = 765 - p.R - p.G - p.B;
  const int v = 60 * d / 300;
  const auto g = static_cast<uint8_t>(v > 14 ? 255 - v : 240);
  return {g, g, g};
}

