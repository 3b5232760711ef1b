#pragma once
// Text sizes from the real fonts; painting uses the same fonts and flags, so
// what is measured is what is drawn.
#include <QFont>
#include <QFontMetrics>
#include <array>

#include "display/views/TextMeasurer.h"

class TQtTextMeasurer : public ITextMeasurer {
 public:
  TQtTextMeasurer();
  TDisplaySize Extent(TDisplayFont font, std::string_view text) override;
  TDisplaySize WrapExtent(TDisplayFont font, std::string_view text, int width) override;
  const QFont& Font(TDisplayFont font) const { return FFonts[static_cast<size_t>(font)]; }
  // The flags that wrapping is measured and drawn with.
  static constexpr int kWrapFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

 private:
  std::array<QFont, 3> FFonts;
  std::array<QFontMetrics, 3> FMetrics;
};
