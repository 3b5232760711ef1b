// Quovix as a whole against the served demo data, in its own X server,
// program folder and runtime folder. Waits poll with a bound.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "download/DataServerProcess.h"
#include "guidedata/ChannelDayPath.h"
#include "guidedata/TeleCastFiles.h"
#include "support/E2eSuite.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Downloads and dialogs of the real program under a loaded machine.
constexpr std::chrono::milliseconds kWait = 30s;

class GuideE2eTest : public TE2eTest {
 protected:
  static void SetUpTestSuite() { StartDisplay("xdotool", "1280x800x24"); }
  void SetUp() override {
    if (!ready) GTEST_SKIP() << "Xvfb or xdotool missing";
    ASSERT_TRUE(MakeProgramFolder("qvx_guide_e2e_", QUOVIX_EXE, "app", dir));
    data = (dir / "daten").string();
    app = (dir / "app").string();
    today = TVDayOf(Now());
    ASSERT_EQ(RunToEnd({TDataServerProcess::kExe, "generate", "--out", data, "--channels", "5", "--seed", "3",
                        "--today", FormatDate(today)}),
              0);
    StartServer();
    ASSERT_EQ(RunToEnd({TDataServerProcess::kExe, "program-channels", "--data", data, "--program", app + "/Quovix",
                        "--all"}),
              0);
  }
  void StartServer() {
    std::string base;
    ASSERT_TRUE(ServeFor({TDataServerProcess::kExe, "serve", "--root", data, "--port", "0", "--access-log",
                          (dir / "access.log").string()},
                         app + "/Quovix", server, out, base));
  }
  pid_t StartGuide() {
    const pid_t pid = SpawnProgram({app + "/Quovix"});
    running.push_back(pid);
    return pid;
  }
  // Confirms the period dialog with its preselection (the whole week).
  bool ConfirmPeriod(pid_t pid) {
    std::string w;
    if (!WaitFor([&] {
          w = Sh("xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                 " --name '^TV Programmdaten Synchronisation$' 2>/dev/null");
          return !w.empty();
        }, kWait))
      return false;
    w = w.substr(0, w.find('\n'));
    // Into the dialog's text (it has the focus then), then Return for OK;
    // again while the dialog is still up (it may not have taken the focus yet).
    return WaitFor([&] {
      Sh("xdotool mousemove --window " + w + " 30 20 click 1 key Return");
      return Sh("xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                " --name '^TV Programmdaten Synchronisation$' 2>/dev/null")
          .empty();
    }, kWait);
  }
  std::map<std::string, int> Gets() const { return AccessLogGets((dir / "access.log").string()); }
  std::string ServerPath(TDateTime day, const std::string& id) const {
    return "/programme/" + ChannelDayServerName(day, id, ".dat");
  }
  std::vector<std::string> Channels() const {
    std::vector<std::string> ids;
    const std::string prefix = FormatDate(today) + ".";
    for (const auto& e : fs::directory_iterator(data + "/programme")) {
      const std::string name = e.path().filename().string();
      if (name.rfind(prefix, 0) == 0) ids.push_back(name.substr(prefix.size(), name.size() - prefix.size() - 4));
    }
    return ids;
  }
  std::set<std::string> StoredFiles() const {
    std::set<std::string> files;
    if (!fs::exists(app + "/tvdata")) return files;
    for (const auto& e : fs::recursive_directory_iterator(app + "/tvdata"))
      // The picture cache's folder (with its mark) is no channel data.
      if (e.is_regular_file() && fs::relative(e.path(), app + "/tvdata").string().rfind("ImageCache/", 0) != 0)
        files.insert(fs::relative(e.path(), app + "/tvdata").string());
    return files;
  }

  std::string data, app;
  TDateTime today = 0;
};

TEST_F(GuideE2eTest, OpensTodayFetchesEachFileOnceAndASecondStartEnds) {
  const pid_t guide = StartGuide();
  ASSERT_TRUE(ConfirmPeriod(guide));
  const std::vector<std::string> ids = Channels();
  ASSERT_FALSE(ids.empty());
  // Today and a neighbour of the chosen week (the data starts yesterday).
  const TDateTime neighbour = DayOfWeek(today) == 2 ? today + 1 : today - 1;
  ASSERT_TRUE(WaitFor([&] {
    const auto gets = Gets();
    for (const auto& id : ids)
      for (TDateTime d : {today, neighbour})
        if (!gets.count(ServerPath(d, id))) return false;
    return true;
  }, kWait));
  const auto gets = Gets();
  for (const auto& [path, n] : gets)
    if (path.rfind("/programme/", 0) == 0) {
      EXPECT_EQ(n, 1) << path;
    }
  // A second start hands over to the first and ends.
  const pid_t second = SpawnProgram({app + "/Quovix"});
  EXPECT_EQ(WaitExit(second), 0);
  EXPECT_EQ(::kill(guide, 0), 0);
}

TEST_F(GuideE2eTest, KilledDuringDownloadsLeavesNoHalfFileAndFetchesNothingTwice) {
  const pid_t guide = StartGuide();
  ASSERT_TRUE(ConfirmPeriod(guide));
  ASSERT_TRUE(WaitFor([&] { return StoredFiles().size() >= 2; }, 30s));
  ::kill(guide, SIGKILL);
  WaitExit(guide);
  running.clear();
  const std::set<std::string> stored = StoredFiles();
  const std::string pass = "quovix-demo-programmdaten";
  for (const auto& f : stored) {
    EXPECT_EQ(fs::path(f).extension(), ".dat") << f;  // no temporary left
    TTypeManagerChannel reader(std::string(), pass);
    EXPECT_NE(reader.LoadFile(app + "/tvdata/" + f), nullptr) << f;
  }
  // Today's folder holds data now: the restart opens it straight away and
  // fetches only what is missing.
  StartGuide();
  const std::vector<std::string> ids = Channels();
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& id : ids)
      if (!fs::exists(ChannelDayFilePath(app + "/tvdata", today, id, ".dat"))) return false;
    return true;
  }, kWait));
  const auto gets = Gets();
  for (const auto& f : stored) {
    const std::string folder = fs::path(f).parent_path().string();
    const std::string id = fs::path(f).stem().string();
    TDateTime day = 0;
    ASSERT_TRUE(TryEncodeDate(std::stoi(folder.substr(4, 4)), std::stoi(folder.substr(2, 2)),
                              std::stoi(folder.substr(0, 2)), day));
    EXPECT_EQ(gets.count(ServerPath(day, id)) ? gets.at(ServerPath(day, id)) : 0, 1) << f;
  }
}

}  // namespace
