// Runs inside dbus-run-session: a due reminder also goes to a fake notification
// service on that private bus, and picking its action opens the guide at the
// telecast.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <tuple>

#include "core/FileUtils.h"
#include "reminders/FormReminderUi.h"
#include "reminders/ReminderTestData.h"
#include "shell/settings/IniFileMediaManager.h"
#include "support/LineChild.h"
#include "support/QtTestApp.h"
#include "support/TestHelpers.h"

namespace {

TEST(ReminderDesktop, BodyNamesStartAndChannel) {
  auto note = MakeNote("Tatort", EncodeDateTime(2026, 12, 14, 20, 10, 0));
  // The body names the start and the channel. Without a channel name it ends after "Uhr".
  EXPECT_EQ(DesktopNotificationBody(*note), "Beginn am 14.12.2026 um 20:15 Uhr auf Das Erste");
  note->ChannelName.clear();
  EXPECT_EQ(DesktopNotificationBody(*note), "Beginn am 14.12.2026 um 20:15 Uhr");
  // A start of 0 counts as no start, which leaves only "Auf" and the channel.
  note->StartTime = 0;
  note->ChannelName = "Das Erste";
  EXPECT_EQ(DesktopNotificationBody(*note), "Auf Das Erste");
}

// The fake service with "--invoke": it picks every notification's action.
class TFakeService : public TLineChild {
 public:
  // This child process is read line by line.
  TFakeService() : TLineChild(FAKE_NOTIFICATIONS, {"--invoke"}) {}
};

TEST(ReminderDesktop, DueReminderReachesTheServiceAndItsActionOpensTheGuide) {
  // Outside a private session bus, the notification could go to the user's real service.
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "runs under dbus-run-session";
  QtApp();
  TFakeService fake;
  // The service must report "ready" before any reminder can reach it.
  ASSERT_EQ(fake.Line(), "ready");
  std::filesystem::path folder;
  ASSERT_TRUE(MakeTestFolder("quovix-rem-desktop-", folder));
  SetProgramFilePath((folder / "Quovix").string());
  CreateIniFileMediaManager((folder / "Quovix.ini").string());
  std::vector<std::tuple<std::string, TDateTime, TDateTime>> opened;
  {
    auto reminders = CreateReminderSubsystem((folder / "Remindlist.xml").string(),
                                             [&](const std::string& channel, TDateTime day, TDateTime start) {
                                               opened.emplace_back(channel, day, start);
                                             });
    // The reminder was due a minute ago, so it fires at once. The "&" checks that the summary is
    // passed through unchanged.
    auto note = MakeNote("Tatort & Co", Now() - kOneMinute, rkWindow);
    const TDateTime start = note->StartTime, day = note->AtDay;
    ASSERT_NE(reminders->Add(std::move(note), true), nullptr);
    // Events are processed for up to 20 seconds, until the action callback has run.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (opened.empty() && std::chrono::steady_clock::now() < end)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The fields are tab-separated: method, app name, summary, body and the action list.
    EXPECT_EQ(fake.Line(), "Notify\tQuovix\tTatort & Co\tBeginn am " + FormatDate(start) + " um " + FormatTime(start) +
                               " Uhr auf Das Erste\tdefault|Zum TV-Programm");
    ASSERT_EQ(opened.size(), 1u);
    // The callback gets the channel ID, while the body shows the channel name.
    EXPECT_EQ(std::get<0>(opened[0]), "ARD");
    EXPECT_EQ(std::get<1>(opened[0]), day);
    EXPECT_EQ(std::get<2>(opened[0]), start);
    // Hiding the reminder windows keeps them from leaking into later tests.
    for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
  }
  FreeIniFileMediaManager();
  SetProgramFilePath({});
  std::filesystem::remove_all(folder);
}

TEST(ReminderDesktop, TheSettingTurnsItOff) {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "runs under dbus-run-session";
  QtApp();
  TFakeService fake;
  ASSERT_EQ(fake.Line(), "ready");
  std::filesystem::path folder;
  ASSERT_TRUE(MakeTestFolder("quovix-rem-desktop-", folder));
  SetProgramFilePath((folder / "Quovix").string());
  CreateIniFileMediaManager((folder / "Quovix.ini").string());
  // With the setting off, no notification may be sent.
  IniFileMediaManager().Reminder().SetDesktopNotification(false);
  bool shown = false;
  {
    // No open-guide callback is needed, because nothing can invoke one.
    auto reminders = CreateReminderSubsystem((folder / "Remindlist.xml").string(), {});
    ASSERT_NE(reminders->Add(MakeNote("Tatort", Now() - kOneMinute, rkWindow), true), nullptr);
    // The program's own window still comes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!shown && std::chrono::steady_clock::now() < end) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      // The program's own reminder window carries the note's caption as its title.
      for (QWidget* w : QApplication::topLevelWidgets()) shown = shown || (w->isVisible() && w->windowTitle() == "Tatort");
    }
    for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
  }
  EXPECT_TRUE(shown);
  // Nothing reached the service: after "ready" its output just ends.
  fake.Stop();
  // After Stop, an empty read means the service printed nothing beyond "ready".
  EXPECT_EQ(fake.Line(), "");
  FreeIniFileMediaManager();
  SetProgramFilePath({});
  std::filesystem::remove_all(folder);
}

}  // namespace
