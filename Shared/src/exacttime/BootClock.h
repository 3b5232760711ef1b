#pragma once
// Milliseconds of the boot clock (CLOCK_BOOTTIME: monotonic, counts suspend,
// 64 bits so it never wraps) and of the UTC wall clock.
#include <cstdint>
#include <functional>

int64_t BootMSecs();
int64_t UtcNowMSecs();

using TMSecsClock = std::function<int64_t()>;
