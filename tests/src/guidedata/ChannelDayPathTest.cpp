/*
 * Tests how a day and a channel ID become a folder name, a file path and a server file name, and
 * which IDs those builders refuse. The folder name is day, month and four-digit year with zero
 * padding, and the time of day is dropped; a trailing slash on the base folder is not doubled.
 * Each ID that IsPlainChannelID rejects makes both the path builder and the server name builder
 * throw EChannelIDError.
 */
#include <gtest/gtest.h>

#include "guidedata/ChannelDayPath.h"

namespace {

TEST(ChannelDayPath, BuildsFolderFileAndServerName) {
  const TDateTime day = EncodeDateTime(2026, 12, 3, 20, 15);
  // The second call shows single-digit day and month padded to two digits.
  EXPECT_EQ(ChannelDayFolderName(day), "03122026");
  EXPECT_EQ(ChannelDayFolderName(EncodeDate(2007, 3, 5)), "05032007");
  EXPECT_EQ(ChannelDayFolder("/data/tvdata", day), "/data/tvdata/03122026");
  EXPECT_EQ(ChannelDayFolder("/data/tvdata/", day), "/data/tvdata/03122026");
  EXPECT_EQ(ChannelDayFilePath("/data/tvdata", day, "ARD", ".dat"), "/data/tvdata/03122026/ARD.dat");
  EXPECT_EQ(ChannelDayServerName(day, "ARD", ".dat"), "03.12.2026.ARD.dat");
}

TEST(ChannelDayPath, RefusesNamesThatLeaveTheFolder) {
  struct Case {
    std::string id;
    bool plain;
  } cases[] = {{"ARD", true},       {"3sat", true},         {"Sky Cinema+1", true}, {"S\xC3\xBC" "dwest", true},
               {"a.b", true},       {"", false},            {".", false},           {"..", false},
               {"../etc", false},   {"a/b", false},         {"a\\b", false},        {"x..y", false},
               {"/abs", false},     {std::string("a\0b", 3), false}, {"a\nb", false}, {"a\x7F", false},
               {std::string(201, 'a'), false}};
  // Each case checks the predicate and the builders together, so the builders and IsPlainChannelID
  // must agree on every ID.
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlainChannelID(c.id), c.plain) << c.id;
    if (c.plain) {
      EXPECT_NO_THROW(ChannelDayFilePath("/d", 46000, c.id, ".dat"));
    } else {
      EXPECT_THROW(ChannelDayFilePath("/d", 46000, c.id, ".dat"), EChannelIDError) << c.id;
      EXPECT_THROW(ChannelDayServerName(46000, c.id, ".dat"), EChannelIDError) << c.id;
    }
  }
  // An empty extension is accepted; the extension is checked as well, as the next line shows.
  EXPECT_NO_THROW(ChannelDayFilePath("/d", 46000, "ARD", ""));
  // Separators in the extension throw the same error as a bad ID.
  EXPECT_THROW(ChannelDayFilePath("/d", 46000, "ARD", "/../x"), EChannelIDError);
}

}  // namespace
