/*
 * Builds a string from a printf-like pattern and a list of typed arguments, consuming one argument
 * per conversion in order. Each conversion reads an optional '-', width and '.precision', checks
 * that the argument's variant holds a matching type, renders it into s, and Pad aligns s to the
 * width. A malformed pattern, mismatched type or missing argument throws EFormatError.
 */
#include "core/Format.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {
void Pad(std::string& out, const std::string& s, int width, bool left) {
  // Width counts bytes: "%5s" on "ab" gives "   ab" and "%-5s" gives "ab   "; a longer text is
  // never cut.
  const int fill = width - static_cast<int>(s.size());
  if (fill > 0 && !left) out.append(fill, ' ');
  out += s;
  if (fill > 0 && left) out.append(fill, ' ');
}
}  // namespace

std::string Format(std::string_view p, std::initializer_list<FormatArg> args, char decimalSeparator) {
  std::string out;
  out.reserve(p.size() + 16 * args.size());
  auto next = args.begin();
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] != '%') {
      out += p[i];
      continue;
    }
    // A lone % at the end is an error; "%%" prints one percent sign.
    if (++i >= p.size()) throw EFormatError("Format: pattern ends after %");
    if (p[i] == '%') {
      out += '%';
      continue;
    }
    bool left = false;
    if (p[i] == '-') {
      left = true;
      ++i;
    }
    int width = 0, prec = -1;
    while (i < p.size() && p[i] >= '0' && p[i] <= '9') width = width * 10 + (p[i++] - '0');
    if (i < p.size() && p[i] == '.') {
      prec = 0;
      ++i;
      while (i < p.size() && p[i] >= '0' && p[i] <= '9') prec = prec * 10 + (p[i++] - '0');
    }
    if (i >= p.size()) throw EFormatError("Format: incomplete conversion");
    // These caps keep the padding and the 128-byte buffer bounded.
    if (width > 4096 || prec > 64) throw EFormatError("Format: width or precision too large");
    if (next == args.end()) throw EFormatError("Format: missing argument");
    const auto& v = (next++)->value();
    const char conv = p[i];
    char buf[128];
    std::string s;
    switch (conv) {
      case 's':
        if (!std::holds_alternative<std::string>(v)) throw EFormatError("Format: %s needs a text");
        s = std::get<std::string>(v);
        // For text, precision truncates: "%.2s" on "abcdef" gives "ab".
        if (prec >= 0 && static_cast<size_t>(prec) < s.size()) s.resize(prec);
        break;
      case 'd':
      case 'u':
      case 'x':
      case 'X': {
        if (!std::holds_alternative<int64_t>(v)) throw EFormatError("Format: integer conversion needs an integer");
        const int64_t n = std::get<int64_t>(v);
        if (conv == 'd' || conv == 'u') {
          std::snprintf(buf, sizeof buf, "%" PRId64, n);
          s = buf;
          if (prec > 0) {
            // Precision pads with zeros after the sign, as the texts expect.
            const bool neg = n < 0;
            std::string digits = neg ? s.substr(1) : s;
            if (static_cast<int>(digits.size()) < prec) digits.insert(0, prec - digits.size(), '0');
            // Example: -5 with "%.3d" gives "-005".
            s = (neg ? "-" : "") + digits;
          }
        } else {
          // Negative values print as their 64-bit two's-complement pattern, so -1 gives sixteen
          // f's.
          std::snprintf(buf, sizeof buf, conv == 'x' ? "%" PRIx64 : "%" PRIX64, static_cast<uint64_t>(n));
          s = buf;
          if (prec > 0 && static_cast<int>(s.size()) < prec) s.insert(0, prec - s.size(), '0');
        }
        break;
      }
      case 'f': {
        double d;
        if (std::holds_alternative<double>(v)) d = std::get<double>(v);
        else if (std::holds_alternative<int64_t>(v)) d = static_cast<double>(std::get<int64_t>(v));
        else throw EFormatError("Format: %f needs a number");
        // Default precision is 2. The length is measured first, then written into s; the extra
        // byte passed covers the terminator std::string keeps after its data.
        const int pr = prec < 0 ? 2 : prec;
        const int len = std::snprintf(nullptr, 0, "%.*f", pr, d);
        s.assign(len > 0 ? static_cast<size_t>(len) : 0, '\0');
        if (len > 0) std::snprintf(s.data(), s.size() + 1, "%.*f", pr, d);
        // Only the decimal point changes: 3.14159 with "%.3f" and ',' gives "3,142".
        if (decimalSeparator != '.')
          for (char& c : s)
            if (c == '.') c = decimalSeparator;
        break;
      }
      default:
        throw EFormatError(std::string("Format: unknown conversion %") + conv);
    }
    Pad(out, s, width, left);
  }
  return out;
}
