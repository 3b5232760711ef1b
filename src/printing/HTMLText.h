#pragma once
// Text helpers of the printed page. Text stays UTF-8 inside the program; only
// the page file is single-byte (Windows-1252).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Start tag, text, end tag; no attributes, no line breaks.
struct THTMLTags {
  static std::string Enclose(std::string_view tag, std::string_view text);
};

// HTML escaping of data texts: "&" first, then the quote characters, "<", ">",
// the euro sign and the Latin-1 letters by their named entities. Every other
// character passes unchanged (the page writer turns those outside
// Windows-1252 into numeric references).
struct TCharsANSItoHTML {
  static std::string Escape(std::string_view utf8);
  static void AppendEscaped(std::string& out, std::string_view utf8);
};

// The page file's bytes: Windows-1252, every character without a Windows-1252
// form as a numeric reference "&#N;". Invalid UTF-8 bytes become "?".
std::string ToPageBytes(std::string_view utf8);
// The same, with every line ended by CR LF (a lone CR or LF ends a line too):
// the bytes of the page file in one pass.
std::string ToPageFileBytes(std::string_view utf8);

// Replaces the placeholders in one scan, so a replacement text is never searched
// again. With `firstOnly` each placeholder is replaced at its first occurrence
// only. Placeholders are matched case-sensitively.
using TPlaceholders = std::vector<std::pair<std::string_view, std::string_view>>;
// `extra` is room reserved beyond the text's size.
std::string SubstitutePlaceholders(std::string_view text, const TPlaceholders& placeholders, bool firstOnly,
                                   size_t extra = 0);

// Trim without a copy (the page is large).
void TrimInPlace(std::string& text);

// CR LF, and LF alone, become one blank each.
std::string LineBreaksToBlanks(std::string_view text);
