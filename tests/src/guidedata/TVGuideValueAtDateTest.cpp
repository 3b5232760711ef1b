/*
 * Tests the string list that keeps insertion order under three duplicate policies, and the map
 * from whole days to such lists in its plain and synchronised forms. The map tests show that a day
 * is keyed by its date alone, that days keep the order of their first use, and that reading a
 * missing day through ValuesFor creates it empty until RemoveEmptyDays drops it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "guidedata/TVGuideValueAtDate.h"

namespace {

TEST(HashedStringList, DuplicatePolicies) {
  THashedStringListWithOutSorting ignore(TDuplicates::dupIgnore);
  EXPECT_EQ(ignore.Add("b"), 0);
  EXPECT_EQ(ignore.Add("a"), 1);
  EXPECT_EQ(ignore.Add("b"), 2);  // nothing added, the count returned
  EXPECT_EQ(ignore.Strings(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(ignore.IndexOf("B"), -1);  // exact letters

  THashedStringListWithOutSorting accept(TDuplicates::dupAccept);
  accept.Add("x");
  accept.Add("x");
  EXPECT_EQ(accept.Count(), 2);
  // After deleting the first of two equal entries, the lookup finds the second one, now at index
  // 0, so the hash index follows deletions.
  accept.Delete(0);
  EXPECT_EQ(accept.IndexOf("x"), 0);

  THashedStringListWithOutSorting error(TDuplicates::dupError);
  error.Add("x");
  try {
    error.Add("x");
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_STREQ(e.what(), "In der Stringliste sind Duplikate nicht erlaubt");
  }
}

TEST(TVGuideValueAtDate, DaysInOrderOfFirstUseByWholeDay) {
  TTVGuideValueAtDate map(TDuplicates::dupIgnore);
  const TDateTime d2 = EncodeDate(2026, 3, 2), d1 = EncodeDate(2026, 3, 1);
  map.Add("ARD.dat", d2 + 0.75);
  map.Add("ZDF.dat", d1);
  // The same name on d2 at another time of day lands in the existing day and is ignored under
  // dupIgnore, which is why TotalCount is 3 below.
  map.Add("ARD.dat", d2);
  map.AddStrings({"3sat.dat", "ZDF.dat"}, d1 + 0.1);
  EXPECT_EQ(map.DayCount(), 2);
  // d2 was used first, so it sits at index 0 although it is the later date.
  EXPECT_EQ(map.DayAt(0), d2);
  EXPECT_EQ(map.ValuesAt(1), (std::vector<std::string>{"ZDF.dat", "3sat.dat"}));
  EXPECT_EQ(map.FirstValueAt(1), "ZDF.dat");
  EXPECT_EQ(map.TotalCount(), 3);
  EXPECT_TRUE(map.Contains("ARD.dat", d2 + 0.2));
  EXPECT_FALSE(map.Contains("ARD.dat", d1));
  EXPECT_TRUE(map.ValuesFor(EncodeDate(2026, 3, 9)).empty());  // created empty
  EXPECT_EQ(map.DayCount(), 3);
  map.Remove("ARD.dat", d2);
  map.RemoveEmptyDays();
  EXPECT_EQ(map.DayCount(), 1);
  EXPECT_EQ(map.IndexOfDay(d1), 0);

  auto clone = map.Clone();
  map.Clear();
  EXPECT_EQ(clone->TotalCount(), 2);
  EXPECT_EQ(clone->Duplicates(), TDuplicates::dupIgnore);
  // AssignValuesAt follows the clone's dupIgnore policy, so the repeated "a" is dropped.
  clone->AssignValuesAt(0, {"a", "a", "b"});
  EXPECT_EQ(clone->ValuesAt(0), (std::vector<std::string>{"a", "b"}));
}

TEST(TVGuideValueAtDate, SyncFormIsSharedBetweenThreads) {
  TTVGuideValueAtDateSync map(TDuplicates::dupAccept);
  auto work = [&](int base) {
    for (int i = 0; i < 500; ++i) map.Add(std::to_string(base + i), 46000 + (i % 3));
  };
  // Two threads add 500 distinct names each, spread over three consecutive day numbers; a total of
  // 1000 shows that no add was lost.
  std::thread a(work, 0), b(work, 10000);
  a.join();
  b.join();
  EXPECT_EQ(map.TotalCount(), 1000);
  EXPECT_EQ(map.DayCount(), 3);
  // Clone keeps the synchronised type rather than returning the plain map.
  EXPECT_NE(dynamic_cast<TTVGuideValueAtDateSync*>(map.Clone().get()), nullptr);
}

}  // namespace
