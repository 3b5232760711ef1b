#pragma once
// Small days for the display tests: channels with telecasts at given times.
#include <memory>
#include <string>

#include "core/DateTime.h"
#include "display/views/TVGuideFilter.h"
#include "guidedata/Channel.h"
#include "guidedata/TeleCasting.h"

// The shown date of every test day.
inline TDateTime TestDay() { return EncodeDate(2026, 12, 14); }

// A telecast starting `dayOffset` days after TestDay at hh:mm, `minutes` long.
inline TTeleCasting* AddTelecast(TChannel& channel, int dayOffset, int hour, int minute, const std::string& title,
                                 int minutes = 30) {
  auto t = std::make_unique<TTeleCasting>();
  t->SetSender(channel.Name());
  t->SetZeit(TestDay() + dayOffset + EncodeTime(hour, minute, 0));
  t->SetEndZeit(t->Zeit() + minutes / 1440.0);
  t->SetDauerMin(minutes);
  t->SetTitel(title);
  return channel.Telecasts().Add(std::move(t));
}

inline TChannel* AddChannel(TDaysChannels& days, const std::string& id) {
  if (days.DayCount() == 0) days.AddDay(std::make_unique<TChannelsList>());
  auto c = std::make_unique<TChannel>();
  c->SetName(id);
  c->SetDisplayName(id + " Name");
  return days.Day(0)->Add(std::move(c));
}

inline void ShowChannels(TTVGuideFilter& filter, std::initializer_list<const char*> ids) {
  for (const char* id : ids) filter.ShownChannels().Add(id);
}
