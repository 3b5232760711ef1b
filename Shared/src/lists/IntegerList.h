#pragma once
// Integers in insertion order, each with an optional object that the list does
// not own.
#include <cstdint>
#include <vector>

#include "lists/LstBase.h"

class TIntegerList {
 public:
  void Add(int32_t value) { AddObject(value, nullptr); }
  void AddObject(int32_t value, void* object);
  void Clear() { entries_.clear(); }
  // Throws EListError for a bad index.
  void Delete(int index);
  // Removes every entry with the value; returns how many.
  int Remove(int32_t value);
  int Count() const { return static_cast<int>(entries_.size()); }
  int32_t Items(int index) const;
  // The first index with the value, or -1.
  int IndexOf(int32_t value) const;
  void* Objects(int index) const;
  // By value; equal values keep their order.
  void Sort(bool ascending = true);

 private:
  struct TEntry {
    int32_t value;
    void* object;
  };
  const TEntry& At(int index, const char* operation) const;
  std::vector<TEntry> entries_;
};
