/*
 * Keeps, for each whole day, a hashed list of strings. Days sit in FDays as integer day numbers in
 * order of first use, and each carries a heap-allocated list that this object owns and frees in
 * Clear and RemoveEmptyDays. Lookups by date go through DayNumber; lookups by index go straight to
 * FDays. The Sync subclass wraps each public operation in one recursive lock and overrides
 * MakeEmpty, so that Clone of a synchronised set is synchronised too.
 */
#include "guidedata/TVGuideValueAtDate.h"

#include <cmath>
#include <stdexcept>

// ---- TTVGuideValueAtDate

TTVGuideValueAtDate::TTVGuideValueAtDate(TDuplicates duplicates) : FDuplicates(duplicates) {}

// Qualified because the destructor can only run the base version anyway; it frees every day's
// list.
TTVGuideValueAtDate::~TTVGuideValueAtDate() { TTVGuideValueAtDate::Clear(); }

// The fraction is dropped, so 45000.1 and 45000.75 share day 45000.
int32_t TTVGuideValueAtDate::DayNumber(TDateTime day) { return static_cast<int32_t>(std::trunc(day)); }

THashedStringListWithOutSorting& TTVGuideValueAtDate::ListAt(int index) {
  return *static_cast<THashedStringListWithOutSorting*>(FDays.Objects(index));
}

// Creates the day when it is missing. The unique_ptr is released only after AddObject, so the list
// is freed if adding it throws.
THashedStringListWithOutSorting& TTVGuideValueAtDate::ListFor(TDateTime day) {
  const int i = FDays.IndexOf(DayNumber(day));
  if (i >= 0) return ListAt(i);
  auto list = std::make_unique<THashedStringListWithOutSorting>(FDuplicates);
  FDays.AddObject(DayNumber(day), list.get());
  return *list.release();
}

std::unique_ptr<TTVGuideValueAtDate> TTVGuideValueAtDate::MakeEmpty() const {
  return std::make_unique<TTVGuideValueAtDate>(FDuplicates);
}

int TTVGuideValueAtDate::DayCount() { return FDays.Count(); }

TDateTime TTVGuideValueAtDate::DayAt(int index) { return FDays.Items(index); }

std::vector<std::string> TTVGuideValueAtDate::ValuesAt(int index) { return ListAt(index).Strings(); }

std::string TTVGuideValueAtDate::FirstValueAt(int index) {
  const THashedStringListWithOutSorting& list = ListAt(index);
  return list.Count() > 0 ? list[0] : std::string();
}

void TTVGuideValueAtDate::AssignValuesAt(int index, const std::vector<std::string>& values) {
  THashedStringListWithOutSorting& list = ListAt(index);
  list.Clear();
  for (const std::string& v : values) list.Add(v);
}

void TTVGuideValueAtDate::Clear() {
  for (int i = 0; i < FDays.Count(); ++i) delete static_cast<THashedStringListWithOutSorting*>(FDays.Objects(i));
  FDays.Clear();
}

// Built through MakeEmpty, so the copy keeps the duplicates setting and the Sync type. Days are
// re-added in index order, so their order carries over.
std::unique_ptr<TTVGuideValueAtDate> TTVGuideValueAtDate::Clone() {
  auto copy = MakeEmpty();
  for (int i = 0; i < FDays.Count(); ++i) copy->AddStrings(ListAt(i).Strings(), FDays.Items(i));
  return copy;
}

// Walks backwards so that deleting entry i does not shift the entries still to be visited.
void TTVGuideValueAtDate::RemoveEmptyDays() {
  for (int i = FDays.Count() - 1; i >= 0; --i) {
    if (ListAt(i).Count() > 0) continue;
    delete &ListAt(i);
    FDays.Delete(i);
  }
}

bool TTVGuideValueAtDate::HasDay(TDateTime day) { return IndexOfDay(day) >= 0; }

int TTVGuideValueAtDate::IndexOfDay(TDateTime day) { return FDays.IndexOf(DayNumber(day)); }

bool TTVGuideValueAtDate::Contains(std::string_view value, TDateTime day) {
  const int i = IndexOfDay(day);
  return i >= 0 && ListAt(i).Contains(value);
}

// Never removes the day itself, even when its last string goes; RemoveEmptyDays does that.
void TTVGuideValueAtDate::Remove(std::string_view value, TDateTime day) {
  const int i = IndexOfDay(day);
  if (i < 0) return;
  THashedStringListWithOutSorting& list = ListAt(i);
  const int k = list.IndexOf(value);
  if (k >= 0) list.Delete(k);
}

int TTVGuideValueAtDate::TotalCount() {
  int total = 0;
  for (int i = 0; i < FDays.Count(); ++i) total += ListAt(i).Count();
  return total;
}

std::vector<std::string> TTVGuideValueAtDate::ValuesFor(TDateTime day) { return ListFor(day).Strings(); }

void TTVGuideValueAtDate::Add(std::string_view value, TDateTime day) { ListFor(day).Add(value); }

void TTVGuideValueAtDate::AddStrings(const std::vector<std::string>& values, TDateTime day) {
  THashedStringListWithOutSorting& list = ListFor(day);
  for (const std::string& v : values) list.Add(v);
}

// ---- TTVGuideValueAtDateSync

#define QUOVIX_LOCKED(expr)              \
  std::lock_guard<std::recursive_mutex> guard(FLock); \
  return expr

// Each call holds FLock while the qualified base method runs. Base methods call only non-virtual
// helpers on this object, so none of them takes the lock again; the recursive mutex lets a caller
// already holding ScopedLock call in.
int TTVGuideValueAtDateSync::DayCount() { QUOVIX_LOCKED(TTVGuideValueAtDate::DayCount()); }
TDateTime TTVGuideValueAtDateSync::DayAt(int index) { QUOVIX_LOCKED(TTVGuideValueAtDate::DayAt(index)); }
std::vector<std::string> TTVGuideValueAtDateSync::ValuesAt(int index) {
  QUOVIX_LOCKED(TTVGuideValueAtDate::ValuesAt(index));
}
std::string TTVGuideValueAtDateSync::FirstValueAt(int index) {
  QUOVIX_LOCKED(TTVGuideValueAtDate::FirstValueAt(index));
}
void TTVGuideValueAtDateSync::AssignValuesAt(int index, const std::vector<std::string>& values) {
  QUOVIX_LOCKED(TTVGuideValueAtDate::AssignValuesAt(index, values));
}
void TTVGuideValueAtDateSync::Clear() { QUOVIX_LOCKED(TTVGuideValueAtDate::Clear()); }
std::unique_ptr<TTVGuideValueAtDate> TTVGuideValueAtDateSync::Clone() { QUOVIX_LOCKED(TTVGuideValueAtDate::Clone()); }
void TTVGuideValueAtDateSync::RemoveEmptyDays() { QUOVIX_LOCKED(TTVGuideValueAtDate::RemoveEmptyDays()); }
bool TTVGuideValueAtDateSync::HasDay(TDateTime day) { QUOVIX_LOCKED(TTVGuideValueAtDate::HasDay(day)); }
int TTVGuideValueAtDateSync::IndexOfDay(TDateTime day) { QUOVIX_LOCKED(TTVGuideValueAtDate::IndexOfDay(day)); }
bool TTVGuideValueAtDateSync::Contains(std::string_view value, TDateTime day) {
  QUOVIX_LOCKED(TTVGuideValueAtDate::Contains(value, day));
}
void TTVGuideValueAtDateSync::Remove(std::string_view value, TDateTime day) {
  QUOVIX_LOCKED(TTVGuideValueAtDate::Remove(value, day));
}
int TTVGuideValueAtDateSync::TotalCount() { QUOVIX_LOCKED(TTVGuideValueAtDate::TotalCount()); }
std::vector<std::string> TTVGuideValueAtDateSync::ValuesFor(TDateTime day) {
  QUOVIX_LOCKED(TTVGuideValueAtDate::ValuesFor(day));
}
void TTVGuideValueAtDateSync::Add(std::string_view value, TDateTime day) {
  QUOVIX_LOCKED(TTVGuideValueAtDate::Add(value, day));
}
void TTVGuideValueAtDateSync::AddStrings(const std::vector<std::string>& values, TDateTime day) {
  QUOVIX_LOCKED(TTVGuideValueAtDate::AddStrings(values, day));
}
// Takes no lock: it reads only FDuplicates, which no method here changes after construction.
std::unique_ptr<TTVGuideValueAtDate> TTVGuideValueAtDateSync::MakeEmpty() const {
  return std::make_unique<TTVGuideValueAtDateSync>(FDuplicates);
}
