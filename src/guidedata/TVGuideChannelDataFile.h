#pragma once
// The user's channel list file ("data/tvchannels.dat"): the channel tree as XML
// lines (UTF-8, escaped, CR LF, no declaration), zlib at the highest level and
// protected with the channel list pass phrase (TKryptCompressionUtils). A pass
// phrase that is blank after trimming reads and writes the plain text (used in
// memory only).
//   <ROOT>
//     <CATEGORYLIST>                 only with at least one category
//       <CATEGORY>
//         <ID>-4711</ID>             omitted when 0
//         <NAME>...</NAME>           omitted when empty
//         <INDEX>2</INDEX>           omitted when 0
//         <EXPANDED>False</EXPANDED> only when collapsed
//         <CHANNELLIST>              only with at least one channel
//           <CHANNEL>
//             <ID>ARD</ID> <NAME>Das Erste</NAME>   NAME: the display name
//             <ACTIVE>False</ACTIVE> <INDEX>1</INDEX>
//           </CHANNEL>
//         </CHANNELLIST>
//         <CATEGORYLIST>...</CATEGORYLIST>           sub-categories
//       </CATEGORY>
//     </CATEGORYLIST>
//   </ROOT>
#include <stdexcept>
#include <string>
#include <string_view>

#include "guidedata/TVGuideChannelData.h"
#include "xml/FastWriterXML.h"
#include "xml/ParserBaseSimpleXML.h"
#include "xml/SimpleXML.h"

// Deeper category nesting is refused: every walk over the tree is recursive.
inline constexpr int kMaxChannelCategoryDepth = 64;

class ETVGuideChannelDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TTVGuideChannelDataFastSaver : public TFastWriterBaseXML {
 public:
  // Replaces `stream`. The packed flag has no effect (the format is always the same).
  void SaveToStream(std::string& stream, bool packed, std::string_view passPhrase, const TTVGuideChannelData& data);
  std::string SaveToString(bool packed, std::string_view passPhrase, const TTVGuideChannelData& data);
  // Atomic; the previous file is kept with the extension ".old". Throws
  // EFileError or EKryptError, leaving the old file as it was.
  void SaveToFile(const std::string& fileName, bool packed, std::string_view passPhrase,
                  const TTVGuideChannelData& data);

 private:
  void WriteCategories(const TLstTVGuideChannelCategory& list);
};

class TTVGuideChannelDataFastLoader : public TParserBaseSimpleXML {
 public:
  // Every error (file access, EKryptHashError for a wrong pass phrase or damage,
  // EZlibError, ETVGuideChannelDataError for categories nested deeper than
  // kMaxChannelCategoryDepth) is raised; the data is left as it was then.
  void LoadFromFile(const std::string& fileName, bool packed, std::string_view passPhrase,
                    TTVGuideChannelData& data);
  void LoadFromStream(std::string stream, bool packed, std::string_view passPhrase, TTVGuideChannelData& data);

 private:
  void ReadCategories(const TSimpleXMLNode* listNode, TLstTVGuideChannelCategory& list, int depth) const;
  bool IsFalseText(const TSimpleXMLNode* node) const;
};
