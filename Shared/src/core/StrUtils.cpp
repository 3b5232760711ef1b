/*
 * Implements the locale-free text helpers: number parsing over std::from_chars, case folding of A
 * to Z, splitting, joining, replacing and "/" path helpers. Both integer widths go through one
 * template that reads blanks, sign and radix prefix by hand and range-checks the magnitude against
 * the target type afterwards. The case-insensitive comparisons and searches all build on
 * CompareText.
 */
#include "core/StrUtils.h"

#include <charconv>
#include <limits>

namespace {
template <typename T>
std::optional<T> ParseInt(std::string_view s) {
  // from_chars takes neither "+" nor a radix prefix, so those are consumed here; the magnitude is
  // parsed into 64 unsigned bits, and the end-pointer check rejects anything left over.
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A bare sign or prefix such as "-" or "$" leaves nothing to parse.
  if (i >= s.size()) return std::nullopt;
  uint64_t v = 0;
  const char* first = s.data() + i;
  const char* last = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(first, last, v, base);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  using Limits = std::numeric_limits<T>;
  // Example for int32_t: "$80000000" gives v = 2147483648, within the unsigned limit, and is cast
  // to -2147483648; "$100000000" is beyond it and fails.
  if (base == 16 && !neg) {
    // Hexadecimal spans the unsigned range and wraps, as "$FFFFFFFF" is -1.
    if (v > static_cast<uint64_t>(std::numeric_limits<std::make_unsigned_t<T>>::max())) return std::nullopt;
    return static_cast<T>(static_cast<std::make_unsigned_t<T>>(v));
  }
  if (neg) {
    // The negative range is one larger: "-2147483648" gives v = max + 1, accepted, and 0 - v wraps
    // to the minimum. A signed hex such as "-$10" also lands here and gives -16.
    if (v > static_cast<uint64_t>(Limits::max()) + 1) return std::nullopt;
    return static_cast<T>(0 - v);
  }
  if (v > static_cast<uint64_t>(Limits::max())) return std::nullopt;
  return static_cast<T>(v);
}
}  // namespace

std::optional<int32_t> TryStrToInt(std::string_view s) { return ParseInt<int32_t>(s); }
std::optional<int64_t> TryStrToInt64(std::string_view s) { return ParseInt<int64_t>(s); }
int32_t StrToIntDef(std::string_view s, int32_t def) { return TryStrToInt(s).value_or(def); }
int64_t StrToInt64Def(std::string_view s, int64_t def) { return TryStrToInt64(s).value_or(def); }

// Unlike the integer parsers, blanks are trimmed at both ends. The "+" is dropped because
// from_chars rejects it.
std::optional<double> TryStrToFloat(std::string_view s) {
  s = TrimView(s);
  if (s.empty()) return std::nullopt;
  if (s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// value is reset to 0 even when no digit follows. Example: "12345" at pos 0 with maxDigits 2 gives
// value 12 and pos 2.
bool ReadDigits(std::string_view s, size_t& pos, int maxDigits, int& value) {
  const size_t start = pos;
  value = 0;
  while (pos < s.size() && pos - start < static_cast<size_t>(maxDigits) && s[pos] >= '0' && s[pos] <= '9')
    value = value * 10 + (s[pos++] - '0');
  return pos > start;
}

// Tried in order: the words, then integers (so "$0" is false), then floats, so "0.0" is false and
// "0.5" true.
std::optional<bool> TryStrToBool(std::string_view s) {
  if (SameText(s, "True")) return true;
  if (SameText(s, "False")) return false;
  if (auto i = TryStrToInt64(s)) return *i != 0;
  if (auto f = TryStrToFloat(s)) return *f != 0.0;
  return std::nullopt;
}

bool StrToBoolDef(std::string_view s, bool def) { return TryStrToBool(s).value_or(def); }
std::string BoolToStr01(bool b) { return b ? "1" : "0"; }

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }
std::string TrimLeft(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  return std::string(s);
}
std::string TrimRight(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return std::string(s);
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
std::string AsciiLowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}
std::string AsciiUpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

// Compares as unsigned bytes after upper-casing, so bytes above 127 sort after ASCII. On a common
// prefix the shorter text is smaller: "abc" against "ABCD" gives -1.
int CompareText(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }
bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}
bool EndsText(std::string_view suffix, std::string_view s) {
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}
// An empty needle matches at `from` when that lies within the text. Otherwise every start position
// is tried with SameText.
size_t FindText(std::string_view s, std::string_view needle, size_t from) {
  if (needle.empty()) return from <= s.size() ? from : std::string_view::npos;
  for (size_t i = from; i + needle.size() <= s.size(); ++i)
    if (SameText(s.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

// Always yields at least one item: empty input gives one empty string, "a,,b" with ',' gives "a",
// "", "b", and a trailing separator adds an empty last item.
std::vector<std::string> SplitString(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t p = s.find(sep, start);
    out.emplace_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) break;
    start = p + 1;
  }
  return out;
}

std::string JoinStrings(const std::vector<std::string>& items, std::string_view sep) {
  std::string r;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) r += sep;
    r += items[i];
  }
  return r;
}

// The search resumes after each match, so replaced text is never rescanned: "aaa" with "aa" to "a"
// gives "aa".
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string r;
  size_t start = 0;
  for (size_t p; (p = s.find(from, start)) != std::string_view::npos; start = p + from.size()) {
    r.append(s.substr(start, p - start));
    r.append(to);
  }
  r.append(s.substr(start));
  return r;
}

// CR LF is one break because the LF is skipped. A final break adds no empty line: "a\r\nb\n" gives
// "a", "b", but "a\n\n" gives "a", "". Empty input gives no lines.
std::vector<std::string> SplitLines(std::string_view s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      out.emplace_back(s.substr(start, i - start));
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < s.size()) out.emplace_back(s.substr(start));
  return out;
}

namespace {
// Only "/" separates folders; a backslash stays part of the name.
size_t NameStart(std::string_view p) {
  const size_t slash = p.find_last_of('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}
// A dot in a folder name is no extension: "dir.x/file" has none, while ".profile" is all
// extension.
size_t ExtStart(std::string_view p) {
  const size_t dot = p.find_last_of('.');
  if (dot == std::string_view::npos || dot < NameStart(p)) return std::string_view::npos;
  return dot;
}
}  // namespace

// ext is appended as given, dot included: "a/b.txt" or "a/b" with ".dat" both give "a/b.dat".
std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  const size_t e = ExtStart(path);
  std::string r(e == std::string_view::npos ? path : path.substr(0, e));
  r += ext;
  return r;
}
std::string ExtractFileExt(std::string_view path) {
  const size_t e = ExtStart(path);
  return e == std::string_view::npos ? std::string() : std::string(path.substr(e));
}
std::string ExtractFileName(std::string_view path) { return std::string(path.substr(NameStart(path))); }
std::string ExtractFilePath(std::string_view path) { return std::string(path.substr(0, NameStart(path))); }

// Bytes are encoded one by one, so a two-byte UTF-8 character becomes two %XX triples and a blank
// becomes "%20".
std::string PercentEncode(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}
