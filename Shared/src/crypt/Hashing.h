#pragma once
#include <array>
#include <cstdint>
#include <string_view>

using TDigest = std::array<uint8_t, 16>;

class THashing {
 public:
  // MD5 of the whole stream.
  static TDigest DigestOf(std::string_view stream);
};
