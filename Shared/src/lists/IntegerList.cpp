/*
 * Keeps integer/object pairs in a vector in insertion order. Every indexed accessor goes through
 * At, which checks the range and names the calling operation in the EListError text.
 */
#include "lists/IntegerList.h"

#include <algorithm>

#include "core/Format.h"

// Example: Items(3) on a two-entry list throws with "TIntegerList.Items: Index out of range (3,
// count 2)".
const TIntegerList::TEntry& TIntegerList::At(int index, const char* operation) const {
  if (index < 0 || index >= Count())
    throw EListError(Format("TIntegerList.%s: Index out of range (%d, count %d)", {operation, index, Count()}));
  return entries_[static_cast<size_t>(index)];
}

void TIntegerList::AddObject(int32_t value, void* object) { entries_.push_back({value, object}); }

void TIntegerList::Delete(int index) {
  At(index, "Delete");
  entries_.erase(entries_.begin() + index);
}

int TIntegerList::Remove(int32_t value) {
  int removed = 0;
  // Walks backwards so an erase only shifts entries already visited; for [5,3,5], Remove(5) erases
  // index 2, then index 0, and returns 2.
  for (size_t i = entries_.size(); i-- > 0;) {
    if (entries_[i].value == value) {
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      ++removed;
    }
  }
  return removed;
}

int32_t TIntegerList::Items(int index) const { return At(index, "Items").value; }

void* TIntegerList::Objects(int index) const { return At(index, "Objects").object; }

int TIntegerList::IndexOf(int32_t value) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].value == value) return static_cast<int>(i);
  return -1;
}

void TIntegerList::Sort(bool ascending) {
  std::stable_sort(entries_.begin(), entries_.end(), [ascending](const TEntry& a, const TEntry& b) {
    return ascending ? a.value < b.value : a.value > b.value;
  });
}
