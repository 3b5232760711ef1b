/*
 * Implements the window-free operations on the channel records declared in the header, for the
 * tree view and its model to call. Recursive helpers in the anonymous namespace walk the category
 * tree depth first: categories in list order, each category's channels before its sub-categories.
 * The public functions build on these helpers. Functions that change records work on the data
 * directly and report through their result whether anything happened, leaving any model reset to
 * the caller. The user texts are German strings assembled with Format.
 */
#include "display/sidebar/ChannelTreeOps.h"

#include <algorithm>

#include "core/Format.h"
#include "display/views/TVGuideMenus.h"

namespace {

// Adds every channel of the category and of all its sub-categories, at any depth, to `all`, and
// the active ones to `active`; the caller zeroes both first.
void CountChecks(const TRecTVGuideChannelCategory& c, int& all, int& active) {
  for (const TRecTVGuideChannel* ch : c.channels) {
    ++all;
    if (ch->ACTIVE) ++active;
  }
  for (const TRecTVGuideChannelCategory* sub : c.categories) CountChecks(*sub, all, active);
}

// Depth first: a category with channels wins before its own sub-categories are searched, and those
// are searched before its next sibling.
TRecTVGuideChannelCategory* FirstWithChannels(const TLstTVGuideChannelCategory& list) {
  for (TRecTVGuideChannelCategory* c : list) {
    if (c->channels.Count() > 0) return c;
    if (TRecTVGuideChannelCategory* sub = FirstWithChannels(c->categories)) return sub;
  }
  return nullptr;
}

// Matches by record address through IndexOf, not by ID, so a copy with the same ID in the
// favourites is not taken for this record.
TRecTVGuideChannelCategory* HolderOf(const TLstTVGuideChannelCategory& list, const TRecTVGuideChannel* channel) {
  for (TRecTVGuideChannelCategory* c : list) {
    if (c->channels.IndexOf(channel) >= 0) return c;
    if (TRecTVGuideChannelCategory* sub = HolderOf(c->categories, channel)) return sub;
  }
  return nullptr;
}

void ForEachChannel(const TLstTVGuideChannelCategory& list, const std::function<void(TRecTVGuideChannel&)>& f) {
  for (TRecTVGuideChannelCategory* c : list) {
    for (TRecTVGuideChannel* ch : c->channels) f(*ch);
    ForEachChannel(c->categories, f);
  }
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

void RebuildShownChannels(const TRecTVGuideChannelCategory& category, THashedStringListWithOutSorting& shown) {
  shown.Clear();
  for (const TRecTVGuideChannel* ch : category.channels)
    if (ch->ACTIVE) shown.Add(ch->ID);
}

TTreeCheck CategoryCheckState(const TRecTVGuideChannelCategory& category) {
  int all = 0, active = 0;
  CountChecks(category, all, active);
  // Example: 3 of 5 channels active gives Partial; 0 of 5, or a category tree without any channel,
  // gives Unchecked; 5 of 5 gives Checked.
  if (all == 0 || active == 0) return TTreeCheck::Unchecked;
  return active == all ? TTreeCheck::Checked : TTreeCheck::Partial;
}

void SetCategoryChecked(TRecTVGuideChannelCategory& category, bool checked) { category.SetAllActive(checked); }

TRecTVGuideChannelCategory* ChooseSelectedCategory(const TTVGuideChannelData& data, int32_t previous, int32_t stored) {
  // Order of preference: the selection before the refill, then the one kept in settings, then the
  // first category with channels.
  if (TRecTVGuideChannelCategory* c = data.FindCategory(previous)) return c;
  if (TRecTVGuideChannelCategory* c = data.FindCategory(stored)) return c;
  return FirstWithChannels(data.Root());
}

TRecTVGuideChannelCategory* CategoryOfChannel(const TTVGuideChannelData& data, const TRecTVGuideChannel* channel) {
  return channel ? HolderOf(data.Root(), channel) : nullptr;
}

std::string CategoryHint(const TRecTVGuideChannelCategory& category, bool editMode, const TChannelHasData& hasData) {
  const int count = category.channels.Count();
  int inactive = 0, withoutData = 0;
  for (const TRecTVGuideChannel* ch : category.channels) {
    if (!ch->ACTIVE) ++inactive;
    // Channels without data are counted only outside edit mode, and only when a hasData callback
    // was given.
    if (!editMode && hasData && !hasData(ch->ID)) ++withoutData;
  }
  std::string text = count == 0   ? std::string("Kategorie enthält keine Sender")
                     : count == 1 ? std::string("Kategorie enthält 1 Sender")
                                  : Format("Kategorie enthält %d Sender", {count});
  if (inactive == 1) text += "\n1 Sender wird nicht angezeigt";
  if (inactive > 1) text += "\n" + Format("%d Sender werden nicht angezeigt", {inactive});
  if (withoutData > 0) text += "\n" + Format("Für %d Sender liegen keine Programmdaten vor", {withoutData});
  return text;
}

bool MoveChannelBefore(TRecTVGuideChannelCategory& category, const std::string& id, const std::string& neighbourID) {
  const int from = category.channels.IndexOfID(id);
  if (from < 0) return false;
  // An empty or unknown neighbour ID leaves `neighbour` at -1 and takes the end-of-category path.
  const int neighbour = neighbourID.empty() ? -1 : category.channels.IndexOfID(neighbourID);
  if (neighbour < 0) {
    category.channels.Move(from, -1);
    return true;
  }
  if (neighbour == from) return true;
  // Taking the channel out shifts a later neighbour down by one. From 1 before neighbour 4 gives
  // index 3; from 4 before neighbour 1 gives index 1.
  category.channels.Move(from, from < neighbour ? neighbour - 1 : neighbour);
  return true;
}

bool CanMoveChannel(const TRecTVGuideChannelCategory& category, const std::string& id, bool up) {
  const int i = category.channels.IndexOfID(id);
  // Also false when the ID is absent, which keeps MoveChannel and the pop-up's enabled states in
  // agreement.
  return i >= 0 && (up ? i > 0 : i + 1 < category.channels.Count());
}

bool MoveChannel(TRecTVGuideChannelCategory& category, const std::string& id, bool up) {
  if (!CanMoveChannel(category, id, up)) return false;
  const int i = category.channels.IndexOfID(id);
  category.channels.Move(i, up ? i - 1 : i + 1);
  return true;
}

bool CanDropChannels(const TTVGuideChannelData& data, const TChannelDrop& drop) {
  const TRecTVGuideChannelCategory* source = data.FindCategory(drop.Source);
  const TRecTVGuideChannelCategory* target = data.FindCategory(drop.Target);
  if (!source || !target || drop.IDs.empty()) return false;
  for (const std::string& id : drop.IDs)
    if (source->channels.IndexOfID(id) < 0) return false;
  // Every dragged ID must be in the source; the drop is then allowed only into the favourites or
  // within the same category.
  return target->ID == kFavouritesCategoryID || source->ID == target->ID;
}

bool DropChannels(TTVGuideChannelData& data, const TChannelDrop& drop) {
  if (!CanDropChannels(data, drop)) return false;
  TRecTVGuideChannelCategory& source = *data.FindCategory(drop.Source);
  TRecTVGuideChannelCategory& target = *data.FindCategory(drop.Target);
  std::string anchor = drop.AnchorID;
  // Dragged channels land in their dragged order next to the anchor.
  for (const std::string& id : drop.IDs) {
    // Only a channel the target lacks is cloned in and checked. One already there, which includes
    // every channel of a same-category drop, is only repositioned.
    if (target.channels.IndexOfID(id) < 0) {
      const TRecTVGuideChannel* original = source.channels.Items(source.channels.IndexOfID(id));
      auto copy = original->Clone();
      copy->ACTIVE = true;
      target.channels.Add(std::move(copy));
    }
    // The anchor itself stays where it is, so dragging it onto itself changes nothing.
    if (id == anchor) continue;
    if (anchor.empty()) {
      MoveChannelBefore(target, id, {});
    } else if (!drop.After) {
      MoveChannelBefore(target, id, anchor);
    } else {
      // After-drops become before-drops on the anchor's successor; with the anchor last, `next` is
      // empty and the channel goes to the end. Example: anchor at index 2, drops A then B: A goes
      // before the item after the anchor, then B before the item after A.
      const int a = target.channels.IndexOfID(anchor);
      const std::string next = a + 1 < target.channels.Count() ? target.channels.Items(a + 1)->ID : std::string();
      if (next != id) MoveChannelBefore(target, id, next);
      anchor = id;  // the next dragged channel follows this one
    }
  }
  return true;
}

bool DeleteChannel(TTVGuideChannelData& data, int32_t categoryID, const std::string& id) {
  TRecTVGuideChannelCategory* category = data.FindCategory(categoryID);
  if (!category) return false;
  const int i = category->channels.IndexOfID(id);
  if (i < 0) return false;
  category->channels.Delete(i);
  // The favourites category is never removed, even when empty; the result is true only when a
  // category was removed.
  if (category->ID != kFavouritesCategoryID && category->channels.Count() == 0 && category->categories.Count() == 0) {
    data.Root().DeleteByID(category->ID);
    return true;
  }
  return false;
}

bool AddToFavourites(TTVGuideChannelData& data, const TRecTVGuideChannel& channel) {
  TRecTVGuideChannelCategory* favourites = data.FindCategory(kFavouritesCategoryID);
  // Refused when there is no favourites category, or when a channel with the same ID is already in
  // it.
  if (!favourites || favourites->channels.IndexOfID(channel.ID) >= 0) return false;
  auto copy = channel.Clone();
  copy->ACTIVE = true;
  favourites->channels.Add(std::move(copy));
  return true;
}

std::string DeleteChannelQuestion(const TRecTVGuideChannelCategory& category, const TRecTVGuideChannel& channel) {
  if (category.ID == kFavouritesCategoryID)
    return Format("Soll der Sender \"%s\" wirklich aus den Lieblingssendern gelöscht werden?", {channel.DisplayName()});
  std::string text =
      Format("Soll der Sender \"%s\" wirklich aus der Kategorie \"%s\" gelöscht werden?", {channel.DisplayName(), category.NAME});
  // The note is added only when the deletion will empty the category, matching the removal rule in
  // DeleteChannel.
  if (category.channels.Count() == 1 && category.categories.Count() == 0)
    text +=
        "\nHinweis:\r\nDies ist der letzte Sender in dieser Kategorie. Wenn er gelöscht wird,\r\nwird die Kategorie "
        "automatisch ebenfalls gelöscht.";
  return text;
}

TChannelPopupCaptions ChannelPopupCaptions(const TRecTVGuideChannelCategory* category, const TRecTVGuideChannel* channel) {
  TChannelPopupCaptions c;
  // Names are quoted and passed through MenuCaptionOf. Without a channel the generic word is used;
  // without a category that name is empty.
  const std::string name = channel ? MenuCaptionOf(Quoted(channel->DisplayName())) : std::string("Sender");
  const std::string cat = category ? MenuCaptionOf(Quoted(category->NAME)) : std::string();
  const bool inFavourites = category && category->ID == kFavouritesCategoryID;
  c.Favourite = Format(inFavourites ? "%s aus Lieblingssendern entfernen" : "%s zu Lieblingssendern hinzufügen", {name});
  c.MoveUp = Format("%s in Kategorie %s nach oben verschieben", {name, cat});
  c.MoveDown = Format("%s in Kategorie %s nach unten verschieben", {name, cat});
  // The favourite action needs only a channel; each move also needs its category and a neighbour
  // on that side.
  c.FavouriteEnabled = channel != nullptr;
  c.MoveUpEnabled = channel && category && CanMoveChannel(*category, channel->ID, true);
  c.MoveDownEnabled = channel && category && CanMoveChannel(*category, channel->ID, false);
  return c;
}

void CheckAllChannels(TTVGuideChannelData& data) { data.SetAllActive(true); }
void UncheckAllChannels(TTVGuideChannelData& data) { data.SetAllActive(false); }
void ToggleAllChannels(TTVGuideChannelData& data) {
  // Flips each channel on its own, so a mixed set stays mixed with every state inverted; separate
  // records of one channel in two categories are flipped separately.
  ForEachChannel(data.Root(), [](TRecTVGuideChannel& ch) { ch.ACTIVE = !ch.ACTIVE; });
}
int CheckedChannelCount(const TTVGuideChannelData& data) {
  int n = 0;
  // Counts records, so a channel held both in a category and in the favourites counts twice when
  // both records are active.
  ForEachChannel(data.Root(), [&n](TRecTVGuideChannel& ch) { n += ch.ACTIVE ? 1 : 0; });
  return n;
}
