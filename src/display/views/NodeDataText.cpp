/*
 * Places cell text and measures lines in plain geometry, taking text sizes from an ITextMeasurer.
 */
#include "display/views/NodeDataText.h"

int CenterX(const TDisplayRect& rect, int width) { return rect.Left + (rect.Width() - width) / 2; }

int CenterY(const TDisplayRect& rect, int height) { return (rect.Height() - height) / 2; }

TDisplayRect CellTextRect(const TDisplayRect& cell, TCellAlignment alignment) {
  // Example: cell {0,0,100,20} left-aligned gives {4,5,96,23}; right-aligned gives a right edge of
  // 92.
  const int right = alignment == TCellAlignment::Right ? 2 * kNodeHorizontalMargin : kNodeHorizontalMargin;
  return {cell.Left + kNodeHorizontalMargin, cell.Top + 1 + kNodeVerticalMargin, cell.Right - right,
          cell.Bottom - 1 + kNodeVerticalMargin};
}

TDisplayRect PlaceCellText(const TDisplayRect& r, TDisplaySize extent, TCellAlignment alignment) {
  int left = r.Left;
  // Right and centre alignment place the text by its own width, while left keeps the rectangle's
  // left edge; text wider than the rectangle extends past it.
  if (alignment == TCellAlignment::Right) left = r.Right - extent.Width;
  if (alignment == TCellAlignment::Centre) left = CenterX(r, extent.Width);
  return {left, r.Top, left + extent.Width, r.Top + extent.Height};
}

int NodeLineHeight(ITextMeasurer& measurer, TDisplayFont font) {
  // The sample string has both ascenders and descenders, so the height fits any line.
  return measurer.Extent(font, "^'q_").Height + 2 * kNodeVerticalMargin;
}

TDisplaySize MeasureCellText(ITextMeasurer& measurer, TDisplayFont font, std::string_view text) {
  TDisplaySize s = measurer.Extent(font, text);
  s.Width += 2 * kNodeHorizontalMargin;
  return s;
}
