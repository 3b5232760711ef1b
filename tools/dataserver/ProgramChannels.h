#pragma once
// A program folder's channel choice prepared from a served folder: the user's
// channel list file ("data/tvchannels.dat" below the program folder) written
// with the guide's own writer and pass phrase, so a guide started there shows
// the chosen demo channels without going through its channel dialog.
#include <string>
#include <vector>

#include "guidedata/TVGuideChannelData.h"

struct TProgramChannelsOptions {
  enum class TChoice { All, Listed, First };
  TChoice choice = TChoice::All;
  std::vector<std::string> ids;  // Listed: these are active
  int count = 0;                 // First: the first `count` channels in list order are active
};

// The program folder of a path: the path itself when it is a folder, else the
// folder of the program file. EDataServerError when that folder does not exist.
std::string ProgramFolderOf(const std::string& programPath);
// "<program folder>/data/tvchannels.dat".
std::string ChannelDataFileOf(const std::string& programPath);

// The tree the guide keeps after the user's choice: the favourites category,
// then every category of the folder's channel list with all its channels, the
// chosen ones active. A channel in two categories is active in both.
// EDataServerError for an unknown ID or a count beyond the channel count.
void BuildProgramChannels(const std::string& dataDir, const TProgramChannelsOptions& options,
                          TTVGuideChannelData& tree);

struct TProgramChannelsResult {
  std::string file;
  int active = 0;
  int channels = 0;
};

// Builds the tree and writes it atomically; an existing file stays as ".old".
// Nothing is written when building fails.
TProgramChannelsResult WriteProgramChannels(const std::string& dataDir, const std::string& programPath,
                                            const TProgramChannelsOptions& options);
