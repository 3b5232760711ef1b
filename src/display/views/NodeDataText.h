#pragma once
// Margins and text placement every list and grid cell shares: a cell's text
// rectangle, where a single line sits in it, centring, and the line height.
#include <string_view>

#include "display/views/DisplayGeometry.h"
#include "display/views/TextMeasurer.h"

inline constexpr int kNodeVerticalMargin = 4;
inline constexpr int kNodeHorizontalMargin = 4;

enum class TCellAlignment { Left = 0, Right = 1, Centre = 2 };

// Left + (width of rect - width) / 2.
int CenterX(const TDisplayRect& rect, int width);
// (height of rect - height) / 2: an offset inside the rectangle.
int CenterY(const TDisplayRect& rect, int height);
// The cell inset horizontally by the margin (twice on the right for right
// alignment) and vertically by 1, then moved down by the vertical margin.
TDisplayRect CellTextRect(const TDisplayRect& cell, TCellAlignment alignment);
// Where a single line of `extent` sits inside the text rectangle.
TDisplayRect PlaceCellText(const TDisplayRect& textRect, TDisplaySize extent, TCellAlignment alignment);
// Text height of "^'q_" plus twice the vertical margin.
int NodeLineHeight(ITextMeasurer& measurer, TDisplayFont font);
// Single-line extent widened by twice the horizontal margin.
TDisplaySize MeasureCellText(ITextMeasurer& measurer, TDisplayFont font, std::string_view text);
