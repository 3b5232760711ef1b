#pragma once
// What the channel tree does to the user's channel data, without any window:
// the shown channels of a category, check states, hints, moves, drops and
// deletions, and the texts of its pop-up and confirmations.
#include <functional>
#include <string>
#include <vector>

#include "guidedata/TVGuideChannelData.h"
#include "lists/HashedStringList.h"

enum class TTreeCheck { Unchecked, Partial, Checked };

// Answers whether a channel has programme data for the shown date.
using TChannelHasData = std::function<bool(const std::string& channelID)>;

// Active channels of the category, in its channel order.
void RebuildShownChannels(const TRecTVGuideChannelCategory& category, THashedStringListWithOutSorting& shown);
// From the category's channels and sub-categories; Unchecked when it has none.
TTreeCheck CategoryCheckState(const TRecTVGuideChannelCategory& category);
// Checks or unchecks every channel of the category, sub-categories too.
void SetCategoryChecked(TRecTVGuideChannelCategory& category, bool checked);

// The category whose ID is `previous`, else the one whose ID is `stored`, else
// the first (depth first) that has channels; none when no category qualifies.
TRecTVGuideChannelCategory* ChooseSelectedCategory(const TTVGuideChannelData& data, int32_t previous, int32_t stored);
// The category that holds this very record, or none.
TRecTVGuideChannelCategory* CategoryOfChannel(const TTVGuideChannelData& data, const TRecTVGuideChannel* channel);

inline constexpr const char* kChannelWithoutDataHint =
    "Für diesen Sender liegen keine Programmdaten für das angezeigte Datum vor";
inline constexpr const char* kChannelDownloadFailedHint =
    "Für diesen Sender liegen keine Programmdaten für das angezeigte Datum vor: der Download ist fehlgeschlagen";
// Whether a channel without data has none because its download failed.
using TChannelDownloadFailed = std::function<bool(const std::string& channelID)>;
// Count, inactive and (outside edit mode) channels without data, one per line.
std::string CategoryHint(const TRecTVGuideChannelCategory& category, bool editMode, const TChannelHasData& hasData);

// Moves the channel before its neighbour within the category, or to its end
// without neighbour; false when the channel is not there.
bool MoveChannelBefore(TRecTVGuideChannelCategory& category, const std::string& id, const std::string& neighbourID);
// Swaps with the previous (up) or next sibling; false at the ends.
bool MoveChannel(TRecTVGuideChannelCategory& category, const std::string& id, bool up);
bool CanMoveChannel(const TRecTVGuideChannelCategory& category, const std::string& id, bool up);

// A drop of channels (by ID, from `source`) onto `target`, before or after
// the channel `anchorID` (end of the category when empty).
struct TChannelDrop {
  int32_t Source = 0;
  std::vector<std::string> IDs;
  int32_t Target = 0;
  std::string AnchorID;
  bool After = false;
};
// Channels of another category only go into the favourites category.
bool CanDropChannels(const TTVGuideChannelData& data, const TChannelDrop& drop);
// Moves within a category; into the favourites a present channel is moved, a
// missing one copied (checked). False when refused.
bool DropChannels(TTVGuideChannelData& data, const TChannelDrop& drop);

// Removes the channel from the category; a normal category left with neither
// channels nor sub-categories goes too. Answers whether the category went.
bool DeleteChannel(TTVGuideChannelData& data, int32_t categoryID, const std::string& id);
// Adds a copy of the channel to the favourites unless one with its ID is there.
bool AddToFavourites(TTVGuideChannelData& data, const TRecTVGuideChannel& channel);
// The confirmation of DeleteChannel.
std::string DeleteChannelQuestion(const TRecTVGuideChannelCategory& category, const TRecTVGuideChannel& channel);

// Pop-up captions ("&" of data doubled); `channel` may be none.
struct TChannelPopupCaptions {
  std::string Favourite, MoveUp, MoveDown;
  bool FavouriteEnabled = false, MoveUpEnabled = false, MoveDownEnabled = false;
};
TChannelPopupCaptions ChannelPopupCaptions(const TRecTVGuideChannelCategory* category,
                                           const TRecTVGuideChannel* channel);

// Check-all operations over every channel of the data.
void CheckAllChannels(TTVGuideChannelData& data);
void UncheckAllChannels(TTVGuideChannelData& data);
void ToggleAllChannels(TTVGuideChannelData& data);
int CheckedChannelCount(const TTVGuideChannelData& data);
