// The first byte picks how far the input gets: 0 as a whole file (stops at the
// digest), 1 as the compressed payload of a correctly encrypted file (reaches
// inflate), 2 as plain blocks whose last one carries any count byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "crypt/KryptUtils.h"

namespace {
const std::string kPass = "{7C2B9E14-3A0D-4B6C-9E27-B84D1C60A9F3}";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string s(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    switch (data[0] % 3) {
      case 1:
        TKryptUtils::EncryptStreamWithHash(s, kPass);
        break;
      case 2:
        s.resize(s.size() / 16 * 16);
        if (s.empty()) return 0;
        s = EncryptCipherStream(PassPhraseKey(kPass), s, {});
        s.resize(s.size() - 16);
        break;
      default:
        break;
    }
    TKryptCompressionUtils::DecryptAndDecompress(s, kPass, size_t(1) << 20);
  } catch (const std::exception&) {
  }
  return 0;
}
