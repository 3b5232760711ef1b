/*
 * Reads the boot and wall clocks through clock_gettime and converts them to whole milliseconds.
 */
#include "exacttime/BootClock.h"

#include <time.h>

namespace {
int64_t Read(clockid_t id) {
  timespec ts{};
  ::clock_gettime(id, &ts);
  // Nanoseconds are truncated, not rounded.
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
}  // namespace

int64_t BootMSecs() { return Read(CLOCK_BOOTTIME); }
int64_t UtcNowMSecs() { return Read(CLOCK_REALTIME); }
