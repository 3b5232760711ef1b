#include "xml/XmlText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/CodePage.h"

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

// UTF-8 of the Windows-1252 bytes 0x80 to 0xFF.
struct TWin1252Utf8 {
  char bytes[4];
  size_t size;
};

const std::array<TWin1252Utf8, 128>& Win1252Utf8Table() {
  static const std::array<TWin1252Utf8, 128> table = [] {
    std::array<TWin1252Utf8, 128> t{};
    for (int b = 0x80; b < 0x100; ++b) {
      std::string s;
      AppendUtf8(s, Win1252ToCodePoint(static_cast<unsigned char>(b)));
      TWin1252Utf8& e = t[static_cast<size_t>(b - 0x80)];
      e.size = std::min(s.size(), sizeof e.bytes);
      std::memcpy(e.bytes, s.data(), e.size);
    }
    return t;
  }();
  return table;
}

// The length of the valid UTF-8 sequence at `p` (whose first byte is not
// ASCII), or 0; the same rules as DecodeUtf8: no overlong forms, no
// surrogates, nothing above U+10FFFF.
inline size_t Utf8SequenceLength(const unsigned char* p, size_t avail) {
  const unsigned b0 = p[0];
  auto cont = [p](size_t k) { return (p[k] & 0xC0) == 0x80; };
  if (b0 < 0xC2) return 0;
  if (b0 < 0xE0) return avail >= 2 && cont(1) ? 2 : 0;
  if (b0 < 0xF0) {
    if (avail < 3 || !cont(1) || !cont(2)) return 0;
    if (b0 == 0xE0 && p[1] < 0xA0) return 0;
    if (b0 == 0xED && p[1] >= 0xA0) return 0;
    return 3;
  }
  if (b0 < 0xF5) {
    if (avail < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
    if (b0 == 0xF0 && p[1] < 0x90) return 0;
    if (b0 == 0xF4 && p[1] >= 0x90) return 0;
    return 4;
  }
  return 0;
}

inline bool NeedsLook(unsigned char b) { return b >= 0x80 || b == '\r' || b == '\n'; }

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// The high bit of every byte that is zero; exact for the lowest such byte,
// which is all the scan needs.
inline uint64_t ZeroBytes(uint64_t x) { return (x - kOnes) & ~x & kHighBits; }

// Bytes that need a look: high bytes, and line ends other than a CR LF pair
// inside the word (every line of a stored file ends in one; stopping at each
// cost more than the rest of the copy). A pair the word cuts is looked at. A
// mark above a true one may be wrong, but only the lowest is ever used.
inline uint64_t LookMarks(uint64_t w) {
  const uint64_t cr = ZeroBytes(w ^ (kOnes * '\r'));
  const uint64_t lf = ZeroBytes(w ^ (kOnes * '\n'));
  return (w & kHighBits) | (cr & ~(lf >> 8)) | (lf & ~(cr << 8));
}

// Output with a raw write position; `Room` keeps enough bytes ahead of it for
// one step of the copy loop, so the loop itself never checks sizes.
class TOutBuffer {
 public:
  explicit TOutBuffer(std::string& s, size_t expected) : s_(s) {
    s_.resize(expected);
    Rebase(0);
  }
  void Room(size_t k) {
    if (static_cast<size_t>(end_ - o_) < k) {
      const size_t used = static_cast<size_t>(o_ - s_.data());
      s_.resize(std::max(s_.size() * 2, used + k));
      Rebase(used);
    }
  }
  char*& Pos() { return o_; }
  void Finish() { s_.resize(static_cast<size_t>(o_ - s_.data())); }

 private:
  void Rebase(size_t used) {
    o_ = s_.data() + used;
    end_ = s_.data() + s_.size();
  }
  std::string& s_;
  char* o_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace

void NormalizeXmlSourceInto(std::string& out, std::string_view data) {
  std::string converted;
  if (data.size() >= 3 && std::memcmp(data.data(), "\xEF\xBB\xBF", 3) == 0) {
    data.remove_prefix(3);
  } else if (data.size() >= 2 && (std::memcmp(data.data(), "\xFF\xFE", 2) == 0 ||
                                  std::memcmp(data.data(), "\xFE\xFF", 2) == 0)) {
    converted = Utf16ToUtf8(data.substr(2), data[0] == '\xFE');
    data = converted;
  }
  const char* d = data.data();
  const auto* u = reinterpret_cast<const unsigned char*>(d);
  const size_t n = data.size();
  const auto& win1252 = Win1252Utf8Table();
  // Plain text goes over in blocks, written before it is looked at; only the
  // bytes that need a look are handled one by one. A step writes a block and at
  // most four bytes after its first look.
  constexpr size_t kStep = 32;
  TOutBuffer buffer(out, n + n / 8 + 2 * kStep);
  char*& o = buffer.Pos();
  size_t i = 0;
  while (i < n) {
    buffer.Room(kStep);
#if defined(__SSE2__)
    // Sixteen bytes at a time where the vector unit has them: German text has
    // a letter that needs a look every twenty bytes or so.
    if (i + 16 <= n) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
      const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
      const auto cr = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
      const auto lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
      const unsigned marks = high | (cr & ~(lf >> 1)) | (lf & ~(cr << 1));
      if (!marks) {
        i += 16;
        o += 16;
        continue;
      }
      const auto k = static_cast<size_t>(std::countr_zero(marks));
      i += k;
      o += k;
    } else
#endif
    if constexpr (std::endian::native == std::endian::little) {
      if (i + 8 <= n) {
        uint64_t w;
        std::memcpy(&w, d + i, 8);
        std::memcpy(o, &w, 8);
        const uint64_t marks = LookMarks(w);
        if (!marks) {
          i += 8;
          o += 8;
          continue;
        }
        const size_t k = static_cast<size_t>(std::countr_zero(marks)) / 8;
        i += k;
        o += k;
      }
    }
    const unsigned char b = u[i];
    if (b >= 0x80) {
      // A byte not followed by a continuation byte is Windows-1252 whatever it
      // is; asked first, as one branch, since the leads' ranges mix there.
      const bool continued = i + 1 < n && (u[i + 1] & 0xC0) == 0x80;
      if (const size_t len = continued ? Utf8SequenceLength(u + i, n - i) : 0) {
        std::memcpy(o, d + i, len);
        o += len;
        i += len;
      } else {
        const TWin1252Utf8& e = win1252[b - 0x80];
        std::memcpy(o, e.bytes, sizeof e.bytes);
        o += e.size;
        ++i;
      }
    } else if (b == '\r' || b == '\n') {
      // CR LF stays, a lone CR or LF becomes CR LF.
      *o++ = '\r';
      *o++ = '\n';
      i += (b == '\r' && i + 1 < n && d[i + 1] == '\n') ? 2 : 1;
    } else {
      *o++ = d[i++];
    }
  }
  buffer.Finish();
}

std::string NormalizeXmlSource(std::string_view data) {
  std::string out;
  NormalizeXmlSourceInto(out, data);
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

// Decodes the entity whose "&" is at text[0] to `out`; returns its length or 0.
// The output is never longer than the entity.
size_t DecodeOne(std::string_view text, char*& out) {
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
    out += EncodeUtf8(cp, out);
    return semi + 1;
  }
  for (const Entity& e : kEntities) {
    if (e.name == name) {
      std::memcpy(out, e.text.data(), e.text.size());
      out += e.text.size();
      return semi + 1;
    }
  }
  return 0;
}

}  // namespace

size_t DecodeXmlEntitiesInto(char* out, std::string_view text) {
  char* o = out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t amp = text.find('&', i);
    const size_t plain = (amp == std::string_view::npos ? text.size() : amp) - i;
    std::memcpy(o, text.data() + i, plain);
    o += plain;
    if (amp == std::string_view::npos) break;
    const size_t used = DecodeOne(text.substr(amp), o);
    if (used == 0) {
      *o++ = '&';
      i = amp + 1;
    } else {
      i = amp + used;
    }
  }
  return static_cast<size_t>(o - out);
}

void AppendDecodedXmlEntities(std::string& out, std::string_view text) {
  const size_t old = out.size();
  out.resize(old + text.size());
  out.resize(old + DecodeXmlEntitiesInto(out.data() + old, text));
}

std::string DecodeXmlEntities(std::string_view text) {
  std::string out;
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

namespace {

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
         static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

bool IsWellFormedXml(std::string_view t, std::string& why) {
  why.clear();
  std::vector<std::string_view> open;
  bool rootSeen = false;
  size_t pos = 0;
  // A UTF-8 byte-order mark may lead.
  if (t.starts_with("\xEF\xBB\xBF")) pos = 3;
  const auto fail = [&](const char* what, size_t at) {
    why = std::string(what) + " at byte " + std::to_string(at);
    return false;
  };
  while (pos < t.size()) {
    const size_t lt = t.find('<', pos);
    const std::string_view text = t.substr(pos, (lt == std::string_view::npos ? t.size() : lt) - pos);
    if (open.empty())
      for (char c : text)
        if (!IsXmlBlank(c)) return fail("text outside the top element", pos);
    if (lt == std::string_view::npos) break;
    const std::string_view rest = t.substr(lt);
    if (rest.starts_with("<?")) {
      const size_t end = t.find("?>", lt + 2);
      if (end == std::string_view::npos) return fail("unfinished processing instruction", lt);
      pos = end + 2;
      continue;
    }
    if (rest.starts_with("<!--")) {
      const size_t end = t.find("-->", lt + 4);
      if (end == std::string_view::npos) return fail("unfinished comment", lt);
      pos = end + 3;
      continue;
    }
    if (rest.starts_with("<![CDATA[")) {
      if (open.empty()) return fail("CDATA outside the top element", lt);
      const size_t end = t.find("]]>", lt + 9);
      if (end == std::string_view::npos) return fail("unfinished CDATA section", lt);
      pos = end + 3;
      continue;
    }
    if (rest.starts_with("<!")) {
      if (rootSeen) return fail("declaration after the top element", lt);
      const size_t end = t.find('>', lt + 2);
      if (end == std::string_view::npos) return fail("unfinished declaration", lt);
      pos = end + 1;
      continue;
    }
    // A tag: its end is the first ">" outside a quoted attribute value.
    size_t i = lt + 1;
    char quote = 0;
    for (; i < t.size(); ++i) {
      const char c = t[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
        else if (c == '<') return fail("\"<\" in an attribute value", i);
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      } else if (c == '<') {
        return fail("unfinished tag", lt);
      }
    }
    if (i >= t.size()) return fail("unfinished tag", lt);
    std::string_view tag = t.substr(lt + 1, i - lt - 1);
    pos = i + 1;
    const bool closing = !tag.empty() && tag.front() == '/';
    const bool empty = !closing && !tag.empty() && tag.back() == '/';
    if (closing) tag.remove_prefix(1);
    if (empty) tag.remove_suffix(1);
    size_t nameEnd = 0;
    while (nameEnd < tag.size() && !IsXmlBlank(tag[nameEnd])) ++nameEnd;
    const std::string_view name = tag.substr(0, nameEnd);
    if (name.empty() || !IsNameStart(name.front())) return fail("tag without a name", lt);
    if (closing) {
      for (size_t k = nameEnd; k < tag.size(); ++k)
        if (!IsXmlBlank(tag[k])) return fail("close tag with attributes", lt);
      if (open.empty() || open.back() != name) return fail("close tag without its open tag", lt);
      open.pop_back();
      continue;
    }
    if (open.empty() && rootSeen) return fail("second top element", lt);
    rootSeen = true;
    if (!empty) open.push_back(name);
  }
  if (!open.empty()) return fail("element not closed", t.size());
  if (!rootSeen) return fail("no element", t.size());
  return true;
}
