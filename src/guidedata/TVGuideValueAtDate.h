#pragma once
// Per-day sets of strings, e.g. which files of a day are already known.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/DateTime.h"
#include "lists/HashedStringList.h"
#include "lists/IntegerList.h"

class TTVGuideValueAtDate {
 public:
  explicit TTVGuideValueAtDate(TDuplicates duplicates);
  virtual ~TTVGuideValueAtDate();
  TTVGuideValueAtDate(const TTVGuideValueAtDate&) = delete;
  TTVGuideValueAtDate& operator=(const TTVGuideValueAtDate&) = delete;

  // Every date-time argument counts by its whole day.
  virtual int DayCount();
  virtual TDateTime DayAt(int index);
  // Copies, so the synchronised form can hand them out safely.
  virtual std::vector<std::string> ValuesAt(int index);
  // A copy of the day's first string only; empty for an empty day.
  virtual std::string FirstValueAt(int index);
  virtual void AssignValuesAt(int index, const std::vector<std::string>& values);
  virtual void Clear();
  virtual std::unique_ptr<TTVGuideValueAtDate> Clone();
  virtual void RemoveEmptyDays();
  virtual bool HasDay(TDateTime day);
  virtual int IndexOfDay(TDateTime day);
  virtual bool Contains(std::string_view value, TDateTime day);
  virtual void Remove(std::string_view value, TDateTime day);
  virtual int TotalCount();
  // A copy of the day's strings; the day is created empty when missing.
  virtual std::vector<std::string> ValuesFor(TDateTime day);
  virtual void Add(std::string_view value, TDateTime day);
  virtual void AddStrings(const std::vector<std::string>& values, TDateTime day);

  TDuplicates Duplicates() const { return FDuplicates; }

 protected:
  THashedStringListWithOutSorting& ListAt(int index);
  THashedStringListWithOutSorting& ListFor(TDateTime day);
  virtual std::unique_ptr<TTVGuideValueAtDate> MakeEmpty() const;
  static int32_t DayNumber(TDateTime day);

  TDuplicates FDuplicates;
  // Day numbers in order of first use, each with its owned string list.
  TIntegerList FDays;
};

// The same, every operation inside one lock, for sharing between threads.
class TTVGuideValueAtDateSync : public TTVGuideValueAtDate {
 public:
  using TTVGuideValueAtDate::TTVGuideValueAtDate;
  int DayCount() override;
  TDateTime DayAt(int index) override;
  std::vector<std::string> ValuesAt(int index) override;
  std::string FirstValueAt(int index) override;
  void AssignValuesAt(int index, const std::vector<std::string>& values) override;
  void Clear() override;
  std::unique_ptr<TTVGuideValueAtDate> Clone() override;
  void RemoveEmptyDays() override;
  bool HasDay(TDateTime day) override;
  int IndexOfDay(TDateTime day) override;
  bool Contains(std::string_view value, TDateTime day) override;
  void Remove(std::string_view value, TDateTime day) override;
  int TotalCount() override;
  std::vector<std::string> ValuesFor(TDateTime day) override;
  void Add(std::string_view value, TDateTime day) override;
  void AddStrings(const std::vector<std::string>& values, TDateTime day) override;

  // The lock every operation above takes, held across several of them (it is
  // re-entrant). Where two sets nest, the caller writes down the order.
  [[nodiscard]] std::unique_lock<std::recursive_mutex> ScopedLock() { return std::unique_lock(FLock); }
  void Lock() { FLock.lock(); }
  void Unlock() { FLock.unlock(); }

 protected:
  std::unique_ptr<TTVGuideValueAtDate> MakeEmpty() const override;

 private:
  std::recursive_mutex FLock;
};
