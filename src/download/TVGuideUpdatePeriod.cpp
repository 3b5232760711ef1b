/*
 * Builds the period dialog's texts, maps each of its five choices to a first and a last day, and
 * reads and writes the settings the dialog preselects from and stores into. Weeks run from
 * MondayOf to SundayOf, six days later.
 */
#include "download/TVGuideUpdatePeriod.h"

#include <algorithm>

#include "core/Format.h"
#include "shell/settings/IniFileMediaManager.h"

TDateTime SundayOf(TDateTime day) { return MondayOf(day) + 6; }

// Any index outside 0 to 4 gives an empty text.
std::string UpdatePeriodText(int index, TDateTime day) {
  const std::string d = FormatDate(day);
  switch (index) {
    case 0: return Format("Daten von einer Woche ab dem %s herunterladen", {d});
    case 1: return Format("Daten von einem Tag (%s) herunterladen", {d});
    case 2: return Format("Daten von drei Tagen ab dem %s herunterladen", {d});
    case 3: return Format("Daten bis Ende der Woche (%s) herunterladen", {FormatDate(SundayOf(day))});
    case 4:
      return Format("Daten der gesamten Woche (%s bis %s) herunterladen",
                    {FormatDate(MondayOf(day)), FormatDate(SundayOf(day))});
    default: return {};
  }
}

// DateOf drops the time, so both ends are whole days. Choices 1 and any unknown index give a
// single day. If the date is a Wednesday whose Monday is the 8th, choice 2 gives the 10th to the
// 12th and choice 4 the 8th to the 14th.
void UpdatePeriodRange(int index, TDateTime day, TDateTime& first, TDateTime& last) {
  const TDateTime d = DateOf(day);
  first = d;
  switch (index) {
    case 0: last = d + 6; break;
    case 2: last = d + 2; break;
    case 3: last = SundayOf(d); break;
    case 4:
      first = MondayOf(d);
      last = SundayOf(d);
      break;
    default: last = d; break;
  }
}

std::string UpdatePeriodMessage(TUpdatePeriodMode mode, TDateTime day) {
  switch (mode) {
    case TUpdatePeriodMode::NoData:
      return Format("Es wurden leider keine TV Programmdaten für %s gefunden.", {FormatDate(day)}) +
             "\nMöchten Sie die Daten jetzt aus dem Internet runterladen?";
    case TUpdatePeriodMode::Update: return "Möchten Sie die TV Programmdaten jetzt aktualisieren?";
    case TUpdatePeriodMode::MissingChannels:
      return "Die TV Programmdaten für die folgenden Sender fehlen.\nMöchten Sie die Daten jetzt aus dem Internet "
             "runterladen?";
  }
  // Reached only for a value outside the enumeration.
  return {};
}

// A stored DownloadBlock outside the range is clamped: 7 preselects 4 and -1 preselects 0.
int UpdatePeriodPreselected(TUpdatePeriodMode mode, TIniFileMediaManager& settings) {
  if (mode == TUpdatePeriodMode::MissingChannels) return 4;
  return std::clamp(settings.TVGuide().DownloadBlock(), 0, kUpdatePeriodCount - 1);
}

void StoreUpdatePeriodChoice(TUpdatePeriodMode mode, int index, bool checked, TIniFileMediaManager& settings) {
  switch (mode) {
    case TUpdatePeriodMode::MissingChannels:
      // Here the check box means do not ask again, so the flag is stored inverted, and the period
      // is not stored.
      settings.MessageDialogs().SetShowConfirmDownloadDataForEmptyTvGuideChannels(!checked);
      return;
    case TUpdatePeriodMode::NoData:
      settings.TVGuide().SetDownloadMissingOnly(checked);
      break;
    case TUpdatePeriodMode::Update:  // the check box is hidden
      break;
  }
  settings.TVGuide().SetDownloadBlock(index);
}
