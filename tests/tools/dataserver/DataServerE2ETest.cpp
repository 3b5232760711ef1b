// The real program: generate, serve on a free port, fetch with curl.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "core/FileUtils.h"
#include "crypt/KryptUtils.h"
#include "dataserver/DataFolder.h"
#include "dataserver/Generator.h"
#include "dataserver/TestSupport.h"
#include "download/DataServerProcess.h"
#include "guidedata/ChannelDayPath.h"
#include "guidedata/TeleCastFiles.h"

namespace {

const char* kExe = QUOVIX_DATASERVER_EXE;
const TDateTime kToday = EncodeDate(2025, 3, 10);

// Same options as the TGeneratorOptions built in the test: 12 channels, one day before and two
// after 10.03.2025, seed 42. This lets the served files be checked against a listing generated in
// process.
std::string Generate(const TTempFolder& tmp, const std::string& name) {
  const std::string dir = tmp / name;
  EXPECT_EQ(RunToEnd({kExe, "generate", "--out", dir, "--channels", "12", "--days-before", "1", "--days-after", "2",
                 "--seed", "42", "--today", "10.03.2025"}),
            0);
  return dir;
}

// Byte for byte, protected files included: their IVs follow from their content.
std::string Comparable(const std::filesystem::path& file) { return ReadWholeFile(file.string()); }

// Generating into two folders and comparing every file byte for byte shows that generation depends
// only on its options.
TEST(DataServerE2E, GenerateServeAndFetchWithCurl) {
  UseBerlinTime();
  TTempFolder tmp;
  const std::string dir = Generate(tmp, "a");
  const std::string again = Generate(tmp, "b");

  size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    const auto rel = std::filesystem::relative(e.path(), dir);
    ASSERT_TRUE(FileExists((std::filesystem::path(again) / rel).string())) << rel;
    EXPECT_EQ(Comparable(e.path()), Comparable(std::filesystem::path(again) / rel)) << rel;
    ++files;
  }
  // 12 channels times 4 days, less the one gap day of the last channel, gives 47 day files; the
  // rest are the other files of the folder and the demo pages.
  EXPECT_EQ(files, 1 + 12 * 4 - 1 + 24 + std::size(kDemoPages) + 1u);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // With port 0 the server picks a port and reports it on its first line of stdout, which the pipe
  // hands to this process.
  const pid_t server = SpawnProgram({kExe, "serve", "--root", dir, "--port", "0"}, fds[1]);
  close(fds[1]);
  ASSERT_GT(server, 0);
  FILE* out = fdopen(fds[0], "r");
  char line[256] = {};
  ASSERT_TRUE(fgets(line, sizeof line, out));
  int port = 0;
  ASSERT_EQ(std::sscanf(line, "Lausche auf http://127.0.0.1:%d/", &port), 1) << line;
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";

  TGeneratorOptions g;
  g.channels = 12;
  g.daysBefore = 1;
  g.daysAfter = 2;
  g.seed = 42;
  g.today = kToday;
  const TListing expected = GenerateListing(g);
  const std::string last = expected.channels.back().id;
  // The request for the gap day below relies on this day really being absent from the listing.
  ASSERT_FALSE(expected.FindDay(last, GeneratorGapDay(g)));
  const std::string day = ChannelDayServerName(kToday, "SUED", kChannelFileExtension);
  EXPECT_EQ(RunToEnd({"curl", "-sf", "-o", tmp / "list.xml", base + std::string(kChannelListName)}), 0);
  EXPECT_EQ(RunToEnd({"curl", "-sf", "-o", tmp / "day.dat", base + "programme/" + day}), 0);
  EXPECT_EQ(RunToEnd({"curl", "-sf", "-o", tmp / "next.dat", base + "programme/" + ChannelDayServerName(GeneratorGapDay(g) + 1, last, ".dat")}), 0);
  // With -f curl fails on an HTTP error status, and exit code 22 is what it returns for that.
  EXPECT_EQ(RunToEnd({"curl", "-sf", "-o", tmp / "gap.dat", base + "programme/" + ChannelDayServerName(GeneratorGapDay(g), last, ".dat")}),
            22);  // 404 for the channel without data that day
  // SIGTERM must end the server cleanly with exit code 0, which is checked once it has been
  // reaped.
  kill(server, SIGTERM);
  int status = 0;
  waitpid(server, &status, 0);
  fclose(out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // The channel list is served unchanged; the day file is decrypted with the default pass phrase
  // and compared telecast by telecast.
  EXPECT_EQ(ReadWholeFile(tmp / "list.xml"), ReadWholeFile(dir + "/senderliste.xml"));
  TTypeManagerChannel reader("SUED", std::string(kDefaultChannelPassPhrase));
  auto channel = reader.LoadFile(tmp / "day.dat");
  ASSERT_TRUE(channel) << reader.LastError();
  const TTeleCastingList* want = expected.FindDay("SUED", kToday);
  ASSERT_EQ(channel->Telecasts().Count(), want->Count());
  for (int i = 0; i < want->Count(); ++i)
    EXPECT_TRUE(channel->Telecasts().Items(i)->SameContentAs(*want->Items(i))) << Projection(*want->Items(i));
}

}  // namespace
