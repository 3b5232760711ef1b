#include <gtest/gtest.h>

#include <string>

#include "guidedata/TVGuideChannelDataFile.h"

// Found by the channel list fuzzer's reasoning: categories nest in the file,
// and a hostile file nests them deep enough to exhaust the stack of every
// recursive walk over the tree.
TEST(GuideDataReadersHostileInput, DeeplyNestedCategoriesAreAnError) {
  std::string text = "<ROOT>";
  for (int i = 0; i < 100000; ++i) text += "<CATEGORYLIST><CATEGORY><ID>" + std::to_string(i + 1) + "</ID>";
  TTVGuideChannelData data;
  TTVGuideChannelDataFastLoader loader;
  EXPECT_THROW(loader.LoadFromStream(text, false, "", data), ETVGuideChannelDataError);

  // Nesting as deep as any real tree still reads.
  std::string ok = "<ROOT>";
  for (int i = 0; i < kMaxChannelCategoryDepth; ++i) ok += "<CATEGORYLIST><CATEGORY><ID>" + std::to_string(i + 1) + "</ID>";
  loader.LoadFromStream(ok, false, "", data);
  int depth = 0;
  for (const TLstTVGuideChannelCategory* list = &data.Root(); list->Count() > 0;
       list = &list->Items(list->Count() - 1)->categories)
    ++depth;
  EXPECT_EQ(depth, kMaxChannelCategoryDepth);
}
