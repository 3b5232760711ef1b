/*
 * Converts a reminder list to and from the REMINDERLIST XML text and writes that text to disk. The
 * writer emits one REMINDERNODE per reminder and leaves out each field that holds its default. The
 * reader builds a fresh reminder per node, so every reminder read gets a new Id, and it restores
 * the kind, day and channel id that an older or sparse node lacks. Making the bytes and saving
 * them are separate steps.
 */
#include "reminders/ReminderListFile.h"

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "xml/FastWriterXML.h"
#include "xml/ParserBaseSimpleXML.h"
#include "xml/SimpleXML.h"

namespace {
class TReminderListWriter : public TFastWriterBaseXML {
 public:
  void Write(const TOrvanoReminderNote& n) {
    OpenTag("REMINDERNODE");
    ElementUnless("EXTERNALID", n.ExternalId, "");
    DateTimeElementUnless("REMINDTIME", 0, n.RemindTime);
    DateTimeElementUnless("STARTTIME", 0, n.StartTime);
    IntElementUnless("DURATION", n.Duration, 0);
    ElementUnless("TEXT", n.Text, "");
    ElementUnless("CAPTION", n.Caption, "");
    ElementUnless("AID", n.Aid, "");
    ElementUnless("CHANNELID", n.ChannelId, "");
    ElementUnless("CHANNELNAME", n.ChannelName, "");
    IntElementUnless("REMINDTYPE", n.RemindKind, 0);
    DateTimeElementUnless("ATDAY", 0, n.AtDay);
    CloseTag("REMINDERNODE");
  }
};

class TReminderListReader : public TParserBaseSimpleXML {
 public:
  std::unique_ptr<TOrvanoReminderNote> Read(const TSimpleXMLNode* node) const {
    auto n = std::make_unique<TOrvanoReminderNote>();
    n->ExternalId = ChildText(node, "EXTERNALID");
    n->RemindTime = ChildDateTime(node, "REMINDTIME");
    n->StartTime = ChildDateTime(node, "STARTTIME");
    n->Duration = ChildInt(node, "DURATION", 0);
    n->Text = ChildText(node, "TEXT");
    n->Caption = ChildText(node, "CAPTION");
    n->Aid = ChildText(node, "AID");
    n->ChannelId = ChildText(node, "CHANNELID");
    n->ChannelName = ChildText(node, "CHANNELNAME");
    const int32_t kind = ChildInt(node, "REMINDTYPE", 0);
    // A kind outside 0 to 5 falls back to the window kind.
    n->RemindKind = kind >= 0 && kind < kReminderKindCount ? static_cast<uint8_t>(kind) : rkWindow;
    n->AtDay = ChildDateTime(node, "ATDAY");
    // Without a day the guide opens on the TV day of the start.
    if (n->AtDay == 0 && n->StartTime != 0) n->AtDay = ReminderDayOf(n->StartTime);
    // A node without a channel id uses the channel name in its place.
    if (n->ChannelId.empty()) n->ChannelId = n->ChannelName;
    return n;
  }
};
}  // namespace

std::string ReminderListFileText(TOrvanoReminderList& list) {
  TReminderListWriter w;
  // Held for the whole write, so the list cannot change between reminders.
  auto g = list.Guard();
  // Thirteen lines per reminder at most; no regrowth of the line list.
  w.Lines().reserve(static_cast<size_t>(g->Count()) * 13 + 2);
  w.OpenTag("REMINDERLIST");
  {
    for (const TOrvanoReminderNote* n : g.List()) w.Write(*n);
  }
  w.CloseTag("REMINDERLIST");
  return w.Text();
}

TReminderReadResult ReadReminderListText(std::string_view bytes, TOrvanoReminderList& list) {
  TReminderReadResult result;
  TSimpleXMLDocument doc;
  doc.LoadFromStream(bytes, true);
  const TSimpleXMLNode* root = doc.Root();
  if (root == nullptr || root->Name().empty()) {
    // Only a blank text is an empty list; anything else is not ours to overwrite.
    result.rootOk = TrimView(bytes).empty();
    return result;
  }
  if (root->Name() != "REMINDERLIST") {
    result.rootOk = false;
    return result;
  }
  TReminderListReader reader;
  reader.SetUtf8Values(true);
  for (const TSimpleXMLNode* node : root->Children()) {
    if (node->Name() != "REMINDERNODE") continue;
    // Add inserts in RemindTime order, so the file's order does not matter; the list is not
    // cleared, so these join any reminders already there.
    list.Add(reader.Read(node));
    ++result.read;
  }
  return result;
}

void SaveReminderListFile(const std::string& path, std::string_view bytes) {
  TWriteOptions options;
  options.keepOld = true;
  // Read and write for the owner only.
  options.mode = 0600;
  WriteFileAtomic(path, bytes, options);
}
