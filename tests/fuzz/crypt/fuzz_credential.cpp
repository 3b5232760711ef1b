// First byte 0: the input is the file. Otherwise the rest is the plain record,
// framed and encrypted correctly, so the field reader sees fuzzed bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "crypt/EncryptStream.h"
#include "crypt/KryptHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string s(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    TEncryptStreamProxy record;
    if (data[0] % 2 == 1) {
      TKryptKey key{};
      record.GetKey(key);
      const std::string inner = EncryptCipherStream(key, s, {});
      s = "\x01\x04";
      for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((inner.size() >> (8 * i)) & 0xFF));
      s += inner;
      s.push_back('\0');
    }
    record.LoadFrom(s);
  } catch (const std::exception&) {
  }
  return 0;
}
