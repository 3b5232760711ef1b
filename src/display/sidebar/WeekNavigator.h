#pragma once
// The week navigator without any window: nine buttons (previous, Monday to
// Sunday of the selected date's week, next), their state bits, image names and
// hint lines, and where a click leads. The widget only shows this state.
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/DateTime.h"

// State bits of a button.
inline constexpr uint8_t kNavHover = 1, kNavToday = 2, kNavSelected = 4;
inline constexpr int kNavButtonCount = 9;
inline constexpr int kNavButtonWidth = 33, kNavButtonHeight = 28;

struct TNavButton {
  int Tag = 0;  // 0 previous, 1..7 Monday..Sunday, 8 next
  uint8_t State = 0;
  // Hint lines, each with an optional key ("" for the fixed lines).
  std::vector<std::pair<std::string, std::string>> Lines;
  std::array<std::string, 6> Images;  // resource names of images 0..5

  // selected: 5 when also today, else 2; otherwise (hover bit) + 3 when today, else (hover bit).
  int ImageIndex() const;
  const std::string& ImageName() const { return Images[static_cast<size_t>(ImageIndex())]; }
  // The lines joined by line breaks, trimmed.
  std::string Hint() const;
};

class TWeekNavigator {
 public:
  // Style 0 steps a week, 1 jumps to the neighbouring week's edge, 2 steps a day.
  using TStyleSource = std::function<int()>;
  using TClock = std::function<TDateTime()>;

  // `today` answers the TV day of now (the views' "today").
  TWeekNavigator(TClock today, TStyleSource style);

  // Creates the nine buttons and applies the selected date.
  void Build();
  void SetDate(TDateTime date);
  TDateTime Date() const { return FDate; }
  TDateTime WeekStart() const { return MondayOf(FDate); }
  TDateTime WeekEnd() const { return WeekStart() + 6; }
  // After a change of the style setting.
  void RefreshOuterHints();
  // For a date inside the shown week: sets, replaces or (empty text) removes the
  // day button's line stored under `key`.
  void SetDayHintLine(const std::string& key, const std::string& text, TDateTime date);

  // While false, clicks do nothing.
  bool Enabled = true;
  // Raised when a click leads to another date; the navigator keeps its date
  // until the window calls SetDate.
  std::function<void(TWeekNavigator&, TDateTime date)> OnDateChosen;
  // Raised whenever a button's state or hint changed (the widget repaints).
  std::function<void(int button)> OnButtonChanged;

  void Click(int button);

  const std::array<TNavButton, kNavButtonCount>& Buttons() const { return FButtons; }
  const TNavButton& Button(int index) const { return FButtons[static_cast<size_t>(index)]; }

 private:
  void SetLines(int button, std::vector<std::pair<std::string, std::string>> lines);
  int Style() const;

  TClock FToday;
  TStyleSource FStyle;
  TDateTime FDate;
  std::array<TNavButton, kNavButtonCount> FButtons;
};
