#pragma once
// What the period dialog ("TV Programmdaten Synchronisation") offers and
// returns, without its window: the texts, the days of each choice and the
// settings it stores. Weeks begin on Monday.
#include <string>

#include "core/DateTime.h"

class TIniFileMediaManager;

// 0: no data for the date, 1: update request, 2: channels without data.
enum class TUpdatePeriodMode { NoData = 0, Update = 1, MissingChannels = 2 };

inline constexpr int kUpdatePeriodCount = 5;

TDateTime SundayOf(TDateTime day);
// The text of period `index` (0 to 4) for the date; dates as dd.mm.yyyy.
std::string UpdatePeriodText(int index, TDateTime day);
// First and last day fetched for the choice.
void UpdatePeriodRange(int index, TDateTime day, TDateTime& first, TDateTime& last);
// The message above the choice.
std::string UpdatePeriodMessage(TUpdatePeriodMode mode, TDateTime day);
// Preselected period: 4 with missing channels, else "DownloadBlock".
int UpdatePeriodPreselected(TUpdatePeriodMode mode, TIniFileMediaManager& settings);
// Stores what the dialog stores on OK: the check box (where it is shown) and
// the chosen period (outside mode 2).
void StoreUpdatePeriodChoice(TUpdatePeriodMode mode, int index, bool checked, TIniFileMediaManager& settings);
