/*
 * Reads the view settings from the program's settings section, one field per getter with no
 * conversion, and picks the views' "today". Current falls back to the struct's defaults when no
 * settings object exists, so a display works before the settings are loaded.
 */
#include "display/views/TVGuideViewSettings.h"

#include "shell/settings/IniFileMediaManager.h"

TTVGuideViewSettings TTVGuideViewSettings::FromIni(const TIniFileSectionTVGuide& s) {
  TTVGuideViewSettings v;
  v.FinishedTelecastingGrayed = s.FinishedTelecastingGrayed();
  v.FinishedTelecastingGrayedTodayOnly = s.FinishedTelecastingGrayedTodayOnly();
  v.FinishedTelecastingColor = s.FinishedTelecastingColor();
  v.UseNativeColorForCurrentTele = s.UseNativeColorForCurrentTele();
  v.ColorForCurrentTele = s.ColorForCurrentTele();
  v.FavoritesShowInView = s.FavoritesShowInView();
  v.ShowHintDetailsOnClick = s.ShowHintDetailsOnClick();
  v.ShowImagesInHint = s.ShowImagesInHint();
  v.DayIsMidnightTillMidnight = s.DayIsMidnightTillMidnight();
  v.PanningEnabled = s.PanningEnabled();
  v.PanningButton = s.PanningButton();
  v.PanningStepWidth = s.PanningStepWidth();
  v.PanningInvertAxisX = s.PanningInvertAxisX();
  v.PanningInvertAxisY = s.PanningInvertAxisY();
  v.ShowNowLine = s.ShowNowLine();
  return v;
}

TTVGuideViewSettings TTVGuideViewSettings::Current() {
  // Without a settings manager the defaults apply: panning on with the left button, the now line
  // shown, and the TV day.
  if (!IniFileMediaManagerExists()) return {};
  return FromIni(IniFileMediaManager().TVGuide());
}

TDateTime DisplayToday(TDateTime now, const TTVGuideViewSettings& settings) {
  // At 03:00 the TV day is still the previous calendar day, because the TV day runs from 06:00 to
  // 06:00; with midnight to midnight it is the same calendar day.
  return settings.DayIsMidnightTillMidnight ? DateOf(now) : TVDayOf(now);
}
