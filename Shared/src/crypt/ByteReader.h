#pragma once
// Bounds-checked reading of little-endian fields from a byte buffer. Every
// length is checked against the bytes that remain before anything is taken.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "crypt/KryptErrors.h"

class TByteReader {
 public:
  explicit TByteReader(std::string_view data, size_t pos = 0) : FData(data), FPos(pos) {}

  size_t Position() const { return FPos; }
  size_t Remaining() const { return FData.size() - FPos; }

  uint8_t ReadByte() {
    Need(1);
    return static_cast<uint8_t>(FData[FPos++]);
  }
  int16_t ReadInt16() { return static_cast<int16_t>(ReadLE(2)); }
  int32_t ReadInt32() { return static_cast<int32_t>(ReadLE(4)); }
  // A negative length is as impossible as one beyond the end.
  std::string_view ReadBytes(int64_t length) {
    if (length < 0) throw EStreamReadError();
    Need(static_cast<size_t>(length));
    std::string_view r = FData.substr(FPos, static_cast<size_t>(length));
    FPos += static_cast<size_t>(length);
    return r;
  }

 private:
  void Need(size_t n) const {
    if (n > Remaining()) throw EStreamReadError();
  }
  uint32_t ReadLE(size_t n) {
    Need(n);
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint32_t(static_cast<uint8_t>(FData[FPos + i])) << (8 * i);
    FPos += n;
    return v;
  }

  std::string_view FData;
  size_t FPos;
};

inline void AppendInt32LE(std::string& out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
