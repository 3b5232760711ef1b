// The handler's windows under the offscreen platform.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QTreeWidget>

#include "DialogTVGuideChannels.h"
#include "PoolTestSupport.h"

namespace {

QApplication& QtApp() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

TEST(AvailableChannelsDialog, GroupsByCategoryAndWritesTheTicks) {
  QtApp();
  TTVGuideChannelData available;
  AddCategory(available, 1, {"ARD", "Z&F"});
  AddCategory(available, 2, {"SPORT1", "ARD"});
  available.SetAllActive(false);
  TfrmTVGuideAvailableChannels dialog(available);
  EXPECT_EQ(dialog.windowTitle(), "Verfügbare Sender");
  QTreeWidget* tree = dialog.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "Kategorie 1");
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), "Z&F TV");

  // Ticking a category ticks its channels; a channel in two categories counts once.
  tree->topLevelItem(1)->setCheckState(0, Qt::Checked);
  dialog.Apply();
  TLstTVGuideChannel active(false);
  available.ActiveChannelsInto(active, true);
  std::vector<std::string> ids;
  for (int i = 0; i < active.Count(); ++i) ids.push_back(active.Items(i)->ID);
  EXPECT_EQ(ids, (std::vector<std::string>{"ARD", "SPORT1"}));

  dialog.SetChecked("ARD", false);
  dialog.Apply();
  EXPECT_FALSE(available.FindChannel("ARD")->ACTIVE);
  EXPECT_TRUE(available.FindChannel("SPORT1")->ACTIVE);
}

}  // namespace
