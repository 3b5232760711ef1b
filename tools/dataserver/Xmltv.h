#pragma once
// XMLTV listings (xmltv.dtd) in and out. Import keeps channels (the first
// display-name names one), programmes with start and stop (zone offsets turned
// into local time; a missing stop is the next start on the channel, unknown for
// the last), titles, sub-title, desc, credits, date, category, length, country,
// episode-num (xmltv_ns before onscreen), video, audio, previously-shown,
// star-rating, vps-start and icons that are local files; the languages of the
// texts are kept so an export writes them back. Everything else is skipped.
#include <optional>
#include <string>
#include <string_view>

#include "core/DateTime.h"
#include "dataserver/Listing.h"

// An XMLTV channel id as a plain channel identifier the guide accepts in file
// names and addresses: ASCII letters, digits, "-", "_" and single dots kept,
// everything else "_"; never empty, at most 64 bytes.
std::string PlainChannelID(std::string_view xmltvID);
// A channel identifier as an XMLTV id of the recommended "name.domain" form.
std::string XmltvChannelID(std::string_view channelID);

// "YYYYMMDD[hh[mm[ss]]] [zone]", zone "+hhmm", "-hhmm" or a known name; no zone
// means UTC. False for anything else.
bool ParseXmltvTime(std::string_view text, TDateTime& local, int& offsetMinutes);
// Local time as "YYYYMMDDhhmmss +hhmm" with the offset in force then, or in
// the zone of the given offset (minutes east of UTC).
std::string FormatXmltvTime(TDateTime local);
std::string FormatXmltvTime(TDateTime local, std::optional<int> offsetMinutes);

// EDataServerError "<file>:<line>: <reason>" for malformed or unusable input.
TListing ImportXmltvFile(const std::string& fileName);
// `place` names the source in errors; icons are looked up relative to `baseFolder`.
TListing ImportXmltvText(std::string_view text, const std::string& place, const std::string& baseFolder);

// The listing as an XMLTV document (UTF-8, with DOCTYPE). Pictures are given as
// icons with "file://" addresses below `picturesFolder` when it is not empty.
std::string ExportXmltv(const TListing& listing, const std::string& picturesFolder);
