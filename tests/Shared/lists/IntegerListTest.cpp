#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "lists/IntegerList.h"

namespace {
std::vector<int32_t> Values(const TIntegerList& l) {
  std::vector<int32_t> v;
  for (int i = 0; i < l.Count(); ++i) v.push_back(l.Items(i));
  return v;
}
}  // namespace

TEST(IntegerList, RemoveTakesEveryEqualValue) {
  const struct {
    std::vector<int32_t> values;
    int32_t remove;
    int removed;
    std::vector<int32_t> left;
  } cases[] = {
      {{5, 7, 5}, 5, 2, {7}},
      {{5, 7, 5}, 7, 1, {5, 5}},
      {{5, 7, 5}, 6, 0, {5, 7, 5}},
      {{}, 1, 0, {}},
      {{-1, -1, -1}, -1, 3, {}},
  };
  for (const auto& c : cases) {
    TIntegerList l;
    for (int32_t v : c.values) l.Add(v);
    EXPECT_EQ(l.Remove(c.remove), c.removed);
    EXPECT_EQ(Values(l), c.left);
  }
}

TEST(IntegerList, IndexOfObjectsAndBadIndexes) {
  int a = 0, b = 0;
  TIntegerList l;
  l.AddObject(4, &a);
  l.AddObject(9, &b);
  l.AddObject(9, &a);
  l.Add(INT32_MIN);
  EXPECT_EQ(l.IndexOf(9), 1);  // the first of equal values
  EXPECT_EQ(l.Objects(1), &b);
  EXPECT_EQ(l.Objects(3), nullptr);
  EXPECT_EQ(l.IndexOf(INT32_MIN), 3);
  EXPECT_EQ(l.IndexOf(5), -1);
  for (int bad : {-1, 4}) {
    EXPECT_THROW(l.Items(bad), EListError);
    EXPECT_THROW(l.Objects(bad), EListError);
    EXPECT_THROW(l.Delete(bad), std::out_of_range);
  }
  l.Delete(0);
  EXPECT_EQ(Values(l), (std::vector<int32_t>{9, 9, INT32_MIN}));
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
}

TEST(IntegerList, SortCarriesObjectsAlong) {
  int o[5] = {};
  const int32_t values[] = {3, INT32_MAX, -2, 3, 0};
  for (bool ascending : {true, false}) {
    TIntegerList l;
    for (int i = 0; i < 5; ++i) l.AddObject(values[i], &o[i]);
    l.Sort(ascending);
    const std::vector<int32_t> expected = ascending ? std::vector<int32_t>{-2, 0, 3, 3, INT32_MAX}
                                                    : std::vector<int32_t>{INT32_MAX, 3, 3, 0, -2};
    EXPECT_EQ(Values(l), expected);
    const int firstThree = ascending ? 2 : 1;
    EXPECT_EQ(l.Objects(firstThree), &o[0]);  // equal values keep their order
    EXPECT_EQ(l.Objects(firstThree + 1), &o[3]);
    EXPECT_EQ(l.Objects(ascending ? 0 : 4), &o[2]);
  }
}
