#pragma once
// The day guide: one day's loaded channels, which expected channels are still
// to come, the favourite marks of its telecasts, and the relay of the displays'
// callbacks to the guide handler.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/DateTime.h"
#include "guidedata/Channel.h"
#include "guidedata/TeleCasting.h"

class TTVGuide;

// Opaque handles of the display or window that raised a callback.
using TTVGuideSender = void*;
using TTVGuideArgument = intptr_t;

// The callbacks a display or the window raises through its parameter object,
// numbered as the displays number them. Numbers 2, 4 and 16 to 18 are free:
// nothing in the guide raises or answers them.
class ITVGuideCallbacks {
 public:
  virtual ~ITVGuideCallbacks() = default;
  virtual void WatchTeleCasting(TTVGuideSender display, TTeleCasting* telecast) = 0;      // 1
  virtual void RecordTeleCasting(TTVGuideSender display, TTeleCasting* telecast) = 0;     // 3
  virtual void RecommendTeleCasting(TTVGuideSender display, TTeleCasting* telecast) = 0;  // 5
  virtual int UpdateProgrammeData(TTVGuideSender window, TTVGuideArgument argument) = 0;  // 6
  virtual int EditChannelSelection(TTVGuideSender window, TTVGuideArgument argument) = 0; // 7
  virtual void ShopSearch(TTVGuideSender display, const std::string& text, int mode) = 0; // 8
  virtual void SaveChannelData(TTVGuideSender window, TTVGuideArgument argument) = 0;     // 9
  virtual void AddNewChannels(TTVGuideSender window, TTVGuideArgument argument) = 0;      // 10
  virtual int ChannelStateOf(TTVGuideSender window, const std::string& channelID) = 0;    // 11
  virtual bool MayPrintDay(TTVGuideSender window) = 0;                                    // 12
  virtual void ChannelTreeChanged(TTVGuideSender window, TTVGuideArgument argument) = 0;  // 13
  virtual void ShowFavourites(TTVGuideSender window, TTVGuideArgument argument) = 0;      // 14
  virtual void AddFavorite(TTVGuideSender display, TTeleCasting* telecast) = 0;           // 15
};

// What the guide raises for the handler; every event does nothing unless
// overridden, and 6 and 7 then answer 0. `channel` is none when the telecast
// is not one of the guide's own.
class ITVGuideEvents {
 public:
  virtual ~ITVGuideEvents() = default;
  virtual void OnWatchTeleCasting(TTVGuide&, TChannel*, TTeleCasting*) {}
  virtual void OnRecordTeleCasting(TTVGuide&, TChannel*, TTeleCasting*) {}
  virtual void OnRecommendTeleCasting(TTVGuide&, TTeleCasting*) {}
  virtual int OnUpdateProgrammeData(TTVGuide&, TTVGuideArgument) { return 0; }
  virtual int OnEditChannelSelection(TTVGuide&, TTVGuideArgument) { return 0; }
  virtual void OnShopSearch(TTVGuide&, const std::string& /*text*/, int /*mode*/) {}
  virtual void OnSaveChannelData(TTVGuide&, TTVGuideArgument) {}
  virtual void OnAddNewChannels(TTVGuide&, TTVGuideArgument) {}
  virtual void OnChannelTreeChanged(TTVGuide&, TTVGuideArgument) {}
  virtual void OnShowFavourites(TTVGuide&, TTVGuideArgument) {}
  virtual void OnAddFavorite(TTVGuide&, TTeleCasting*) {}
};

// The guide window as the guide uses it.
class ITVGuideWindow {
 public:
  virtual ~ITVGuideWindow() = default;
  virtual void ShowDay(TDaysChannels& days, ITVGuideCallbacks& callbacks, bool hideDownloadHint, TDateTime date) = 0;
  virtual bool IsVisible() const = 0;
  // The window's show handler, run again for a window already shown.
  virtual void RunShowHandler() = 0;
  virtual void Show() = 0;
  virtual void AddKnownCategories(TDaysChannels& days) = 0;
};

// Channel states: loaded, without data, not settled yet.
inline constexpr int kChannelLoaded = 0;
inline constexpr int kChannelMissing = 1;
inline constexpr int kChannelNotSettled = 2;

// aid, sender and the start as text (15 significant digits, decimal comma).
std::string FavouriteKey(std::string_view aid, std::string_view sender, TDateTime start);

class TTVGuide : private ITVGuideCallbacks {
 public:
  explicit TTVGuide(std::string name);
  // The system passes only the name; the channel names become ExpectedChannels.
  TTVGuide(std::string name, std::vector<std::string> channelNames);
  ~TTVGuide() override;
  TTVGuide(const TTVGuide&) = delete;
  TTVGuide& operator=(const TTVGuide&) = delete;

  // The day folder name of the guide's date.
  const std::string& Name() const { return FName; }
  void SetName(std::string name) { FName = std::move(name); }
  const std::vector<std::string>& ExpectedChannels() const { return FExpected; }
  // Also settles Complete, so a day that still waits for channels is not
  // reported complete in between.
  void SetExpectedChannels(std::vector<std::string> ids);
  const std::vector<std::string>& MissingChannels() const { return FMissing; }
  TDaysChannels& Days() { return FDays; }
  const TDaysChannels& Days() const { return FDays; }
  TDateTime Date() const { return FDate; }
  bool Loading() const { return FLoading; }
  void SetLoading(bool value) { FLoading = value; }
  ITVGuideEvents* Events() const { return FEvents; }
  void SetEvents(ITVGuideEvents* events) { FEvents = events; }
  // The callbacks to hand to every display of this guide.
  ITVGuideCallbacks& Parameter() { return *this; }
  void ConnectParameter() {}

  // Takes the channel over; true when the day is complete afterwards.
  bool AddLoadedChannel(std::unique_ptr<TChannel> channel);
  void MarkChannelMissing(std::string_view channelID);
  // Missing because its download failed: the user is told so.
  void MarkDownloadFailed(std::string_view channelID);
  bool DownloadFailed(std::string_view channelID) const;
  int DownloadFailedCount() const { return static_cast<int>(FDownloadFailed.size()); }
  int ChannelState(std::string_view channelID) const;
  bool IsChannelSettled(std::string_view channelID) const { return ChannelState(channelID) != kChannelNotSettled; }
  // Moves every settled ID out of `ids` (into `settled` when given).
  void RemoveSettledChannels(std::vector<std::string>& ids, std::vector<std::string>* settled = nullptr) const;
  bool IsComplete() const { return FComplete; }
  bool IsEmpty() const;
  bool HasAnyChannel() const;
  // Settled expected channels in percent; 0 for a day that expects none.
  int ProgressPercent() const;
  TChannel* FindChannelOfTelecast(const TTeleCasting* telecast) const;
  // Appends the guide's own telecasts starting at `when` (startingOnly) or
  // running then; `list` must not own its items.
  void TelecastsAt(TTeleCastingList& list, bool startingOnly, TDateTime when) const;
  void SetFavouriteMark(std::string_view aid, std::string_view channelID, bool value, TDateTime start);
  void SetFavouriteMarks(std::string_view channelID, const TTeleCastingList& telecasts, bool value);
  void ShowIn(ITVGuideWindow& window, bool keepHint, TDateTime date);
  void PassCategoriesTo(ITVGuideWindow* window);

  // Worker threads: reads a channel file under the channel ID (its name then is
  // that ID). An assertion guards a missing file; a file that cannot be read
  // gives none.
  static std::unique_ptr<TChannel> CreateNewChannel(const std::string& fileName, const std::string& channelID);
  static std::unique_ptr<TChannel> CreateNewChannel(const std::string& fileName, const std::string& channelID,
                                                    const std::string& passPhrase);

 private:
  // ITVGuideCallbacks
  void WatchTeleCasting(TTVGuideSender, TTeleCasting* telecast) override;
  void RecordTeleCasting(TTVGuideSender, TTeleCasting* telecast) override;
  void RecommendTeleCasting(TTVGuideSender, TTeleCasting* telecast) override;
  int UpdateProgrammeData(TTVGuideSender, TTVGuideArgument argument) override;
  int EditChannelSelection(TTVGuideSender, TTVGuideArgument argument) override;
  void ShopSearch(TTVGuideSender, const std::string& text, int mode) override;
  void SaveChannelData(TTVGuideSender, TTVGuideArgument argument) override;
  void AddNewChannels(TTVGuideSender, TTVGuideArgument argument) override;
  int ChannelStateOf(TTVGuideSender, const std::string& channelID) override;
  bool MayPrintDay(TTVGuideSender) override;
  void ChannelTreeChanged(TTVGuideSender, TTVGuideArgument argument) override;
  void ShowFavourites(TTVGuideSender, TTVGuideArgument argument) override;
  void AddFavorite(TTVGuideSender, TTeleCasting* telecast) override;

  void UpdateComplete();
  void IndexFavourites();
  bool IsMissing(std::string_view channelID) const;

  std::string FName;
  TDaysChannels FDays;
  std::vector<std::string> FExpected;
  std::vector<std::string> FMissing;
  std::vector<std::string> FDownloadFailed;
  TDateTime FDate = 0;
  bool FComplete = true;
  ITVGuideEvents* FEvents = nullptr;
  // Favourite key folded to lower case -> the first telecast with that key.
  std::unordered_map<std::string, TTeleCasting*> FFavouriteIndex;
  int FFavouriteIndexed = 0;  // channels of the first day in the index
  // Channel ID folded to lower case -> loaded or missing.
  std::unordered_map<std::string, int> FStates;
  bool FLoading = false;
};
