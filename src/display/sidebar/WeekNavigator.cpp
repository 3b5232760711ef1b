/*
 * Keeps the week navigator's state as plain data. Build fills the nine buttons' image names.
 * SetDate then marks today and the selected day, writes each day's hint, and lets
 * RefreshOuterHints describe where the outer buttons lead for the current style. Every hint change
 * goes through SetLines, which raises OnButtonChanged. Click moves the selection bits at once but
 * only reports the target through OnDateChosen; FDate changes when SetDate is called again.
 */
#include "display/sidebar/WeekNavigator.h"

#include <algorithm>

#include "core/Format.h"
#include "core/StrUtils.h"

namespace {

std::string Long(TDateTime d) { return FormatLongDate(d); }

}  // namespace

int TNavButton::ImageIndex() const {
  // Example: hover and today on an unselected day give 1 + 3 = 4, the TODAY_DEFAULT image; the
  // selected bit overrides hover.
  const int hover = State & kNavHover ? 1 : 0;
  if (State & kNavSelected) return State & kNavToday ? 5 : 2;
  return State & kNavToday ? hover + 3 : hover;
}

std::string TNavButton::Hint() const {
  std::string text;
  // Keys only identify lines for SetDayHintLine and never appear in the hint.
  for (const auto& [key, line] : Lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return Trim(text);
}

TWeekNavigator::TWeekNavigator(TClock today, TStyleSource style)
    : FToday(std::move(today)), FStyle(std::move(style)) {
  // Before 06:00 the guide still shows yesterday's TV day; start on that week.
  FDate = FToday ? FToday() : Now();
}

int TWeekNavigator::Style() const {
  const int s = FStyle ? FStyle() : 0;
  // A missing source or a value outside 0 to 2 falls back to style 0.
  return s < 0 || s > 2 ? 0 : s;
}

void TWeekNavigator::Build() {
  for (int i = 0; i < kNavButtonCount; ++i) {
    TNavButton& b = FButtons[static_cast<size_t>(i)];
    b = {};
    b.Tag = i;
    // The outer buttons use one image name for all six indexes, so every state maps to it.
    if (i == 0 || i == 8) {
      const std::string base = i == 0 ? "PRIOR" : "NEXT";
      b.Images = {base + "_DEFAULT", base + "_DEFAULT", base + "_DEFAULT",
                  base + "_DEFAULT", base + "_DEFAULT", base + "_DEFAULT"};
    } else {
      const std::string base = "DAY" + std::to_string(i);
      b.Images = {base + "_DEFAULT",       base + "_DEFAULT",       base + "_SELECT",
                  base + "_TODAY_DEFAULT", base + "_TODAY_DEFAULT", base + "_TODAY_SELECT"};
    }
  }
  SetDate(FDate);
}

void TWeekNavigator::SetLines(int button, std::vector<std::pair<std::string, std::string>> lines) {
  FButtons[static_cast<size_t>(button)].Lines = std::move(lines);
  if (OnButtonChanged) OnButtonChanged(button);
}

void TWeekNavigator::SetDate(TDateTime date) {
  FDate = DateOf(date);
  const TDateTime monday = MondayOf(FDate);
  const TDateTime today = DateOf(FToday ? FToday() : Today());
  for (int n = 1; n <= 7; ++n) {
    const TDateTime day = monday + n - 1;
    TNavButton& b = FButtons[static_cast<size_t>(n)];
    // Only the hover bit survives, since it follows the mouse, not the date.
    b.State = static_cast<uint8_t>(b.State & kNavHover);
    if (day == today) b.State |= kNavToday;
    if (day == FDate) b.State |= kNavSelected;
    std::vector<std::pair<std::string, std::string>> lines;
    if (day == today) lines.emplace_back("", "Heute");
    lines.emplace_back("", Long(day));
    SetLines(n, std::move(lines));
  }
  RefreshOuterHints();
}

void TWeekNavigator::RefreshOuterHints() {
  const int s = Style();
  if (s == 2) {
    SetLines(0, {{"", "gestern"}, {"", Format("%s", {Long(FDate - 1)})}});
    SetLines(8, {{"", "morgen"}, {"", Format("%s", {Long(FDate + 1)})}});
    return;
  }
  const TDateTime monday = MondayOf(FDate);
  const TDateTime prevMonday = monday - 7, prevSunday = monday - 1;
  const TDateTime nextMonday = monday + 7, nextSunday = monday + 13;
  // Style 0 names the same weekday a week away, while style 1 names the day next to this week's
  // edge. Example: for a Wednesday in style 1, previous names the Sunday before and next the
  // following Monday.
  SetLines(0, {{"", "vorherige Woche"},
               {"", Format("Zeitraum: %s bis %s", {Long(prevMonday), Long(prevSunday)})},
               {"", Format("Tag: %s", {Long(s == 0 ? FDate - 7 : prevSunday)})}});
  SetLines(8, {{"", "nächste Woche"},
               {"", Format("Zeitraum: %s bis %s", {Long(nextMonday), Long(nextSunday)})},
               {"", Format("Tag: %s", {Long(s == 0 ? FDate + 7 : nextMonday)})}});
}

void TWeekNavigator::SetDayHintLine(const std::string& key, const std::string& text, TDateTime date) {
  const TDateTime d = DateOf(date);
  const TDateTime monday = MondayOf(FDate);
  // Dates outside the shown week have no button and are ignored. Example: Wednesday is monday + 2,
  // so button 3.
  if (d < monday || d > monday + 6) return;
  const int n = static_cast<int>(d - monday) + 1;
  // A copy is edited and handed to SetLines, so the change is announced.
  auto lines = FButtons[static_cast<size_t>(n)].Lines;
  const std::string trimmed = Trim(text);
  auto it = std::find_if(lines.begin(), lines.end(), [&key](const auto& l) { return l.first == key; });
  if (trimmed.empty()) {
    // Removing a key that is absent changes nothing and raises no event.
    if (it == lines.end()) return;
    lines.erase(it);
  } else if (it != lines.end()) {
    it->second = text;
  } else {
    lines.emplace_back(key, text);
  }
  SetLines(n, std::move(lines));
}

void TWeekNavigator::Click(int button) {
  if (!Enabled || button < 0 || button >= kNavButtonCount) return;
  const TDateTime monday = MondayOf(FDate);
  TDateTime target;
  // A day button moves the selection bit at once and notifies only buttons whose state changed.
  if (button >= 1 && button <= 7) {
    for (int n = 1; n <= 7; ++n) {
      TNavButton& b = FButtons[static_cast<size_t>(n)];
      const uint8_t before = b.State;
      b.State = n == button ? static_cast<uint8_t>(b.State | kNavSelected) : static_cast<uint8_t>(b.State & ~kNavSelected);
      if (b.State != before && OnButtonChanged) OnButtonChanged(n);
    }
    target = monday + button - 1;
  } else {
    // Outer buttons step from the selected day, or from FDate when no day is selected.
    TDateTime base = FDate;
    for (int n = 1; n <= 7; ++n)
      if (FButtons[static_cast<size_t>(n)].State & kNavSelected) {
        base = monday + n - 1;
        break;
      }
    const int s = Style();
    const TDateTime baseMonday = MondayOf(base);
    // Example with a Wednesday base: style 0 goes a week back or ahead, style 1 to the Sunday
    // before its Monday or the Monday after its Sunday, and style 2 to the day before or after.
    if (button == 0)
      target = s == 0 ? base - 7 : s == 1 ? baseMonday - 1 : base - 1;
    else
      target = s == 0 ? base + 7 : s == 1 ? baseMonday + 7 : base + 1;
  }
  // No event is raised when the target equals the shown date; FDate itself is left for SetDate.
  if (target != FDate && OnDateChosen) OnDateChosen(*this, target);
}
