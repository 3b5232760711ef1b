#pragma once
// Strings in insertion order with hashed look-up; never sorts. Look-up takes the
// letters as they are, or, in the case-insensitive mode, folds ASCII letters and
// the German umlauts (UTF-8) so "ard", "ARD" and "Ard" are one entry.
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class EStringListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TStringCase { Sensitive, Insensitive };

class THashedStringListWithOutSorting {
 public:
  explicit THashedStringListWithOutSorting(TDuplicates duplicates = TDuplicates::dupIgnore,
                                           TStringCase caseMode = TStringCase::Sensitive)
      : FDuplicates(duplicates), FCase(caseMode) {}

  // The index of the new entry; with dupIgnore an existing string adds nothing
  // and the count is returned. dupError raises EStringListError.
  int Add(std::string_view s);
  int IndexOf(std::string_view s) const;
  bool Contains(std::string_view s) const { return IndexOf(s) >= 0; }
  void Delete(int index);
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& operator[](int index) const { return FItems.at(static_cast<size_t>(index)); }
  const std::vector<std::string>& Strings() const { return FItems; }
  TDuplicates Duplicates() const { return FDuplicates; }
  TStringCase CaseMode() const { return FCase; }
  // Copies the strings; the mode and duplicate rule of this list stay.
  void Assign(const THashedStringListWithOutSorting& other);

  // The key the insensitive mode hashes by.
  static std::string FoldCase(std::string_view s);

 private:
  std::string KeyOf(std::string_view s) const;
  TDuplicates FDuplicates;
  TStringCase FCase;
  std::vector<std::string> FItems;
  // First index of each key.
  std::unordered_map<std::string, int> FIndex;
};
