#pragma once
// A named mutex shared by the programs of one user: an flock on a lock file in the
// instance folder. The lock file keeps the owner's pid while it is held, so a
// holder that ended without releasing is seen as "abandoned" by the next waiter.
// Like its Windows model, ownership is per object (not per thread) and the object
// is used by one thread.
#include <cstdint>
#include <stdexcept>
#include <string>

class EMutexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kMutexCreateError = "Mutex konnte nicht erzeugt werden";

class TMutex {
 public:
  // Ownership is requested only from a mutex that nobody else has open, as when
  // the Windows call creates the object. Throws EMutexError(kMutexCreateError).
  TMutex(bool initialOwner, const std::string& name);
  virtual ~TMutex();
  TMutex(const TMutex&) = delete;
  TMutex& operator=(const TMutex&) = delete;

  // A negative time waits without end. True only for a normal acquisition; an
  // abandoned one returns false but leaves this object the owner.
  virtual bool Wait(int32_t milliseconds);
  virtual bool Release();
  void ReleaseAll();

  const std::string& Name() const { return name_; }
  int32_t Count() const { return count_; }
  bool Owned() const { return depth_ > 0; }

 private:
  bool DoRelease();
  // After the lock is taken: true when the previous owner left its record.
  bool TakeOwnerRecord();

  int fd_ = -1;       // the lock file
  int usersFd_ = -1;  // shared lock while this object exists
  std::string name_;
  int32_t count_ = 0;
  int32_t depth_ = 0;  // acquisitions held, including the uncounted ones
};
