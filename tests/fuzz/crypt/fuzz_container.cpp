/*
 * Feeds arbitrary bytes to container lookup, listing and extraction of every listed part; a thrown
 * std::exception counts as rejection, and any other failure is a finding.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "crypt/StreamCompression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view c(reinterpret_cast<const char*>(data), size);
  try {
    TStreamCompression::ContainerHas("a", c);
    // Each part name the listing reports is passed back to extraction, so both walks read the same
    // fuzzed bytes.
    for (const TContainerPartInfo& part : TStreamCompression::ListContainer(c)) {
      std::string out;
      TStreamCompression::ExtractFromContainer(part.name, c, out, size_t(1) << 20);
    }
  } catch (const std::exception&) {
  }
  return 0;
}
