// The channel tree's operations on the user's channel data.
#include <gtest/gtest.h>

#include "display/sidebar/ChannelTreeOps.h"

namespace {

// The favourites category already exists in the data and is only looked up. News (ID 1) holds four
// active channels, and Sport (ID 2) holds DSF.
struct TreeFixture : ::testing::Test {
  TTVGuideChannelData data;
  TRecTVGuideChannelCategory* fav = nullptr;
  TRecTVGuideChannelCategory* news = nullptr;
  TRecTVGuideChannelCategory* sport = nullptr;

  // NAME is the ID plus " Name", which the question and caption texts below rely on.
  static TRecTVGuideChannel* Add(TRecTVGuideChannelCategory& c, const std::string& id, bool active = true) {
    TRecTVGuideChannel* ch = c.channels.Add();
    ch->ID = id;
    ch->NAME = id + " Name";
    ch->ACTIVE = active;
    return ch;
  }
  TRecTVGuideChannelCategory* Category(int32_t id, const std::string& name) {
    TRecTVGuideChannelCategory* c = data.Root().Add();
    c->ID = id;
    c->NAME = name;
    return c;
  }
  void SetUp() override {
    fav = data.FindCategory(kFavouritesCategoryID);
    news = Category(1, "Nachrichten");
    for (const char* id : {"ARD", "ZDF", "NTV", "N24"}) Add(*news, id);
    sport = Category(2, "Sport");
    Add(*sport, "DSF");
  }
  // IDs joined by commas in list order.
  static std::string Ids(const TRecTVGuideChannelCategory& c) {
    std::string s;
    for (const TRecTVGuideChannel* ch : c.channels) s += (s.empty() ? "" : ",") + ch->ID;
    return s;
  }
};

}  // namespace

TEST_F(TreeFixture, ShownChannelsInCategoryOrderActiveOnly) {
  THashedStringListWithOutSorting shown;
  // Item 1 is ZDF. The shown list is the category order after the move, limited to active
  // channels.
  news->channels.Items(1)->ACTIVE = false;
  MoveChannelBefore(*news, "N24", "ARD");
  RebuildShownChannels(*news, shown);
  EXPECT_EQ(shown.Strings(), (std::vector<std::string>{"N24", "ARD", "NTV"}));
  // Rebuilding replaces the earlier list rather than adding to it.
  RebuildShownChannels(*sport, shown);
  EXPECT_EQ(shown.Strings(), (std::vector<std::string>{"DSF"}));
}

TEST_F(TreeFixture, CheckStatesOfCategories) {
  EXPECT_EQ(CategoryCheckState(*news), TTreeCheck::Checked);
  news->channels.Items(0)->ACTIVE = false;
  EXPECT_EQ(CategoryCheckState(*news), TTreeCheck::Partial);
  SetCategoryChecked(*news, false);
  EXPECT_EQ(CategoryCheckState(*news), TTreeCheck::Unchecked);
  EXPECT_EQ(CategoryCheckState(*fav), TTreeCheck::Unchecked);  // no channels
  // A sub-category counts for its parent.
  TRecTVGuideChannelCategory* sub = sport->categories.Add();
  sub->ID = 3;
  Add(*sub, "EURO", false);
  // The sub-category's inactive channel makes Sport partial even though DSF is on.
  EXPECT_EQ(CategoryCheckState(*sport), TTreeCheck::Partial);
  SetCategoryChecked(*sport, true);
  EXPECT_TRUE(sub->channels.Items(0)->ACTIVE);
  // News is all off, so only DSF and EURO count: 2.
  EXPECT_EQ(CheckedChannelCount(data), 2);
  // Each channel flips: four news channels on, and DSF and EURO off, giving 4. Checking all then
  // gives 4 + 2 = 6.
  ToggleAllChannels(data);
  EXPECT_EQ(CheckedChannelCount(data), 4);
  CheckAllChannels(data);
  EXPECT_EQ(CheckedChannelCount(data), 6);
  UncheckAllChannels(data);
  EXPECT_EQ(CheckedChannelCount(data), 0);
}

TEST_F(TreeFixture, SelectionFallback) {
  // The first ID is used when it exists. An unknown one falls back to the second ID, category 1.
  EXPECT_EQ(ChooseSelectedCategory(data, 2, 1), sport);
  EXPECT_EQ(ChooseSelectedCategory(data, 99, 1), news);
  // Neither the previous nor the stored one: the first with channels (the
  // favourites are empty).
  EXPECT_EQ(ChooseSelectedCategory(data, 99, -999999999), news);
  TTVGuideChannelData empty;
  // With no categories there is nothing to choose.
  EXPECT_EQ(ChooseSelectedCategory(empty, 0, 0), nullptr);
}

TEST_F(TreeFixture, MovesAtTheEnds) {
  const struct {
    const char* id;
    bool up;
    bool moved;
    const char* order;
  } cases[] = {
      {"ARD", true, false, "ARD,ZDF,NTV,N24"},
      {"N24", false, false, "ARD,ZDF,NTV,N24"},
      {"ARD", false, true, "ZDF,ARD,NTV,N24"},
      {"N24", true, true, "ZDF,ARD,N24,NTV"},
      {"XXX", true, false, "ZDF,ARD,N24,NTV"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MoveChannel(*news, c.id, c.up), c.moved) << c.id;
    EXPECT_EQ(Ids(*news), c.order) << c.id;
  }
  // An empty target moves the channel to the end.
  EXPECT_TRUE(MoveChannelBefore(*news, "ZDF", ""));
  EXPECT_EQ(Ids(*news), "ARD,N24,NTV,ZDF");
  EXPECT_TRUE(MoveChannelBefore(*news, "ARD", "ZDF"));
  EXPECT_EQ(Ids(*news), "N24,NTV,ARD,ZDF");
}

// Per the calls, the drop holds the source category, the channel IDs, the target category, the
// target channel and an after-flag.
TEST_F(TreeFixture, DropsRefusedAllowedAndIntoFavourites) {
  // Another category's channel into a normal category: refused.
  EXPECT_FALSE(DropChannels(data, {2, {"DSF"}, 1, "ARD", false}));
  EXPECT_EQ(Ids(*news), "ARD,ZDF,NTV,N24");
  // Within the category, before and after.
  EXPECT_TRUE(DropChannels(data, {1, {"N24", "NTV"}, 1, "ARD", false}));
  EXPECT_EQ(Ids(*news), "N24,NTV,ARD,ZDF");
  // true places the channel after ZDF.
  EXPECT_TRUE(DropChannels(data, {1, {"N24"}, 1, "ZDF", true}));
  EXPECT_EQ(Ids(*news), "NTV,ARD,ZDF,N24");
  // Into the favourites: copied, checked; the source keeps its channel.
  news->channels.Items(0)->ACTIVE = false;
  EXPECT_TRUE(DropChannels(data, {1, {"NTV"}, kFavouritesCategoryID, "", false}));
  EXPECT_TRUE(DropChannels(data, {2, {"DSF"}, kFavouritesCategoryID, "NTV", false}));
  EXPECT_EQ(Ids(*fav), "DSF,NTV");
  EXPECT_TRUE(fav->channels.Items(1)->ACTIVE);
  EXPECT_EQ(Ids(*news), "NTV,ARD,ZDF,N24");
  // The favourite is a separate object, not the News entry.
  EXPECT_NE(fav->channels.Items(1), news->channels.Items(0));
  // Already there: only moved.
  EXPECT_TRUE(DropChannels(data, {1, {"NTV"}, kFavouritesCategoryID, "DSF", false}));
  EXPECT_EQ(Ids(*fav), "NTV,DSF");
  // Unknown channel or category: refused.
  EXPECT_FALSE(DropChannels(data, {1, {"XXX"}, 1, "", false}));
  EXPECT_FALSE(DropChannels(data, {7, {"ARD"}, 1, "", false}));
}

TEST_F(TreeFixture, DeletingTheLastChannel) {
  // The question warns about losing the category only for its last channel.
  EXPECT_EQ(DeleteChannelQuestion(*sport, *sport->channels.Items(0)),
            "Soll der Sender \"DSF Name\" wirklich aus der Kategorie \"Sport\" gelöscht werden?\nHinweis:\r\nDies ist der "
            "letzte Sender in dieser Kategorie. Wenn er gelöscht wird,\r\nwird die Kategorie automatisch ebenfalls "
            "gelöscht.");
  EXPECT_EQ(DeleteChannelQuestion(*news, *news->channels.Items(0)),
            "Soll der Sender \"ARD Name\" wirklich aus der Kategorie \"Nachrichten\" gelöscht werden?");
  // Per these calls, the result says whether the category was removed. Removing ARD from News
  // returns false although ARD is gone.
  EXPECT_TRUE(DeleteChannel(data, 2, "DSF"));
  EXPECT_EQ(data.FindCategory(2), nullptr);
  EXPECT_FALSE(DeleteChannel(data, 1, "ARD"));
  EXPECT_EQ(Ids(*news), "ZDF,NTV,N24");

  EXPECT_TRUE(AddToFavourites(data, *news->channels.Items(0)));
  // A second add is refused, so favourites hold no duplicates.
  EXPECT_FALSE(AddToFavourites(data, *news->channels.Items(0)));
  EXPECT_EQ(DeleteChannelQuestion(*fav, *fav->channels.Items(0)),
            "Soll der Sender \"ZDF Name\" wirklich aus den Lieblingssendern gelöscht werden?");
  // The favourites category survives losing its last channel.
  EXPECT_FALSE(DeleteChannel(data, kFavouritesCategoryID, "ZDF"));
  EXPECT_NE(data.FindCategory(kFavouritesCategoryID), nullptr);
  EXPECT_EQ(fav->channels.Count(), 0);
  EXPECT_FALSE(DeleteChannel(data, 1, "XXX"));
}

TEST_F(TreeFixture, CategoryHints) {
  // Marks every channel except ZDF and NTV as having no programme data.
  auto noData = [](const std::string& id) { return id != "ZDF" && id != "NTV"; };
  const struct {
    int channels, inactive;
    bool editMode;
    const char* hint;
  } cases[] = {
      {0, 0, false, "Kategorie enthält keine Sender"},
      {1, 0, true, "Kategorie enthält 1 Sender"},
      {1, 1, true, "Kategorie enthält 1 Sender\n1 Sender wird nicht angezeigt"},
      {4, 2, true, "Kategorie enthält 4 Sender\n2 Sender werden nicht angezeigt"},
      {4, 0, false, "Kategorie enthält 4 Sender\nFür 2 Sender liegen keine Programmdaten vor"},
  };
  for (const auto& c : cases) {
    TRecTVGuideChannelCategory cat;
    const char* ids[] = {"ARD", "ZDF", "NTV", "N24"};
    // The first `inactive` channels are added unchecked.
    for (int i = 0; i < c.channels; ++i) Add(cat, ids[i], i >= c.inactive);
    EXPECT_EQ(CategoryHint(cat, c.editMode, noData), c.hint) << c.channels;
  }
}

TEST_F(TreeFixture, PopupCaptions) {
  // The "&" in the category name is doubled in every caption.
  news->NAME = "Film & Serie";
  const auto c = ChannelPopupCaptions(news, news->channels.Items(0));
  EXPECT_EQ(c.Favourite, "\"ARD Name\" zu Lieblingssendern hinzufügen");
  EXPECT_EQ(c.MoveUp, "\"ARD Name\" in Kategorie \"Film && Serie\" nach oben verschieben");
  EXPECT_EQ(c.MoveDown, "\"ARD Name\" in Kategorie \"Film && Serie\" nach unten verschieben");
  EXPECT_TRUE(c.FavouriteEnabled);
  // ARD is first in its category, so it cannot move up.
  EXPECT_FALSE(c.MoveUpEnabled);
  EXPECT_TRUE(c.MoveDownEnabled);
  AddToFavourites(data, *sport->channels.Items(0));
  EXPECT_EQ(ChannelPopupCaptions(fav, fav->channels.Items(0)).Favourite, "\"DSF Name\" aus Lieblingssendern entfernen");
  // Without a channel the captions fall back to generic text and every action is disabled.
  const auto none = ChannelPopupCaptions(news, nullptr);
  EXPECT_EQ(none.MoveUp, "Sender in Kategorie \"Film && Serie\" nach oben verschieben");
  EXPECT_FALSE(none.FavouriteEnabled || none.MoveUpEnabled || none.MoveDownEnabled);
}
