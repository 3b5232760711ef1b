#pragma once
// The user's channel tree: categories holding channels and further categories.
// Channel IDs are compared without regard to the case of A-Z (SameAs compares
// exactly). Sorts are stable, so equal INDEX values keep their order and two
// sorts of the same tree give the same file.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lists/LstBase.h"

class TTVGuideChannelData;
class TRecTVGuideChannel;
class TRecTVGuideChannelCategory;

inline constexpr int32_t kFavouritesCategoryID = -4711;
inline constexpr std::string_view kFavouritesCategoryName = "Meine Lieblingssender";
// Older trees call the favourites category this; it is renamed when read.
inline constexpr std::string_view kOldFavouritesCategoryName = "Favoriten";

using TChannelNameList = std::vector<std::pair<std::string, TRecTVGuideChannel*>>;
using TCategoryNameList = std::vector<std::pair<std::string, TRecTVGuideChannelCategory*>>;

class TRecTVGuideChannel {
 public:
  std::string ID;
  std::string NAME;
  bool ACTIVE = true;
  int32_t INDEX = 0;

  std::unique_ptr<TRecTVGuideChannel> Clone() const;
  // ID, NAME, INDEX, and ACTIVE unless keepActive.
  void AssignFrom(const TRecTVGuideChannel& other, bool keepActive);
  // NAME unless blank, else ID.
  std::string DisplayName() const;
  // ID, NAME and INDEX equal, exact letters.
  bool SameAs(const TRecTVGuideChannel& other) const;
  // Takes ID, NAME and INDEX from the first channel with this ID in `data`.
  void UpdateFrom(const TTVGuideChannelData& data);
};

class TLstTVGuideChannel : public TLstOf<TRecTVGuideChannel> {
 public:
  explicit TLstTVGuideChannel(bool ownsItems = true) : TLstOf<TRecTVGuideChannel>(ownsItems) {}
  using TLstOf<TRecTVGuideChannel>::Add;

  int IndexOfID(std::string_view id) const;
  // Appends the active records themselves; `target` must not own items.
  void AddActiveInto(TLstTVGuideChannel& target, bool skipDuplicates) const;
  // Clones the active records of `other` missing here; keeps an ascending order.
  int MergeActiveFrom(const TLstTVGuideChannel& other);
  // Clones into `target` every record whose ID `other` lacks.
  void CloneMissingInto(const TLstTVGuideChannel& other, TLstTVGuideChannel& target) const;
  void CloneAllInto(TLstTVGuideChannel& target) const;
  void SetAllActive(bool value);
  void Sort(bool ascending);
  bool IsSorted(bool ascending) const;
  void NamesInto(TChannelNameList& names) const;
  void UpdateAllFrom(const TTVGuideChannelData& data);
};

class TLstTVGuideChannelCategory : public TLstOf<TRecTVGuideChannelCategory> {
 public:
  explicit TLstTVGuideChannelCategory(bool ownsItems = true) : TLstOf<TRecTVGuideChannelCategory>(ownsItems) {}
  using TLstOf<TRecTVGuideChannelCategory>::Add;

  // Renames an old favourites category on the spot.
  TRecTVGuideChannelCategory* Items(int index) const;
  TRecTVGuideChannelCategory* operator[](int index) const { return Items(index); }

  // This level first, then depth first through the sub-lists.
  TRecTVGuideChannelCategory* FindByID(int32_t id) const;
  int IndexOfID(int32_t id) const;
  // Anywhere in the tree; true when one was deleted.
  bool DeleteByID(int32_t id);
  // Categories without channels and sub-categories, at every level.
  void RemoveEmpty();
  void AllInto(TCategoryNameList& list) const;
  void Sort(bool ascending);
  void SortAll(bool ascending);

  void UpdateFrom(const TTVGuideChannelData& data);
  void RemoveChannel(std::string_view id);
  void ChannelNamesInto(std::vector<std::string>& names) const;
  int MergeFrom(const TLstTVGuideChannelCategory& other);
  // Intersection (see TTVGuideChannelData::MergeWith) appended to `target`.
  void MergeWithInto(const TLstTVGuideChannelCategory& other, TLstTVGuideChannelCategory& target) const;
  void ReorderLike(const TLstTVGuideChannelCategory& other);
  TRecTVGuideChannel* FindChannel(std::string_view id) const;
  void CategoriesWithChannel(std::string_view id, TLstTVGuideChannelCategory& result) const;
  bool HasChannels() const;
  void ActiveChannelsInto(TLstTVGuideChannel& target, bool skipDuplicates) const;
  void ChannelsWithID(std::string_view id, TLstTVGuideChannel& target) const;
  void SetAllActive(bool value);
  void DeepCloneInto(TLstTVGuideChannelCategory& target) const;
};

class TRecTVGuideChannelCategory {
 public:
  int32_t ID = 0;
  std::string NAME;
  bool EXPANDED = true;
  int32_t INDEX = 0;
  TLstTVGuideChannel channels;
  TLstTVGuideChannelCategory categories;

  // Fields only.
  std::unique_ptr<TRecTVGuideChannelCategory> Clone() const;
  std::unique_ptr<TRecTVGuideChannelCategory> DeepClone() const;
  void AssignFrom(const TRecTVGuideChannelCategory& other, bool keepExpanded);
  // ID and NAME equal.
  bool SameAs(const TRecTVGuideChannelCategory& other) const;
  void UpdateFrom(const TTVGuideChannelData& data);
  void RemoveChannel(std::string_view id);
  // Own channel IDs, then those of the sub-categories, depth first.
  void ChannelNamesInto(std::vector<std::string>& names) const;
  int MergeFrom(const TRecTVGuideChannelCategory& other);
  TRecTVGuideChannel* FindChannel(std::string_view id) const;
  void SortAll(bool ascending);
  void CategoriesWithChannel(std::string_view id, TLstTVGuideChannelCategory& result);
  bool HasChannels() const;
  void ActiveChannelsInto(TLstTVGuideChannel& target, bool skipDuplicates) const;
  void ChannelsWithID(std::string_view id, TLstTVGuideChannel& target) const;
  void SetAllActive(bool value);
};

class TTVGuideChannelData {
 public:
  // Holds the favourites category only.
  TTVGuideChannelData();
  TTVGuideChannelData(const TTVGuideChannelData&) = delete;
  TTVGuideChannelData& operator=(const TTVGuideChannelData&) = delete;

  TLstTVGuideChannelCategory& Root() { return FRoot; }
  const TLstTVGuideChannelCategory& Root() const { return FRoot; }

  void Reset();
  // Each ID once, depth first, the first spelling wins.
  void ChannelNames(std::vector<std::string>& names, bool clearFirst) const;
  int ChannelCount() const;
  TRecTVGuideChannelCategory* FindCategory(int32_t id) const;
  TRecTVGuideChannel* FindChannel(std::string_view id) const;
  std::string ChannelDisplayName(std::string_view id, bool emptyIfMissing) const;
  void CategoryChannelNames(int32_t categoryID, std::vector<std::string>& names) const;
  bool CategoryHasChannel(std::string_view id, int32_t categoryID) const;

  std::unique_ptr<TTVGuideChannelData> Clone() const;
  // A new tree: this one intersected with `other`, sorted ascending.
  std::unique_ptr<TTVGuideChannelData> MergeWith(const TTVGuideChannelData& other) const;
  int MergeFrom(const TTVGuideChannelData& other);
  void ReorderLike(const TTVGuideChannelData& other);
  void UpdateAllFrom(const TTVGuideChannelData& other);
  void RemoveChannel(std::string_view id);
  void RemoveEmptyCategories();
  void SetAllActive(bool value);
  // The root categories by INDEX.
  void Sort(bool ascending);
  // The channels of every category by INDEX; categories keep their order.
  void SortAll(bool ascending);
  bool HasChannels() const;
  void ActiveChannelsInto(TLstTVGuideChannel& target, bool skipDuplicates) const;
  void ChannelsWithID(std::string_view id, TLstTVGuideChannel& target) const;
  // Both trees written as plain channel list files and compared byte by byte.
  bool SameContentAs(const TTVGuideChannelData& other) const;

 private:
  TLstTVGuideChannelCategory FRoot;
};
