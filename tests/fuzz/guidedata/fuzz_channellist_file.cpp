// The channel list file reader. The first byte picks plain text (even) or the
// rest protected with the pass phrase first (odd).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "crypt/KryptUtils.h"
#include "guidedata/TVGuideChannelDataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool packed = data[0] & 1;
  try {
    if (packed) TKryptCompressionUtils::CompressAndEncrypt(bytes, "fuzz", 1);
    TTVGuideChannelData channels;
    TTVGuideChannelDataFastLoader loader;
    loader.LoadFromStream(bytes, true, packed ? "fuzz" : "", channels);
    // What was read is written and read again to the same tree.
    TTVGuideChannelDataFastSaver saver;
    const std::string again = saver.SaveToString(true, "", channels);
    TTVGuideChannelData reread;
    loader.LoadFromStream(again, true, "", reread);
    if (saver.SaveToString(true, "", reread) != again) __builtin_trap();
  } catch (const std::exception&) {
  }
  return 0;
}
