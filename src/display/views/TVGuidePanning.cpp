/*
 * Turns mouse presses and moves into content offsets while the panning button is held. MouseDown
 * arms a start point, each MouseMove with the button held moves the offset by the step since the
 * last point and re-arms at the new point, and a release or End disarms everything. FStartedNow is
 * true only for the move that turned panning on.
 */
#include "display/views/TVGuidePanning.h"

void TTVGuidePanning::MouseDown(TPanButton button, TDisplayPoint at, const TTVGuideViewSettings& s) {
  if (s.PanningEnabled && static_cast<int>(button) == s.PanningButton)
    FStart = at;
  else
    FStart.reset();
}

std::optional<TDisplayPoint> TTVGuidePanning::MouseMove(TDisplayPoint at, bool held, TDisplayPoint offset,
                                                        const TTVGuideViewSettings& s) {
  // Cleared on every move, so StartedNow reports only the move that began this drag.
  FStartedNow = false;
  if (!held) {
    // Releasing the button ends a drag, and also forgets a start that never moved.
    if (FActive || FStart) End();
    return std::nullopt;
  }
  // A move back onto the last point gives no offset, so a press without motion never starts
  // panning.
  if (!s.PanningEnabled || !FStart || (at.X == FStart->X && at.Y == FStart->Y)) return std::nullopt;
  if (!FActive) {
    FActive = true;
    FStartedNow = true;
  }
  const int step = s.PanningStepWidth;
  // Worked example: step 2, start (10,10), move to (13,10) gives dx 6 and dy 0; with the X axis
  // inverted, dx is -6. FStart then becomes (13,10), so the next move measures from there.
  const int dx = step * (at.X - FStart->X) * (s.PanningInvertAxisX ? -1 : 1);
  const int dy = step * (at.Y - FStart->Y) * (s.PanningInvertAxisY ? -1 : 1);
  FStart = at;
  return TDisplayPoint{offset.X + dx, offset.Y + dy};
}

bool TTVGuidePanning::End() {
  const bool was = FActive;
  FActive = false;
  FStart.reset();
  return was;
}
