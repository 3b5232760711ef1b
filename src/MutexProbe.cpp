// Test helper that plays the exchange program's part on the exchange mutex.
//   QuovixMutexProbe try            exit 0 when the mutex could be taken now, 1 when not
//   QuovixMutexProbe poll <ms>      waits as the exchange program does (10 ms wait,
//                                   100 ms pause); prints "acquired", exit 0; 1 after <ms>
//   QuovixMutexProbe hold           takes it and keeps it until stdin closes
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "instance/Mutex.h"

namespace {
constexpr const char* kExchangeMutex = "QuovixExeExchangeMutex";

// An abandoned mutex is owned after the failed call, so one more Wait decides.
bool TryTake(TMutex& m) { return m.Wait(10) || (m.Owned() && m.Wait(0)); }
}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    TMutex mutex(false, kExchangeMutex);
    if (mode == "try") return TryTake(mutex) ? 0 : 1;
    if (mode == "poll") {
      const long limit = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 30000;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
      while (!TryTake(mutex)) {
        if (std::chrono::steady_clock::now() >= deadline) return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      std::printf("acquired\n");
      std::fflush(stdout);
      return 0;
    }
    if (mode == "hold") {
      if (!TryTake(mutex)) return 1;
      std::printf("holding\n");
      std::fflush(stdout);
      char c;
      while (::read(0, &c, 1) > 0) {
      }
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  std::fprintf(stderr, "usage: %s try | poll <ms> | hold\n", argv[0]);
  return 2;
}
