/*
 * Helpers for the crypt tests: lowercase hex rendering of byte data, and generated channel-style
 * XML text whose length grows with the number of telecasts asked for.
 */
#pragma once
// Small fixtures shared by the crypt tests.
#include <cstdint>
#include <string>
#include <string_view>

inline std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    // The high nibble comes first, so byte 0xA5 gives "a5"; each input byte adds exactly two
    // characters, and empty input gives an empty string.
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

inline std::string HexOf(const uint8_t* p, size_t n) { return Hex(std::string_view(reinterpret_cast<const char*>(p), n)); }

// Channel-file-like UTF-8 text, compressible like the real thing.
inline std::string SampleXml(int telecasts) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<channel id=\"ard\">\r\n";
  // Each telecast adds three lines with its own counter and the same non-ASCII text, so the size
  // grows linearly with `telecasts`; zero or a negative count gives only the header and closing
  // tag.
  for (int i = 0; i < telecasts; ++i) {
    s += "  <telecast start=\"" + std::to_string(45000 + i) + ".25\" len=\"45\">\r\n";
    s += "    <title>Tagesschau Nr. " + std::to_string(i) + " – Nachrichten aus Köln</title>\r\n";
    s += "    <desc>Die Größe der Übertragung wächst; Müller prüft die Änderung.</desc>\r\n  </telecast>\r\n";
  }
  return s + "</channel>\r\n";
}
