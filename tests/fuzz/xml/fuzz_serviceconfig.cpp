// The service configuration reader on arbitrary bytes, plain and protected:
// a clear error or values, never a crash.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "shell/serviceconfig/OrvanoDat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  TOrvanoDat d;
  try {
    d.LoadFromStream(stream, (data[0] & 1) ? "fuzz" : "");
  } catch (const std::exception&) {
    return 0;
  }
  for (const TDatInternetResearch& r : d.InternetResearches()) (void)SearchAddress(r, "a b&c");
  return 0;
}
