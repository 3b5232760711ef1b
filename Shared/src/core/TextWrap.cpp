#include "core/TextWrap.h"

#include <algorithm>
#include <vector>

#include "core/CodePage.h"
#include "core/StrUtils.h"

namespace {

constexpr std::string_view kCrLf = "\r\n";

// The text as code points, each with its UTF-8 bytes.
std::vector<std::string> Characters(std::string_view text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    char32_t cp = 0;
    if (!DecodeUtf8(text, pos, cp)) pos = start + 1;
    out.emplace_back(text.substr(start, pos - start));
  }
  return out;
}

bool IsBreakChar(const std::string& c) { return c == "\t" || c == " " || c == "-" || c == "."; }
bool IsQuote(const std::string& c) { return c == "\"" || c == "'"; }

}  // namespace

std::string WrapText(std::string_view text, int indent, int width) {
  const int limit = std::max(1, width - std::max(0, indent));
  const std::vector<std::string> ch = Characters(text);
  const size_t n = ch.size();
  auto crlfAt = [&](size_t i) { return i + 1 < n && ch[i] == "\r" && ch[i + 1] == "\n"; };
  std::vector<std::string> lines;  // finished lines, without their breaks
  std::string line;
  size_t lineStart = 0;            // index of the line's first character
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t breakAt = kNone;          // index of the last break character seen in the line
  std::string quote;
  auto take = [&](size_t from, size_t to) {
    std::string s;
    for (size_t k = from; k < to; ++k) s += ch[k];
    return s;
  };
  size_t i = 0;
  while (i < n) {
    if (quote.empty() && crlfAt(i)) {
      lines.push_back(take(lineStart, i));
      i += 2;
      lineStart = i;
      breakAt = kNone;
      continue;
    }
    if (IsQuote(ch[i])) {
      if (quote.empty())
        quote = ch[i];
      else if (quote == ch[i])
        quote.clear();
    } else if (quote.empty() && IsBreakChar(ch[i])) {
      breakAt = i;
    }
    ++i;
    if (quote.empty() && i - lineStart > static_cast<size_t>(limit) && breakAt != kNone && breakAt > lineStart) {
      size_t end = breakAt + 1;
      // Blanks and tabs at the break go with it, so no line ends in one.
      while (end > lineStart && (ch[end - 1] == " " || ch[end - 1] == "\t")) --end;
      lines.push_back(take(lineStart, end));
      size_t next = breakAt + 1;
      // Break characters and line breaks right after the break point go.
      while (next < n) {
        if (IsBreakChar(ch[next]))
          ++next;
        else if (crlfAt(next))
          next += 2;
        else
          break;
      }
      lineStart = next;
      i = std::max(i, next);
      breakAt = kNone;
    }
  }
  std::string last = take(lineStart, n);
  std::string out;
  const std::string pad(static_cast<size_t>(std::max(0, indent)), ' ');
  auto emit = [&](const std::string& l) {
    if (indent > 0 && !l.empty()) return pad + l;
    return l;  // a line of the indent alone stays empty
  };
  for (size_t k = 0; k < lines.size(); ++k) out += emit(lines[k]) + std::string(kCrLf);
  if (!last.empty()) out += emit(last);
  return out;
}

std::string CollapseBlankLines(std::string_view text) { return ReplaceAll(text, "\r\n\r\n", "\r\n"); }
