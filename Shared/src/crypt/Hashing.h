#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using TDigest = std::array<uint8_t, 16>;

class THashing {
 public:
  // MD5 of the whole stream.
  static TDigest DigestOf(std::string_view stream);
  // The digest as 32 hex digits, the service protocols want either case.
  static std::string HexOf(const TDigest& digest, bool upper);
};
