/*
 * Checks the cell-text geometry helpers against fixed numbers: the text rect inset inside a cell
 * for each alignment, the horizontal placement of a measured text in it, integer centring, and
 * line height and width from the fixed-advance measurer.
 */
#include <gtest/gtest.h>

#include "display/FixedTextMeasurer.h"
#include "display/views/NodeDataText.h"

TEST(NodeDataText, PlacementTable) {
  const TDisplayRect cell{10, 20, 110, 40};
  EXPECT_EQ(CellTextRect(cell, TCellAlignment::Left), (TDisplayRect{14, 25, 106, 43}));
  EXPECT_EQ(CellTextRect(cell, TCellAlignment::Right), (TDisplayRect{14, 25, 102, 43}));
  const TDisplayRect text = CellTextRect(cell, TCellAlignment::Left);
  struct Case { TCellAlignment a; int left; } cases[] = {
      {TCellAlignment::Left, 14}, {TCellAlignment::Right, 76}, {TCellAlignment::Centre, 45}};
  // The text rect spans 14 to 106, 92 px wide. A 30 px text placed right starts at 106 - 30 = 76,
  // and centred at 14 + (92 - 30) / 2 = 45.
  for (const auto& c : cases) EXPECT_EQ(PlaceCellText(text, {30, 13}, c.a).Left, c.left);
  EXPECT_EQ(CenterX({10, 0, 21, 5}, 4), 13);  // halving toward zero
  EXPECT_EQ(CenterY({0, 100, 5, 121}, 10), 5);
  TFixedTextMeasurer m;
  EXPECT_EQ(NodeLineHeight(m, TDisplayFont::EntryBold), 21);
  EXPECT_EQ(MeasureCellText(m, TDisplayFont::EntryBold, "abc").Width, 26);
}
