/*
 * Builds a telecast and a reminder note with fixed channel and id, so reminder tests pass only
 * what they vary.
 */
#pragma once
// Telecasts and reminders the reminder tests share.
#include <memory>
#include <string>

#include "guidedata/TeleCasting.h"
#include "reminders/OrvanoReminderNote.h"

inline std::unique_ptr<TTeleCasting> MakeTelecast(const std::string& title, TDateTime start,
                                                  const std::string& channel = "ARD",
                                                  const std::string& channelName = "Das Erste") {
  auto t = std::make_unique<TTeleCasting>();
  t->SetAid("A1");
  t->SetSender(channel);
  t->SetSenderName(channelName);
  t->SetTitel(title);
  t->SetZeit(start);
  t->SetDauerMin(45);
  // The end is the start plus the same 45 minutes as the duration, so the two fields agree.
  t->SetEndZeit(start + 45 * kOneMinute);
  return t;
}

inline std::unique_ptr<TOrvanoReminderNote> MakeNote(const std::string& caption, TDateTime remind, uint8_t kind = 1,
                                                     const std::string& aid = "A1") {
  auto n = std::make_unique<TOrvanoReminderNote>();
  n->Caption = caption;
  n->RemindTime = remind;
  // The telecast starts five minutes after the reminder time, and AtDay is the date part of that
  // time.
  n->StartTime = remind + 5 * kOneMinute;
  n->Aid = aid;
  n->ChannelId = "ARD";
  n->ChannelName = "Das Erste";
  n->RemindKind = kind;
  n->Text = "Text";
  n->AtDay = DateOf(remind);
  return n;
}
