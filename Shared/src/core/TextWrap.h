#pragma once
// Word wrap of mail and message texts (CR LF line breaks, UTF-8 characters).
#include <string>
#include <string_view>

inline constexpr int kWrapLineWidth = 76;

// Word wrap to lines of at most `width - indent` characters, with CR LF
// breaks: a line is broken after the last tab, blank, hyphen or full stop that
// fits, break characters and line breaks right after the break are dropped,
// existing line breaks stay, and nothing inside single or double quotes is
// broken. With an indent, every line is prefixed by that many blanks and a
// line of blanks only becomes empty.
std::string WrapText(std::string_view text, int indent, int width = kWrapLineWidth);
// Every CR LF CR LF becomes one CR LF, in one left-to-right pass.
std::string CollapseBlankLines(std::string_view text);
