/*
 * Measures text with Qt font metrics of the three view fonts, either as one line or wrapped to a
 * width.
 */
#include "display/views/QtTextMeasurer.h"

#include <climits>

#include "display/views/DisplayFonts.h"

// FMetrics is declared after FFonts, so the fonts exist when their metrics are built; the array
// order follows the TDisplayFont values used as indexes.
TQtTextMeasurer::TQtTextMeasurer()
    : FFonts{DisplayFont(TDisplayFont::EntryBold), DisplayFont(TDisplayFont::EntryNormal),
             DisplayFont(TDisplayFont::Header)},
      FMetrics{QFontMetrics(FFonts[0]), QFontMetrics(FFonts[1]), QFontMetrics(FFonts[2])} {}

TDisplaySize TQtTextMeasurer::Extent(TDisplayFont font, std::string_view text) {
  const QFontMetrics& m = FMetrics[static_cast<size_t>(font)];
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  return {m.horizontalAdvance(s), m.height()};
}

TDisplaySize TQtTextMeasurer::WrapExtent(TDisplayFont font, std::string_view text, int width) {
  // Empty text measures as nothing rather than as one line's height.
  if (text.empty()) return {0, 0};
  const QFontMetrics& m = FMetrics[static_cast<size_t>(font)];
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // A very tall box leaves the height unbounded, so only the width limits wrapping.
  const QRect r = m.boundingRect(QRect(0, 0, width, INT_MAX / 4), kWrapFlags, s);
  return {r.width(), r.height()};
}
