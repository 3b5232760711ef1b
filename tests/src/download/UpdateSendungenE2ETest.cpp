// The synchronous update and the channel-list download against the real data
// server, with a recording stand-in for the dialogs.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/FileUtils.h"
#include "download/DataServerProcess.h"
#include "download/TVGuideDownloadManager.h"
#include "download/TVGuideUpdateSendungen.h"
#include "guidedata/ChannelDayPath.h"
#include "shell/settings/IniFileMediaManager.h"

namespace {

// A Monday, and the first of the two days the question lists.
const TDateTime kDay = EncodeDate(2025, 3, 10);

// Stands in for the dialogs: records each question and error, and replies with the scripted answer
// and tick.
class TFakeUI : public ITVGuideUpdateUI {
 public:
  int AskDownloadAll(const std::string& text, bool& checked) override {
    asked.push_back(text);
    checked = tick;
    return answer;
  }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  // One unit per byte: "Montag" and "Dienstag" differ by two.
  int TextWidth(const std::string& text) override { return static_cast<int>(text.size()); }
  int answer = 1;
  bool tick = false;
  std::vector<std::string> asked, errors;
};

class UpdateSendungenE2E : public ::testing::Test {
 protected:
  // The server must have generated its data before it starts with the given fault rules. The
  // program path is set before the ini file and the download settings are loaded from the server's
  // application folder.
  void Start(const std::vector<std::string>& faults = {}) {
    ASSERT_TRUE(server.generated);
    ASSERT_TRUE(server.Start(faults));
    SetProgramFilePath(server.app + "/Quovix");
    ini = std::make_unique<TIniFileMediaManager>(server.app + "/Quovix.ini");
    settings = LoadDownloadSettings(*ini, server.app + "/Quovix.dat");
    ids = server.ChannelsOn("10.03.2025");
  }
  // Builds a new updater on each call, so each Run starts without state from the last one; the
  // data folder gets a trailing slash.
  std::unique_ptr<TTVGuideUpdateSendungen> Make() {
    return std::make_unique<TTVGuideUpdateSendungen>(settings.DataFolder + "/", nullptr, nullptr, TProxySettings(),
                                                     settings.BaseAddress, settings.PassPhrase, ui, *ini);
  }
  std::string File(const std::string& id, TDateTime day = kDay) {
    return ChannelDayFilePath(settings.DataFolder, day, id, ".dat");
  }

  TDataServerProcess server;
  std::unique_ptr<TIniFileMediaManager> ini;
  TTVGuideDownloadSettings settings;
  std::vector<std::string> ids;
  TFakeUI ui;
};

TEST_F(UpdateSendungenE2E, AsksAboutDaysWithDataAndFetchesWhatTheAnswerSays) {
  Start();
  // Channels with data on both days (the generator leaves a gap for the last one).
  const std::vector<std::string> three{"MITTE", "NORD1", "SUED"};
  // MITTE and NORD1 on the first day and MITTE on the second give "2 von 3" and "1 von 3" in the
  // question.
  WriteFileAtomic(File(three[0]), "alt", {.createFolders = true});
  WriteFileAtomic(File(three[1]), "alt", {.createFolders = true});
  WriteFileAtomic(File(three[0], kDay + 1), "alt", {.createFolders = true});
  // Both days have some data: the question lines them up.
  ui.answer = 2;
  EXPECT_EQ(Make()->Run(2, three, false, kDay), 0);
  ASSERT_EQ(ui.asked.size(), 1u);
  // The first line gets two extra blanks before the tab, so both date columns end at the same
  // width.
  EXPECT_EQ(ui.asked[0],
            "Für die folgendenden Tage wurden bereits Daten heruntergeladen:\n"
            "    Montag, 10. März 2025:  \tProgramminformationen für 2 von 3 Sendern vorhanden.\n"
            "    Dienstag, 11. März 2025:\tProgramminformationen für 1 von 3 Sendern vorhanden.\n"
            "\nSollen auch die bereits lokal vorhandenen Daten erneut heruntergeladen werden?");
  EXPECT_FALSE(FileExists(File(three[2])));
  EXPECT_TRUE(server.Gets().empty());

  // "Nur fehlende herunterladen", remembered.
  ui.answer = 1;
  // Answer 1 with the box ticked downloads only what is missing and stores that choice.
  ui.tick = true;
  auto run = Make();
  EXPECT_EQ(run->Run(2, three, false, kDay), 0);
  // Three attempts: SUED on the first day, then NORD1 and SUED on the second, out of six channel
  // days.
  EXPECT_EQ(run->Attempted(), 3);
  EXPECT_EQ(ReadWholeFile(File(three[0])), "alt");
  EXPECT_NE(ReadWholeFile(File(three[2])), "");
  EXPECT_TRUE(ini->TVGuide().DownloadMissingOnly());
  // Ticking also turns the confirmation off.
  EXPECT_FALSE(ini->MessageDialogs().ShowConfirmDownloadAllTVGuideChannels());

  // Not asked again: the remembered answer holds.
  EXPECT_EQ(Make()->Run(2, three, false, kDay), 0);
  // Still two questions, because the third run asked nothing.
  EXPECT_EQ(ui.asked.size(), 2u);
  EXPECT_EQ(ReadWholeFile(File(three[0])), "alt");
}

TEST_F(UpdateSendungenE2E, ResultSaysWhetherSomeOrAllFilesFailed) {
  // Every file of 10.03.2025 answers with 404.
  Start({"/programme/10.03.2025.* status=404"});
  auto run = Make();
  const std::vector<std::string> two{"MITTE", "SUED"};
  // When both files of the only day fail, the result is 2; over two days, where the second day's
  // files arrive, it is 1.
  EXPECT_EQ(run->Run(1, two, true, kDay), 2);
  EXPECT_TRUE(run->SomeFailed());
  EXPECT_EQ(Make()->Run(2, two, true, kDay), 1);  // the next day arrives
  EXPECT_FALSE(FileExists(File(two[0])));
  EXPECT_TRUE(FileExists(File(two[0], kDay + 1)));
}

TEST_F(UpdateSendungenE2E, AFailedChannelListNeverReachesTheParser) {
  // The channel list fails once with 404 and once cut off after 50 bytes, then downloads whole.
  Start({"/senderliste.xml status=404,times=1", "/senderliste.xml cut=50,times=1"});
  const std::string url = server.base + "senderliste.xml";
  TTVGuideUpdateChannelList list(url, TProxySettings());
  std::string stream = "vorher", error;
  EXPECT_FALSE(list.DownloadChannelList(nullptr, stream, error));
  // A failed download empties the stream, even though it held text before.
  EXPECT_EQ(stream, "");
  // rfind at position 0 checks that the error starts with this text.
  EXPECT_EQ(error.rfind("Beim Empfangen der Daten ist ein Fehler aufgetreten: \r\n\r\nEInternetIndyException: Code: 15 / Wert: iyNotFound", 0), 0u) << error;
  EXPECT_FALSE(list.DownloadChannelList(nullptr, stream, error));  // cut short
  EXPECT_EQ(stream, "");
  EXPECT_TRUE(list.DownloadChannelList(nullptr, stream, error)) << error;
  // The third try returns the server's file byte for byte.
  EXPECT_EQ(stream, ReadWholeFile(server.data + "/senderliste.xml"));
}

}  // namespace
