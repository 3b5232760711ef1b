/*
 * Builds channel-day paths and server names, refusing any channel ID or extension that is not a
 * plain name before it enters a path. The file path, server name and URL each check both parts
 * through CheckNames; the folder helpers take no ID and check nothing.
 */
#include "guidedata/ChannelDayPath.h"

#include "core/StrUtils.h"

namespace {

bool IsPlainName(std::string_view s) {
  // The ".." test matches anywhere, so "a..b" is refused too; the 200 limit counts bytes, not
  // characters.
  if (s.empty() || s.size() > 200 || s == "." || s.find("..") != std::string_view::npos) return false;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '/' || c == '\\') return false;
  }
  return true;
}

void CheckNames(std::string_view channelID, std::string_view extension) {
  if (!IsPlainChannelID(channelID)) throw EChannelIDError("Channel identifier is not a plain name");
  if (!IsPlainFileExtension(extension)) throw EChannelIDError("File extension is not a plain name");
}

}  // namespace

bool IsPlainChannelID(std::string_view id) { return IsPlainName(id); }

bool IsPlainFileExtension(std::string_view extension) { return extension.empty() || IsPlainName(extension); }

std::string ChannelDayFolderName(TDateTime day) { return FormatDayFolder(DateOf(day)); }

std::string ChannelDayFolder(std::string_view dataFolder, TDateTime day) {
  std::string out(dataFolder);
  // An empty data folder yields only the day folder name, a relative path.
  if (!out.empty() && out.back() != '/') out += '/';
  out += ChannelDayFolderName(day);
  return out;
}

std::string ChannelDayFilePath(std::string_view dataFolder, TDateTime day, std::string_view channelID,
                               std::string_view extension) {
  CheckNames(channelID, extension);
  std::string out = ChannelDayFolder(dataFolder, day);
  out += '/';
  out += channelID;
  out += extension;
  return out;
}

std::string ChannelDayServerName(TDateTime day, std::string_view channelID, std::string_view extension) {
  CheckNames(channelID, extension);
  std::string out = FormatDateTime("dd.mm.yyyy", DateOf(day));
  out += '.';
  out += channelID;
  out += extension;
  return out;
}

std::string ChannelDayURL(std::string_view baseAddress, TDateTime day, std::string_view channelID,
                          std::string_view extension) {
  std::string out(baseAddress);
  // Only the server name is encoded; the base address is used as given, so it must already end
  // where the name begins.
  out += PercentEncode(ChannelDayServerName(day, channelID, extension));
  return out;
}
