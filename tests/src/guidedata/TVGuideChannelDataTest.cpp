/*
 * Tests the channel tree: a root list of categories, each holding channels and nested categories,
 * with a built-in favourites category of ID -4711. Trees are built with the helpers, written to
 * text with the fast saver and read back with the fast loader, so layout tests can compare exact
 * text. Further tests cover merging, reordering and updating one tree from another, queries across
 * all levels, stable sorting, the encrypted file with its kept old version, and the parser that
 * turns the server's channel list document into a tree.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/FileUtils.h"
#include "crypt/KryptErrors.h"
#include "crypt/KryptSettings.h"
#include "guidedata/TVGuideChannelData.h"
#include "guidedata/TVGuideChannelDataFile.h"
#include "guidedata/TVGuideParserChannelList.h"
#include "logging/Logging.h"
#include "xml/XmlDom.h"

namespace {

// Appends a category to the given list and returns it; the list keeps ownership, so the pointer
// stays valid only while the list holds it.
TRecTVGuideChannelCategory* AddCategory(TLstTVGuideChannelCategory& list, int32_t id, const std::string& name,
                                        int32_t index = 0) {
  TRecTVGuideChannelCategory* c = list.Add();
  c->ID = id;
  c->NAME = name;
  c->INDEX = index;
  return c;
}

// Appends a channel to the category's channel list; active defaults to true, so only inactive
// channels need the last argument.
TRecTVGuideChannel* AddChannel(TRecTVGuideChannelCategory* c, const std::string& id, const std::string& name = "",
                               int32_t index = 0, bool active = true) {
  TRecTVGuideChannel* ch = c->channels.Add();
  ch->ID = id;
  ch->NAME = name;
  ch->INDEX = index;
  ch->ACTIVE = active;
  return ch;
}

// Saves without protection and an empty pass phrase, giving the plain text the layout tests
// compare.
std::string Plain(const TTVGuideChannelData& data) {
  TTVGuideChannelDataFastSaver saver;
  return saver.SaveToString(false, "", data);
}

// Loads without protection; the pass phrase is then not used to decrypt, so its value here does
// not matter for the result.
void LoadPlain(const std::string& text, TTVGuideChannelData& data) {
  TTVGuideChannelDataFastLoader loader;
  loader.LoadFromStream(text, false, " ", data);
}

TEST(TVGuideChannelData, StartsWithTheFavouritesCategoryOnly) {
  TTVGuideChannelData data;
  // A fresh tree already holds the favourites category, so every count in these tests includes it.
  ASSERT_EQ(data.Root().Count(), 1);
  EXPECT_EQ(data.Root().Items(0)->ID, -4711);
  EXPECT_EQ(data.Root().Items(0)->NAME, "Meine Lieblingssender");
  EXPECT_EQ(data.Root().Items(0)->channels.Count(), 0);
  AddCategory(data.Root(), 1, "Sport");
  // Reset drops the added category and brings back only the favourites one.
  data.Reset();
  EXPECT_EQ(data.Root().Count(), 1);
}

// Expected layout: CRLF line ends, two spaces per level, and EXPANDED, INDEX and ACTIVE written
// only when they differ from their defaults. The nested category with ID 0 and an empty name shows
// up as an empty CATEGORY element.
TEST(TVGuideChannelDataFile, WritesTheLayout) {
  TTVGuideChannelData data;
  data.Root().Items(0)->EXPANDED = false;
  AddChannel(data.Root().Items(0), "ARD", "Das Erste", 2);
  TRecTVGuideChannelCategory* c = AddCategory(data.Root(), 3, "Öffentlich & <Recht>", 1);
  AddChannel(c, "ZDF", "", 0, false);
  AddCategory(c->categories, 0, "");
  EXPECT_EQ(Plain(data),
            "<ROOT>\r\n"
            "  <CATEGORYLIST>\r\n"
            "    <CATEGORY>\r\n"
            "      <ID>-4711</ID>\r\n"
            "      <NAME>Meine Lieblingssender</NAME>\r\n"
            "      <EXPANDED>False</EXPANDED>\r\n"
            "      <CHANNELLIST>\r\n"
            "        <CHANNEL>\r\n"
            "          <ID>ARD</ID>\r\n"
            "          <NAME>Das Erste</NAME>\r\n"
            "          <INDEX>2</INDEX>\r\n"
            "        </CHANNEL>\r\n"
            "      </CHANNELLIST>\r\n"
            "    </CATEGORY>\r\n"
            "    <CATEGORY>\r\n"
            "      <ID>3</ID>\r\n"
            "      <NAME>\xC3\x96" "ffentlich &amp; &lt;Recht&gt;</NAME>\r\n"
            "      <INDEX>1</INDEX>\r\n"
            "      <CHANNELLIST>\r\n"
            "        <CHANNEL>\r\n"
            "          <ID>ZDF</ID>\r\n"
            "          <NAME>ZDF</NAME>\r\n"
            "          <ACTIVE>False</ACTIVE>\r\n"
            "        </CHANNEL>\r\n"
            "      </CHANNELLIST>\r\n"
            "      <CATEGORYLIST>\r\n"
            "        <CATEGORY>\r\n"
            "        </CATEGORY>\r\n"
            "      </CATEGORYLIST>\r\n"
            "    </CATEGORY>\r\n"
            "  </CATEGORYLIST>\r\n"
            "</ROOT>\r\n");

  // Back from the text: the blank NAME comes back as the ID.
  TTVGuideChannelData back;
  // Saving the loaded tree again must give the same text, so load and save are inverse for this
  // layout.
  LoadPlain(Plain(data), back);
  EXPECT_EQ(Plain(back), Plain(data));
  EXPECT_EQ(back.FindChannel("ZDF")->NAME, "ZDF");
  // Lookup by channel ID ignores case.
  EXPECT_FALSE(back.FindChannel("zdf")->ACTIVE);
  // The escaped ampersand and angle brackets are turned back into plain characters.
  EXPECT_EQ(back.FindCategory(3)->NAME, "Öffentlich & <Recht>");
}

// Expected reading rules: the favourites name is replaced by the fixed one, a repeated category ID
// folds into the first category with the later NAME and the channels of both, an INDEX that is not
// a number reads as 0, and only the exact text False counts as false.
TEST(TVGuideChannelDataFile, ReadingEdgeCases) {
  TTVGuideChannelData data;
  LoadPlain("<ROOT><CATEGORYLIST>"
            "<CATEGORY><ID>-4711</ID><NAME>Favoriten</NAME><CHANNELLIST><CHANNEL><ID>ARD</ID></CHANNEL></CHANNELLIST></CATEGORY>"
            "<CATEGORY><ID>5</ID><NAME>Alt</NAME><EXPANDED>false</EXPANDED>"
            "<CHANNELLIST><CHANNEL><ID>A</ID><ACTIVE>false</ACTIVE></CHANNEL></CHANNELLIST></CATEGORY>"
            "<CATEGORY><ID>5</ID><NAME>Neu</NAME><EXPANDED>False</EXPANDED><INDEX>x</INDEX>"
            "<CHANNELLIST><CHANNEL><ID>B</ID><ACTIVE>False</ACTIVE></CHANNEL></CHANNELLIST></CATEGORY>"
            "</CATEGORYLIST></ROOT>",
            data);
  ASSERT_EQ(data.Root().Count(), 2);  // one favourites category, one category 5
  EXPECT_EQ(data.Root().Items(0)->NAME, "Meine Lieblingssender");
  EXPECT_EQ(data.Root().Items(0)->channels.Items(0)->ID, "ARD");
  const TRecTVGuideChannelCategory* five = data.Root().Items(1);
  EXPECT_EQ(five->NAME, "Neu");
  EXPECT_FALSE(five->EXPANDED);
  EXPECT_EQ(five->INDEX, 0);
  ASSERT_EQ(five->channels.Count(), 2);
  EXPECT_TRUE(five->channels.Items(0)->ACTIVE);   // "false" is not a false text
  EXPECT_FALSE(five->channels.Items(1)->ACTIVE);

  // All defaults: no EXPANDED, ACTIVE or INDEX.
  TTVGuideChannelData plain;
  AddChannel(AddCategory(plain.Root(), 1, "Sport"), "DSF", "Sport1");
  const std::string text = Plain(plain);
  // A tree with only default values writes none of the optional tags.
  for (const char* tag : {"<EXPANDED>", "<ACTIVE>", "<INDEX>"}) EXPECT_EQ(text.find(tag), std::string::npos) << tag;

  // No root list: just the favourites category.
  LoadPlain("<ROOT></ROOT>", plain);
  // Loading replaces the tree: the category added above is gone.
  EXPECT_EQ(plain.Root().Count(), 1);
}

TEST(TVGuideChannelDataFile, ProtectedFileKeepsTheOldVersion) {
  // The process ID keeps parallel test runs out of each other's folder; the data subfolder does
  // not exist before the first save.
  const auto dir = std::filesystem::temp_directory_path() / ("quovix-channels-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  const std::string file = (dir / "data" / "tvchannels.dat").string();
  const std::string phrase = TKryptSettings::ChannelListPassPhrase();
  TTVGuideChannelData first;
  AddChannel(AddCategory(first.Root(), 1, "Sport"), "DSF");
  TTVGuideChannelDataFastSaver saver;
  saver.SaveToFile(file, true, phrase, first);
  TTVGuideChannelData second;
  // Saving over an existing file keeps the previous content in a file with the .old extension
  // beside it.
  saver.SaveToFile(file, true, phrase, second);
  const std::string old = (dir / "data" / "tvchannels.old").string();
  ASSERT_TRUE(FileExists(old));

  TTVGuideChannelDataFastLoader loader;
  TTVGuideChannelData read;
  loader.LoadFromFile(old, true, phrase, read);
  // The old file holds the first tree, not the second one that replaced it.
  EXPECT_TRUE(read.SameContentAs(first));
  EXPECT_FALSE(read.SameContentAs(second));
  // A wrong pass phrase is raised and leaves the data as it was.
  EXPECT_THROW(loader.LoadFromFile(file, true, "falsch", read), EKryptHashError);
  // The failed load did not touch the tree read before it.
  EXPECT_TRUE(read.SameContentAs(first));
  // A missing file raises EFileError, not the pass phrase error.
  EXPECT_THROW(loader.LoadFromFile(file + ".fehlt", true, phrase, read), EFileError);
  std::filesystem::remove_all(dir);
}

// MergeFrom returns how many categories and channels it added. The user's lower-case channel
// matches the server's upper-case one, so it is not counted; new items are one channel, two
// categories and one channel inside the nested category, giving 4.
TEST(TVGuideChannelData, MergeFromAddsActiveChannelsAndFilledCategories) {
  TTVGuideChannelData user, server;
  server.Root().Clear();
  TRecTVGuideChannelCategory* sport = AddCategory(server.Root(), 1, "Sport", 1);
  AddChannel(sport, "DSF", "", 3);
  AddChannel(sport, "Eurosport", "", 1);
  AddChannel(sport, "Inaktiv", "", 2, false);
  AddCategory(server.Root(), 2, "Leer", 2);
  TRecTVGuideChannelCategory* news = AddCategory(server.Root(), 3, "News", 3);
  AddChannel(AddCategory(news->categories, 31, "Sub"), "n-tv");

  TRecTVGuideChannelCategory* mySport = AddCategory(user.Root(), 1, "Sport", 1);
  AddChannel(mySport, "dsf", "", 3);
  // Eurosport, News, Sub and n-tv are new; the empty category and the inactive channel are not.
  EXPECT_EQ(user.MergeFrom(server), 4);
  // Favourites, the existing category and the added one from the server: 3, with no favourites
  // category taken from the server, which cleared its own.
  EXPECT_EQ(user.Root().Count(), 3);
  EXPECT_EQ(user.FindCategory(2), nullptr);
  EXPECT_EQ(user.FindChannel("Inaktiv"), nullptr);
  // The list was in ascending order, so it stays so.
  EXPECT_EQ(mySport->channels.Items(0)->ID, "Eurosport");
  // A second merge of the same server tree adds nothing.
  EXPECT_EQ(user.MergeFrom(server), 0);
}

// MergeWith leaves both trees as they are and returns a new one holding only what mine has that
// the server lacks, plus the favourites category; the channel both share is not in the result.
TEST(TVGuideChannelData, MergeWithKeepsWhatTheOtherLacks) {
  TTVGuideChannelData mine, server;
  server.Root().Clear();
  AddChannel(AddCategory(server.Root(), 1, "Sport"), "DSF");
  TRecTVGuideChannelCategory* sport = AddCategory(mine.Root(), 1, "Sport");
  AddChannel(sport, "DSF");
  AddChannel(sport, "Alt");
  AddChannel(AddCategory(mine.Root(), 7, "Eigene", -1), "X");
  auto merged = mine.MergeWith(server);
  std::vector<std::string> names;
  merged->ChannelNames(names, true);
  EXPECT_EQ(names, (std::vector<std::string>{"X", "Alt"}));  // sorted by INDEX: -1 before 0
  EXPECT_NE(merged->FindCategory(-4711), nullptr);
}

TEST(TVGuideChannelData, ReorderLikeUpdateAndRemove) {
  TTVGuideChannelData mine, server;
  server.Root().Clear();
  AddCategory(server.Root(), 2, "Zwei neu");
  AddCategory(server.Root(), 1, "Eins");
  AddChannel(server.Root().Items(1), "ARD", "Das Erste", 5);
  AddCategory(mine.Root(), 1, "Eins");
  AddCategory(mine.Root(), 9, "Neun");
  AddCategory(mine.Root(), 2, "Zwei");
  AddChannel(mine.Root().Items(1), "ARD", "", 1)->ACTIVE = false;
  AddChannel(mine.Root().Items(2), "ZDF");

  // Categories the server knows move into the server's order behind favourites; the one the server
  // lacks keeps its place at the end.
  mine.ReorderLike(server);
  TCategoryNameList order;
  mine.Root().AllInto(order);
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0].first, "-4711");
  EXPECT_EQ(order[1].first, "2");
  EXPECT_EQ(order[2].first, "1");
  EXPECT_EQ(order[3].first, "9");

  // UpdateAllFrom takes NAME and INDEX from the server for matching IDs but leaves each channel's
  // ACTIVE as it was.
  mine.UpdateAllFrom(server);
  EXPECT_EQ(mine.FindCategory(2)->NAME, "Zwei neu");
  EXPECT_EQ(mine.FindChannel("ARD")->NAME, "Das Erste");
  EXPECT_EQ(mine.FindChannel("ARD")->INDEX, 5);
  EXPECT_FALSE(mine.FindChannel("ARD")->ACTIVE);  // ACTIVE stays
  // The display name lookup ignores case; for an unknown ID it falls back to the ID itself, and
  // with true it gives an empty text instead.
  EXPECT_EQ(mine.ChannelDisplayName("ard", false), "Das Erste");
  EXPECT_EQ(mine.ChannelDisplayName("RTL", false), "RTL");
  EXPECT_EQ(mine.ChannelDisplayName("RTL", true), "");

  mine.RemoveChannel("ZDF");
  // With its only channel gone, the third category is empty and removed, as are the empty
  // favourites and the category 9, leaving only category 1.
  mine.RemoveEmptyCategories();
  EXPECT_EQ(mine.Root().Count(), 1);
  EXPECT_EQ(mine.Root().Items(0)->ID, 1);
}

TEST(TVGuideChannelData, QueriesAcrossTheTree) {
  TTVGuideChannelData data;
  AddChannel(data.Root().Items(0), "ARD");
  TRecTVGuideChannelCategory* a = AddCategory(data.Root(), 1, "A");
  AddChannel(a, "ard", "", 0, true);
  AddChannel(a, "ZDF", "", 0, false);
  AddChannel(AddCategory(a->categories, 11, "A1"), "3sat");

  // The vector starts with an entry to show that ChannelNames appends rather than replaces.
  std::vector<std::string> names{"alt"};
  data.ChannelNames(names, false);
  // With false, inactive channels are listed too, and the two spellings of the first ID give one
  // entry, in the first spelling found.
  EXPECT_EQ(names, (std::vector<std::string>{"alt", "ARD", "ZDF", "3sat"}));
  EXPECT_EQ(data.ChannelCount(), 3);
  // CategoryChannelNames replaces the vector and includes channels of nested categories.
  data.CategoryChannelNames(1, names);
  EXPECT_EQ(names, (std::vector<std::string>{"ard", "ZDF", "3sat"}));
  // The check ignores case and looks into nested categories; favourites holds only the first
  // channel.
  EXPECT_TRUE(data.CategoryHasChannel("3SAT", 1));
  EXPECT_FALSE(data.CategoryHasChannel("3sat", -4711));

  // Collecting lists must not own their items, since the items stay in the tree; the owning list
  // below is refused with EListError.
  TLstTVGuideChannel active(false);
  data.ActiveChannelsInto(active, true);
  EXPECT_EQ(active.Count(), 2);  // ARD once, 3sat; ZDF is inactive
  TLstTVGuideChannel same(false);
  // Unlike the name list, this keeps both spellings of the ID as separate hits.
  data.ChannelsWithID("ARD", same);
  EXPECT_EQ(same.Count(), 2);
  TLstTVGuideChannelCategory holders(false);
  data.Root().CategoriesWithChannel("ARD", holders);
  EXPECT_EQ(holders.Count(), 2);
  TLstTVGuideChannel owning;
  EXPECT_THROW(data.ActiveChannelsInto(owning, false), EListError);

  auto clone = data.Clone();
  EXPECT_TRUE(clone->SameContentAs(data));
  clone->SetAllActive(true);
  // Turning every channel active changes the one inactive channel, so the clone no longer matches.
  EXPECT_FALSE(clone->SameContentAs(data));
}

TEST(TVGuideChannelData, SortsAreStable) {
  TTVGuideChannelData data;
  TRecTVGuideChannelCategory* c = AddCategory(data.Root(), 1, "A", -9);
  // Four channels share INDEX 1, so their order after sorting shows whether the sort is stable.
  for (const char* id : {"b", "a", "d", "c"}) AddChannel(c, id, "", 1);
  AddChannel(c, "first", "", 0);
  data.Sort(true);
  data.SortAll(true);
  EXPECT_EQ(data.Root().Items(0)->ID, 1);
  std::vector<std::string> names;
  data.ChannelNames(names, true);
  // The INDEX 0 channel moves first and the equal ones keep their insertion order.
  EXPECT_EQ(names, (std::vector<std::string>{"first", "b", "a", "d", "c"}));
  EXPECT_TRUE(c->channels.IsSorted(true));
  c->channels.Sort(false);
  // Sorting the other way still keeps the equal-INDEX run in insertion order, starting with the
  // first one added.
  EXPECT_EQ(c->channels.Items(0)->ID, "b");
  EXPECT_TRUE(c->channels.IsSorted(false));
}

// ---- the server's channel list

TEST(TVGuideParserChannelList, ReadsTheServerDocument) {
  const std::string doc =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
      "<senderlist>\n"
      " <CATEGORYNAMES>\n"
      "  <C ID=\"2\" INDEX=\"1\">  Sport </C>\n"
      "  <C ID=\"1\" INDEX=\"1\">Dritte</C>\n"
      "  <X ID=\"3\" INDEX=\"0x10\">\xD6" "ffentlich</X>\n"
      " </CATEGORYNAMES>\n"
      " <SENDERNAMES>\n"
      "  <SENDERNAME NAME=\"Das Erste\" INDEX=\"2\" CATEGORYID=\"3\">ARD</SENDERNAME>\n"
      "  <SENDERNAME NAME=\"Zweites\" INDEX=\"1\" CATEGORYID=\"3\"> ZDF </SENDERNAME>\n"
      "  <SENDERNAME CATEGORYID=\"99\">Verloren</SENDERNAME>\n"
      "  <SENDERNAME CATEGORYID=\"2\">../../etc/passwd</SENDERNAME>\n"
      "  <SENDERNAME CATEGORYID=\"2\">DSF</SENDERNAME>\n"
      "  <!-- Ende -->\n"
      "  <SENDERNAME CATEGORYID=\"2\">Eurosport</SENDERNAME>\n"
      " </SENDERNAMES>\n"
      "</senderlist>\n";
  // The logger collects messages into a list, so the test can count what the parser logged.
  TLogging log(lmAll, "/tmp/quovix-parser-test.log", loList, true);
  TTVGuideChannelData data;
  TTVGuideParserChannelList parser;
  // The parser accepts any element name inside CATEGORYNAMES, trims names, and reads the
  // hexadecimal-looking INDEX as 0.
  parser.ParseChannelList(doc, data);
  TCategoryNameList cats;
  data.Root().AllInto(cats);
  ASSERT_EQ(cats.size(), 3u);  // INDEX 0 first, then INDEX 1 by name; no favourites category
  EXPECT_EQ(cats[0].second->NAME, "Öffentlich");
  EXPECT_EQ(cats[1].second->NAME, "Dritte");
  EXPECT_EQ(cats[2].second->NAME, "Sport");
  std::vector<std::string> names;
  data.ChannelNames(names, true);
  EXPECT_EQ(names, (std::vector<std::string>{"ZDF", "ARD", "DSF"}));  // the comment ends the walk
  EXPECT_EQ(data.FindChannel("ARD")->NAME, "Das Erste");
  // Only the path-like ID is rejected and logged; the channel naming category 99 is dropped
  // without counting as rejected.
  EXPECT_EQ(parser.RejectedCount(), 1);
  const TLogMessageList lines = log.CopyOfList();
  ASSERT_EQ(lines.Count(), 1);
  EXPECT_NE(lines.Text(0).find("channel rejected"), std::string::npos);
}

// Expected errors: broken XML raises the DOM error, while a wrong root element, an empty list or
// channels that fit no category raise the channel list error.
TEST(TVGuideParserChannelList, EmptyOrBrokenDocumentsAreErrors) {
  struct Case {
    const char* doc;
    bool parseError;
  } cases[] = {
      {"<SENDERLIST><SENDERNAMES>", true},
      {"<CHANNELS><CATEGORYNAMES><C ID=\"1\">A</C></CATEGORYNAMES></CHANNELS>", false},
      {"<SENDERLIST></SENDERLIST>", false},
      {"<SENDERLIST><CATEGORYNAMES><C ID=\"1\">A</C></CATEGORYNAMES><SENDERNAMES>"
       "<SENDERNAME CATEGORYID=\"2\">ARD</SENDERNAME></SENDERNAMES></SENDERLIST>",
       false},
  };
  for (const Case& c : cases) {
    TTVGuideChannelData data;
    TTVGuideParserChannelList parser;
    if (c.parseError)
      EXPECT_THROW(parser.ParseChannelList(c.doc, data), EXmlDomError) << c.doc;
    else
      EXPECT_THROW(parser.ParseChannelList(c.doc, data), ETVGuideChannelListError) << c.doc;
    // After a failed parse the tree has no favourites category and no channels.
    EXPECT_EQ(data.FindCategory(-4711), nullptr);
    EXPECT_FALSE(data.HasChannels());
  }
}

}  // namespace
