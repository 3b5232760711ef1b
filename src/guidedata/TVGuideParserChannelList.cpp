/*
 * Reads the guide server's channel list document into the channel tree. A DOM parse comes first.
 * Categories come next: they are read, sorted and attached to the root. Then channels are read,
 * and each is filed under the category its CATEGORYID names. FRejected counts only channels
 * refused for their identifier; a channel whose category is unknown is dropped silently.
 */
#include "guidedata/TVGuideParserChannelList.h"

#include <libxml/tree.h>

#include <algorithm>
#include <vector>

#include "core/StrUtils.h"
#include "guidedata/ChannelDayPath.h"
#include "logging/Logging.h"

namespace {

// Only an optional sign followed by digits is accepted, after trimming. " -12 " gives -12, while
// "12px", "-" and an absent attribute all give 0. If TryStrToInt yields no value, the result is
// also 0.
int32_t DecimalAttribute(const TXmlDomNode& node, std::string_view name) {
  const auto value = node.Attribute(name);
  if (!value) return 0;
  const std::string_view s = TrimView(*value);
  size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  if (i == s.size()) return 0;
  for (size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return 0;
  return TryStrToInt(s).value_or(0);
}

// Whitespace between elements is no node of the document as the walk sees it.
bool IsIgnorable(const TXmlDomNode& node) {
  return node.Handle()->type == XML_TEXT_NODE && xmlIsBlankNode(node.Handle());
}

// Keeps at most the first 80 bytes and turns control bytes into '?', so an identifier cannot break
// or flood the log line.
std::string Printable(std::string_view s) {
  std::string out;
  for (const char c : s.substr(0, 80)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  return out;
}

}  // namespace

void TTVGuideParserChannelList::ParseChannelList(std::string_view document, TTVGuideChannelData& data) {
  FRejected = 0;
  // Cleared before parsing, so a document that fails to parse or is rejected leaves `data` empty
  // rather than holding the previous list.
  data.Root().Clear();
  TXmlDomDocument doc;
  doc.LoadFromString(document);
  const TXmlDomNode root = doc.DocumentElement();
  if (!root || !SameText(root.Name(), "SENDERLIST"))
    throw ETVGuideChannelListError("TTVGuideParserChannelList.ParseChannelList: no SENDERLIST document");

  std::vector<std::unique_ptr<TRecTVGuideChannelCategory>> categories;
  if (const TXmlDomNode names = root.ChildElement("CATEGORYNAMES")) {
    for (TXmlDomNode n = names.FirstChildElement(); n; n = n.NextSiblingElement()) {
      auto c = std::make_unique<TRecTVGuideChannelCategory>();
      c->ID = DecimalAttribute(n, "ID");
      c->INDEX = DecimalAttribute(n, "INDEX");
      c->NAME = Trim(n.Text());
      categories.push_back(std::move(c));
    }
  }
  // Orders categories by INDEX and then by CompareText on the name. The stable sort keeps document
  // order for full ties: two categories with INDEX 0 and equal names stay as they came.
  std::stable_sort(categories.begin(), categories.end(), [](const auto& a, const auto& b) {
    if (a->INDEX != b->INDEX) return a->INDEX < b->INDEX;
    return CompareText(a->NAME, b->NAME) < 0;
  });
  for (auto& c : categories) data.Root().Add(std::move(c));

  if (const TXmlDomNode senders = root.ChildElement("SENDERNAMES")) {
    for (TXmlDomNode n = senders.FirstChild(); n; n = n.NextSibling()) {
      if (IsIgnorable(n)) continue;
      // Whitespace is skipped, but any other node stops the walk, so the channels after a comment
      // are never read.
      if (!n.IsElement() || !SameText(n.Name(), "SENDERNAME")) break;
      const std::string id = Trim(n.Text());
      if (!IsPlainChannelID(id)) {
        ++FRejected;
        TLogging::LogCurrent("TTVGuideParserChannelList.ParseChannelList: channel rejected, identifier is not a plain name: \"" +
                                 Printable(id) + "\"",
                             llWarning);
        continue;
      }
      // A missing or non-decimal CATEGORYID reads as 0, so such a channel lands in a category with
      // ID 0 if one exists and is skipped otherwise.
      TRecTVGuideChannelCategory* category = data.Root().FindByID(DecimalAttribute(n, "CATEGORYID"));
      if (!category) continue;
      TRecTVGuideChannel* ch = category->channels.Add();
      ch->ID = id;
      ch->NAME = n.Attribute("NAME").value_or("");
      ch->INDEX = DecimalAttribute(n, "INDEX");
    }
  }
  data.Sort(true);
  data.SortAll(true);
  if (!data.HasChannels())
    throw ETVGuideChannelListError("TTVGuideParserChannelList.ParseChannelList: the channel list holds no channels");
}
