#pragma once
// The settings the views read, taken once per display and per paint pass rather
// than per telecast, and the one clock the views ask for "now".
#include <cstdint>
#include <functional>

#include "core/DateTime.h"

class TIniFileSectionTVGuide;

using TDisplayClock = std::function<TDateTime()>;

struct TTVGuideViewSettings {
  bool FinishedTelecastingGrayed = false;
  bool FinishedTelecastingGrayedTodayOnly = false;
  int32_t FinishedTelecastingColor = static_cast<int32_t>(0xFF000011u);
  bool UseNativeColorForCurrentTele = true;
  int32_t ColorForCurrentTele = 255;
  bool FavoritesShowInView = true;
  bool ShowHintDetailsOnClick = false;
  bool ShowImagesInHint = true;
  bool DayIsMidnightTillMidnight = false;
  bool PanningEnabled = true;
  int PanningButton = 0;  // 0 left, 1 right, 2 middle
  int PanningStepWidth = 1;
  bool PanningInvertAxisX = false;
  bool PanningInvertAxisY = false;
  bool ShowNowLine = true;  // the line across the grid at the current time

  static TTVGuideViewSettings FromIni(const TIniFileSectionTVGuide& section);
  // From the program's settings object when it exists, else the defaults.
  static TTVGuideViewSettings Current();
};

// The day "today" of the views: the TV day of now (06:00 to 06:00), or the
// calendar day when the user chose midnight to midnight.
TDateTime DisplayToday(TDateTime now, const TTVGuideViewSettings& settings);
