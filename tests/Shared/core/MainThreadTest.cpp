/*
 * Checks that InvokeAndWait called from a worker runs its call on the draining thread and rethrows
 * the call's exception to the worker; on the owner thread it runs at once.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "core/MainThread.h"

TEST(QueuedDispatcher, InvokeAndWaitRunsOnOwnerAndRethrows) {
  TQueuedDispatcher d;
  std::thread::id ranOn;
  bool threw = false;
  std::thread worker([&] {
    d.InvokeAndWait([&] { ranOn = std::this_thread::get_id(); });
    try {
      d.InvokeAndWait([] { throw std::runtime_error("x"); });
    } catch (const std::runtime_error&) {
      threw = true;
    }
  });
  size_t ran = 0;
  while (ran < 2) ran += d.WaitAndDrain(1000);
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(threw);
  int direct = 0;
  d.InvokeAndWait([&] { ++direct; });  // owner thread: at once
  EXPECT_EQ(direct, 1);
}
