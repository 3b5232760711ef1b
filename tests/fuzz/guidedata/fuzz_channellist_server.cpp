// The server's channel list document: an error or a list of checked channels.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "guidedata/ChannelDayPath.h"
#include "guidedata/TVGuideParserChannelList.h"

namespace {
// Recurses through categories and their subcategories, testing each channel ID with
// IsPlainChannelID; it stops at the first failure, and an empty list passes.
bool AllPlain(const TLstTVGuideChannelCategory& list) {
  for (int i = 0; i < list.Count(); ++i) {
    const TRecTVGuideChannelCategory* c = list.Items(i);
    for (int k = 0; k < c->channels.Count(); ++k)
      if (!IsPlainChannelID(c->channels.Items(k)->ID)) return false;
    if (!AllPlain(c->categories)) return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TTVGuideChannelData channels;
  TTVGuideParserChannelList parser;
  try {
    parser.ParseChannelList(std::string_view(reinterpret_cast<const char*>(data), size), channels);
    // A parse that returns normally must yield at least one channel, all of them plain; otherwise
    // trap. Throwing is the accepted way to reject input.
    if (!channels.HasChannels() || !AllPlain(channels.Root())) __builtin_trap();
  } catch (const std::exception&) {
  }
  return 0;
}
