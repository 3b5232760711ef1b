/*
 * Converts text between single Windows-1252 bytes and UTF-8. Bytes 0x80 to 0x9F go through the
 * kHigh table, and every other byte equals its code point, so Win1252ToCodePoint and
 * CodePointToWin1252 are inverse lookups over that table. Win1252ToUtf8 maps each byte and encodes
 * it with AppendUtf8. Utf8ToWin1252 decodes with DecodeUtf8, maps each code point back, and puts
 * the replacement character wherever either step fails.
 */
#include "core/CodePage.h"

namespace {
// 0x80..0x9F; the rest of the page equals Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

char32_t Win1252ToCodePoint(unsigned char byte) {
  // The table index is the byte minus 0x80, so 0x85 reads kHigh[5].
  if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
  return byte;
}

int CodePointToWin1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  // Searches the table in order, so a code point found at index 5 gives 0x85; code points from
  // 0x80 to 0x9F map back only if they appear in the table.
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == cp) return 0x80 + i;
  return -1;
}

size_t EncodeUtf8(char32_t cp, char* out) {
  // Surrogates and values past U+10FFFF become U+FFFD, so at most 4 bytes are ever written.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  // Example: U+00E9 gives 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9.
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

void AppendUtf8(std::string& out, char32_t cp) {
  char buf[4];
  out.append(buf, EncodeUtf8(cp, buf));
}

bool DecodeUtf8(std::string_view s, size_t& pos, char32_t& cp) {
  // pos must be below s.size(); only the continuation bytes are bounds-checked.
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    cp = b0;
    ++pos;
    return true;
  }
  int len;
  char32_t min;
  // The lead byte sets the length, the payload bits and the smallest code point that length may
  // hold; a stray continuation byte or a lead of 0xF8 or above is rejected.
  if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
  else { ++pos; return false; }
  if (pos + len > s.size()) { ++pos; return false; }
  for (int i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) { ++pos; return false; }
    cp = (cp << 6) | (b & 0x3F);
  }
  // min rejects overlong forms: 0xC0 0x80 decodes to 0, which is below 0x80. Every failure moves
  // pos by one byte only, so the caller resumes at the next byte.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++pos; return false; }
  pos += len;
  return true;
}

bool IsValidUtf8(std::string_view s) {
  size_t pos = 0;
  char32_t cp;
  while (pos < s.size())
    if (!DecodeUtf8(s, pos, cp)) return false;
  return true;
}

std::string Win1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) out += c;
    else AppendUtf8(out, Win1252ToCodePoint(b));
  }
  return out;
}

std::string Utf8ToWin1252(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[pos]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++pos;
      continue;
    }
    char32_t cp;
    if (!DecodeUtf8(utf8, pos, cp)) {
      // Each skipped byte gets its own replacement, so a truncated E2 82 at the end yields two.
      out += replacement;
      continue;
    }
    const int w = CodePointToWin1252(cp);
    out += w < 0 ? replacement : static_cast<char>(w);
  }
  return out;
}
