/*
 * Implements the display name, which is copied into every telecast the channel holds, the day
 * list's checked add, and a case-blind name lookup.
 */
#include "guidedata/Channel.h"

#include "core/StrUtils.h"
#include "logging/Assertion.h"

void TChannel::SetDisplayName(std::string value) {
  FDisplayName = std::move(value);
  for (int i = 0; i < FTelecasts.Count(); ++i) FTelecasts.Items(i)->SetSenderName(FDisplayName);
}

// A display name of only blanks falls back to the name.
std::string TChannel::DisplayName() const { return TrimView(FDisplayName).empty() ? FName : FDisplayName; }

TChannelsList* TDaysChannels::AddDay(std::unique_ptr<TChannelsList> channels) {
  QUOVIX_ASSERT_MSG(channels != nullptr, "TDaysChannels.AddDay: iChannels not Assigned");
  return Add(std::move(channels));
}

int TImageChannelList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Items(i)->Name(), name)) return i;
  return -1;
}
