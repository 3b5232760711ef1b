/*
 * Widget-free geometry and button rules for the telecast detail hint, so sizes and states come
 * from plain numbers. HintWindowWidth takes the larger of a text width chosen by the amount of
 * detail text and the button row's width. PlaceHintButtons then sets each visible button's Left
 * inside that width.
 */
#include "display/hint/TVGuideCoolHintLayout.h"

#include <algorithm>

namespace {

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so the two-byte "ä" counts
// once; malformed sequences are not checked.
int Utf8Length(const std::string& s) {
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Enabled only strictly before the start. At or after the end the hint says the telecast has
// ended; between start and end it says it is running.
THintButtonState ButtonState(TDateTime now, TDateTime start, TDateTime end, const char* enabled, const char* prefix) {
  if (now < start) return {true, enabled};
  if (now >= end) return {false, std::string(prefix) + " nicht möglich: Sendung bereits beendet."};
  return {false, std::string(prefix) + " nicht möglich: Sendung läuft bereits."};
}

}  // namespace

THintButtons DefaultHintButtons() {
  THintButtons b{};
  b[hbEbay].Width = 30;
  b[hbRecord].Visible = false;
  b[hbWatch].Visible = false;
  return b;
}

int HintDetailLength(const TTeleCasting& t) {
  return Utf8Length(t.Ut2()) + Utf8Length(t.CastText()) + Utf8Length(t.ArchivText()) + Utf8Length(t.Hinweis());
}

int HintTextWidth(const TTeleCasting& t, int minTextWidth, int maxTextWidth, int boldTitleWidth) {
  if (t.IsWithoutDetails()) return boldTitleWidth + 2 * kHintMarginX + 20;
  const int l = HintDetailLength(t);
  // With kHintMarginX 3 and minTextWidth 135, up to 160 characters give 145. Up to 600 give
  // maxTextWidth + 6. Beyond that, 284 * 1.4 = 397.6 truncates to 397, giving 403.
  if (l <= 160) return minTextWidth + 2 * kHintMarginX + 4;
  if (l <= 600) return maxTextWidth + 2 * kHintMarginX;
  return static_cast<int>(maxTextWidth * 1.4) + 2 * kHintMarginX;
}

int HintButtonRowWidth(const THintButtons& b) {
  auto w = [&](int i) { return b[i].Visible ? b[i].Width : 0; };
  int width = kHintButtonEdge + w(hbRecommend) + w(hbReminder) + w(hbFavourite);
  // The group gap counts only when record or watch is shown, and by default neither is.
  if (b[hbRecord].Visible || b[hbWatch].Visible) width += kHintButtonGroupGap + w(hbRecord) + w(hbWatch);
  width += kHintButtonSideGap + w(hbResearch) + w(hbEbay) + w(hbAmazon) + w(hbShopping);
  return width + kHintButtonEdge;
}

int HintWindowWidth(const TTeleCasting& t, int minTextWidth, int maxTextWidth, int boldTitleWidth,
                    const THintButtons& buttons) {
  return std::max(HintTextWidth(t, minTextWidth, maxTextWidth, boldTitleWidth), HintButtonRowWidth(buttons));
}

void PlaceHintButtons(THintButtons& b, int textAreaLeft, int windowWidth) {
  int x = textAreaLeft + kHintButtonEdge;
  for (int i : {hbRecommend, hbReminder, hbFavourite})
    if (b[i].Visible) {
      b[i].Left = x;
      x += b[i].Width;
    }
  x += kHintButtonGroupGap;
  for (int i : {hbRecord, hbWatch})
    if (b[i].Visible) {
      b[i].Left = x;
      x += b[i].Width;
    }
  // The right group is laid out leftwards from the window's right edge, so shopping ends up
  // rightmost.
  x = windowWidth - kHintButtonEdge;
  for (int i : {hbShopping, hbAmazon, hbEbay, hbResearch})
    if (b[i].Visible) {
      b[i].Left = x - b[i].Width;
      x = b[i].Left;
    }
}

THintButtonState ReminderButtonState(TDateTime now, TDateTime start, TDateTime end) {
  return ButtonState(now, start, end, "An Sendung erinnern...", "An Sendung erinnern");
}

THintButtonState RecommendButtonState(TDateTime now, TDateTime start, TDateTime end) {
  return ButtonState(now, start, end, "Sendung per E-Mail empfehlen...", "Sendung per E-Mail empfehlen");
}

THintRect KeepHintInside(THintRect h, const THintRect& a) {
  // Shrinking first keeps each clamp's upper bound at or above its lower bound, which std::clamp
  // requires.
  h.Width = std::min(h.Width, a.Width);
  h.Height = std::min(h.Height, a.Height);
  h.Left = std::clamp(h.Left, a.Left, a.Left + a.Width - h.Width);
  h.Top = std::clamp(h.Top, a.Top, a.Top + a.Height - h.Height);
  return h;
}
