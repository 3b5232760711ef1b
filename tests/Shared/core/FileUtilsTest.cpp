/*
 * Checks the file helpers against a real temporary folder. The tests cover atomic replacement with
 * an optional .old copy, file modes and created folders, failures that leave the target untouched,
 * replacing a link, read size limits, and complete writes to a file descriptor.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "core/FileUtils.h"

namespace fs = std::filesystem;

class FileUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test runs apart, and anything left from an earlier run is
    // removed first.
    dir = fs::temp_directory_path() / ("quovix_fileutils_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  size_t EntryCount() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
  fs::path dir;
};

TEST_F(FileUtilsTest, WritesAndKeepsOld) {
  const std::string f = (dir / "tvchannels.dat").string();
  WriteFileAtomic(f, "eins", {.keepOld = true});
  EXPECT_EQ(ReadWholeFile(f), "eins");
  EXPECT_FALSE(FileExists((dir / "tvchannels.old").string()));
  WriteFileAtomic(f, "zwei", {.keepOld = true});
  WriteFileAtomic(f, "drei", {.keepOld = true});
  EXPECT_EQ(ReadWholeFile(f), "drei");
  // Each write with keepOld moves the previous content to the .old name, so after three writes it
  // holds the second.
  EXPECT_EQ(ReadWholeFile((dir / "tvchannels.old").string()), "zwei");
  EXPECT_EQ(EntryCount(), 2u);  // no temporary files left
}

TEST_F(FileUtilsTest, ModeAndFolders) {
  const std::string f = (dir / "a/b/proxy.dat").string();
  // Missing parent folders make the write fail unless createFolders is set.
  EXPECT_THROW(WriteFileAtomic(f, "x"), EFileError);
  WriteFileAtomic(f, "x", {.mode = 0600, .createFolders = true});
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  // Masking with 0777 drops the file type bits and keeps only the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FileUtilsTest, FailedWriteKeepsTargetAndLeavesNoTemporary) {
  // A non-empty folder in the target's place makes the final rename fail, even for root.
  const fs::path target = dir / "keep.txt";
  fs::create_directories(target / "inner");
  // Both the synced and the unsynced path must fail and leave only the blocking folder behind.
  for (const bool sync : {true, false}) {
    EXPECT_THROW(WriteFileAtomic(target.string(), "neu", {.sync = sync}), EFileError);
    EXPECT_TRUE(fs::is_directory(target / "inner"));
    EXPECT_EQ(EntryCount(), 1u);
  }
}

TEST_F(FileUtilsTest, ReplacingWithoutSyncLeavesOnlyTheNewFile) {
  const std::string f = (dir / "20261203/ard.dat").string();
  const TWriteOptions o{.mode = 0644, .createFolders = true, .sync = false};
  WriteFileAtomic(f, "alt", o);
  WriteFileAtomic(f, "neu", o);
  EXPECT_EQ(ReadWholeFile(f), "neu");
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Only the target remains in the folder, with no temporary beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "20261203"), {}), 1);
  // A link in the target's place is replaced, never written through.
  const std::string other = (dir / "other.dat").string();
  WriteFileAtomic(other, "fremd");
  const std::string link = (dir / "20261203/zdf.dat").string();
  fs::create_symlink(other, link);
  WriteFileAtomic(link, "neu", o);
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(ReadWholeFile(link), "neu");
  EXPECT_EQ(ReadWholeFile(other), "fremd");
}

TEST_F(FileUtilsTest, ReadLimits) {
  const std::string f = (dir / "big").string();
  WriteFileAtomic(f, std::string(100, 'x'));
  std::string out;
  // The limit is inclusive: 100 bytes fail a limit of 99 and pass a limit of 100.
  EXPECT_FALSE(TryReadWholeFile(f, out, 99));
  EXPECT_TRUE(TryReadWholeFile(f, out, 100));
  EXPECT_THROW(ReadWholeFile((dir / "missing").string()), EFileError);
  EXPECT_THROW(ReadWholeFile(dir.string()), EFileError);  // a folder is not a file
}

TEST(FileUtils, WriteAllToFdWritesEverythingOrReportsErrno) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string data(3000, 'q');
  // All data is written before any read, so the pipe has to hold all of it. A result of 0 means
  // success.
  EXPECT_EQ(WriteAllToFd(fds[1], data), 0);
  ::close(fds[1]);
  std::string got;
  char buf[1024];
  // The write end is already closed, so read returns 0 after the data and ends the loop.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  EXPECT_EQ(got, data);
  // A failure comes back as the errno value, not as an exception.
  EXPECT_EQ(WriteAllToFd(-1, "x"), EBADF);
}
