#pragma once
// Where a channel day lies: <data folder>/<DDMMYYYY>/<channel ID><extension>,
// and its name on the data server. Channel IDs come from the server, so every
// path is built here and only from a plain name: the download code, the guide
// and the data server tool all use these functions.
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/DateTime.h"

class EChannelIDError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// True for a name that stays a single entry in its folder: not empty, at most
// 200 bytes, no "/" or "\", no "..", not ".", no control characters (below
// 0x20 and 0x7F).
bool IsPlainChannelID(std::string_view id);
// The extension may be empty; otherwise it is a plain name as well.
bool IsPlainFileExtension(std::string_view extension);

// "DDMMYYYY" of the date's whole day, e.g. "03122026".
std::string ChannelDayFolderName(TDateTime day);
// The data folder (with or without trailing "/") and the day folder, no trailing "/".
std::string ChannelDayFolder(std::string_view dataFolder, TDateTime day);
// Throws EChannelIDError for an ID or extension that is not a plain name.
std::string ChannelDayFilePath(std::string_view dataFolder, TDateTime day, std::string_view channelID,
                               std::string_view extension);
// "DD.MM.YYYY.<ID><extension>", appended to the server's base address. Throws
// EChannelIDError like ChannelDayFilePath.
std::string ChannelDayServerName(TDateTime day, std::string_view channelID, std::string_view extension);
// The base address followed by the server name with every byte outside
// A-Z a-z 0-9 "-" "." "_" "~" percent-encoded, so a blank, "#", "?" or "%" in an
// identifier still names that file. Throws EChannelIDError like ChannelDayFilePath.
std::string ChannelDayURL(std::string_view baseAddress, TDateTime day, std::string_view channelID,
                          std::string_view extension);
