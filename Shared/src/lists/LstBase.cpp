/*
 * Stores untyped item pointers in a vector and frees them through the deleter given at
 * construction, but only when the list owns its items. Delete, Clear and the destructor free
 * items, while Extract and ClearWithoutFreeing hand them back unfreed. TThreadedLstBase wraps one
 * such list behind a recursive mutex and counts the holding thread's nesting depth. Its single
 * operations each run under a Guard that unlocks when the statement ends.
 */
#include "lists/LstBase.h"

#include <algorithm>

#include "core/Format.h"

TLstBase::TLstBase(bool ownsItems, TFreeItem freeItem) : ownsItems_(ownsItems), freeItem_(freeItem) {}

// The qualified call runs the base Clear, so every owned item is freed before the vector goes
// away.
TLstBase::~TLstBase() { TLstBase::Clear(); }

void TLstBase::FreeItem(void* item) const {
  if (ownsItems_ && item && freeItem_) freeItem_(item);
}

void TLstBase::CheckIndex(int index, const char* operation) const {
  if (index < 0 || index >= Count())
    throw EListError(Format("TLstBase.%s: Index out of range (%d, count %d)", {operation, index, Count()}));
}

// If push_back throws, an owned item is freed before the exception goes on, so the caller never
// has to clean it up.
void TLstBase::AddItem(void* item) {
  try {
    items_.push_back(item);
  } catch (...) {
    FreeItem(item);
    throw;
  }
}

void TLstBase::InsertItem(int index, void* item) {
  try {
    // Count itself is a valid position here, and inserting there appends.
    if (index < 0 || index > Count())
      throw EListError(Format("TLstBase.Insert: Index out of range (%d, count %d)", {index, Count()}));
    items_.insert(items_.begin() + index, item);
  } catch (...) {
    FreeItem(item);
    throw;
  }
}

void* TLstBase::ItemAt(int index) const {
  CheckIndex(index, "Items");
  return items_[static_cast<size_t>(index)];
}

void TLstBase::ClearWithoutFreeing() { items_.clear(); }

void TLstBase::Clear() {
  // Taken out first, so an item's destructor sees a consistent, empty list.
  std::vector<void*> old;
  old.swap(items_);
  for (void* item : old) FreeItem(item);
}

void TLstBase::Delete(int index) {
  CheckIndex(index, "Delete");
  void* item = items_[static_cast<size_t>(index)];
  items_.erase(items_.begin() + index);
  FreeItem(item);
}

// Example: for [A,B,C,D], Move(1,3) rotates B to the back, giving [A,C,D,B]; Move(3,1) gives
// [A,D,B,C].
void TLstBase::Move(int currentIndex, int newIndex) {
  CheckIndex(currentIndex, "Move");
  if (newIndex == -1) newIndex = Count() - 1;
  CheckIndex(newIndex, "Move");
  auto from = items_.begin() + currentIndex;
  auto to = items_.begin() + newIndex;
  if (currentIndex < newIndex)
    std::rotate(from, from + 1, to + 1);
  else if (newIndex < currentIndex)
    std::rotate(to, from, from + 1);
}

void TLstBase::Reverse() { std::reverse(items_.begin(), items_.end()); }

int TLstBase::IndexOf(const void* item) const {
  const auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void* TLstBase::Extract(int index) {
  CheckIndex(index, "Extract");
  void* item = items_[static_cast<size_t>(index)];
  items_.erase(items_.begin() + index);
  return item;
}

void* TLstBase::ExtractObject(const void* item) {
  const int i = IndexOf(item);
  return i < 0 ? nullptr : Extract(i);
}

// ---- TThreadedLstBase ----

TThreadedLstBase::TThreadedLstBase(std::unique_ptr<TLstBase> list) : list_(std::move(list)) {}

TThreadedLstBase::~TThreadedLstBase() = default;

TLstBase& TThreadedLstBase::Lock() {
  lock_.lock();
  // The holding thread is recorded only on the outermost entry, so nested Lock calls just raise
  // the depth.
  if (depth_++ == 0) holder_ = std::this_thread::get_id();
  return *list_;
}

void TThreadedLstBase::Unlock() {
  if (holder_ != std::this_thread::get_id() || depth_ <= 0)
    throw EListError("TThreadedLstBase.Unlock: not locked by this thread");
  // The holder is reset only when the last nested hold ends.
  if (--depth_ == 0) holder_ = std::thread::id();
  lock_.unlock();
}

int TThreadedLstBase::LockDepth() const { return holder_ == std::this_thread::get_id() ? depth_ : 0; }

// The Guard temporary lives to the end of the statement, so the lock is held for exactly this one
// call.
void TThreadedLstBase::Clear() { Guard()->Clear(); }

void TThreadedLstBase::Delete(int index) { Guard()->Delete(index); }

int TThreadedLstBase::Count() { return Guard()->Count(); }

int TThreadedLstBase::IndexOf(const void* item) { return Guard()->IndexOf(item); }
