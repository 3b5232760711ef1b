#include "XmlText.h"

#include <cstring>

#include "CodePage.h"

namespace {

std::string Utf16ToUtf8(std::string_view data, bool bigEndian) {
  std::string out;
  out.reserve(data.size());
  const size_t n = data.size() / 2;
  auto unit = [&](size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(data[2 * i]);
    const auto b = static_cast<unsigned char>(data[2 * i + 1]);
    return bigEndian ? char32_t((a << 8) | b) : char32_t((b << 8) | a);
  };
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n) {
      const char32_t lo = unit(i + 1);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    AppendUtf8(out, cp);  // a lone surrogate becomes U+FFFD
  }
  return out;
}

}  // namespace

std::string NormalizeXmlSource(std::string_view data) {
  std::string converted;
  if (data.size() >= 3 && std::memcmp(data.data(), "\xEF\xBB\xBF", 3) == 0) {
    data.remove_prefix(3);
  } else if (data.size() >= 2 && (std::memcmp(data.data(), "\xFF\xFE", 2) == 0 ||
                                  std::memcmp(data.data(), "\xFE\xFF", 2) == 0)) {
    converted = Utf16ToUtf8(data.substr(2), data[0] == '\xFE');
    data = converted;
  }
  std::string out;
  out.reserve(data.size() + data.size() / 16 + 16);
  size_t i = 0;
  size_t run = 0;  // start of the bytes that go over unchanged
  while (i < data.size()) {
    const char c = data[i];
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
        i += 2;
      } else if (c == '\r' || c == '\n') {
        out.append(data.substr(run, i - run));
        out += "\r\n";
        run = ++i;
      } else {
        ++i;
      }
      continue;
    }
    size_t pos = i;
    char32_t cp;
    if (DecodeUtf8(data, pos, cp)) {
      i = pos;
      continue;
    }
    out.append(data.substr(run, i - run));
    AppendUtf8(out, Win1252ToCodePoint(b));
    run = ++i;
  }
  out.append(data.substr(run));
  return out;
}

namespace {

struct Entity {
  std::string_view name;  // without "&" and ";"
  std::string_view text;
};

constexpr Entity kEntities[] = {
    {"amp", "&"},         {"apos", "'"},        {"lt", "<"},          {"gt", ">"},
    {"quot", "\""},       {"Auml", "\xC3\x84"}, {"Ouml", "\xC3\x96"}, {"Uuml", "\xC3\x9C"},
    {"auml", "\xC3\xA4"}, {"ouml", "\xC3\xB6"}, {"uuml", "\xC3\xBC"}, {"szlig", "\xC3\x9F"},
};

// Decodes the entity whose "&" is at text[0]; returns its length or 0.
size_t DecodeOne(std::string_view text, std::string& out) {
  const size_t semi = text.find(';', 1);
  if (semi == std::string_view::npos || semi > 12) return 0;
  const std::string_view name = text.substr(1, semi - 1);
  if (name.size() >= 2 && name[0] == '#') {
    char32_t cp = 0;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    for (char c : digits) {
      int v;
      if (c >= '0' && c <= '9') v = c - '0';
      else if (hex && c >= 'a' && c <= 'f') v = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') v = c - 'A' + 10;
      else return 0;
      cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(v);
      if (cp > 0x10FFFF) return 0;
    }
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    AppendUtf8(out, cp);
    return semi + 1;
  }
  for (const Entity& e : kEntities) {
    if (e.name == name) {
      out.append(e.text);
      return semi + 1;
    }
  }
  return 0;
}

}  // namespace

void AppendDecodedXmlEntities(std::string& out, std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      return;
    }
    out.append(text.substr(i, amp - i));
    const size_t used = DecodeOne(text.substr(amp), out);
    if (used == 0) {
      out += '&';
      i = amp + 1;
    } else {
      i = amp + used;
    }
  }
}

std::string DecodeXmlEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendDecodedXmlEntities(out, text);
  return out;
}

void AppendXmlEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c; break;
    }
  }
}

std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  AppendXmlEscaped(out, text);
  return out;
}

std::string DecodeUtf8Value(std::string_view text) {
  bool ascii = true;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
  if (ascii) return std::string(text);
  const std::string bytes = Utf8ToWin1252(text, '\0');
  if (Win1252ToUtf8(bytes) != text || !IsValidUtf8(bytes)) return std::string(text);
  return bytes;
}
