/*
 * Turns an ITVGuideCallbacks object into a TTVGuideParameter whose function fields each forward to
 * the matching method of that object. The sender and the arguments are passed through unchanged,
 * and return values are passed back for the fields that return one.
 */
#include "TVGuideParameter.h"

TTVGuideParameter TTVGuideParameter::FromCallbacks(ITVGuideCallbacks& c) {
  TTVGuideParameter p;
  // Every lambda captures c by reference, so c must outlive the returned parameter and every copy
  // of its functions.
  p.OnWatchTeleCasting = [&c](TTVGuideSender s, TTeleCasting* t) { c.WatchTeleCasting(s, t); };
  p.OnCallback2 = [&c](TTVGuideSender s, TTeleCasting* t) { c.Callback2(s, t); };
  p.OnRecordTeleCasting = [&c](TTVGuideSender s, TTeleCasting* t) { c.RecordTeleCasting(s, t); };
  p.OnCallback4 = [&c](TTVGuideSender s, TTeleCasting* t) { c.Callback4(s, t); };
  p.OnRecommendTeleCasting = [&c](TTVGuideSender s, TTeleCasting* t) { c.RecommendTeleCasting(s, t); };
  // The callbacks here and at 208, 212 and 213 pass back the value returned by the interface
  // method.
  p.OnUpdateProgrammeData = [&c](TTVGuideSender s, TTVGuideArgument a) { return c.UpdateProgrammeData(s, a); };
  p.OnEditChannelSelection = [&c](TTVGuideSender s, TTVGuideArgument a) { return c.EditChannelSelection(s, a); };
  p.OnShopSearch = [&c](TTVGuideSender s, const std::string& text, int mode) { c.ShopSearch(s, text, mode); };
  p.OnCallback9 = [&c](TTVGuideSender s, TTVGuideArgument a) { c.Callback9(s, a); };
  p.OnAddNewChannels = [&c](TTVGuideSender s, TTVGuideArgument a) { c.AddNewChannels(s, a); };
  p.OnChannelStateOf = [&c](TTVGuideSender s, const std::string& id) { return c.ChannelStateOf(s, id); };
  p.OnMayPrintDay = [&c](TTVGuideSender s) { return c.MayPrintDay(s); };
  p.OnChannelTreeChanged = [&c](TTVGuideSender s, TTVGuideArgument a) { c.ChannelTreeChanged(s, a); };
  p.OnShowFavourites = [&c](TTVGuideSender s, TTVGuideArgument a) { c.ShowFavourites(s, a); };
  p.OnAddFavorite = [&c](TTVGuideSender s, TTeleCasting* t) { c.AddFavorite(s, t); };
  p.OnCallback16 = [&c](TTVGuideSender s, TTVGuideArgument a) { c.Callback16(s, a); };
  p.OnCallback17 = [&c](TTVGuideSender s, TTVGuideArgument a) { c.Callback17(s, a); };
  p.OnCallback18 = [&c](TTVGuideSender s, const TTVGuideArguments5& a) { c.Callback18(s, a); };
  return p;
}
