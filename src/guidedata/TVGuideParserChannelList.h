#pragma once
// The channel list document of the guide server:
//   <SENDERLIST>                                   root name without regard to case
//     <CATEGORYNAMES>
//       <CATEGORY ID="3" INDEX="1">Sport</CATEGORY>   any element name
//     </CATEGORYNAMES>
//     <SENDERNAMES>
//       <SENDERNAME NAME="Das Erste" INDEX="1" CATEGORYID="3">ARD</SENDERNAME>
//     </SENDERNAMES>
//   </SENDERLIST>
// Missing or non-decimal number attributes read as 0. The channel walk ends at
// the first node that is not a SENDERNAME element (a comment too).
#include <stdexcept>
#include <string>
#include <string_view>

#include "guidedata/TVGuideChannelData.h"
#include "xml/XmlDom.h"

class ETVGuideChannelListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TTVGuideParserChannelList : public TParserBaseXML {
 public:
  // Fills `data` (without a favourites category). Throws EXmlDomError for a
  // document that does not parse and ETVGuideChannelListError when it yields
  // no channel (another root element included), so that an empty answer never
  // reads as "no channels available". Channels whose identifier is not a plain
  // name are logged and left out.
  void ParseChannelList(std::string_view document, TTVGuideChannelData& data);
  // Channels left out by the last parse.
  int RejectedCount() const { return FRejected; }

 private:
  int FRejected = 0;
};
