/*
 * Tests StartProcess and WaitProcess using small shell scripts written into a temporary folder.
 * Arguments must reach the program unchanged, failures must report the system's error text, no
 * extra descriptor may be inherited, and a detached child runs with pid -1 and is never waited
 * for.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "core/FileUtils.h"
#include "process/ProcessStart.h"
#include "support/TestHelpers.h"

namespace fs = std::filesystem;

class ProcessStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeTestFolder("quovix_spawn_", dir));
  }
  void TearDown() override { fs::remove_all(dir); }
  // A program that writes its arguments, one a line, to `out`.
  std::string Recorder(const std::string& out) {
    const std::string path = (dir / "record args.sh").string();
    // The single quotes keep blanks in the output path together, and the script's own name
    // contains a blank.
    WriteFileAtomic(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out + "'\n", {.mode = 0755});
    return path;
  }
  fs::path dir;
};

TEST_F(ProcessStartTest, ArgumentsReachTheProgramUnchanged) {
  const std::string out = (dir / "argv.txt").string();
  // The arguments hold shell metacharacters, quotes and an empty string. printf writes each one on
  // its own line, so they only come out unchanged if each reaches the script as its own argv
  // entry.
  const std::vector<std::string> args = {"http://example.org/?a=1&b=2", "mit Leerzeichen", "\"quoted\"",
                                         "$(touch " + (dir / "pwned").string() + ")", ";ls", ""};
  std::vector<std::string> argv = {Recorder(out)};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto r = StartProcess(argv, {.detached = false});
  ASSERT_TRUE(r.Ok()) << r.error;
  ASSERT_EQ(WaitProcess(r.pid), 0);
  std::string expected;
  for (const auto& a : args) expected += a + "\n";
  EXPECT_EQ(ReadWholeFile(out), expected);
  // The command substitution must not have run.
  EXPECT_FALSE(fs::exists(dir / "pwned"));
}

// A missing path and an unknown bare name both give the ENOENT text, and a file without the
// execute bit gives the EACCES text. An empty argv and an argument with an embedded NUL are both
// refused.
TEST_F(ProcessStartTest, FailuresGiveTheSystemsErrorText) {
  const std::string plain = (dir / "not-executable").string();
  WriteFileAtomic(plain, "#!/bin/sh\n", {.mode = 0644});
  EXPECT_EQ(StartProcess({(dir / "missing").string()}).error, std::strerror(ENOENT));
  EXPECT_EQ(StartProcess({plain}).error, std::strerror(EACCES));
  EXPECT_EQ(StartProcess({"quovix-no-such-program-anywhere"}).error, std::strerror(ENOENT));
  EXPECT_FALSE(StartProcess({}).Ok());
  EXPECT_FALSE(StartProcess({"/bin/true", std::string("a\0b", 3)}).Ok());
}

TEST_F(ProcessStartTest, InheritsNoDescriptorButTheStandardOnes) {
  // No O_CLOEXEC on purpose; far above the descriptors the shell uses for itself.
  const int opened = ::open((dir / "leak").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(opened, 0);
  // dup2's copy does not carry close-on-exec, so descriptor 77 stays open across exec unless
  // StartProcess closes it.
  const int fd = ::dup2(opened, 77);
  ::close(opened);
  ASSERT_EQ(fd, 77);
  const std::string script = (dir / "check.sh").string();
  // The script exits 7 if descriptor 77 shows up in its /proc entry.
  WriteFileAtomic(script, "#!/bin/sh\n[ -e /proc/$$/fd/" + std::to_string(fd) + " ] && exit 7\nexit 0\n",
                  {.mode = 0755});
  const auto r = StartProcess({script}, {.detached = false});
  ::close(fd);
  ASSERT_TRUE(r.Ok()) << r.error;
  EXPECT_EQ(WaitProcess(r.pid), 0);
}

TEST_F(ProcessStartTest, DetachedChildRunsWithoutBeingWaitedFor) {
  const std::string fifo = (dir / "argv.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const auto r = StartProcess({Recorder(fifo), "eins", "zwei drei"});
  ASSERT_TRUE(r.Ok()) << r.error;
  // A detached start reports pid -1, and the recorder's output read from the FIFO shows the child
  // still ran.
  EXPECT_EQ(r.pid, -1);
  EXPECT_EQ(ReadUntilClosed(fd), "eins\nzwei drei\n");
}
