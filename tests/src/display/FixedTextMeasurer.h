/*
 * Measures text by counting instead of by fonts: a width is code points times a per-font advance
 * (5 for EntryNormal, 6 otherwise), and a height is lines times kLineHeight. Extent measures a
 * single line, while WrapExtent packs words greedily. Each call to either one bumps calls, so
 * tests can see how often layout measures.
 */
#pragma once
// A measurer with a fixed advance per character and a fixed line height, so
// layout can be checked by hand arithmetic.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "display/views/TextMeasurer.h"
#include "search/MaskSearch.h"

class TFixedTextMeasurer : public ITextMeasurer {
 public:
  static constexpr int kLineHeight = 13;
  static int Advance(TDisplayFont font) { return font == TDisplayFont::EntryNormal ? 5 : 6; }
  static int Length(std::string_view text) {
    int n = 0;
    // n counts the NextCodePoint steps until pos reaches the end, which is not the byte count.
    for (size_t pos = 0; pos < text.size(); ++n) NextCodePoint(text, pos);
    return n;
  }
  TDisplaySize Extent(TDisplayFont font, std::string_view text) override {
    ++calls;
    return {Length(text) * Advance(font), kLineHeight};
  }
  TDisplaySize WrapExtent(TDisplayFont font, std::string_view text, int width) override {
    ++calls;
    const int adv = Advance(font);
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= text.size()) {
      const size_t blank = text.find(' ', start);
      const size_t end = blank == std::string_view::npos ? text.size() : blank;
      if (end > start) words.emplace_back(text.substr(start, end - start));
      if (blank == std::string_view::npos) break;
      start = blank + 1;
    }
    // Text made only of blanks has width 0 and one line, while empty text has height 0.
    if (words.empty()) return {0, text.empty() ? 0 : kLineHeight};
    int lines = 1, line = 0, widest = 0;
    for (const auto& w : words) {
      const int ww = Length(w) * adv;
      if (line == 0) {
        line = ww;
      } else if (line + adv + ww <= width) {
        line += adv + ww;
      } else {
        widest = std::max(widest, line);
        ++lines;
        line = ww;
      }
    }
    widest = std::max(widest, line);
    return {widest, lines * kLineHeight};
  }
  int calls = 0;
};
