/*
 * Turns the served channel list into the guide's channel tree with a chosen set of channels marked
 * active, and writes that tree into a program folder's data file. BuildProgramChannels reads and
 * parses the list, resolves the choice to a set of upper-cased IDs, then deep-copies the root
 * categories into the caller's tree and marks their channels against that set.
 * WriteProgramChannels builds the tree, counts the channels and the active ones, and saves the
 * tree with the guide's pass phrase. Every failure becomes an EDataServerError that names the file
 * or the option involved.
 */
#include "dataserver/ProgramChannels.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "crypt/KryptSettings.h"
#include "dataserver/DataFolder.h"
#include "dataserver/Listing.h"
#include "guidedata/TVGuideChannelDataFile.h"
#include "guidedata/TVGuideParserChannelList.h"

namespace fs = std::filesystem;

namespace {

// Channel IDs are matched as the guide matches them: A-Z without case.
std::string Folded(std::string_view id) { return AsciiUpperCase(id); }

// Recursion walks the subcategories, so a channel listed in several categories gets the same flag
// everywhere. Every channel is set to true or false, so any flag carried over from the parsed list
// is overwritten.
void MarkActive(TLstTVGuideChannelCategory& list, const std::set<std::string>& chosen) {
  for (int i = 0; i < list.Count(); ++i) {
    TRecTVGuideChannelCategory* c = list.Items(i);
    for (int k = 0; k < c->channels.Count(); ++k)
      c->channels.Items(k)->ACTIVE = chosen.contains(Folded(c->channels.Items(k)->ID));
    MarkActive(c->categories, chosen);
  }
}

}  // namespace

std::string ProgramFolderOf(const std::string& programPath) {
  if (Trim(programPath).empty()) throw EDataServerError("--program: kein Programmpfad angegeben");
  // The path is made absolute and normalised, and a file path falls back to its parent: a program
  // file inside a folder yields that folder. The error_code overloads keep a failed check from
  // throwing, so only the message below reports it.
  fs::path p = fs::absolute(fs::path(programPath)).lexically_normal();
  std::error_code ec;
  if (!fs::is_directory(p, ec)) p = p.parent_path();
  if (!fs::is_directory(p, ec)) throw EDataServerError(p.string() + ": Programmordner existiert nicht");
  return p.string();
}

std::string ChannelDataFileOf(const std::string& programPath) {
  return (fs::path(ProgramFolderOf(programPath)) / "data" / "tvchannels.dat").string();
}

void BuildProgramChannels(const std::string& dataDir, const TProgramChannelsOptions& options,
                          TTVGuideChannelData& tree) {
  const std::string listPath = (fs::path(dataDir) / kChannelListName).string();
  std::string document;
  // The read is capped at 64 MiB.
  if (!TryReadWholeFile(listPath, document, size_t(64) << 20))
    throw EDataServerError(listPath + ": Datei kann nicht gelesen werden");
  TTVGuideChannelData server;
  try {
    TTVGuideParserChannelList().ParseChannelList(document, server);
  } catch (const std::exception& e) {
    throw EDataServerError(listPath + ": " + e.what());
  }
  std::vector<std::string> ids;
  server.ChannelNames(ids, true);
  // An empty list stops here, so a file without any channel is never written.
  if (ids.empty()) throw EDataServerError(listPath + ": die Senderliste enthält keine Sender");

  std::set<std::string> chosen;
  switch (options.choice) {
    case TProgramChannelsOptions::TChoice::All:
      for (const auto& id : ids) chosen.insert(Folded(id));
      break;
    case TProgramChannelsOptions::TChoice::First:
      // The count must lie between 1 and the number of channels: with 40 channels, a count of 41
      // is refused.
      if (options.count < 1 || options.count > static_cast<int>(ids.size()))
        throw EDataServerError("--count: Zahl von 1 bis " + std::to_string(ids.size()) + " erwartet: " +
                               std::to_string(options.count));
      // The first channels follow the order in which ChannelNames returned them.
      for (int i = 0; i < options.count; ++i) chosen.insert(Folded(ids[i]));
      break;
    case TProgramChannelsOptions::TChoice::Listed:
      if (options.ids.empty()) throw EDataServerError("--channels: keine Sender angegeben");
      for (const auto& id : options.ids) {
        // Each listed ID must exist in the parsed list, and the first unknown one stops the build.
        if (!server.FindChannel(id)) throw EDataServerError("--channels: Sender " + id + " fehlt in " + listPath);
        chosen.insert(Folded(id));
      }
      break;
  }

  // The caller's tree is reset only after the choice has passed every check, so a refused choice
  // leaves it untouched.
  tree.Reset();
  // Deep copies give the tree its own categories, because the parsed list is a local that ends
  // with this function.
  for (int i = 0; i < server.Root().Count(); ++i) tree.Root().Add(server.Root().Items(i)->DeepClone());
  MarkActive(tree.Root(), chosen);
}

TProgramChannelsResult WriteProgramChannels(const std::string& dataDir, const std::string& programPath,
                                            const TProgramChannelsOptions& options) {
  TProgramChannelsResult result;
  // The target file is worked out first, so a missing program folder is reported before the
  // channel list is read.
  result.file = ChannelDataFileOf(programPath);
  TTVGuideChannelData tree;
  BuildProgramChannels(dataDir, options, tree);
  std::vector<std::string> ids;
  tree.ChannelNames(ids, true);
  TLstTVGuideChannel active(false);
  tree.ActiveChannelsInto(active, true);
  result.channels = static_cast<int>(ids.size());
  result.active = active.Count();
  try {
    // The build has already succeeded at this point, so a save error is the only failure that can
    // follow it, and it is reported with the target file's name.
    TTVGuideChannelDataFastSaver().SaveToFile(result.file, true, TKryptSettings::ChannelListPassPhrase(), tree);
  } catch (const std::exception& e) {
    throw EDataServerError(result.file + ": " + e.what());
  }
  return result;
}
