#pragma once
// The object lists every typed list of the guide is built on. A list owns its
// items by choice (fixed at construction); an owned item is freed exactly once,
// when it is deleted or the list is cleared or destroyed. An item may appear in
// an owning list only once.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class EListError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

class TLstBase {
 public:
  virtual ~TLstBase();
  TLstBase(const TLstBase&) = delete;
  TLstBase& operator=(const TLstBase&) = delete;

  // Empties the list without freeing the items, whatever OwnsItems says.
  virtual void ClearWithoutFreeing();
  virtual void Clear();
  virtual void Delete(int index);
  // A new index of -1 moves the item to the end.
  virtual void Move(int currentIndex, int newIndex);
  virtual void Reverse();

  int Count() const { return static_cast<int>(items_.size()); }
  bool OwnsItems() const { return ownsItems_; }
  // By identity; -1 when absent.
  int IndexOf(const void* item) const;
  // Removed without being freed; the caller takes the item over.
  void* Extract(int index);
  void* ExtractObject(const void* item);

 protected:
  using TFreeItem = void (*)(void*);
  TLstBase(bool ownsItems, TFreeItem freeItem);
  // Takes the item over when the list owns items, also when adding fails.
  void AddItem(void* item);
  void InsertItem(int index, void* item);
  void* ItemAt(int index) const;
  void CheckIndex(int index, const char* operation) const;
  void FreeItem(void* item) const;
  std::vector<void*>& RawItems() { return items_; }
  const std::vector<void*>& RawItems() const { return items_; }

 private:
  std::vector<void*> items_;
  bool ownsItems_;
  TFreeItem freeItem_;
};

// Typed access; a typed list of the guide derives from TLstOf<its item class>.
template <class T>
class TLstOf : public TLstBase {
 public:
  explicit TLstOf(bool ownsItems = true) : TLstBase(ownsItems, [](void* p) { delete static_cast<T*>(p); }) {}

  T* Add(T* item) {
    AddItem(item);
    return item;
  }
  T* Add(std::unique_ptr<T> item) { return Add(item.release()); }
  // A new default item, returned.
  T* Add() { return Add(std::make_unique<T>()); }
  T* Insert(int index, T* item) {
    InsertItem(index, item);
    return item;
  }
  T* Items(int index) const { return static_cast<T*>(ItemAt(index)); }
  T* operator[](int index) const { return Items(index); }
  T* Extract(int index) { return static_cast<T*>(TLstBase::Extract(index)); }
  T* ExtractObject(const T* item) { return static_cast<T*>(TLstBase::ExtractObject(item)); }
  T* First() const { return Items(0); }
  T* Last() const { return Items(Count() - 1); }

  // Order by `less` on the items; equal items keep their order.
  template <class Less>
  void Sort(Less less) {
    std::stable_sort(RawItems().begin(), RawItems().end(),
                     [&less](void* a, void* b) { return less(*static_cast<T*>(a), *static_cast<T*>(b)); });
  }

  class TIterator {
   public:
    explicit TIterator(void* const* p) : p_(p) {}
    T* operator*() const { return static_cast<T*>(*p_); }
    TIterator& operator++() {
      ++p_;
      return *this;
    }
    bool operator==(const TIterator&) const = default;

   private:
    void* const* p_;
  };
  // Invalidated by any change of the list.
  TIterator begin() const { return TIterator(RawItems().data()); }
  TIterator end() const { return TIterator(RawItems().data() + RawItems().size()); }
};

// TLstBase behind a re-entrant lock. Single operations lock themselves; a caller
// that iterates holds the lock, best through Guard().
class TThreadedLstBase {
 public:
  virtual ~TThreadedLstBase();
  TThreadedLstBase(const TThreadedLstBase&) = delete;
  TThreadedLstBase& operator=(const TThreadedLstBase&) = delete;

  // Enters the lock and returns the inner list; pair with Unlock.
  TLstBase& Lock();
  // Throws EListError when the calling thread does not hold the lock.
  void Unlock();
  // Depth of the calling thread's holds; 0 for any other thread.
  int LockDepth() const;

  void Clear();
  void Delete(int index);
  int Count();
  int IndexOf(const void* item);

  // Holds the lock until it goes out of scope.
  template <class L>
  class TGuard {
   public:
    TGuard(TThreadedLstBase& owner, L& list) : owner_(&owner), list_(&list) {}
    TGuard(TGuard&& other) noexcept : owner_(other.owner_), list_(other.list_) { other.owner_ = nullptr; }
    TGuard& operator=(TGuard&&) = delete;
    TGuard(const TGuard&) = delete;
    ~TGuard() {
      if (owner_) owner_->Unlock();
    }
    L& List() const { return *list_; }
    L* operator->() const { return list_; }

   private:
    TThreadedLstBase* owner_;
    L* list_;
  };
  TGuard<TLstBase> Guard() { return TGuard<TLstBase>(*this, Lock()); }

 protected:
  explicit TThreadedLstBase(std::unique_ptr<TLstBase> list);
  TLstBase& Inner() { return *list_; }

 private:
  std::recursive_mutex lock_;
  int32_t depth_ = 0;  // changed only by the holder
  std::atomic<std::thread::id> holder_{};
  std::unique_ptr<TLstBase> list_;
};

template <class T>
class TThreadedLstOf : public TThreadedLstBase {
 public:
  explicit TThreadedLstOf(bool ownsItems = true) : TThreadedLstBase(std::make_unique<TLstOf<T>>(ownsItems)) {}

  TLstOf<T>& Lock() { return static_cast<TLstOf<T>&>(TThreadedLstBase::Lock()); }
  TGuard<TLstOf<T>> Guard() { return TGuard<TLstOf<T>>(*this, Lock()); }
  T* Add(T* item) {
    auto g = Guard();
    return g->Add(item);
  }
  T* Add(std::unique_ptr<T> item) { return Add(item.release()); }
};
