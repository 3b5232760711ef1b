#include "instance/Mutex.h"

#include <cerrno>
#include <chrono>
#include <sched.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "instance/InstanceFolder.h"

namespace {
int FlockNoIntr(int fd, int op) {
  int rc;
  do {
    rc = ::flock(fd, op);
  } while (rc != 0 && errno == EINTR);
  return rc;
}
}  // namespace

TMutex::TMutex(bool initialOwner, const std::string& name) : name_(name) {
  try {
    fd_ = OpenInstanceObjectFile(name, ".lock");
    if (fd_ >= 0) usersFd_ = OpenInstanceObjectFile(name, ".users");
  } catch (const std::exception&) {
  }
  if (fd_ < 0 || usersFd_ < 0) {
    if (fd_ >= 0) ::close(fd_);
    throw EMutexError(kMutexCreateError);
  }
  // Nobody else has the object open: it is new, and an owner record left by a
  // process that ended is no longer anyone's business (the Windows object would
  // have gone with its last handle).
  const bool fresh = FlockNoIntr(usersFd_, LOCK_EX | LOCK_NB) == 0;
  if (fresh) {
    if (FlockNoIntr(fd_, LOCK_EX | LOCK_NB) == 0) {
      if (::ftruncate(fd_, 0) != 0) {
        // The record is advisory; a stale one only makes the next waiter see an
        // abandoned mutex once.
      }
      if (initialOwner) {
        TakeOwnerRecord();
        depth_ = 1;
      } else {
        FlockNoIntr(fd_, LOCK_UN);
      }
    }
  }
  FlockNoIntr(usersFd_, LOCK_SH);
  sched_yield();
}

TMutex::~TMutex() {
  ReleaseAll();
  // An uncounted ownership is not released: closing ends it the way a thread's end
  // ends it on Windows, so the record stays and the next waiter sees "abandoned".
  ::close(fd_);
  ::close(usersFd_);
}

bool TMutex::TakeOwnerRecord() {
  char buf[32];
  const ssize_t n = ::pread(fd_, buf, sizeof buf, 0);
  const bool abandoned = n > 0;
  const std::string record = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd_, 0) == 0) {
    [[maybe_unused]] const ssize_t w = ::pwrite(fd_, record.data(), record.size(), 0);
  }
  return abandoned;
}

bool TMutex::Wait(int32_t milliseconds) {
  if (depth_ > 0) {
    ++depth_;
    ++count_;
    return true;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (FlockNoIntr(fd_, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK) return false;
    const auto now = std::chrono::steady_clock::now();
    if (milliseconds >= 0 && now >= deadline) return false;
    auto pause = std::chrono::milliseconds(5);
    if (milliseconds >= 0)
      pause = std::min<std::chrono::milliseconds>(
          pause, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    std::this_thread::sleep_for(pause);
  }
  depth_ = 1;
  if (TakeOwnerRecord()) return false;
  ++count_;
  return true;
}

bool TMutex::DoRelease() {
  if (depth_ <= 0) return false;
  if (depth_ == 1) {
    if (::ftruncate(fd_, 0) != 0) {
      // Left behind, the record only makes the next waiter's first Wait fail.
    }
    if (FlockNoIntr(fd_, LOCK_UN) != 0) return false;
  }
  --depth_;
  --count_;
  return true;
}

bool TMutex::Release() { return DoRelease(); }

void TMutex::ReleaseAll() {
  for (int32_t i = count_; i > 0; --i) DoRelease();
  count_ = 0;
}
