#pragma once
// The system's single-byte code page is Windows-1252 everywhere; text inside the
// program is UTF-8. These convert at file and network boundaries.
#include <cstddef>
#include <string>
#include <string_view>

// Every byte maps to one code point; the five bytes Windows-1252 leaves undefined
// (0x81 0x8D 0x8F 0x90 0x9D) map to the C1 controls of the same value, so all 256
// bytes survive a round trip.
std::string Win1252ToUtf8(std::string_view bytes);

// Characters without a Windows-1252 form, and bytes that are not valid UTF-8,
// become `replacement`.
std::string Utf8ToWin1252(std::string_view utf8, char replacement = '?');

// The code point of a Windows-1252 byte.
char32_t Win1252ToCodePoint(unsigned char byte);
// The Windows-1252 byte of a code point, or -1 when it has none.
int CodePointToWin1252(char32_t cp);

// Writes the UTF-8 form of a code point (U+FFFD for invalid ones) to `out`, which
// has room for 4 bytes; returns the number of bytes written.
size_t EncodeUtf8(char32_t cp, char* out);
// Appends the UTF-8 form of a code point (U+FFFD for invalid ones).
void AppendUtf8(std::string& out, char32_t cp);
// Decodes one UTF-8 sequence at `pos`; advances `pos`. Returns false (and skips
// one byte) for an invalid or truncated sequence.
bool DecodeUtf8(std::string_view s, size_t& pos, char32_t& cp);
bool IsValidUtf8(std::string_view s);
