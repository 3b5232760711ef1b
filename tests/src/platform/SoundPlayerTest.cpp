// The sound player plays regular files only and, without a sound server,
// says so once and goes on.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/SoundPlayer.h"
#include "support/TestHelpers.h"

namespace fs = std::filesystem;

TEST(SoundPlayer, OnlyRegularFilesAndOneNoteWithoutSoundServer) {
  fs::path folder;
  ASSERT_TRUE(MakeTestFolder("quovix-sound-", folder));
  std::vector<std::string> log;
  auto player = CreateSoundPlayer([&](const std::string& t) { log.push_back(t); });
  player->Play(folder.string());
  player->Play((folder / "fehlt.wav").string());
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Klangdatei nicht abspielbar: " + folder.string());
  fs::copy_file(QUOVIX_SOURCE_DIR "/resources/sounds/reminder.wav", folder / "reminder.wav");
  // Whether or not a sound server answers, the calls return and at most one
  // failure is reported.
  for (int i = 0; i < 3; ++i) player->Play((folder / "reminder.wav").string());
  EXPECT_LE(log.size(), 3u);
  player.reset();
  fs::remove_all(folder);
}
