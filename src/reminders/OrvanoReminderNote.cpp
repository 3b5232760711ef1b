/*
 * Implements the reminder record, its sorted list and the texts each reminder kind carries. A
 * reminder takes its Id from a process-wide counter when constructed, while Assign and Clone copy
 * every field including that Id, so a copy in another list still answers IndexOfId with the same
 * number. Add inserts in RemindTime order, which lets PopDue and FirstRemindTime look at the head
 * alone. MakeReminder fills a reminder from a telecast and picks the Text builder by kind,
 * ReminderTextFromFields rebuilds a Text from the stored fields, and SafeReminderMarkup and
 * NotificationMarkup turn a stored Text into markup for display.
 */
#include "reminders/OrvanoReminderNote.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/CodePage.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "guidedata/TeleCasting.h"
#include "xml/FormatSettings.h"
#include "xml/XmlText.h"

namespace {
// Atomic, so reminders constructed on different threads never share an Id; with the pre-increment
// the first Id handed out is 1.
std::atomic<int32_t> gNextReminderId{0};

// Indexed by the kind number, so the order must match the rk constants.
constexpr std::string_view kKindNames[kReminderKindCount] = {
    "Nur Sound", "Erinnerungsfenster", "Sound und Erinnerungsfenster", "SMS Erinnerungsfunktion",
    "Kalender-Termin", "E-Mail Erinnerungsfunktion"};

constexpr std::string_view kProductAddress = "https://www.quovix.de/";
constexpr std::string_view kTitleLinkOpen = "<a href=\"title\"><b>";
constexpr std::string_view kTitleLinkClose = "</b></a>";
}  // namespace

// An out-of-range kind gets an empty name instead of a read past the table.
std::string_view ReminderKindName(uint8_t kind) { return kind < kReminderKindCount ? kKindNames[kind] : ""; }

TOrvanoReminderNote::TOrvanoReminderNote() : Id(++gNextReminderId) {}

void TOrvanoReminderNote::Assign(const TOrvanoReminderNote& s) {
  Id = s.Id;
  ExternalId = s.ExternalId;
  RemindTime = s.RemindTime;
  Aid = s.Aid;
  Text = s.Text;
  Caption = s.Caption;
  RemindKind = s.RemindKind;
  ChannelId = s.ChannelId;
  ChannelName = s.ChannelName;
  StartTime = s.StartTime;
  Duration = s.Duration;
  AtDay = s.AtDay;
}

// make_unique already draws a fresh Id from the counter; Assign then overwrites it, so the counter
// advances but the clone keeps this reminder's Id.
std::unique_ptr<TOrvanoReminderNote> TOrvanoReminderNote::Clone() const {
  auto copy = std::make_unique<TOrvanoReminderNote>();
  copy->Assign(*this);
  return copy;
}

void TOrvanoReminderList::Sort() {
  auto g = Guard();
  g->Sort([](const TOrvanoReminderNote& a, const TOrvanoReminderNote& b) { return a.RemindTime < b.RemindTime; });
}

TOrvanoReminderNote* TOrvanoReminderList::Add(std::unique_ptr<TOrvanoReminderNote> note) {
  auto g = Guard();
  // Sorted insert after equal times: the same order a stable re-sort gives.
  const TDateTime t = note->RemindTime;
  // Walks back from the end while the previous item is later. Example: times 1, 2, 2, 3 and a new
  // 2 stop at pos 3, after both 2s.
  int pos = g->Count();
  while (pos > 0 && g->Items(pos - 1)->RemindTime > t) --pos;
  return g->Insert(pos, note.release());
}

TOrvanoReminderNote* TOrvanoReminderList::Items(int index) {
  auto g = Guard();
  return g->Items(index);
}

std::unique_ptr<TOrvanoReminderNote> TOrvanoReminderList::Extract(int index) {
  auto g = Guard();
  return std::unique_ptr<TOrvanoReminderNote>(g->Extract(index));
}

std::unique_ptr<TOrvanoReminderNote> TOrvanoReminderList::Extract(const TOrvanoReminderNote* note) {
  auto g = Guard();
  return std::unique_ptr<TOrvanoReminderNote>(g->ExtractObject(note));
}

// Linear search under one lock; -1 when no reminder has the Id.
int TOrvanoReminderList::IndexOfId(int32_t id) {
  auto g = Guard();
  for (int i = 0; i < g->Count(); ++i)
    if (g->Items(i)->Id == id) return i;
  return -1;
}

void TOrvanoReminderList::AssignCopies(TOrvanoReminderList& other) {
  if (&other == this) return;
  // Copies are made under the other list's lock only; the two locks never nest.
  std::vector<std::unique_ptr<TOrvanoReminderNote>> copies;
  {
    auto g = other.Guard();
    for (TOrvanoReminderNote* n : g.List()) copies.push_back(n->Clone());
  }
  auto g = Guard();
  g->Clear();
  // The guard's own Add appends, so the copies keep the other list's order as it was while its
  // lock was held.
  for (auto& c : copies) g->Add(c.release());
}

std::unique_ptr<TOrvanoReminderNote> TOrvanoReminderList::PopDue(double seconds, TDateTime now) {
  auto g = Guard();
  if (g->Count() == 0) return nullptr;
  // Only the head can be the earliest; a reminder due exactly at now + seconds is not yet taken.
  if (g->Items(0)->RemindTime < now + seconds * kOneSecond)
    return std::unique_ptr<TOrvanoReminderNote>(g->Extract(0));
  return nullptr;
}

bool TOrvanoReminderList::FirstRemindTime(TDateTime& out) {
  auto g = Guard();
  if (g->Count() == 0) return false;
  out = g->Items(0)->RemindTime;
  return true;
}

std::string ReminderDateTimeText(TDateTime dt) {
  const TFormatSettings fs = UserFormatSettings();
  return FormatDateTimeFS(fs.shortDateFormat, dt, fs) + " " + FormatDateTimeFS(fs.longTimeFormat, dt, fs);
}

std::string ReminderLongDateText(TDateTime dt) {
  const TFormatSettings fs = UserFormatSettings();
  return FormatDateTimeFS(fs.longDateFormat, dt, fs);
}

TDateTime ReminderDayOf(TDateTime start) {
  const TDateTime day = DateOf(start);
  // Times before the TV day start belong to the previous date; the half millisecond keeps a start
  // that lands on the day start through rounding in its own day. Example: 02:00 on the 15th gives
  // the 14th.
  return TimeOf(start) < kTVDayStart - 0.5 / kMSecsPerDay ? day - 1 : day;
}

std::string ShortenText(std::string_view text, size_t maxChars) {
  // Code point boundaries; a broken sequence counts one byte per character.
  std::vector<size_t> starts;
  size_t pos = 0;
  while (pos < text.size()) {
    starts.push_back(pos);
    char32_t cp;
    const size_t before = pos;
    // A failed decode, or one that does not advance, moves one byte on, so the loop always ends.
    if (!DecodeUtf8(text, pos, cp) || pos == before) pos = before + 1;
  }
  if (starts.size() <= maxChars) return std::string(text);
  // Three characters are left for the dots. Example: "abcdefgh" with maxChars 5 has 8 starts, keep
  // is 2 and the result is "ab..."; below 3 only "..." remains.
  const size_t keep = maxChars >= 3 ? maxChars - 3 : 0;
  return std::string(text.substr(0, starts[keep])) + "...";
}

namespace {
std::string LocalMarkup(TDateTime start, std::string_view channelName, std::string_view title) {
  // Channel and title are escaped because this text is shown as markup; the href "title" anchor is
  // what NotificationMarkup looks for.
  return Format("Sie wollten an folgende Sendung erinnert werden:<br>%s auf %s<br><br><a href=\"title\"><b>%s</b></a>",
                {ReminderDateTimeText(start), XmlEscape(channelName), XmlEscape(title)});
}

std::string SmsText(TDateTime start, std::string_view title, std::string_view channelName) {
  return Format("Erinnerung: %s - %s auf %s - Ihr Quovix-Team",
                {ReminderDateTimeText(start), "\"" + ShortenText(title, 100) + "\"", ShortenText(channelName, 15)});
}

std::string MailFooter() {
  return std::string("--\r\nDiese Nachricht wurde Ihnen zugestellt über Quovix - das Internet-Programm!\r\n\r\n"
                     "Quovix ist komplett kostenlos!\r\n\r\nWeitere Informationen finden Sie hier: ") +
         std::string(kProductAddress);
}

std::string MailText(const std::vector<std::string>& parts) {
  std::string text = "Sie wollten an folgende Sendung erinnert werden:\r\n\r\n";
  for (const auto& p : parts) {
    // Each part is trimmed and empty parts are skipped, so a missing subtitle leaves no extra
    // blank lines.
    const std::string t = Trim(p);
    if (!t.empty()) text += t + "\r\n\r\n";
  }
  return Trim(text + MailFooter());
}

std::string JoinLines(const std::vector<std::string>& lines) { return JoinStrings(lines, "\r\n"); }
}  // namespace

std::unique_ptr<TOrvanoReminderNote> MakeReminder(const TTeleCasting& tc, uint8_t kind, int32_t leadMinutes,
                                                  TDateTime day) {
  const TDateTime start = tc.Zeit();
  if (day == 0) day = ReminderDayOf(start);
  auto n = std::make_unique<TOrvanoReminderNote>();
  n->Caption = tc.Titel();
  n->Aid = tc.Aid();
  n->ChannelId = tc.Sender();
  n->ChannelName = tc.ChannelDisplayName();
  n->Duration = tc.DauerMin();
  n->RemindKind = kind;
  n->RemindTime = start - leadMinutes * kOneMinute;
  n->AtDay = day;
  n->StartTime = start;
  // Only kinds 3 to 5 get plain text; the local kinds and any unknown kind get the link markup.
  switch (kind) {
    case rkSms:
      n->Text = SmsText(start, tc.Titel(), n->ChannelName);
      break;
    case rkCalendar:
      n->Text = JoinLines({tc.Titel(), tc.SubtitleWithEpisode(), n->ChannelName, tc.Char(), tc.Ut2(), tc.CastText(),
                           tc.ArchivText(), tc.Hinweis()});
      break;
    case rkEMail: {
      std::string when = n->ChannelName + ", " + ReminderLongDateText(start) + ", " + tc.TimeRangeText();
      std::string notes = tc.ArchivText();
      // Archive text and note share one block, with a line break only when both exist.
      if (!tc.Hinweis().empty()) notes += (notes.empty() ? "" : "\r\n") + tc.Hinweis();
      n->Text = MailText({tc.Titel(), tc.SubtitleWithEpisode(), when, tc.Char(), tc.CastText(), notes});
      break;
    }
    default:
      n->Text = LocalMarkup(start, n->ChannelName, tc.Titel());
      break;
  }
  return n;
}

std::string ReminderTextFromFields(const TOrvanoReminderNote& n, uint8_t kind) {
  switch (kind) {
    case rkSms:
      return SmsText(n.StartTime, n.Caption, n.ChannelName);
    case rkCalendar:
      return JoinLines({n.Caption, n.ChannelName});
    case rkEMail: {
      std::string when = n.ChannelName + ", " + ReminderLongDateText(n.StartTime);
      // The range ends at the start plus Duration minutes; with no duration it is left out.
      if (n.Duration > 0)
        when += ", " + Format("%s bis %s (%d Min.) ", {FormatTimeDot(n.StartTime),
                                                        FormatTimeDot(n.StartTime + n.Duration * kOneMinute),
                                                        n.Duration});
      return MailText({n.Caption, when});
    }
    default:
      return LocalMarkup(n.StartTime, n.ChannelName, n.Caption);
  }
}

std::string SafeReminderMarkup(std::string_view text) {
  // The fourth entry is the title link without its "<b>", which the "<b>" entry keeps on its own.
  static constexpr std::string_view kAllowed[] = {"<br>", "<b>", "</b>", kTitleLinkOpen.substr(0, 16), "</a>"};
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      bool kept = false;
      for (std::string_view tag : kAllowed) {
        if (text.substr(i, tag.size()) == tag) {
          out += tag;
          i += tag.size();
          kept = true;
          break;
        }
      }
      // A kept tag has already moved i past itself, so the shared ++i is skipped.
      if (kept) continue;
      out += "&lt;";
    } else if (text[i] == '>') {
      out += "&gt;";
    } else if (text[i] == '&') {
      // An entity of the stored markup stays; a bare "&" is escaped.
      const size_t semi = text.find(';', i);
      // An entity is "&", one to seven letters, digits or "#", then ";". For "&amp;" semi is i +
      // 4, so the "&" stays and the rest is copied in later steps.
      const bool entity = semi != std::string_view::npos && semi - i <= 8 && semi > i + 1 &&
                          std::all_of(text.begin() + i + 1, text.begin() + semi,
                                      [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '#'; });
      out += entity ? "&" : "&amp;";
    } else {
      out += text[i];
    }
    ++i;
  }
  return out;
}

std::string NotificationMarkup(const TOrvanoReminderNote& note) {
  std::string text = SafeReminderMarkup(note.Text);
  if (note.ChannelName.empty()) {
    // The filtered text still holds the full link opening because both its parts are allowed tags;
    // only the first link is replaced.
    const size_t open = text.find(kTitleLinkOpen);
    if (open != std::string::npos) text.replace(open, kTitleLinkOpen.size(), "<b>");
    const size_t close = text.find(kTitleLinkClose);
    if (close != std::string::npos) text.replace(close, kTitleLinkClose.size(), "</b>");
  }
  return text;
}

std::string DesktopNotificationBody(const TOrvanoReminderNote& note) {
  std::string body;
  // A StartTime of 0 counts as no start, and the channel part then begins with "Auf".
  if (note.StartTime > 0)
    body = Format("Beginn am %s um %s Uhr", {FormatDate(note.StartTime), FormatTime(note.StartTime)});
  if (!note.ChannelName.empty()) body += (body.empty() ? "Auf " : " auf ") + note.ChannelName;
  return body;
}

std::string MissedRemindersText(const std::vector<const TOrvanoReminderNote*>& missed) {
  if (missed.empty()) return {};
  std::string text = "Sie haben folgenden Erinnerungen verpasst:\r\n";
  // Up to 15 are all listed; from 16 on only the first 10, so 20 missed give 10 lines and "und 10
  // weitere".
  const size_t listed = missed.size() <= 15 ? missed.size() : 10;
  for (size_t i = 0; i < listed; ++i)
    text += Format("\r\n%s - %s", {ReminderDateTimeText(missed[i]->RemindTime), missed[i]->Caption});
  if (listed < missed.size()) text += Format("\r\n\r\nund %s weitere", {std::to_string(missed.size() - listed)});
  return text;
}

const std::vector<int32_t>& ReminderLeadTimes() {
  static const std::vector<int32_t> times = {1, 2, 3, 4, 5, 10, 15, 20, 30, 45, 60, 120, 240, 480, 720, 1440};
  return times;
}

std::string ReminderLeadTimeName(int32_t minutes) {
  // Whole hours only: 90 gives "1 Stunde", 1440 gives "24 Stunden".
  if (minutes < 60) return std::to_string(minutes) + " Min";
  const int32_t hours = minutes / 60;
  return std::to_string(hours) + (hours == 1 ? " Stunde" : " Stunden");
}
