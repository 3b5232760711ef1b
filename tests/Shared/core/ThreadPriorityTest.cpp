/*
 * Checks that LowerCurrentThreadPriority sets nice 19 for the calling thread only and leaves the
 * test thread's value as it was.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include "core/ThreadPriority.h"

namespace {
// On Linux, PRIO_PROCESS with a thread id reads that thread's nice value.
int NiceOfThisThread() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))); }
}  // namespace

TEST(ThreadPriority, LowersOnlyTheCallingThread) {
  const int before = NiceOfThisThread();
  int inWorker = 0;
  bool lowered = false;
  std::thread worker([&] {
    lowered = LowerCurrentThreadPriority();
    inWorker = NiceOfThisThread();
  });
  worker.join();
  ASSERT_TRUE(lowered);
  EXPECT_EQ(inWorker, 19);
  EXPECT_EQ(NiceOfThisThread(), before);
}
