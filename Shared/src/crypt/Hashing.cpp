#include "crypt/Hashing.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace {

// Fetched once: an implicit fetch on every call costs more than a channel file's digest.
const EVP_MD* Md5() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  if (!md) throw std::runtime_error("MD5 is not available");
  return md;
}

}  // namespace

TDigest THashing::DigestOf(std::string_view stream) {
  TDigest digest{};
  unsigned int len = 0;
  if (!EVP_Digest(stream.data(), stream.size(), digest.data(), &len, Md5(), nullptr) || len != digest.size())
    throw std::runtime_error("MD5 digest failed");
  return digest;
}

std::string THashing::HexOf(const TDigest& digest, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(digest.size() * 2);
  for (uint8_t b : digest) out += {digits[b >> 4], digits[b & 15]};
  return out;
}
