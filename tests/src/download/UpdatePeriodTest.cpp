// The period dialog's choices, texts and stored settings.
#include <gtest/gtest.h>

#include <filesystem>

#include "download/TVGuideUpdatePeriod.h"
#include "shell/settings/IniFileMediaManager.h"
#include "support/TestHelpers.h"

namespace {

TEST(UpdatePeriod, DaysOfEachChoiceWithWeeksFromMonday) {
  const TDateTime thu = EncodeDate(2026, 12, 10);  // a Thursday
  const TDateTime sun = EncodeDate(2026, 12, 13);
  // Index 0 is a week from the day, 1 the day alone, 2 three days, 3 up to the Sunday, and 4 the
  // whole week from Monday to Sunday. A Sunday is the last day of its week, and a Monday starts a
  // new one.
  const struct {
    int index;
    TDateTime day, first, last;
    const char* text;
  } cases[] = {
      {0, thu, thu, thu + 6, "Daten von einer Woche ab dem 10.12.2026 herunterladen"},
      {1, thu, thu, thu, "Daten von einem Tag (10.12.2026) herunterladen"},
      {2, thu, thu, thu + 2, "Daten von drei Tagen ab dem 10.12.2026 herunterladen"},
      {3, thu, thu, sun, "Daten bis Ende der Woche (13.12.2026) herunterladen"},
      {4, thu, thu - 3, sun, "Daten der gesamten Woche (07.12.2026 bis 13.12.2026) herunterladen"},
      {4, sun, sun - 6, sun, "Daten der gesamten Woche (07.12.2026 bis 13.12.2026) herunterladen"},
      {3, sun, sun, sun, "Daten bis Ende der Woche (13.12.2026) herunterladen"},
      {4, sun + 1, sun + 1, sun + 7, "Daten der gesamten Woche (14.12.2026 bis 20.12.2026) herunterladen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TDateTime first = 0, last = 0;
    // The day is passed at midday (+ 0.5) while whole days are expected, so the range drops the
    // time of day.
    UpdatePeriodRange(c.index, c.day + 0.5, first, last);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(UpdatePeriodText(c.index, c.day), c.text);
  }
}

TEST(UpdatePeriod, MessagesByMode) {
  const TDateTime d = EncodeDate(2026, 12, 10);
  // Only the no-data message names the date.
  EXPECT_EQ(UpdatePeriodMessage(TUpdatePeriodMode::NoData, d),
            "Es wurden leider keine TV Programmdaten für 10.12.2026 gefunden.\nMöchten Sie die Daten jetzt aus dem "
            "Internet runterladen?");
  EXPECT_EQ(UpdatePeriodMessage(TUpdatePeriodMode::Update, d), "Möchten Sie die TV Programmdaten jetzt aktualisieren?");
  EXPECT_EQ(UpdatePeriodMessage(TUpdatePeriodMode::MissingChannels, d),
            "Die TV Programmdaten für die folgenden Sender fehlen.\nMöchten Sie die Daten jetzt aus dem Internet "
            "runterladen?");
}

TEST(UpdatePeriod, StoresTheCheckBoxWhereItIsShownAndThePeriodOutsideMissingChannels) {
  std::filesystem::path folder;
  // A fresh folder, so the ini file starts without stored choices.
  ASSERT_TRUE(MakeTestFolder("quovix-period-", folder));
  TIniFileMediaManager ini((folder / "Quovix.ini").string());
  // Before anything is stored, NoData preselects index 4.
  EXPECT_EQ(UpdatePeriodPreselected(TUpdatePeriodMode::NoData, ini), 4);
  // A NoData choice stores both the period and the unticked box, which becomes
  // download-missing-only false.
  StoreUpdatePeriodChoice(TUpdatePeriodMode::NoData, 1, false, ini);
  EXPECT_EQ(ini.TVGuide().DownloadBlock(), 1);
  EXPECT_FALSE(ini.TVGuide().DownloadMissingOnly());
  // Update preselects the stored period 1, while MissingChannels keeps 4 whatever is stored.
  EXPECT_EQ(UpdatePeriodPreselected(TUpdatePeriodMode::Update, ini), 1);
  EXPECT_EQ(UpdatePeriodPreselected(TUpdatePeriodMode::MissingChannels, ini), 4);

  // Update mode stores period 2.
  StoreUpdatePeriodChoice(TUpdatePeriodMode::Update, 2, true, ini);
  EXPECT_EQ(ini.TVGuide().DownloadBlock(), 2);
  EXPECT_FALSE(ini.TVGuide().DownloadMissingOnly());  // hidden: not stored

  // In MissingChannels mode the tick turns the confirmation off, and period 0 is not stored, so
  // the block stays 2.
  StoreUpdatePeriodChoice(TUpdatePeriodMode::MissingChannels, 0, true, ini);
  EXPECT_FALSE(ini.MessageDialogs().ShowConfirmDownloadDataForEmptyTvGuideChannels());
  EXPECT_EQ(ini.TVGuide().DownloadBlock(), 2);
  // Runs only if every ASSERT above passed.
  std::filesystem::remove_all(folder);
}

}  // namespace
