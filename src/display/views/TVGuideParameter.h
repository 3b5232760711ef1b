#pragma once
// The callbacks and options a display is given. A display only reads them and
// raises a callback only when it is set; an item whose callback is missing is
// shown disabled.
#include <functional>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "display/views/TVGuideOptions.h"
#include "guidedata/TVGuide.h"
#include "guidedata/TeleCasting.h"

class TTVGuideParameter {
 public:
  using TTelecastEvent = std::function<void(TTVGuideSender display, TTeleCasting* telecast)>;
  using TWindowEvent = std::function<void(TTVGuideSender window, TTVGuideArgument argument)>;
  using TWindowQuery = std::function<int(TTVGuideSender window, TTVGuideArgument argument)>;

  TTelecastEvent OnWatchTeleCasting;                                              // 1
  TTelecastEvent OnRecordTeleCasting;                                             // 3
  TTelecastEvent OnRecommendTeleCasting;                                          // 5
  TWindowQuery OnUpdateProgrammeData;                                             // 6
  TWindowQuery OnEditChannelSelection;                                            // 7
  std::function<void(TTVGuideSender display, const std::string& text, int mode)> OnShopSearch;  // 8
  TWindowEvent OnSaveChannelData;                                                 // 9
  TWindowEvent OnAddNewChannels;                                                  // 10
  std::function<int(TTVGuideSender window, const std::string& channelID)> OnChannelStateOf;     // 11
  std::function<bool(TTVGuideSender window)> OnMayPrintDay;                       // 12
  TWindowEvent OnChannelTreeChanged;                                              // 13
  TWindowEvent OnShowFavourites;                                                  // 14
  TTelecastEvent OnAddFavorite;                                                   // 15

  // Wired by the window to the subsystems that own these actions. The reminder
  // set-up works on a copy of the telecast, so a merge of the day cannot free
  // it under the dialog.
  std::function<void(TTVGuideSender display, const TTeleCasting& copy, TDateTime shownDay)> OnSetReminder;
  // Opens research service `index` (of the service configuration) for `text`.
  std::function<void(TTVGuideSender display, int index, const std::string& text)> OnResearch;
  // Names of the research services, in configuration order.
  std::vector<std::string> ResearchServiceNames;

  TTVGuideOptions Options;

  // Copying copies the callbacks and the options.
  void Assign(const TTVGuideParameter& other) { *this = other; }
  // Every callback relayed to `callbacks` (the day guide's relay).
  static TTVGuideParameter FromCallbacks(ITVGuideCallbacks& callbacks);
};
