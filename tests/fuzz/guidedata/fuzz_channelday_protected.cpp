// The channel-day reader on protected bytes. The first byte picks the path:
// even, the bytes as a stored file (mostly stops at the digest); odd, the rest
// protected first with the reader's pass phrase, so damage reaches inflate and
// the parser through the real file layout. The check that downloads pass
// before they are stored must give the reader's answer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "guidedata/TeleCastFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) ProtectChannelText(bytes, "fuzz");
  TTypeManagerChannel reader("", "fuzz");
  auto channel = reader.LoadProtected(bytes);
  if (!channel && reader.LastError().empty()) __builtin_trap();
  // The check of a download that is only stored agrees with the reader.
  if (reader.CheckProtected(bytes) != (channel != nullptr)) __builtin_trap();
  return 0;
}
