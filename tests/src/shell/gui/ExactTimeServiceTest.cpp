/*
 * Tests the exact-time service against its settings file, using a clock setter that only records
 * calls. configureExactTime takes the time server hosts and the proxy from the settings, with
 * defaults. A full check runs against a local fake SNTP server, and then the system clock is set
 * from its reference time. The last test checks the texts shown for the results of setting the
 * system clock.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "core/FileUtils.h"
#include "exacttime/FakeSntpServer.h"
#include "exacttime/TimeZoneInfo.h"
#include "shell/ExactTimeService.h"
#include "shell/settings/IniFileMediaManager.h"
#include "support/TestHelpers.h"

namespace {

// Records each requested clock setting, in microseconds, together with whether it came from the
// user. It reports success without touching the system clock.
class TRecordingSetter : public IClockSetter {
 public:
  explicit TRecordingSetter(std::vector<std::pair<int64_t, bool>>& calls) : calls_(calls) {}
  bool SetTime(int64_t usec, bool interactive, std::string&) override {
    calls_.emplace_back(usec, interactive);
    return true;
  }

 private:
  std::vector<std::pair<int64_t, bool>>& calls_;
};

// A program folder with its own settings file, and the settings object on it.
class ExactTimeServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::path folder;
    ASSERT_TRUE(MakeTestFolder("quovix_exact_", folder));
    dir_ = folder.string();
    // The settings file is found from the program file path. Pointing that path into the test
    // folder makes the .ini written there the one that is read, and TearDown restores the saved
    // path.
    saved_ = ProgramFilePath();
    SetProgramFilePath(dir_ + "/Quovix");
  }
  void TearDown() override {
    FreeIniFileMediaManager();
    SetProgramFilePath(saved_);
    std::filesystem::remove_all(dir_);
  }
  // Writes the settings text, then creates the settings manager over it. The manager must be freed
  // before this is called again, as the tests here do.
  void Settings(const std::string& text) {
    WriteFileAtomic(dir_ + "/Quovix.ini", text);
    CreateIniFileMediaManager();
  }
  std::string dir_, saved_;
  TQueuedDispatcher dispatcher_;
  std::vector<std::pair<int64_t, bool>> calls_;
};

TEST_F(ExactTimeServiceTest, TimeServersComeFromTheSettingsWithPublicPoolDefaults) {
  Settings("[Global]\nSyncInternetTimeInterval=5\n");
  TExactTimeService service(dispatcher_, std::make_unique<TRecordingSetter>(calls_));
  // These hosts are replaced by configureExactTime: without host keys, the pool defaults come in.
  service.Exact().SetHosts("x", "y");
  TShellSubsystems subsystems;
  InstallExactTimeService(subsystems, service);
  EXPECT_EQ(subsystems.exactTime, &service);
  ASSERT_TRUE(subsystems.configureExactTime);
  subsystems.configureExactTime();
  EXPECT_EQ(service.Exact().Host(0), "de.pool.ntp.org");
  EXPECT_EQ(service.Exact().Host(1), "pool.ntp.org");
  FreeIniFileMediaManager();
  Settings("[Global]\nTimeServerHost1=time.example.org\nTimeServerHost2=a-very-long-time-server.example.org\n");
  subsystems.configureExactTime();
  EXPECT_EQ(service.Exact().Host(0), "time.example.org");
  EXPECT_EQ(service.Exact().Host(1), "a-very-long-time-ser");  // cut to 20
  UninstallExactTimeService(subsystems);
  EXPECT_EQ(subsystems.exactTime, nullptr);
  // Uninstalling clears both the service pointer and the configure function.
  EXPECT_FALSE(subsystems.configureExactTime);
}

TEST_F(ExactTimeServiceTest, TheProxyOfTheSettingsFileReplacesTheSystemsOne) {
  const char* old = std::getenv("http_proxy");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("http_proxy", "http://system-proxy:8080/", 1);
  Settings("[Global]\n");
  TExactTimeService service(dispatcher_, std::make_unique<TRecordingSetter>(calls_));
  TShellSubsystems subsystems;
  InstallExactTimeService(subsystems, service);
  subsystems.configureExactTime();
  EXPECT_EQ(service.Exact().ProxySettings().Server, "system-proxy");
  FreeIniFileMediaManager();
  Settings("[Proxy]\nUsesProxy=1\nServer=own-proxy\nPort=3128\n");
  subsystems.configureExactTime();
  EXPECT_EQ(service.Exact().ProxySettings().Server, "own-proxy");
  EXPECT_EQ(service.Exact().ProxySettings().Port, 3128);
  if (old != nullptr) ::setenv("http_proxy", saved.c_str(), 1);
  else ::unsetenv("http_proxy");
}

TEST_F(ExactTimeServiceTest, ACheckEndsInTheShellsHandlerAndTheClockIsSetFromTheReference) {
  Settings("[Global]\nTimeServerHost1=127.0.0.1\nTimeServerHost2=127.0.0.1\n");
  const int64_t server = DateTimeToUnixMSecs(EncodeDateTime(2026, 6, 1, 12, 0));
  // The fake server answers each request with a reply built from that request and the fixed
  // reference time in milliseconds.
  TFakeSntpServer sntp([&](const uint8_t* req, size_t) { return std::vector<TFakeReply>{{MakeSntpReply(req, server)}}; });
  TExactTimeService service(dispatcher_, std::make_unique<TRecordingSetter>(calls_), sntp.Port());
  TShellSubsystems subsystems;
  InstallExactTimeService(subsystems, service);
  subsystems.configureExactTime();
  service.SetSystemClock(0);  // no exact time yet: nothing is set, and nothing waits
  EXPECT_TRUE(calls_.empty());
  int finished = 0;
  service.SetOnCheckFinished([&] { ++finished; });
  service.StartCheck();
  // Drains until the finish handler has run. A wait that drains nothing ends the loop, so a lost
  // reply fails the ASSERT instead of hanging.
  while (finished == 0 && dispatcher_.WaitAndDrain(10000) > 0) {
  }
  ASSERT_EQ(finished, 1);
  service.SetSystemClock(service.ExactNow());
  ASSERT_EQ(calls_.size(), 1u);
  // The millisecond reference times 1000 gives microseconds. The time set lies from the reference
  // up to one minute after it, which allows for the time spent since the check.
  EXPECT_GE(calls_[0].first, server * 1000);
  EXPECT_LT(calls_[0].first, (server + 60000) * 1000);
  EXPECT_FALSE(calls_[0].second);
  // SetSystemClockNow is the button's path, so it is interactive. It returns scSet after the
  // recorder's success.
  EXPECT_EQ(service.SetSystemClockNow(), scSet);
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_TRUE(calls_[1].second);  // the user pressed the button: may ask for a password
}

TEST(SystemClockResultMessage, TextsOfTheOptionsButton) {
  struct {
    uint8_t result;
    const char* text;
    bool error;
  } cases[] = {
      {0,
       "Aktualisierung der Systemzeit fehlgeschlagen:\r\nDie Verbindung zum Zeitserver konnte nicht hergestellt "
       "werden.",
       true},
      {1, "Während der Aktualisierung der Systemzeit ist ein Fehler aufgetreten.", true},
      {2, "Systemzeit wurde erfolgreich aktualisiert.", false},
      {9, "Während der Aktualisierung der Systemzeit ist ein Fehler aufgetreten.", true},
  };
  // 0 is the failed connection, 1 a failed update and 2 success, which is the only case without
  // the error flag. The unknown 9 falls back to the general error text.
  for (const auto& c : cases) {
    const TSystemClockMessage m = SystemClockResultMessage(c.result);
    EXPECT_EQ(m.text, c.text);
    EXPECT_EQ(m.error, c.error);
  }
}

}  // namespace
