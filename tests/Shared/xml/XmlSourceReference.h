/*
 * NormalizeXmlSourceReference drops a UTF-8 mark or converts UTF-16 with a mark to UTF-8. It then
 * writes each line end as CRLF and each byte that starts no valid UTF-8 sequence as its
 * Windows-1252 character in UTF-8. DecodeXmlEntitiesReference replaces numeric and listed named
 * references in one pass and copies anything it cannot decode.
 */
#pragma once
// Byte-by-byte forms of the source normalisation and the entity decoding, kept
// as the reference the fast forms in XmlText.cpp must equal on every input.
#include <cstring>
#include <string>
#include <string_view>

#include "core/CodePage.h"

inline std::string NormalizeXmlSourceReference(std::string_view data) {
  std::string converted;
  if (data.size() >= 3 && std::memcmp(data.data(), "\xEF\xBB\xBF", 3) == 0) {
    data.remove_prefix(3);
  } else if (data.size() >= 2 && (std::memcmp(data.data(), "\xFF\xFE", 2) == 0 ||
                                  std::memcmp(data.data(), "\xFE\xFF", 2) == 0)) {
    const bool bigEndian = data[0] == '\xFE';
    const std::string_view units = data.substr(2);
    // An odd last byte is dropped, since n counts whole two-byte units.
    const size_t n = units.size() / 2;
    auto unit = [&](size_t i) -> char32_t {
      const auto a = static_cast<unsigned char>(units[2 * i]);
      const auto b = static_cast<unsigned char>(units[2 * i + 1]);
      return bigEndian ? char32_t((a << 8) | b) : char32_t((b << 8) | a);
    };
    for (size_t i = 0; i < n; ++i) {
      char32_t cp = unit(i);
      // A high unit followed by a low one forms one code point: D83D DE00 gives 0x10000 + (0x3D <<
      // 10) + 0x200 = 0x1F600.
      if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n) {
        const char32_t lo = unit(i + 1);
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          ++i;
        }
      }
      AppendUtf8(converted, cp);
    }
    data = converted;
  }
  std::string out;
  for (size_t i = 0; i < data.size();) {
    const auto b = static_cast<unsigned char>(data[i]);
    if (b == '\r' || b == '\n') {
      out += "\r\n";
      // CRLF is taken as a single line end. A lone CR or LF also becomes CRLF, and LF followed by
      // CR makes two.
      i += (b == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    size_t pos = i;
    char32_t cp;
    if (DecodeUtf8(data, pos, cp)) {
      out.append(data.substr(i, pos - i));
      i = pos;
    } else {
      // Only the first byte of a bad sequence is mapped, and the next byte is tried again as the
      // start of a sequence.
      AppendUtf8(out, Win1252ToCodePoint(b));
      ++i;
    }
  }
  return out;
}

inline std::string DecodeXmlEntitiesReference(std::string_view text) {
  static const std::pair<std::string_view, std::string_view> kNamed[] = {
      {"amp", "&"},         {"apos", "'"},        {"lt", "<"},          {"gt", ">"},
      {"quot", "\""},       {"Auml", "\xC3\x84"}, {"Ouml", "\xC3\x96"}, {"Uuml", "\xC3\x9C"},
      {"auml", "\xC3\xA4"}, {"ouml", "\xC3\xB6"}, {"uuml", "\xC3\xBC"}, {"szlig", "\xC3\x9F"}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    const size_t semi = text.find(';', i + 1);
    bool done = false;
    // The semicolon must lie within 12 bytes of the &, so a name has at most 11 characters.
    if (semi != std::string_view::npos && semi - i <= 12) {
      const std::string_view name = text.substr(i + 1, semi - i - 1);
      if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        char32_t cp = 0;
        bool ok = !digits.empty();
        for (char c : digits) {
          if (!ok) break;
          int v = -1;
          if (c >= '0' && c <= '9') v = c - '0';
          else if (hex && c >= 'a' && c <= 'f') v = c - 'a' + 10;
          else if (hex && c >= 'A' && c <= 'F') v = c - 'A' + 10;
          if (v < 0) ok = false;
          else cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(v);
          // Stopping once the value passes 0x10FFFF keeps later digits from overflowing cp.
          if (cp > 0x10FFFF) ok = false;
        }
        // Zero and surrogate values are not decoded, so their reference stays in the text.
        if (ok && cp != 0 && !(cp >= 0xD800 && cp <= 0xDFFF)) {
          AppendUtf8(out, cp);
          done = true;
        }
      } else {
        for (const auto& [n, t] : kNamed)
          if (n == name) {
            out += t;
            done = true;
            break;
          }
      }
    }
    if (done) {
      i = semi + 1;
    } else {
      // On failure only the & is copied, and scanning resumes at the next byte. Decoded output is
      // never scanned again, so &amp;lt; gives &lt;.
      out += '&';
      ++i;
    }
  }
  return out;
}
