/*
 * Pure helpers for the side bar: they stack sections, place the scroll hint, and translate between
 * check states and the excluded category list.
 */
#include "display/sidebar/InspectorBarLogic.h"

std::vector<TInspectorSectionPlace> LayoutInspectorSections(const std::vector<TInspectorSectionBox>& sections,
                                                            int scrollPosition, int& totalHeight) {
  // Example: titles 20 high, the first open with content 100, the second closed with 50. This
  // gives places (0, 20, 100) and (120, 140, 0), total 140.
  std::vector<TInspectorSectionPlace> places;
  int y = 0;
  for (const TInspectorSectionBox& s : sections) {
    TInspectorSectionPlace p;
    p.TitleTop = y - scrollPosition;
    p.PanelTop = p.TitleTop + s.TitleHeight;
    p.PanelHeight = s.Open ? s.ContentHeight : 0;
    y += s.TitleHeight + p.PanelHeight;
    places.push_back(p);
  }
  // totalHeight sums the real heights and ignores the scroll position.
  totalHeight = y;
  return places;
}

TDisplayPoint ScrollHintAnchor(TScrollHintMode mode, bool vertical, const TDisplayRect& box, TDisplayPoint mouse,
                               TDisplaySize hint) {
  TDisplayPoint p = mouse;
  // On a vertical bar, the side modes put the hint beside the box at the mouse height, while top
  // or bottom only shift it 10 pixels from the mouse; a horizontal bar mirrors this. Example:
  // vertical shFixedLeft, box left 500, hint 80 wide gives X 416.
  if (vertical) {
    switch (mode) {
      case TScrollHintMode::shFixedLeft: p.X = box.Left - hint.Width - 4; break;
      case TScrollHintMode::shFixedRight: p.X = box.Left + box.Width() + 4; break;
      case TScrollHintMode::shFixedBottom: p.Y = mouse.Y + 10; break;
      case TScrollHintMode::shFixedTop: p.Y = mouse.Y - 10; break;
      case TScrollHintMode::shTrack: break;
    }
  } else {
    switch (mode) {
      case TScrollHintMode::shFixedLeft: p.X = mouse.X - hint.Width - 10; break;
      case TScrollHintMode::shFixedRight: p.X = mouse.X + 10; break;
      case TScrollHintMode::shFixedBottom: p.Y = box.Top + box.Height() + 4; break;
      case TScrollHintMode::shFixedTop: p.Y = box.Top - hint.Height - 4; break;
      case TScrollHintMode::shTrack: break;
    }
  }
  return p;
}

TCategoryCheckStates CategoryChecksFromFilter(const std::vector<std::string>& names,
                                              const THashedStringListWithOutSorting& excluded) {
  // All starts true, so an empty name list reports select-all as checked.
  TCategoryCheckStates s;
  for (const std::string& name : names) {
    const bool checked = !excluded.Contains(name);
    s.Checked.push_back(checked);
    s.All = s.All && checked;
  }
  return s;
}

void ExcludedFromChecks(const std::vector<std::string>& names, const std::vector<bool>& checked,
                        THashedStringListWithOutSorting& excluded) {
  // Clearing first drops names no longer present; only indexes valid in both vectors are read.
  excluded.Clear();
  for (size_t i = 0; i < names.size() && i < checked.size(); ++i)
    if (!checked[i]) excluded.Add(names[i]);
}
