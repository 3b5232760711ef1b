/*
 * Holds a user's channel tree, where each category record holds a list of channel records and a
 * list of sub-categories, and TTVGuideChannelData wraps the root category list. Nearly every
 * operation is a recursion: the data-level method hands it to the root list, which calls each
 * category, which works on its own channels and then calls its sub-list. Channels are matched by
 * ID ignoring case, and categories by exact numeric ID. Several lookups return the first match of
 * a depth-first walk, and UpdateFrom takes that first match as the source for each record's
 * fields.
 */
#include "guidedata/TVGuideChannelData.h"

#include <algorithm>

#include "core/StrUtils.h"
#include "guidedata/TVGuideChannelDataFile.h"

namespace {

// Sorts in place by INDEX with std::stable_sort, so equal INDEX values keep their order. The
// pointers are copied out, the list is emptied with ClearWithoutFreeing, and the same pointers are
// added back. Example: A,B,C with INDEX 2,1,2 sorted ascending give B,A,C.
template <class T>
void StableSortByIndex(TLstOf<T>& list, bool ascending) {
  std::vector<T*> items;
  items.reserve(static_cast<size_t>(list.Count()));
  // The qualified base call skips TLstTVGuideChannelCategory::Items, so sorting categories never
  // renames an old favourites category.
  for (int i = 0; i < list.Count(); ++i) items.push_back(list.TLstOf<T>::Items(i));
  std::stable_sort(items.begin(), items.end(),
                   [ascending](const T* a, const T* b) { return ascending ? a->INDEX < b->INDEX : a->INDEX > b->INDEX; });
  list.ClearWithoutFreeing();
  for (T* item : items) list.Add(item);
}

}  // namespace

// ---- TRecTVGuideChannel

std::unique_ptr<TRecTVGuideChannel> TRecTVGuideChannel::Clone() const {
  auto c = std::make_unique<TRecTVGuideChannel>();
  // ACTIVE is copied too, since keepActive is false.
  c->AssignFrom(*this, false);
  return c;
}

void TRecTVGuideChannel::AssignFrom(const TRecTVGuideChannel& other, bool keepActive) {
  ID = other.ID;
  NAME = other.NAME;
  INDEX = other.INDEX;
  if (!keepActive) ACTIVE = other.ACTIVE;
}

std::string TRecTVGuideChannel::DisplayName() const { return TrimView(NAME).empty() ? ID : NAME; }

bool TRecTVGuideChannel::SameAs(const TRecTVGuideChannel& other) const {
  return ID == other.ID && NAME == other.NAME && INDEX == other.INDEX;
}

void TRecTVGuideChannel::UpdateFrom(const TTVGuideChannelData& data) {
  const TRecTVGuideChannel* found = data.FindChannel(ID);
  // FindChannel matches ignoring case, so the ID may change spelling: "ard" finding "ARD" takes
  // "ARD" and its NAME. ACTIVE stays, since keepActive is true. A match that is this record, or
  // equal by SameAs, changes nothing.
  if (found && found != this && !SameAs(*found)) AssignFrom(*found, true);
}

// ---- TLstTVGuideChannel

int TLstTVGuideChannel::IndexOfID(std::string_view id) const {
  // Returns the first ID match ignoring case, or -1; later duplicates are never reported.
  for (int i = 0; i < Count(); ++i)
    if (SameText(Items(i)->ID, id)) return i;
  return -1;
}

void TLstTVGuideChannel::AddActiveInto(TLstTVGuideChannel& target, bool skipDuplicates) const {
  // Records are appended as the same pointers, not clones, so only a non-owning target is
  // accepted; otherwise EListError is thrown before anything is added.
  if (target.OwnsItems()) throw EListError("TLstTVGuideChannel.AddActiveInto: the target owns its items");
  for (int i = 0; i < Count(); ++i) {
    TRecTVGuideChannel* c = Items(i);
    if (!c->ACTIVE) continue;
    // The check runs against the target, which already holds this call's earlier additions, so
    // repeated IDs within this list are skipped too.
    if (skipDuplicates && target.IndexOfID(c->ID) >= 0) continue;
    target.Add(c);
  }
}

int TLstTVGuideChannel::MergeActiveFrom(const TLstTVGuideChannel& other) {
  int added = 0;
  for (int i = 0; i < other.Count(); ++i) {
    const TRecTVGuideChannel* c = other.Items(i);
    if (!c->ACTIVE || IndexOfID(c->ID) >= 0) continue;
    // Sortedness is checked before each addition. An ascending list stays ascending because the
    // appended clone is sorted into place, while an unsorted list just gets it at the end. A
    // repeated ID in other is added once, since the first clone is then found by IndexOfID.
    const bool wasSorted = IsSorted(true);
    Add(c->Clone());
    if (wasSorted) Sort(true);
    ++added;
  }
  return added;
}

void TLstTVGuideChannel::CloneMissingInto(const TLstTVGuideChannel& other, TLstTVGuideChannel& target) const {
  for (int i = 0; i < Count(); ++i)
    if (other.IndexOfID(Items(i)->ID) < 0) target.Add(Items(i)->Clone());
}

void TLstTVGuideChannel::CloneAllInto(TLstTVGuideChannel& target) const {
  for (int i = 0; i < Count(); ++i) target.Add(Items(i)->Clone());
}

void TLstTVGuideChannel::SetAllActive(bool value) {
  for (int i = 0; i < Count(); ++i) Items(i)->ACTIVE = value;
}

void TLstTVGuideChannel::Sort(bool ascending) { StableSortByIndex(*this, ascending); }

// Equal neighbours count as in order, so an empty list, a one-record list, or INDEX values 1,1,2
// are all sorted ascending.
bool TLstTVGuideChannel::IsSorted(bool ascending) const {
  for (int i = 1; i < Count(); ++i) {
    const int32_t a = Items(i - 1)->INDEX, b = Items(i)->INDEX;
    if (ascending ? a > b : a < b) return false;
  }
  return true;
}

void TLstTVGuideChannel::NamesInto(TChannelNameList& names) const {
  for (int i = 0; i < Count(); ++i) names.emplace_back(Items(i)->ID, Items(i));
}

void TLstTVGuideChannel::UpdateAllFrom(const TTVGuideChannelData& data) {
  for (int i = 0; i < Count(); ++i) Items(i)->UpdateFrom(data);
}

// ---- TRecTVGuideChannelCategory

std::unique_ptr<TRecTVGuideChannelCategory> TRecTVGuideChannelCategory::Clone() const {
  auto c = std::make_unique<TRecTVGuideChannelCategory>();
  // Only the fields, EXPANDED included, are copied; the channel and category lists are not filled
  // here.
  c->AssignFrom(*this, false);
  return c;
}

// Channels are cloned with their ACTIVE flags and sub-categories recursively, so the copy shares
// no record with this tree.
std::unique_ptr<TRecTVGuideChannelCategory> TRecTVGuideChannelCategory::DeepClone() const {
  auto c = Clone();
  categories.DeepCloneInto(c->categories);
  channels.CloneAllInto(c->channels);
  return c;
}

void TRecTVGuideChannelCategory::AssignFrom(const TRecTVGuideChannelCategory& other, bool keepExpanded) {
  ID = other.ID;
  NAME = other.NAME;
  INDEX = other.INDEX;
  if (!keepExpanded) EXPANDED = other.EXPANDED;
}

bool TRecTVGuideChannelCategory::SameAs(const TRecTVGuideChannelCategory& other) const {
  return ID == other.ID && NAME == other.NAME;
}

void TRecTVGuideChannelCategory::UpdateFrom(const TTVGuideChannelData& data) {
  const TRecTVGuideChannelCategory* found = data.FindCategory(ID);
  // Unlike the channel version, EXPANDED is taken from the match, since keepExpanded is false.
  // SameAs looks only at ID and NAME, so a match differing just in INDEX or EXPANDED copies
  // nothing. Sub-categories and channels are updated either way.
  if (found && found != this && !SameAs(*found)) AssignFrom(*found, false);
  categories.UpdateFrom(data);
  channels.UpdateAllFrom(data);
}

void TRecTVGuideChannelCategory::RemoveChannel(std::string_view id) {
  const int i = channels.IndexOfID(id);
  // Only the first channel with this ID in this category is deleted; the recursion then does the
  // same in every sub-category.
  if (i >= 0) channels.Delete(i);
  categories.RemoveChannel(id);
}

void TRecTVGuideChannelCategory::ChannelNamesInto(std::vector<std::string>& names) const {
  for (int i = 0; i < channels.Count(); ++i) names.push_back(channels.Items(i)->ID);
  categories.ChannelNamesInto(names);
}

int TRecTVGuideChannelCategory::MergeFrom(const TRecTVGuideChannelCategory& other) {
  // Counts channels and categories added here and below; see the list's MergeFrom for how a new
  // category counts.
  int added = categories.MergeFrom(other.categories);
  added += channels.MergeActiveFrom(other.channels);
  return added;
}

// Own channels are searched first, then the sub-categories depth first.
TRecTVGuideChannel* TRecTVGuideChannelCategory::FindChannel(std::string_view id) const {
  const int i = channels.IndexOfID(id);
  if (i >= 0) return channels.Items(i);
  return categories.FindChannel(id);
}

void TRecTVGuideChannelCategory::SortAll(bool ascending) {
  channels.Sort(ascending);
  categories.SortAll(ascending);
}

void TRecTVGuideChannelCategory::CategoriesWithChannel(std::string_view id, TLstTVGuideChannelCategory& result) {
  // This method is not const because it adds this record itself to result. The pointer check with
  // IndexOf keeps a category from being listed twice.
  if (channels.IndexOfID(id) >= 0 && result.IndexOf(this) < 0) result.Add(this);
  categories.CategoriesWithChannel(id, result);
}

bool TRecTVGuideChannelCategory::HasChannels() const { return channels.Count() > 0 || categories.HasChannels(); }

void TRecTVGuideChannelCategory::ActiveChannelsInto(TLstTVGuideChannel& target, bool skipDuplicates) const {
  channels.AddActiveInto(target, skipDuplicates);
  categories.ActiveChannelsInto(target, skipDuplicates);
}

void TRecTVGuideChannelCategory::ChannelsWithID(std::string_view id, TLstTVGuideChannel& target) const {
  // Collects every match, duplicates included, unlike FindChannel, which stops at the first; the
  // records are shared, hence the non-owning target.
  if (target.OwnsItems()) throw EListError("TRecTVGuideChannelCategory.ChannelsWithID: the target owns its items");
  for (int i = 0; i < channels.Count(); ++i)
    if (SameText(channels.Items(i)->ID, id)) target.Add(channels.Items(i));
  categories.ChannelsWithID(id, target);
}

void TRecTVGuideChannelCategory::SetAllActive(bool value) {
  channels.SetAllActive(value);
  categories.SetAllActive(value);
}

// ---- TLstTVGuideChannelCategory

TRecTVGuideChannelCategory* TLstTVGuideChannelCategory::Items(int index) const {
  TRecTVGuideChannelCategory* c = TLstOf<TRecTVGuideChannelCategory>::Items(index);
  // The rename is written into the record on every access, even through this const method, so code
  // reaching a category through this Items or operator[] sees the new name, and a later save
  // writes it.
  if (c->NAME == kOldFavouritesCategoryName) c->NAME = kFavouritesCategoryName;
  return c;
}

TRecTVGuideChannelCategory* TLstTVGuideChannelCategory::FindByID(int32_t id) const {
  const int i = IndexOfID(id);
  if (i >= 0) return Items(i);
  for (int k = 0; k < Count(); ++k)
    if (TRecTVGuideChannelCategory* c = Items(k)->categories.FindByID(id)) return c;
  return nullptr;
}

int TLstTVGuideChannelCategory::IndexOfID(int32_t id) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->ID == id) return i;
  return -1;
}

// Deletes at most one category: this level first, then the first sub-list that reports a deletion.
bool TLstTVGuideChannelCategory::DeleteByID(int32_t id) {
  const int i = IndexOfID(id);
  if (i >= 0) {
    Delete(i);
    return true;
  }
  for (int k = 0; k < Count(); ++k)
    if (Items(k)->categories.DeleteByID(id)) return true;
  return false;
}

void TLstTVGuideChannelCategory::RemoveEmpty() {
  // Walks backwards so Delete(i) only shifts records already visited. Children are pruned first,
  // so a category whose sub-categories were all empty goes too. The favourites category has no
  // exception.
  for (int i = Count() - 1; i >= 0; --i) {
    TRecTVGuideChannelCategory* c = Items(i);
    c->categories.RemoveEmpty();
    if (c->channels.Count() == 0 && c->categories.Count() == 0) Delete(i);
  }
}

void TLstTVGuideChannelCategory::AllInto(TCategoryNameList& list) const {
  for (int i = 0; i < Count(); ++i) {
    TRecTVGuideChannelCategory* c = Items(i);
    // Each category precedes its sub-categories and is keyed by its ID as a decimal string, e.g.
    // 12 becomes "12".
    list.emplace_back(std::to_string(c->ID), c);
    c->categories.AllInto(list);
  }
}

void TLstTVGuideChannelCategory::Sort(bool ascending) { StableSortByIndex(*this, ascending); }

void TLstTVGuideChannelCategory::SortAll(bool ascending) {
  for (int i = 0; i < Count(); ++i) Items(i)->SortAll(ascending);
}

void TLstTVGuideChannelCategory::UpdateFrom(const TTVGuideChannelData& data) {
  for (int i = 0; i < Count(); ++i) Items(i)->UpdateFrom(data);
}

void TLstTVGuideChannelCategory::RemoveChannel(std::string_view id) {
  for (int i = 0; i < Count(); ++i) Items(i)->RemoveChannel(id);
}

void TLstTVGuideChannelCategory::ChannelNamesInto(std::vector<std::string>& names) const {
  for (int i = 0; i < Count(); ++i) Items(i)->ChannelNamesInto(names);
}

int TLstTVGuideChannelCategory::MergeFrom(const TLstTVGuideChannelCategory& other) {
  int total = 0;
  for (int k = 0; k < other.Count(); ++k) {
    const TRecTVGuideChannelCategory* source = other.Items(k);
    const int i = IndexOfID(source->ID);
    std::unique_ptr<TRecTVGuideChannelCategory> fresh;
    // A category absent here is cloned without contents and merged into, so it takes only the
    // source's active channels and its non-empty sub-categories.
    TRecTVGuideChannelCategory* target = i >= 0 ? Items(i) : (fresh = source->Clone()).get();
    const int added = target->MergeFrom(*source);
    total += added;
    // Such a category is appended only when something was added, and counts one more for itself.
    // Example: a new category with two active and one inactive channel adds 2, is appended, and
    // raises total by 3. Otherwise fresh is freed when the iteration ends.
    if (fresh && added > 0) {
      Add(std::move(fresh));
      ++total;
    }
  }
  return total;
}

void TLstTVGuideChannelCategory::MergeWithInto(const TLstTVGuideChannelCategory& other,
                                               TLstTVGuideChannelCategory& target) const {
  // For a category present in both lists, the copy receives this side's channels whose IDs other
  // lacks, and recursively the same for its sub-categories; it is kept only when that leaves
  // something.
  for (int i = 0; i < Count(); ++i) {
    const TRecTVGuideChannelCategory* mine = Items(i);
    const int k = other.IndexOfID(mine->ID);
    if (k < 0) continue;
    const TRecTVGuideChannelCategory* theirs = other.Items(k);
    auto copy = mine->Clone();
    mine->categories.MergeWithInto(theirs->categories, copy->categories);
    mine->channels.CloneMissingInto(theirs->channels, copy->channels);
    if (copy->channels.Count() > 0 || copy->categories.Count() > 0) target.Add(std::move(copy));
  }
  // Categories that other lacks are copied whole, after all the matched ones.
  for (int i = 0; i < Count(); ++i)
    if (other.IndexOfID(Items(i)->ID) < 0) target.Add(Items(i)->DeepClone());
}

void TLstTVGuideChannelCategory::ReorderLike(const TLstTVGuideChannelCategory& other) {
  std::vector<TRecTVGuideChannelCategory*> rest;
  // The base Items avoids the rename; rest starts in the current order.
  for (int i = 0; i < Count(); ++i) rest.push_back(TLstOf<TRecTVGuideChannelCategory>::Items(i));
  std::vector<TRecTVGuideChannelCategory*> ordered;
  // take moves the first remaining category with that ID from rest to ordered, or returns nullptr,
  // so each record is placed once.
  auto take = [&](int32_t id) -> TRecTVGuideChannelCategory* {
    auto it = std::find_if(rest.begin(), rest.end(), [id](auto* c) { return c->ID == id; });
    if (it == rest.end()) return nullptr;
    TRecTVGuideChannelCategory* c = *it;
    rest.erase(it);
    ordered.push_back(c);
    return c;
  };
  // When other has no favourites category, ours goes first; otherwise it takes the place other
  // gives it.
  if (other.IndexOfID(kFavouritesCategoryID) < 0) take(kFavouritesCategoryID);
  for (int k = 0; k < other.Count(); ++k) {
    const TRecTVGuideChannelCategory* theirs = other.Items(k);
    if (TRecTVGuideChannelCategory* c = take(theirs->ID)) c->categories.ReorderLike(theirs->categories);
  }
  // Categories other lacks follow in their current order; the same pointers are then put back, as
  // in StableSortByIndex.
  ordered.insert(ordered.end(), rest.begin(), rest.end());
  ClearWithoutFreeing();
  for (TRecTVGuideChannelCategory* c : ordered) Add(c);
}

TRecTVGuideChannel* TLstTVGuideChannelCategory::FindChannel(std::string_view id) const {
  for (int i = 0; i < Count(); ++i)
    if (TRecTVGuideChannel* c = Items(i)->FindChannel(id)) return c;
  return nullptr;
}

void TLstTVGuideChannelCategory::CategoriesWithChannel(std::string_view id, TLstTVGuideChannelCategory& result) const {
  if (result.OwnsItems()) throw EListError("TLstTVGuideChannelCategory.CategoriesWithChannel: the result owns its items");
  for (int i = 0; i < Count(); ++i) Items(i)->CategoriesWithChannel(id, result);
}

bool TLstTVGuideChannelCategory::HasChannels() const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->HasChannels()) return true;
  return false;
}

void TLstTVGuideChannelCategory::ActiveChannelsInto(TLstTVGuideChannel& target, bool skipDuplicates) const {
  for (int i = 0; i < Count(); ++i) Items(i)->ActiveChannelsInto(target, skipDuplicates);
}

void TLstTVGuideChannelCategory::ChannelsWithID(std::string_view id, TLstTVGuideChannel& target) const {
  for (int i = 0; i < Count(); ++i) Items(i)->ChannelsWithID(id, target);
}

void TLstTVGuideChannelCategory::SetAllActive(bool value) {
  for (int i = 0; i < Count(); ++i) Items(i)->SetAllActive(value);
}

void TLstTVGuideChannelCategory::DeepCloneInto(TLstTVGuideChannelCategory& target) const {
  for (int i = 0; i < Count(); ++i) target.Add(Items(i)->DeepClone());
}

// ---- TTVGuideChannelData

TTVGuideChannelData::TTVGuideChannelData() { Reset(); }

void TTVGuideChannelData::Reset() {
  // Clearing first leaves the tree with only the favourites category.
  FRoot.Clear();
  TRecTVGuideChannelCategory* fav = FRoot.Add();
  fav->ID = kFavouritesCategoryID;
  fav->NAME = kFavouritesCategoryName;
}

void TTVGuideChannelData::ChannelNames(std::vector<std::string>& names, bool clearFirst) const {
  // With clearFirst false, names already present count as known. For a tree holding "ARD", "ard"
  // and "ZDF", an empty names ends as "ARD", "ZDF".
  if (clearFirst) names.clear();
  std::vector<std::string> all;
  FRoot.ChannelNamesInto(all);
  for (std::string& id : all) {
    const bool known = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, id); });
    if (!known) names.push_back(std::move(id));
  }
}

// Counts distinct IDs ignoring case, so a channel listed in several categories counts once.
int TTVGuideChannelData::ChannelCount() const {
  std::vector<std::string> names;
  ChannelNames(names, true);
  return static_cast<int>(names.size());
}

TRecTVGuideChannelCategory* TTVGuideChannelData::FindCategory(int32_t id) const { return FRoot.FindByID(id); }

TRecTVGuideChannel* TTVGuideChannelData::FindChannel(std::string_view id) const { return FRoot.FindChannel(id); }

std::string TTVGuideChannelData::ChannelDisplayName(std::string_view id, bool emptyIfMissing) const {
  if (const TRecTVGuideChannel* c = FindChannel(id)) return c->DisplayName();
  return emptyIfMissing ? std::string() : std::string(id);
}

void TTVGuideChannelData::CategoryChannelNames(int32_t categoryID, std::vector<std::string>& names) const {
  // names is cleared even when the category is missing; sub-categories contribute too, and
  // duplicates are kept.
  names.clear();
  if (const TRecTVGuideChannelCategory* c = FindCategory(categoryID)) c->ChannelNamesInto(names);
}

bool TTVGuideChannelData::CategoryHasChannel(std::string_view id, int32_t categoryID) const {
  const TRecTVGuideChannelCategory* c = FindCategory(categoryID);
  // The channel may sit in any sub-category of the given category.
  return c && c->FindChannel(id) != nullptr;
}

std::unique_ptr<TTVGuideChannelData> TTVGuideChannelData::Clone() const {
  auto copy = std::make_unique<TTVGuideChannelData>();
  // The constructor already added a favourites category; without this Clear the copy would hold
  // two.
  copy->FRoot.Clear();
  FRoot.DeepCloneInto(copy->FRoot);
  return copy;
}

std::unique_ptr<TTVGuideChannelData> TTVGuideChannelData::MergeWith(const TTVGuideChannelData& other) const {
  auto result = std::make_unique<TTVGuideChannelData>();
  result->FRoot.Clear();
  FRoot.MergeWithInto(other.FRoot, result->FRoot);
  // Only the root level is sorted by INDEX. SortAll then orders the channels of every category and
  // leaves nested category order as MergeWithInto left it.
  result->Sort(true);
  result->SortAll(true);
  return result;
}

int TTVGuideChannelData::MergeFrom(const TTVGuideChannelData& other) { return FRoot.MergeFrom(other.FRoot); }

void TTVGuideChannelData::ReorderLike(const TTVGuideChannelData& other) { FRoot.ReorderLike(other.FRoot); }

void TTVGuideChannelData::UpdateAllFrom(const TTVGuideChannelData& other) { FRoot.UpdateFrom(other); }

void TTVGuideChannelData::RemoveChannel(std::string_view id) { FRoot.RemoveChannel(id); }

void TTVGuideChannelData::RemoveEmptyCategories() { FRoot.RemoveEmpty(); }

void TTVGuideChannelData::SetAllActive(bool value) { FRoot.SetAllActive(value); }

void TTVGuideChannelData::Sort(bool ascending) { FRoot.Sort(ascending); }

void TTVGuideChannelData::SortAll(bool ascending) { FRoot.SortAll(ascending); }

bool TTVGuideChannelData::HasChannels() const { return FRoot.HasChannels(); }

void TTVGuideChannelData::ActiveChannelsInto(TLstTVGuideChannel& target, bool skipDuplicates) const {
  FRoot.ActiveChannelsInto(target, skipDuplicates);
}

void TTVGuideChannelData::ChannelsWithID(std::string_view id, TLstTVGuideChannel& target) const {
  FRoot.ChannelsWithID(id, target);
}

bool TTVGuideChannelData::SameContentAs(const TTVGuideChannelData& other) const {
  TTVGuideChannelDataFastSaver a, b;
  // The saver writes DisplayName, so a channel with a blank NAME equals one whose NAME is its ID.
  // Record order matters, since the texts are compared as written.
  return a.SaveToString(false, "", *this) == b.SaveToString(false, "", other);
}
