/*
 * Writes the channel tree as nested tags and reads it back, optionally compressing and encrypting
 * the text with a pass phrase. Saving walks the root category list recursively, writing each
 * category's fields, then its channels, then its sub-categories. Loading parses the text, resets
 * the tree to the favourites category and fills it by the same recursion. Fields equal to their
 * default are left out, and the loader falls back to 0 for missing numbers and true for missing
 * flags.
 */
#include "guidedata/TVGuideChannelDataFile.h"

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "crypt/KryptUtils.h"

namespace {

// The channel list file is tiny; anything bigger is not one.
constexpr size_t kMaxChannelListFileSize = size_t(16) << 20;

}  // namespace

void TTVGuideChannelDataFastSaver::WriteCategories(const TLstTVGuideChannelCategory& list) {
  // An empty list writes no CATEGORYLIST tag; the loader reads a missing list as empty.
  if (list.Count() == 0) return;
  OpenTag("CATEGORYLIST");
  for (int i = 0; i < list.Count(); ++i) {
    const TRecTVGuideChannelCategory* c = list.Items(i);
    OpenTag("CATEGORY");
    IntElementUnless("ID", c->ID, 0);
    ElementUnless("NAME", c->NAME, "");
    IntElementUnless("INDEX", c->INDEX, 0);
    BoolElementUnless("EXPANDED", c->EXPANDED, true, true);
    if (c->channels.Count() > 0) {
      OpenTag("CHANNELLIST");
      for (int k = 0; k < c->channels.Count(); ++k) {
        const TRecTVGuideChannel* ch = c->channels.Items(k);
        OpenTag("CHANNEL");
        ElementUnless("ID", ch->ID, "");
        // A blank NAME is written as the ID, so after reloading NAME equals ID.
        ElementUnless("NAME", ch->DisplayName(), "");
        BoolElementUnless("ACTIVE", ch->ACTIVE, true, true);
        IntElementUnless("INDEX", ch->INDEX, 0);
        CloseTag("CHANNEL");
      }
      CloseTag("CHANNELLIST");
    }
    // The loader finds both lists by tag name, so their order within CATEGORY does not matter.
    WriteCategories(c->categories);
    CloseTag("CATEGORY");
  }
  CloseTag("CATEGORYLIST");
}

void TTVGuideChannelDataFastSaver::SaveToStream(std::string& stream, bool /*packed*/, std::string_view passPhrase,
                                                const TTVGuideChannelData& data) {
  Clear();
  SetDepth(0);
  OpenTag("ROOT");
  WriteCategories(data.Root());
  CloseTag("ROOT");
  stream = Text();
  // The phrase is trimmed, so one of only blanks leaves the text plain; packed is unused.
  const std::string phrase = Trim(passPhrase);
  if (!phrase.empty()) TKryptCompressionUtils::CompressAndEncrypt(stream, phrase, 1);
}

std::string TTVGuideChannelDataFastSaver::SaveToString(bool packed, std::string_view passPhrase,
                                                       const TTVGuideChannelData& data) {
  std::string out;
  SaveToStream(out, packed, passPhrase, data);
  return out;
}

void TTVGuideChannelDataFastSaver::SaveToFile(const std::string& fileName, bool packed, std::string_view passPhrase,
                                              const TTVGuideChannelData& data) {
  WriteFileAtomic(fileName, SaveToString(packed, passPhrase, data), {.keepOld = true, .createFolders = true});
}

void TTVGuideChannelDataFastLoader::LoadFromFile(const std::string& fileName, bool packed,
                                                 std::string_view passPhrase, TTVGuideChannelData& data) {
  // Reading is capped at 16 << 20 = 16,777,216 bytes.
  LoadFromStream(ReadWholeFile(fileName, kMaxChannelListFileSize), packed, passPhrase, data);
}

void TTVGuideChannelDataFastLoader::LoadFromStream(std::string stream, bool /*packed*/, std::string_view passPhrase,
                                                   TTVGuideChannelData& data) {
  const std::string phrase = Trim(passPhrase);
  if (!phrase.empty()) TKryptCompressionUtils::DecryptAndDecompress(stream, phrase);
  TSimpleXMLDocument doc;
  doc.LoadFromStream(stream, true);
  // The reset comes after parsing. A favourites entry in the file is read into the existing
  // favourites record, and an empty root name or a missing CATEGORYLIST leaves only that category.
  data.Reset();
  const TSimpleXMLNode* root = doc.Root();
  if (!root || root->Name().empty()) return;
  if (const TSimpleXMLNode* list = root->Children().Find("CATEGORYLIST")) ReadCategories(list, data.Root(), 1);
}

bool TTVGuideChannelDataFastLoader::IsFalseText(const TSimpleXMLNode* node) const {
  // Only the exact text "False" reads as false; "false" reads as true.
  return node && NodeText(node) == "False";
}

void TTVGuideChannelDataFastLoader::ReadCategories(const TSimpleXMLNode* listNode, TLstTVGuideChannelCategory& list,
                                                   int depth) const {
  // Top-level categories arrive at depth 1; deeper nesting than the limit throws.
  if (depth > kMaxChannelCategoryDepth)
    throw ETVGuideChannelDataError("TTVGuideChannelDataFastLoader.LoadFromStream: categories nested too deep");
  // Every child is read as a category, whatever its tag. An ID already present at this level
  // reuses that record: fields are overwritten, sub-categories merged and channels appended.
  for (const TSimpleXMLNode* node : listNode->Children()) {
    const int32_t id = ChildInt(node, "ID", 0);
    const int existing = list.IndexOfID(id);
    TRecTVGuideChannelCategory* c = existing >= 0 ? list.Items(existing) : list.Add();
    c->ID = id;
    c->NAME = ChildText(node, "NAME");
    c->INDEX = ChildInt(node, "INDEX", 0);
    c->EXPANDED = !IsFalseText(node->Children().Find("EXPANDED"));
    if (const TSimpleXMLNode* sub = node->Children().Find("CATEGORYLIST")) ReadCategories(sub, c->categories, depth + 1);
    if (const TSimpleXMLNode* channels = node->Children().Find("CHANNELLIST")) {
      for (const TSimpleXMLNode* chNode : channels->Children()) {
        // Channels are always appended, even when the ID repeats.
        TRecTVGuideChannel* ch = c->channels.Add();
        ch->ID = ChildText(chNode, "ID");
        ch->NAME = ChildText(chNode, "NAME");
        ch->ACTIVE = !IsFalseText(chNode->Children().Find("ACTIVE"));
        ch->INDEX = ChildInt(chNode, "INDEX", 0);
      }
    }
  }
}
