/*
 * Pure rules for the shell that need no window: the second-start command, the splash bar
 * arithmetic, clock-check timing, message text shaping, frame hit tests and the window restore
 * kind.
 */
#include "shell/ShellRules.h"

#include <cmath>
#include <cstdlib>

#include "core/StrUtils.h"
#include "instance/MemoryMappedFile.h"

bool IsBringToFrontCommand(const std::string& trimmedText) {
  if (trimmedText.empty() || (trimmedText[0] != '-' && trimmedText[0] != '/')) return false;
  const auto lines = SplitLines(trimmedText);
  if (lines.empty()) return false;
  // The word must start right after the lead character: "-bringtofront" finds it at 1,
  // "--bringtofront" at 2 and is refused.
  return lines[0].find("bringtofront") == 1;
}

TInstanceCommand TakeInstanceCommand(TMemoryMappedFile& block) {
  const std::string text = Trim(block.ReadString());
  if (text.empty()) return TInstanceCommand::None;
  // Cleared before it is judged, so a command is acted on once even when it is not recognised.
  block.WriteString("");
  return IsBringToFrontCommand(text) ? TInstanceCommand::BringToFront : TInstanceCommand::None;
}

int32_t SplashPercentFromPoll(int32_t total, int32_t done) {
  // No total known: the bar shows full.
  if (total == 0) return 100;
  // The poll fills the range 10 to 90: total 4, done 1 gives 1*80/4+10 = 30; done equal to total
  // gives 90.
  return static_cast<int32_t>(static_cast<int64_t>(done) * 80 / total + 10);
}

int SplashBarWidth(int clientWidth, int32_t percent) {
  if (percent <= 0) return 0;
  // 64-bit so that large widths cannot overflow. Width 300 at 50 gives (15000-4)/100 = 149; at 100
  // it gives 299, capped to 296.
  const int64_t width = (static_cast<int64_t>(clientWidth) * percent - 4) / 100;
  const int64_t most = clientWidth - 4;
  const int64_t w = width < most ? width : most;
  return w > 0 ? static_cast<int>(w) : 0;
}

bool ClockCheckDue(int32_t intervalMinutes, TDateTime exactNow, TDateTime lastCheck) {
  if (intervalMinutes <= 0) return false;
  // TDateTime counts in days, so 10 minutes adds 10/1440.
  return exactNow > lastCheck + intervalMinutes / (24.0 * 60.0);
}

bool ShouldSetSystemClock(bool adjustOnce, int32_t diffSeconds, TDateTime exact, TDateTime system) {
  // A requested one-time adjustment sets the clock whatever the difference.
  if (adjustOnce) return true;
  if (diffSeconds <= 0) return false;
  // Whole seconds of difference: 90.7 s becomes 90, which is at least a limit of 60, so the clock
  // is set.
  const double seconds = std::trunc(std::fabs(exact - system) * 86400.0);
  return seconds >= diffSeconds;
}

// 0 becomes the largest int32, an interval that never elapses.
int32_t UpdateIntervalHours(int32_t stored) { return stored == 0 ? 2147483647 : stored; }

std::string MessageDialogAsText(const std::string& caption, const std::string& message,
                                const std::vector<std::string>& buttonCaptions) {
  const std::string line(27, '-');
  std::string buttons;
  for (const auto& b : buttonCaptions) {
    if (!buttons.empty()) buttons += "   ";
    buttons += ReplaceAll(b, "&", "");
  }
  return line + "\n" + caption + "\n" + line + "\n" + message + "\n" + line + "\n" + buttons + "\n" + line + "\n";
}

std::string MessageBodyText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // For "&&" the first "&" is skipped and the second is appended: "a&&b" gives "a&b".
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&') ++i;
    // The CR of a CR LF pair is dropped; the LF that follows is kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::string RemoveCrLf(const std::string& text) { return ReplaceAll(text, "\r\n", ""); }

unsigned FrameHitTest(int width, int height, int x, int y, int captionHeight, bool resizable) {
  if (x < 0 || y < 0 || x >= width || y >= height) return fhNone;
  unsigned hit = fhNone;
  if (resizable) {
    const bool left = x < kFrameEdgeLeftTop, right = x >= width - kFrameEdgeRightBottom;
    const bool top = y < kFrameEdgeLeftTop, bottom = y >= height - kFrameEdgeRightBottom;
    // The corners are diagonal handles over a larger area than the edges.
    const bool nearLeft = x < kFrameCorner, nearRight = x >= width - kFrameCorner;
    const bool nearTop = y < kFrameCorner, nearBottom = y >= height - kFrameCorner;
    if (left) hit |= fhLeft;
    if (right) hit |= fhRight;
    if (top) hit |= fhTop;
    if (bottom) hit |= fhBottom;
    // Near a corner the edges join: at x 2, y 10 the press hits the left edge, and y below 12 adds
    // fhTop, so it is a diagonal resize.
    if ((left || right) && nearTop) hit |= fhTop;
    if ((left || right) && nearBottom) hit |= fhBottom;
    if ((top || bottom) && nearLeft) hit |= fhLeft;
    if ((top || bottom) && nearRight) hit |= fhRight;
  }
  // The caption moves the window only where no edge was hit, so the edges win at the top.
  if (hit == fhNone && y < captionHeight) hit = fhMove;
  return hit;
}

TRestoreKind WindowRestoreKind(const TWindowBounds& b) {
  // Bounds left at their defaults (none stored) centre the window.
  if (b == TWindowBounds{}) return TRestoreKind::Centre;
  if (b.width == -1 && b.height == -1) return TRestoreKind::Maximise;
  return TRestoreKind::Place;
}
