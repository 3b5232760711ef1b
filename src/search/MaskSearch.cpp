/*
 * Compiles wildcard masks into token lists and matches UTF-8 text against them one code point at a
 * time. The constructor decodes the mask and turns stars, question marks, bracket sets and plain
 * characters into tokens. The ranges of all sets live in one shared vector, and each set token
 * points into it by a first index and a count. Matches decodes the text the same way and walks the
 * tokens, keeping one resume point at the last star. TMaskSearch widens a keyword so it may match
 * anywhere, and TLstMaskSearch holds one such mask per non-blank item and reports the first that
 * matches.
 */
#include "search/MaskSearch.h"

#include "core/StrUtils.h"

// The lead byte decides how many continuation bytes follow. Bytes C0, C1, F5 and above, and stray
// continuation bytes leave extra at 0 and come back as themselves. Example: "é" as C3 A9 gives cp
// 0x03, then (0x03 << 6) | 0x29 = 0xE9, and pos moves on by 2.
char32_t NextCodePoint(std::string_view s, size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  int extra = 0;
  char32_t cp = b0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3;
    cp = b0 & 0x07;
  }
  // A lone byte, or a sequence cut off by the end of the string, consumes exactly one byte, so
  // callers always make progress.
  if (extra == 0 || pos + static_cast<size_t>(extra) >= s.size()) {
    ++pos;
    return b0;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + static_cast<size_t>(i)]);
    // Only the lead byte is consumed here, so the byte that broke the sequence gets its own turn.
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return b0;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  pos += static_cast<size_t>(extra) + 1;
  return cp;
}

namespace {

// Mask characters are stored folded, so Char tokens must fold the text character too. Only A to Z
// change.
char32_t Fold(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }


std::vector<char32_t> Decode(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (size_t pos = 0; pos < s.size();) out.push_back(NextCodePoint(s, pos));
  return out;
}

}  // namespace

TWildcardMask::TWildcardMask(std::string_view mask, TMaskSyntax syntax) : FText(mask) {
  const std::vector<char32_t> m = Decode(mask);
  for (size_t i = 0; i < m.size(); ++i) {
    const char32_t c = m[i];
    if (c == '*') {
      // A run of stars becomes one token: it matches the same text and adds no extra resume steps.
      if (FTokens.empty() || FTokens.back().kind != TKind::Star) FTokens.push_back({TKind::Star});
    } else if (c == '?') {
      FTokens.push_back({TKind::Any});
    } else if (c == '[') {
      size_t j = i + 1;
      TToken t{TKind::Set};
      if (j < m.size() && m[j] == '!') {
        t.negated = true;
        ++j;
      }
      t.firstRange = static_cast<uint32_t>(FRanges.size());
      bool closed = false;
      for (; j < m.size(); ++j) {
        if (m[j] == ']') {
          closed = true;
          break;
        }
        char32_t lo = m[j], hi = m[j];
        // A '-' forms a range only between two members. In "[a-]", m[j+2] is ']', so 'a' and '-'
        // become single members and the ']' closes the set. "[]" closes at once with no ranges and
        // matches nothing, or anything when negated.
        if (j + 2 < m.size() && m[j + 1] == '-' && m[j + 2] != ']') {
          hi = m[j + 2];
          j += 2;
        }
        FRanges.emplace_back(lo, hi);
      }
      if (!closed) {
        if (syntax == TMaskSyntax::Strict) throw EMaskError("TMaskSearch.Create: unclosed '[' in mask");
        // In Literal mode the ranges added so far are dropped and '[' becomes a plain character.
        // Scanning resumes right after it, so the would-be members become ordinary tokens.
        FRanges.resize(t.firstRange);
        FTokens.push_back({TKind::Char, false, '['});
        continue;
      }
      t.rangeCount = static_cast<uint32_t>(FRanges.size()) - t.firstRange;
      FTokens.push_back(t);
      // i stops on the ']', and the loop's ++i moves past it.
      i = j;
    } else {
      FTokens.push_back({TKind::Char, false, Fold(c)});
    }
  }
}

bool TWildcardMask::TokenMatches(const TToken& token, char32_t c) const {
  switch (token.kind) {
    case TKind::Char:
      return token.ch == Fold(c);
    case TKind::Any:
      return true;
    case TKind::Set: {
      // Ranges are stored as written, so the character is tried as given, lower-cased and
      // upper-cased; "[A-Z]" then matches "q" as well.
      const char32_t lower = Fold(c), upper = (c >= 'a' && c <= 'z') ? c - 32 : c;
      bool in = false;
      for (uint32_t r = token.firstRange; r < token.firstRange + token.rangeCount && !in; ++r) {
        const auto [lo, hi] = FRanges[r];
        in = (c >= lo && c <= hi) || (lower >= lo && lower <= hi) || (upper >= lo && upper <= hi);
      }
      return in != token.negated;
    }
    case TKind::Star:
      // Matches consumes stars itself and never passes one here.
      break;
  }
  return false;
}

bool TWildcardMask::Matches(std::string_view text) const {
  // Single-token steps with one resume point at the last star: each star only
  // ever moves forward, so the work is bounded by text length x mask length.
  const std::vector<char32_t> t = Decode(text);
  size_t ti = 0, pi = 0;
  // starP is SIZE_MAX until a star is seen. starT is the text position where the tokens after the
  // last star start their next try.
  size_t starP = SIZE_MAX, starT = 0;
  while (ti < t.size()) {
    if (pi < FTokens.size() && FTokens[pi].kind == TKind::Star) {
      starP = pi++;
      starT = ti;
    } else if (pi < FTokens.size() && TokenMatches(FTokens[pi], t[ti])) {
      ++pi;
      ++ti;
    } else if (starP != SIZE_MAX) {
      // On a mismatch after a star, the star absorbs one more character and the following tokens
      // start again. Example: "*ab" on "aab" fails at index 1, then succeeds from index 1.
      pi = starP + 1;
      ti = ++starT;
    } else {
      return false;
    }
  }
  while (pi < FTokens.size() && FTokens[pi].kind == TKind::Star) ++pi;
  return pi == FTokens.size();
}

std::string TMaskSearch::MaskTextOf(std::string_view keyword) {
  std::string mask(keyword);
  // An empty keyword gives an empty mask, which matches only empty text.
  if (mask.empty()) return mask;
  // Example: "news" becomes "*news*", while "?x" becomes "?x*".
  if (mask.back() != '*' && mask.back() != '?') mask += '*';
  if (mask.front() != '*' && mask.front() != '?') mask.insert(mask.begin(), '*');
  return mask;
}

TMaskSearch::TMaskSearch(std::string_view keyword, TMaskSyntax syntax) : TWildcardMask(MaskTextOf(keyword), syntax) {}

void TLstMaskSearch::Build(const std::vector<std::string>& items) {
  // A mask that throws stops the build. The masks for earlier items stay in the list.
  Clear();
  for (const auto& item : items)
    if (!TrimView(item).empty()) Add(std::make_unique<TMaskSearch>(item));
}

int TLstMaskSearch::FirstMatch(std::string_view text) const {
  // Linear scan in list order; an empty list gives -1.
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Matches(text)) return i;
  return -1;
}
