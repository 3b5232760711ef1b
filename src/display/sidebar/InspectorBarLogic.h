#pragma once
// The side bar's rules without any window: stacking the sections, where the
// scroll bar's hint goes, and the category check boxes' states.
#include <string>
#include <vector>

#include "display/views/DisplayGeometry.h"
#include "lists/HashedStringList.h"

// Sections in insertion order: title, then its panel right below (height 0
// while closed), shifted up by the scroll position.
struct TInspectorSectionBox {
  int TitleHeight = 0;
  int ContentHeight = 0;
  bool Open = false;
};
struct TInspectorSectionPlace {
  int TitleTop = 0, PanelTop = 0, PanelHeight = 0;
};
std::vector<TInspectorSectionPlace> LayoutInspectorSections(const std::vector<TInspectorSectionBox>& sections,
                                                            int scrollPosition, int& totalHeight);

enum class TScrollHintMode { shTrack, shFixedLeft, shFixedRight, shFixedBottom, shFixedTop };
// Where the scroll bar's hint is anchored (screen coordinates); the hint shows
// 10 pixels right of it. shTrack follows the mouse; the fixed modes are worked
// out on a drag's first message and kept by the caller.
TDisplayPoint ScrollHintAnchor(TScrollHintMode mode, bool vertical, const TDisplayRect& box, TDisplayPoint mouse,
                               TDisplaySize hint);

inline constexpr const char* kSelectAllCaption = "Alle auswählen";

// The boxes' states from the filter: a name is checked unless excluded; "Alle
// auswählen" when all are.
struct TCategoryCheckStates {
  std::vector<bool> Checked;  // per name
  bool All = true;
};
TCategoryCheckStates CategoryChecksFromFilter(const std::vector<std::string>& names,
                                              const THashedStringListWithOutSorting& excluded);
// The excluded list rebuilt from the unchecked names, in box order (the raw
// names, never the captions).
void ExcludedFromChecks(const std::vector<std::string>& names, const std::vector<bool>& checked,
                        THashedStringListWithOutSorting& excluded);
