/*
 * Keeps strings in insertion order plus a hash index, so IndexOf needs no sorting. FItems holds
 * the strings. FIndex maps each key, case-folded when FCase is Insensitive, to the position of
 * that key's first item. Add, Delete and Clear keep both in step, and Delete shifts later
 * positions down.
 */
#include "lists/HashedStringList.h"

// Only ASCII A-Z and the three sequences below are folded. Every other byte, other non-ASCII
// letters included, is copied unchanged.
std::string THashedStringListWithOutSorting::FoldCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < s.size()) {
      // Ä Ö Ü (C3 84/96/9C) fold onto ä ö ü (C3 A4/B6/BC).
      auto d = static_cast<unsigned char>(s[i + 1]);
      if (d == 0x84 || d == 0x96 || d == 0x9C) d = static_cast<unsigned char>(d + 0x20);
      out += static_cast<char>(c);
      out += static_cast<char>(d);
      // Skips the second byte, which was already appended. A lone 0xC3 at the end is copied by the
      // else branch.
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string THashedStringListWithOutSorting::KeyOf(std::string_view s) const {
  return FCase == TStringCase::Insensitive ? FoldCase(s) : std::string(s);
}

int THashedStringListWithOutSorting::Add(std::string_view s) {
  if (FDuplicates != TDuplicates::dupAccept) {
    if (IndexOf(s) >= 0) {
      if (FDuplicates == TDuplicates::dupError)
        throw EStringListError("In der Stringliste sind Duplikate nicht erlaubt");
      // Any mode other than dupAccept and dupError adds nothing and returns Count() rather than
      // the existing item's index.
      return Count();
    }
  }
  FItems.emplace_back(s);
  const int index = Count() - 1;
  // try_emplace keeps the earlier position for a repeated key, so IndexOf finds the first
  // occurrence.
  FIndex.try_emplace(KeyOf(FItems.back()), index);
  return index;
}

int THashedStringListWithOutSorting::IndexOf(std::string_view s) const {
  const auto it = FIndex.find(KeyOf(s));
  return it == FIndex.end() ? -1 : it->second;
}

void THashedStringListWithOutSorting::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("THashedStringListWithOutSorting.Delete: Index out of range");
  // The key is taken before the erase, while the item still exists.
  const std::string key = KeyOf(FItems[static_cast<size_t>(index)]);
  FItems.erase(FItems.begin() + index);
  // Queues take from the front: shifting the indices costs no allocation,
  // a rebuild one per entry.
  for (auto& entry : FIndex)
    if (entry.second > index) --entry.second;
  const auto it = FIndex.find(key);
  // A stored position other than index means the deleted item was a later duplicate, so the entry
  // stays. Example: deleting 1 from ["a","b","b"] shifts nothing, finds b→1, and the search below
  // reassigns it to 1.
  if (it == FIndex.end() || it->second != index) return;
  // The deleted entry was its key's first; a duplicate after it takes over.
  if (FDuplicates == TDuplicates::dupAccept)
    for (int i = index; i < Count(); ++i)
      if (KeyOf(FItems[static_cast<size_t>(i)]) == key) {
        it->second = i;
        return;
      }
  FIndex.erase(it);
}

void THashedStringListWithOutSorting::Clear() {
  FItems.clear();
  FIndex.clear();
}

void THashedStringListWithOutSorting::Assign(const THashedStringListWithOutSorting& other) {
  if (&other == this) return;
  Clear();
  // Going through Add applies this list's own duplicate and case rules, so the copy can end up
  // with fewer items than other.
  for (const auto& s : other.FItems) Add(s);
}

