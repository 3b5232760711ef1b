#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

#include "lists/LstBase.h"

namespace {
// Records how often each item was freed.
struct TItem {
  static std::map<int, int>& Freed() {
    static std::map<int, int> m;
    return m;
  }
  explicit TItem(int i = 0) : id(i) {}
  ~TItem() { ++Freed()[id]; }
  int id;
};

class TLstItem : public TLstOf<TItem> {
 public:
  using TLstOf<TItem>::TLstOf;
};

std::vector<int> Ids(const TLstOf<TItem>& l) {
  std::vector<int> ids;
  for (const TItem* item : l) ids.push_back(item->id);
  return ids;
}

void Fill(TLstOf<TItem>& l, int n) {
  for (int i = 1; i <= n; ++i) l.Add(new TItem(i));
}
}  // namespace

class LstBaseTest : public ::testing::Test {
 protected:
  void SetUp() override { TItem::Freed().clear(); }
  static int FreedCount(int id) { return TItem::Freed().count(id) ? TItem::Freed()[id] : 0; }
};

TEST_F(LstBaseTest, MoveAndItsBounds) {
  const struct {
    int from, to;
    std::vector<int> ids;
  } cases[] = {{0, -1, {2, 3, 1}}, {0, 2, {2, 3, 1}}, {2, 0, {3, 1, 2}}, {1, 1, {1, 2, 3}}, {2, -1, {1, 2, 3}}, {1, 0, {2, 1, 3}}};
  for (const auto& c : cases) {
    TLstItem l;
    Fill(l, 3);
    l.Move(c.from, c.to);
    EXPECT_EQ(Ids(l), c.ids) << c.from << "->" << c.to;
  }
  const struct {
    int from, to;
  } bad[] = {{3, 0}, {-1, 0}, {0, 3}, {0, -2}};
  for (const auto& b : bad) {
    TLstItem l;
    Fill(l, 3);
    EXPECT_THROW(l.Move(b.from, b.to), EListError) << b.from << "->" << b.to;
    EXPECT_EQ(Ids(l), (std::vector<int>{1, 2, 3}));
  }
}

TEST_F(LstBaseTest, OwnedItemsAreFreedExactlyOnce) {
  TItem* kept = nullptr;
  {
    TLstItem l(true);
    Fill(l, 5);
    l.Reverse();  // still owned afterwards
    EXPECT_EQ(Ids(l), (std::vector<int>{5, 4, 3, 2, 1}));
    l.Sort([](const TItem& a, const TItem& b) { return a.id % 2 < b.id % 2; });  // stable
    EXPECT_EQ(Ids(l), (std::vector<int>{4, 2, 5, 3, 1}));
    l.Reverse();
    l.Move(0, -1);
    l.Move(0, -1);
    EXPECT_EQ(Ids(l), (std::vector<int>{5, 2, 4, 1, 3}));
    l.Sort([](const TItem& a, const TItem& b) { return a.id > b.id; });
    l.Delete(0);
    EXPECT_EQ(FreedCount(5), 1);
    kept = l.Extract(0);
    EXPECT_EQ(kept->id, 4);
    TItem* three = l.Items(0);
    EXPECT_EQ(l.ExtractObject(three), three);
    EXPECT_EQ(l.ExtractObject(three), nullptr);
    delete three;
    EXPECT_EQ(l.Count(), 2);
  }
  EXPECT_EQ(TItem::Freed(), (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {5, 1}}));
  EXPECT_EQ(FreedCount(4), 0);
  delete kept;
}

TEST_F(LstBaseTest, ClearWithoutFreeingAndNonOwningLists) {
  std::vector<std::unique_ptr<TItem>> owners;
  for (int i = 1; i <= 3; ++i) owners.push_back(std::make_unique<TItem>(i));
  {
    TLstItem owning(true);
    for (auto& o : owners) owning.Add(o.get());
    owning.ClearWithoutFreeing();
    EXPECT_EQ(owning.Count(), 0);
    TLstItem plain(false);
    for (auto& o : owners) plain.Add(o.get());
    plain.Delete(1);
    plain.Clear();
    plain.Add(owners[0].get());
  }
  EXPECT_TRUE(TItem::Freed().empty());
  owners.clear();
  EXPECT_EQ(TItem::Freed().size(), 3u);
}

TEST_F(LstBaseTest, AddNewItemIndexOfAndBadIndexes) {
  TLstItem l;
  TItem* fresh = l.Add();
  EXPECT_EQ(fresh->id, 0);
  TItem* twin = l.Add(std::make_unique<TItem>(0));
  EXPECT_EQ(l.IndexOf(twin), 1);  // by identity, not value
  TItem stranger(0);
  EXPECT_EQ(l.IndexOf(&stranger), -1);
  EXPECT_EQ(l.First(), fresh);
  EXPECT_EQ(l.Last(), twin);
  for (int bad : {-1, 2, 100}) {
    EXPECT_THROW(l.Items(bad), EListError) << bad;
    EXPECT_THROW(l.Delete(bad), std::out_of_range) << bad;
    EXPECT_THROW(l.Extract(bad), EListError) << bad;
  }
  EXPECT_THROW(l.Insert(5, new TItem(9)), EListError);
  EXPECT_EQ(FreedCount(9), 1);  // an owning list frees an item it could not take
  EXPECT_EQ(l.Count(), 2);
}

TEST_F(LstBaseTest, ClearFreesAfterEmptying) {
  struct TWatcher {
    TLstOf<TWatcher>* list = nullptr;
    int* seenCount = nullptr;
    ~TWatcher() { *seenCount = list->Count(); }
  };
  int seen = -1;
  TLstOf<TWatcher> l;
  l.Add()->list = &l;
  l.Items(0)->seenCount = &seen;
  l.Clear();
  EXPECT_EQ(seen, 0);
}

TEST_F(LstBaseTest, ThreadedLockIsReentrantAndGuarded) {
  TThreadedLstOf<TItem> l;
  l.Add(new TItem(1));
  l.Add(new TItem(2));
  TLstOf<TItem>& inner = l.Lock();
  EXPECT_EQ(l.LockDepth(), 1);
  EXPECT_EQ(l.Count(), 2);  // single operations inside Lock do not deadlock
  l.Delete(0);
  EXPECT_EQ(inner.Items(0)->id, 2);
  EXPECT_EQ(l.IndexOf(inner.Items(0)), 0);
  l.Unlock();
  EXPECT_EQ(l.LockDepth(), 0);
  EXPECT_THROW(l.Unlock(), EListError);
  EXPECT_EQ(FreedCount(1), 1);

  try {
    auto g = l.Guard();
    EXPECT_EQ(l.LockDepth(), 1);
    g->Items(5);
  } catch (const EListError&) {
  }
  EXPECT_EQ(l.LockDepth(), 0);  // the guard let go despite the exception

  std::thread other([&] {
    EXPECT_THROW(l.Unlock(), EListError);  // not this thread's lock
    auto g = l.Guard();
    g->Add(new TItem(3));
  });
  other.join();
  EXPECT_EQ(l.Count(), 2);
  l.Clear();
  EXPECT_EQ(FreedCount(2), 1);
  EXPECT_EQ(FreedCount(3), 1);
}

TEST_F(LstBaseTest, ThreadedAddsFromManyThreads) {
  {
    TThreadedLstOf<TItem> l;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&l, t] {
        for (int i = 0; i < 500; ++i) l.Add(new TItem(t * 1000 + i));
      });
    for (auto& th : threads) th.join();
    EXPECT_EQ(l.Count(), 2000);
  }
  EXPECT_EQ(TItem::Freed().size(), 2000u);
  for (const auto& [id, n] : TItem::Freed()) EXPECT_EQ(n, 1) << id;
}
