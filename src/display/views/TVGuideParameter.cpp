/*
 * Builds a parameter whose every callback forwards to one callbacks object. Each lambda captures
 * `callbacks` by reference, so that object must outlive the returned parameter and every copy made
 * of it through Assign. The reminder and research entries and the service names are not filled
 * here; the window adds them afterwards. The query callbacks pass their int or bool answer
 * straight back to the display that asked.
 */
#include "display/views/TVGuideParameter.h"

TTVGuideParameter TTVGuideParameter::FromCallbacks(ITVGuideCallbacks& c) {
  TTVGuideParameter p;
  p.OnWatchTeleCasting = [&c](TTVGuideSender s, TTeleCasting* t) { c.WatchTeleCasting(s, t); };
  p.OnRecordTeleCasting = [&c](TTVGuideSender s, TTeleCasting* t) { c.RecordTeleCasting(s, t); };
  p.OnRecommendTeleCasting = [&c](TTVGuideSender s, TTeleCasting* t) { c.RecommendTeleCasting(s, t); };
  p.OnUpdateProgrammeData = [&c](TTVGuideSender s, TTVGuideArgument a) { return c.UpdateProgrammeData(s, a); };
  p.OnEditChannelSelection = [&c](TTVGuideSender s, TTVGuideArgument a) { return c.EditChannelSelection(s, a); };
  p.OnShopSearch = [&c](TTVGuideSender s, const std::string& text, int mode) { c.ShopSearch(s, text, mode); };
  p.OnSaveChannelData = [&c](TTVGuideSender s, TTVGuideArgument a) { c.SaveChannelData(s, a); };
  p.OnAddNewChannels = [&c](TTVGuideSender s, TTVGuideArgument a) { c.AddNewChannels(s, a); };
  p.OnChannelStateOf = [&c](TTVGuideSender s, const std::string& id) { return c.ChannelStateOf(s, id); };
  p.OnMayPrintDay = [&c](TTVGuideSender s) { return c.MayPrintDay(s); };
  p.OnChannelTreeChanged = [&c](TTVGuideSender s, TTVGuideArgument a) { c.ChannelTreeChanged(s, a); };
  p.OnShowFavourites = [&c](TTVGuideSender s, TTVGuideArgument a) { c.ShowFavourites(s, a); };
  p.OnAddFavorite = [&c](TTVGuideSender s, TTeleCasting* t) { c.AddFavorite(s, t); };
  return p;
}
