/*
 * Keeps one telecast list per channel and day in a map keyed by channel ID and whole day number,
 * so iterating it runs in channel then date order. Day creates lists on demand, while FindDay and
 * RemoveDay only look them up or drop them.
 */
#include "dataserver/Listing.h"

#include <cmath>

// The date part is floored, so every time within one day gives the same key and two telecasts of
// one day share a list.
int32_t DayNumber(TDateTime day) { return static_cast<int32_t>(std::floor(DateOf(day))); }

TTeleCastingList& TListing::Day(const std::string& channelID, TDateTime day) {
  // operator[] inserts an empty pointer for a new key, and the next line fills it, so a caller of
  // Day never gets a null list.
  auto& slot = FDays[{channelID, DayNumber(day)}];
  if (!slot) slot = std::make_unique<TTeleCastingList>();
  return *slot;
}

const TTeleCastingList* TListing::FindDay(const std::string& channelID, TDateTime day) const {
  const auto it = FDays.find({channelID, DayNumber(day)});
  return it == FDays.end() ? nullptr : it->second.get();
}

void TListing::RemoveDay(const std::string& channelID, TDateTime day) { FDays.erase({channelID, DayNumber(day)}); }

std::vector<std::pair<std::string, TDateTime>> TListing::ChannelDays() const {
  std::vector<std::pair<std::string, TDateTime>> out;
  out.reserve(FDays.size());
  for (const auto& [key, list] : FDays) out.emplace_back(key.first, static_cast<TDateTime>(key.second));
  return out;
}

const TListingChannel* TListing::FindChannel(const std::string& id) const {
  for (const auto& c : channels)
    if (c.id == id) return &c;
  return nullptr;
}

size_t TListing::TelecastCount() const {
  size_t n = 0;
  for (const auto& [key, list] : FDays) n += static_cast<size_t>(list->Count());
  return n;
}
