#pragma once
// How layout learns text sizes. Production measures with the real fonts; tests
// use a fixed advance per character, so layout is testable without a display.
#include <string_view>

#include "display/views/DisplayGeometry.h"

enum class TDisplayFont {
  EntryBold,    // "Tahoma" 8, bold: start time and title
  EntryNormal,  // "Tahoma" 8: subtitle
  Header,       // "Tahoma" 10: channel captions
};

class ITextMeasurer {
 public:
  virtual ~ITextMeasurer() = default;
  // Single line, no prefix processing.
  virtual TDisplaySize Extent(TDisplayFont font, std::string_view text) = 0;
  // Word wrap at blanks within `width`; an over-long word overflows. The width
  // answered is that of the widest line, the height that of all lines.
  virtual TDisplaySize WrapExtent(TDisplayFont font, std::string_view text, int width) = 0;
};
