#pragma once
// The detail hint's geometry and button rules without widgets: text width by
// the amount of detail, the button row, button positions, the reminder and
// recommend buttons' states and where the hint may stand on the screen.
#include <array>
#include <string>

#include "core/DateTime.h"
#include "guidedata/TeleCasting.h"

inline constexpr int kHintMarginX = 3;
inline constexpr int kHintMarginY = 4;
inline constexpr int kHintButtonEdge = 2;
inline constexpr int kHintButtonGroupGap = 12;
inline constexpr int kHintButtonSideGap = 48;
inline constexpr int kHintHeaderHeight = 18;

// Left group first, then the right group; record and watch are always hidden.
enum THintButtonIndex { hbRecommend, hbReminder, hbFavourite, hbRecord, hbWatch, hbResearch, hbEbay, hbAmazon,
                        hbShopping, kHintButtonCount };
struct THintButton {
  int Width = 18;
  bool Visible = true;
  int Left = 0;
};
using THintButtons = std::array<THintButton, kHintButtonCount>;
// The nine buttons as the window makes them (eBay 30 wide, record and watch hidden).
THintButtons DefaultHintButtons();

// Characters (not bytes) of "ut2", the cast, "archivtext" and "hinweis" together.
int HintDetailLength(const TTeleCasting& t);
// The text part's width; `boldTitleWidth` is the title wrapped within minTextWidth.
int HintTextWidth(const TTeleCasting& t, int minTextWidth, int maxTextWidth, int boldTitleWidth);
int HintButtonRowWidth(const THintButtons& buttons);
// The window's width: the larger of text and button row.
int HintWindowWidth(const TTeleCasting& t, int minTextWidth, int maxTextWidth, int boldTitleWidth,
                    const THintButtons& buttons);
// Left group from the text area's left, right group from the window's right edge.
void PlaceHintButtons(THintButtons& buttons, int textAreaLeft, int windowWidth);

struct THintButtonState {
  bool Enabled = false;
  std::string Hint;
  bool operator==(const THintButtonState&) const = default;
};
THintButtonState ReminderButtonState(TDateTime now, TDateTime start, TDateTime end);
THintButtonState RecommendButtonState(TDateTime now, TDateTime start, TDateTime end);

struct THintRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const THintRect&) const = default;
};
// Moves the hint into the available screen area (left/top edge wins when it is larger).
THintRect KeepHintInside(THintRect hint, const THintRect& available);
