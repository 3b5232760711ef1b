#pragma once
// Wildcard masks: "*" any run (also empty), "?" one character, "[...]" one
// character of a set with "a-z" ranges and a leading "!" for the complement;
// everything else matches itself, ASCII letters without regard to case. Text is
// UTF-8 and a character is a code point. Matching is O(text x mask) with no
// backtracking blow-up.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lists/LstBase.h"

class EMaskError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Strict raises EMaskError on an unclosed "["; Literal reads it as a plain
// character (for text typed live into a filter box).
enum class TMaskSyntax { Strict, Literal };

class TWildcardMask {
 public:
  explicit TWildcardMask(std::string_view mask, TMaskSyntax syntax = TMaskSyntax::Strict);
  // The whole text must match.
  bool Matches(std::string_view text) const;
  const std::string& Text() const { return FText; }

 private:
  enum class TKind : uint8_t { Char, Any, Star, Set };
  struct TToken {
    TKind kind;
    bool negated = false;
    char32_t ch = 0;
    uint32_t firstRange = 0, rangeCount = 0;  // into FRanges
  };
  bool TokenMatches(const TToken& token, char32_t c) const;

  std::string FText;
  std::vector<TToken> FTokens;
  std::vector<std::pair<char32_t, char32_t>> FRanges;
};

// A mask made from one search keyword: "*" appended unless the keyword ends in
// "*" or "?", then "*" put in front unless it starts with one of them, so the
// keyword may stand anywhere. The keyword is not trimmed.
class TMaskSearch : public TWildcardMask {
 public:
  explicit TMaskSearch(std::string_view keyword, TMaskSyntax syntax = TMaskSyntax::Strict);
  static std::string MaskTextOf(std::string_view keyword);
};

class TLstMaskSearch : public TLstOf<TMaskSearch> {
 public:
  // One mask per item whose trimmed text is not empty, made from the untrimmed
  // item, in order. Raises EMaskError for an unclosed set.
  void Build(const std::vector<std::string>& items);
  // Index of the first matching mask, or -1.
  int FirstMatch(std::string_view text) const;
};

// One code point from UTF-8 at `pos` (advanced); a byte that starts no valid
// sequence stands for itself.
char32_t NextCodePoint(std::string_view s, size_t& pos);
