#include "lists/HashedStringList.h"

#include <gtest/gtest.h>

TEST(HashedStringListCase, InsensitiveModeFindsAnyCaseAndKeepsTheFirstSpelling) {
  THashedStringListWithOutSorting list(TDuplicates::dupIgnore, TStringCase::Insensitive);
  EXPECT_EQ(list.Add("Spielfilme"), 0);
  EXPECT_EQ(list.Add("SPIELFILME"), 1);  // ignored: the count comes back
  EXPECT_EQ(list.Add("Über uns"), 1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0], "Spielfilme");
  struct Case { const char* text; int index; } cases[] = {
      {"spielfilme", 0}, {"sPiElFiLmE", 0}, {"über uns", 1}, {"ÜBER UNS", 1}, {"Spielfilm", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(list.IndexOf(c.text), c.index) << c.text;
}

TEST(HashedStringListCase, SensitiveModeStaysExactAndDeleteRehashes) {
  THashedStringListWithOutSorting list;
  list.Add("ARD");
  list.Add("ZDF");
  EXPECT_EQ(list.IndexOf("ard"), -1);
  list.Delete(0);
  EXPECT_EQ(list.IndexOf("ZDF"), 0);
  THashedStringListWithOutSorting folded(TDuplicates::dupIgnore, TStringCase::Insensitive);
  folded.Assign(list);
  EXPECT_EQ(folded.IndexOf("zdf"), 0);
  EXPECT_EQ(folded.CaseMode(), TStringCase::Insensitive);
}

TEST(HashedStringListCase, DeleteKeepsEveryLookUpOfTheRest) {
  // Each case deletes one index from "A B A C B" (duplicates accepted, case
  // folded) and expects the first index of each key afterwards.
  struct Case { int deleted; int a, b, c; } cases[] = {
      {0, 1, 0, 2}, {1, 0, 3, 2}, {2, 0, 1, 2}, {3, 0, 1, -1}, {4, 0, 1, 3}};
  for (const auto& c : cases) {
    THashedStringListWithOutSorting list(TDuplicates::dupAccept, TStringCase::Insensitive);
    for (const char* s : {"A", "B", "a", "C", "b"}) list.Add(s);
    list.Delete(c.deleted);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.IndexOf("a"), c.a) << c.deleted;
    EXPECT_EQ(list.IndexOf("B"), c.b) << c.deleted;
    EXPECT_EQ(list.IndexOf("c"), c.c) << c.deleted;
  }
  THashedStringListWithOutSorting single;
  single.Add("ARD");
  single.Delete(0);
  EXPECT_EQ(single.IndexOf("ARD"), -1);
  EXPECT_EQ(single.Add("ARD"), 0);
}
