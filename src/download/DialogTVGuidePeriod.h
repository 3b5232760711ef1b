#pragma once
// "TV Programmdaten Synchronisation": which period to fetch. Modes: 0 no data
// for the date, 1 update request, 2 channels without data (a check list of
// them; unchecked ones leave the caller's list).
#include <string>
#include <vector>

#include "DateTime.h"
#include "TVGuideChannelData.h"

class QWidget;

// First and last day of the period box's entry `index` (0..4) for day `d`;
// weeks begin on Monday.
void PeriodOfIndex(int index, TDateTime d, TDateTime& first, TDateTime& last);
// The entry's text.
std::string PeriodText(int index, TDateTime d);

bool AskProgrammePeriod(QWidget* owner, int mode, bool& missingOnly, TDateTime& first, TDateTime& last,
                        std::vector<std::string>& channels, const TTVGuideChannelData& data);
