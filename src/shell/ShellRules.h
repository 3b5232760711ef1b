#pragma once
// The shell's rules that need no window, kept apart so they are tested without a
// display.
#include <cstdint>
#include <string>
#include <vector>

#include "core/DateTime.h"

class TMemoryMappedFile;

// The second start's command: "-" or "/" followed directly by "bringtofront"
// (letters as written) at the start of the first line of the trimmed text.
bool IsBringToFrontCommand(const std::string& trimmedText);

enum class TInstanceCommand { None, BringToFront };
// Reads the instance block; a non-empty command is cleared from the block before
// it is judged, a blank one leaves the block alone.
TInstanceCommand TakeInstanceCommand(TMemoryMappedFile& block);

// The splash bar: the percent a poll callback's total and done give, and the
// bar's width in a client area; 0 means the bar is hidden.
int32_t SplashPercentFromPoll(int32_t total, int32_t done);
int SplashBarWidth(int clientWidth, int32_t percent);

// The 10-second timer: whether a clock check is due (interval in minutes, 0 never).
bool ClockCheckDue(int32_t intervalMinutes, TDateTime exactNow, TDateTime lastCheck);
// After a check: whether the system clock is set from the exact time.
bool ShouldSetSystemClock(bool adjustOnce, int32_t diffSeconds, TDateTime exact, TDateTime system);

// "IntervalInHours" as the update orchestrator takes it: 0 means never.
int32_t UpdateIntervalHours(int32_t stored);

// Ctrl+C in a message dialog: the caption, the message and the button captions
// ("&" removed, three blanks apart) between lines of 27 "-".
std::string MessageDialogAsText(const std::string& caption, const std::string& message,
                                const std::vector<std::string>& buttonCaptions);

// A message body as the dialog shows it: the texts mark accelerators with "&"
// as button captions do, so "&&" is one "&"; a single "&" stays as it is (a
// body has no accelerator), and CR LF is one line break.
std::string MessageBodyText(const std::string& text);

// A text for one log line: CR LF pairs removed, like the original did.
std::string RemoveCrLf(const std::string& text);

// Where a press in a frameless window lands.
enum TFrameHit : unsigned {
  fhNone = 0,
  fhLeft = 1,
  fhTop = 2,
  fhRight = 4,
  fhBottom = 8,
  fhMove = 16,
};
inline constexpr int kFrameEdgeLeftTop = 5;
inline constexpr int kFrameEdgeRightBottom = 4;
inline constexpr int kFrameCorner = 12;
// A combination of edge flags, fhMove inside the caption bar (outside the edges
// and the buttons, which the caller excludes), or fhNone.
unsigned FrameHitTest(int width, int height, int x, int y, int captionHeight, bool resizable);

// The "WindowRect" convention: left, top, width, height; width and height -1
// while maximised.
struct TWindowBounds {
  int32_t left = 0, top = 0, width = 0, height = 0;
  bool operator==(const TWindowBounds&) const = default;
};
enum class TRestoreKind { Centre, Maximise, Place };
TRestoreKind WindowRestoreKind(const TWindowBounds& stored);
