/*
 * Writes a reminder as an iCalendar file and hands it to the calendar program.
 * ReminderCalendarText builds each content line through Line, which folds it and adds CR LF, and
 * text values pass CalendarEscape first. TReminderCalendar names its files from
 * ReminderCalendarUid, so an event and its cancelling copy share a UID and differ only in file
 * name. Add writes and opens the event; Remove writes and opens the cancellation, then deletes the
 * event file.
 */
#include "reminders/ReminderCalendar.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "process/ProcessStart.h"

namespace {
// A 64-bit xor-then-multiply hash over the bytes; the same input gives the same value in every
// run, which keeps the UID stable.
uint64_t Fnv1a(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string UtcStamp(time_t t) {
  std::tm tm{};
  // gmtime_r gives UTC fields, matching the trailing Z.
  gmtime_r(&t, &tm);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

void Line(std::string& out, std::string_view line) {
  out += CalendarFold(line);
  out += "\r\n";
}
}  // namespace

std::string ReminderCalendarUid(const TOrvanoReminderNote& note) {
  char buf[64];
  // Both parts are lowercased, so case alone never changes the UID; the 0x1F separator keeps "ab"
  // plus "c" apart from "a" plus "bc".
  const std::string key = AsciiLowerCase(note.Aid) + '\x1f' + AsciiLowerCase(note.ChannelId);
  // Sixteen hex digits of the hash, then the start in whole seconds.
  std::snprintf(buf, sizeof buf, "%016llx-%lld@quovix", static_cast<unsigned long long>(Fnv1a(key)),
                static_cast<long long>(DateTimeToMSecs(note.StartTime) / 1000));
  return buf;
}

std::string CalendarEscape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ';': out += "\\;"; break;
      case ',': out += "\\,"; break;
      case '\r':
        // A CR LF pair becomes a single "\n", as does a lone CR.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += "\\n";
        break;
      case '\n': out += "\\n"; break;
      default:
        // Tab and the other control bytes are dropped.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) break;
        out += c;
    }
  }
  return out;
}

std::string CalendarFold(std::string_view line) {
  std::string out;
  size_t pos = 0, limit = 75;
  // Example: a 200-byte ASCII line gives 75 bytes, then 74, then 51, each continuation after CR LF
  // and a blank.
  while (line.size() - pos > limit) {
    size_t cut = pos + limit;
    // Back off to the start of a UTF-8 sequence.
    while (cut > pos && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line.substr(pos, cut - pos));
    out += "\r\n ";
    pos = cut;
    limit = 74;  // the leading blank counts
  }
  out.append(line.substr(pos));
  return out;
}

std::string ReminderCalendarText(const TOrvanoReminderNote& note, bool cancel, time_t stamp) {
  std::string out;
  Line(out, "BEGIN:VCALENDAR");
  Line(out, "VERSION:2.0");
  Line(out, "PRODID:-//Quovix//Quovix Erinnerung//DE");
  Line(out, cancel ? "METHOD:CANCEL" : "METHOD:PUBLISH");
  Line(out, "BEGIN:VEVENT");
  Line(out, "UID:" + ReminderCalendarUid(note));
  Line(out, "DTSTAMP:" + UtcStamp(stamp));
  Line(out, cancel ? "SEQUENCE:1" : "SEQUENCE:0");
  Line(out, "DTSTART:" + UtcStamp(DateTimeToUnix(note.StartTime)));
  if (note.Duration > 0) Line(out, "DURATION:PT" + std::to_string(note.Duration) + "M");
  Line(out, "SUMMARY:" + CalendarEscape(note.Caption));
  if (!note.Text.empty()) Line(out, "DESCRIPTION:" + CalendarEscape(note.Text));
  Line(out, "LOCATION:TV Sendung");
  Line(out, cancel ? "STATUS:CANCELLED" : "STATUS:CONFIRMED");
  // The cancelling copy carries no alarm.
  if (!cancel) {
    // TDateTime counts days, so the difference times 1440 is the lead in minutes; a lead of 15
    // gives TRIGGER:-PT15M, before the start.
    const long lead = std::lround((note.StartTime - note.RemindTime) * 1440.0);
    Line(out, "BEGIN:VALARM");
    Line(out, "ACTION:DISPLAY");
    Line(out, "DESCRIPTION:" + CalendarEscape(note.Caption));
    Line(out, (lead >= 0 ? "TRIGGER:-PT" : "TRIGGER:PT") + std::to_string(lead >= 0 ? lead : -lead) + "M");
    Line(out, "END:VALARM");
  }
  Line(out, "END:VEVENT");
  Line(out, "END:VCALENDAR");
  return out;
}

TReminderCalendar::TReminderCalendar(std::string folder, std::function<std::string(const std::string&)> open)
    : folder_(std::move(folder)), open_(std::move(open)) {
  // Lets PathOf append a file name directly.
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  if (!open_)
    open_ = [](const std::string& path) {
      const TProcessStartResult r = StartProcess({"xdg-open", path});
      return r.Ok() ? std::string() : "xdg-open: " + r.error;
    };
}

std::string TReminderCalendar::PathOf(const TOrvanoReminderNote& note, bool cancel) const {
  // The name comes from the hash alone, never from data.
  std::string uid = ReminderCalendarUid(note);
  uid = uid.substr(0, uid.find('@'));
  return folder_ + "Termin-" + uid + (cancel ? "-abgesagt.ics" : ".ics");
}

bool TReminderCalendar::Add(const TOrvanoReminderNote& note, std::string& error) {
  const std::string path = PathOf(note, false);
  try {
    TWriteOptions o;
    o.createFolders = true;
    WriteFileAtomic(path, ReminderCalendarText(note, false, ::time(nullptr)), o);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  // The program is opened only after a successful write; its error text becomes the result.
  error = open_(path);
  return error.empty();
}

bool TReminderCalendar::Remove(const TOrvanoReminderNote& note) {
  const std::string path = PathOf(note, true);
  try {
    TWriteOptions o;
    o.createFolders = true;
    WriteFileAtomic(path, ReminderCalendarText(note, true, ::time(nullptr)), o);
  } catch (const std::exception&) {
    return false;
  }
  const bool ok = open_(path).empty();
  // The event file is deleted whatever the open step returned; a failed write returns false before
  // anything is opened or deleted.
  std::remove(PathOf(note, false).c_str());
  return ok;
}
