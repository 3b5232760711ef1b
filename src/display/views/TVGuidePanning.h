#pragma once
// Panning the view with a held mouse button, and where a dragged column lands;
// kept free of widgets so both are tested as plain rules.
#include <optional>

#include "display/views/DisplayGeometry.h"
#include "display/views/TVGuideViewSettings.h"

enum class TPanButton { Left = 0, Right = 1, Middle = 2 };

class TTVGuidePanning {
 public:
  // Remembers the start when `button` is the panning button; any other press
  // forgets it.
  void MouseDown(TPanButton button, TDisplayPoint at, const TTVGuideViewSettings& settings);
  // With the panning button held and a start set, a move to a new point starts
  // (or continues) panning and answers the new content offset (how far the content is moved, the negative of
  // the scroll position), from the current one.
  std::optional<TDisplayPoint> MouseMove(TDisplayPoint at, bool panButtonHeld, TDisplayPoint offset,
                                         const TTVGuideViewSettings& settings);
  // Ends panning; answers whether it was active (then a release does nothing else).
  bool End();
  bool Active() const { return FActive; }
  bool HasStart() const { return FStart.has_value(); }
  bool StartedNow() const { return FStartedNow; }

 private:
  std::optional<TDisplayPoint> FStart;
  bool FActive = false;
  bool FStartedNow = false;
};

// A channel column dropped on the time column (position 0) lands at position 1.
inline int ColumnDropPosition(int position) { return position < 1 ? 1 : position; }
