#pragma once
// Small text helpers with fixed, locale-free rules. Case folding touches the
// ASCII letters A to Z only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Decimal with optional sign, or hexadecimal after "$", "0x" or "0X" (a sign may
// come first). Leading blanks are allowed, nothing may follow. Out of range fails.
std::optional<int32_t> TryStrToInt(std::string_view s);
std::optional<int64_t> TryStrToInt64(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t def);
int64_t StrToInt64Def(std::string_view s, int64_t def);
// A decimal number with "." as separator (also an exponent); fails on anything else.
std::optional<double> TryStrToFloat(std::string_view s);
// Reads up to maxDigits decimal digits at `pos` into `value` and moves `pos` past
// them; false when there is none. For fixed-width fields of dates and times.
bool ReadDigits(std::string_view s, size_t& pos, int maxDigits, int& value);
// A number (0 is false, anything else true) or "True"/"False" in any letter case.
std::optional<bool> TryStrToBool(std::string_view s);
bool StrToBoolDef(std::string_view s, bool def);
std::string BoolToStr01(bool b);  // "1" / "0"

// Trim removes characters up to and including the blank (code <= 32) at the ends.
// Inline because parsers call it for every element they read.
inline std::string_view TrimView(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

char AsciiLower(char c);
char AsciiUpper(char c);
std::string AsciiLowerCase(std::string_view s);
std::string AsciiUpperCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
// <0, 0, >0 like strcmp, after folding A-Z.
int CompareText(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view s);
bool EndsText(std::string_view suffix, std::string_view s);
// Position of `needle` in `s` folding A-Z, or npos.
size_t FindText(std::string_view s, std::string_view needle, size_t from = 0);

std::vector<std::string> SplitString(std::string_view s, char sep);
std::string JoinStrings(const std::vector<std::string>& items, std::string_view sep);
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
// Every byte outside A-Z a-z 0-9 "-" "." "_" "~" as %XX (upper-case hex): one
// path segment of a URL.
std::string PercentEncode(std::string_view s);
// Splits at CR LF, LF or CR.
std::vector<std::string> SplitLines(std::string_view s);
// Whole file name helpers on "/" paths.
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string ExtractFileExt(std::string_view path);
std::string ExtractFileName(std::string_view path);
std::string ExtractFilePath(std::string_view path);  // with trailing "/"
