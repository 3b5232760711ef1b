/*
 * Keeps the list of saved searches and moves it to and from the macro XML document and file.
 * Saving writes only the values that differ from a new set's defaults, and loading fills each
 * value from the element it finds, so a missing element leaves the default in place. Loading also
 * checks that the text held no more SEARCHPARAM elements than it yielded and that it ends with its
 * root element; a failed check lets LoadMacroFile move the file aside and return a German message
 * instead of letting a later save overwrite it.
 */
#include "search/TVGuideSearchMacros.h"

#include <cstdio>

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "crypt/StreamCompression.h"
#include "xml/SimpleXML.h"
#include "xml/XmlDom.h"

// A null argument becomes a fresh default set. The Id comes from a counter that Delete and Clear
// never reset, so Ids are not reused while this list object lives.
TTVGuideSearchParams* TTVGuideLstSearchParams::Add(std::unique_ptr<TTVGuideSearchParams> params) {
  if (!params) params = std::make_unique<TTVGuideSearchParams>();
  params->Id = FCounter++;
  FItems.push_back(std::move(params));
  return FItems.back().get();
}

int TTVGuideLstSearchParams::IndexOfId(int32_t id) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i]->Id == id) return static_cast<int>(i);
  return -1;
}

int TTVGuideLstSearchParams::IndexOfName(std::string_view name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(FItems[i]->Name, name)) return static_cast<int>(i);
  return -1;
}

void TTVGuideLstSearchParams::Delete(int index) { FItems.erase(FItems.begin() + index); }

void TTVGuideLstSearchParams::Clear() { FItems.clear(); }

// With "News" and "News 02" taken, this tries "News 02" and then returns "News 03". The "%.2d"
// format pads 2..9 to two digits and leaves 10 and up as they are.
std::string TTVGuideLstSearchParams::UniqueName(std::string_view wish) const {
  if (IndexOfName(wish) < 0) return std::string(wish);
  for (int n = 2;; ++n) {
    char number[16];
    std::snprintf(number, sizeof number, "%.2d", n);
    std::string name = std::string(wish) + " " + number;
    if (IndexOfName(name) < 0) return name;
  }
}

// The time part is only written when its milliseconds are not a whole day, so a value at midnight
// stays a bare date.
std::string MacroDateTimeText(TDateTime value) {
  const TDateTime time = TimeOf(value);
  std::string text = FormatDate(value);
  if (DateTimeToMSecs(time) % 86400000 != 0) text += " " + FormatTimeSeconds(value);
  return text;
}

// Surrounding blanks are trimmed first, and on failure `value` keeps what it held.
bool MacroDateTimeFromText(std::string_view text, TDateTime& value) {
  const auto parsed = ParseDateTime(Trim(text));
  if (!parsed) return false;
  value = *parsed;
  return true;
}

namespace {

// Writes the members from first to last, joined by "|". For example {0, 2} over 0..3 gives "0|2",
// and an empty set gives "".
std::string SetText(TSmallSet set, int first, int last) {
  std::string text;
  for (int m = first; m <= last; ++m)
    if (set.Contains(m)) text += (text.empty() ? "" : "|") + std::to_string(m);
  return text;
}

// Takes the parts between "|", trims them and keeps the numbers within [first, last]. For example
// "1| 9|x" over 0..3 gives {1}, because 9 is out of range and "x" is not a number.
TSmallSet SetFromText(std::string_view text, int first, int last) {
  TSmallSet set;
  for (const std::string& part : SplitString(text, '|')) {
    const auto n = TryStrToInt(Trim(part));
    if (n && *n >= first && *n <= last) set.Include(*n);
  }
  return set;
}

// Elements at their default are left out.
void AddIf(TXmlDomDocument& doc, TXmlDomNode parent, const char* name, const std::string& text, bool write) {
  if (write) doc.AddElement(parent, name, text);
}

// Accepts null, so a lookup below a missing element also returns null and the callers fall back to
// their defaults.
const TSimpleXMLNode* ChildOf(const TSimpleXMLNode* node, std::string_view name) {
  if (node == nullptr) return nullptr;
  for (const TSimpleXMLNode* c : node->Children())
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

std::string TextOf(const TSimpleXMLNode* node) { return node == nullptr ? std::string() : std::string(node->Text()); }

// Returns `def` for a missing element and for text that is not an integer.
int IntOf(const TSimpleXMLNode* node, int def) {
  if (node == nullptr) return def;
  return StrToIntDef(Trim(node->Text()), def);
}

// Returns 0 for a missing or unreadable value, and 0 means that no date or time was given.
TDateTime DateTimeOf(const TSimpleXMLNode* node) {
  TDateTime v = 0;
  if (node == nullptr || !MacroDateTimeFromText(node->Text(), v)) return 0;
  return v;
}

// Clear leaves the list empty and inactive, and a missing block keeps it that way.
void ReadKeywordBlock(const TSimpleXMLNode* block, const char* include, const char* combination, const char* ids,
                      TTVGuideSearchParamsKeywords& list) {
  list.Clear();
  if (block == nullptr) return;
  // The list is active unless the element reads exactly "False" after trimming, so a missing
  // element means active. This matches the saver, which writes "False" only for an inactive list.
  list.SetActive(Trim(TextOf(ChildOf(block, include))) != "False");
  if (combination != nullptr) {
    const int c = IntOf(ChildOf(block, combination), 0);
    list.Combination = static_cast<uint8_t>(c >= 0 && c <= 1 ? c : 0);
  }
  if (const TSimpleXMLNode* items = ChildOf(block, ids))
    for (const TSimpleXMLNode* c : items->Children()) list.Add(c->Text());
}

// Counts every place the tag occurs, starting each search one character after the last hit.
// "<SEARCHPARAM>" cannot match "<SEARCHPARAMLIST>", because the ">" must follow right after the
// name.
size_t CountOpenTags(std::string_view text, std::string_view tag) {
  size_t n = 0;
  for (size_t pos = FindText(text, tag); pos != std::string_view::npos; pos = FindText(text, tag, pos + 1)) ++n;
  return n;
}

}  // namespace

// An empty list gives a document with only the ROOT element.
std::string TTVGuideSearchParamsSaver::SaveToString(const TTVGuideLstSearchParams& list) {
  TXmlDomDocument doc;
  TXmlDomNode root = doc.CreateDocumentElement("ROOT");
  if (list.Count() > 0) {
    TXmlDomNode all = doc.AddElement(root, "SEARCHPARAMLIST");
    for (int i = 0; i < list.Count(); ++i) {
      const TTVGuideSearchParams& p = *list.Items(i);
      TXmlDomNode n = doc.AddElement(all, "SEARCHPARAM");
      AddIf(doc, n, "NAME", p.Name, !p.Name.empty());
      AddIf(doc, n, "SEARCHTYPE", SetText(p.SearchTypes, 0, 3), !p.SearchTypes.Empty());
      AddIf(doc, n, "KEYWORDCOMBINATION", std::to_string(p.Keywords.Combination), p.Keywords.Combination != 0);
      // The Active flag of the keywords is not written. On loading, it keeps the value that a new
      // set gets.
      if (p.Keywords.Count() > 0) {
        TXmlDomNode words = doc.AddElement(n, "KEYWORDS");
        for (const std::string& w : p.Keywords.Items().Strings())
          if (!w.empty()) doc.AddElement(words, "KEYWORD", w);
      }
      if (p.Channels.Count() > 0) {
        TXmlDomNode c = doc.AddElement(n, "CHANNEL");
        // Written only when the list is inactive, because the loader reads a missing element as
        // active.
        AddIf(doc, c, "INCLUDECHANNELIDS", "False", !p.Channels.Active());
        TXmlDomNode ids = doc.AddElement(c, "CHANNELIDS");
        for (const std::string& id : p.Channels.Items().Strings()) doc.AddElement(ids, "CHANNELID", id);
      }
      if (p.Categories.Count() > 0) {
        TXmlDomNode c = doc.AddElement(n, "CATEGORY");
        AddIf(doc, c, "INCLUDECATEGORYIDS", "False", !p.Categories.Active());
        AddIf(doc, c, "CATEGORYCOMBINATION", std::to_string(p.Categories.Combination),
              p.Categories.Combination != 0);
        TXmlDomNode ids = doc.AddElement(c, "CATEGORYIDS");
        for (const std::string& id : p.Categories.Items().Strings()) doc.AddElement(ids, "CATEGORYID", id);
      }
      // TIME and DAY are always written, even when all of their children stay at their defaults.
      TXmlDomNode t = doc.AddElement(n, "TIME");
      AddIf(doc, t, "SEARCHTIME", std::to_string(p.Times.Mode), p.Times.Mode != 0);
      AddIf(doc, t, "TIMES", SetText(p.Times.Blocks, 0, 3), !p.Times.Blocks.Empty());
      AddIf(doc, t, "TIMEFROMTO", SetText(p.Times.Bounds, 0, 1), !p.Times.Bounds.Empty());
      AddIf(doc, t, "TIMEFROM", MacroDateTimeText(p.Times.TimeFrom), p.Times.TimeFrom != 0);
      AddIf(doc, t, "TIMETO", MacroDateTimeText(p.Times.TimeTo), p.Times.TimeTo != 0);
      TXmlDomNode d = doc.AddElement(n, "DAY");
      AddIf(doc, d, "SEARCHDAY", std::to_string(p.Dates.Mode), p.Dates.Mode != 0);
      AddIf(doc, d, "DAYS", SetText(p.Dates.Days, 0, 4), !p.Dates.Days.Empty());
      AddIf(doc, d, "WEEKS", SetText(p.Dates.Weeks, 0, 3), !p.Dates.Weeks.Empty());
      AddIf(doc, d, "DAYFROMTO", SetText(p.Dates.Bounds, 0, 1), !p.Dates.Bounds.Empty());
      AddIf(doc, d, "DAYFROM", MacroDateTimeText(p.Dates.DayFrom), p.Dates.DayFrom != 0);
      AddIf(doc, d, "DAYTO", MacroDateTimeText(p.Dates.DayTo), p.Dates.DayTo != 0);
      AddIf(doc, d, "INCLUDEWEEKDAYS", "False", !p.Dates.IncludeWeekDays);
      AddIf(doc, d, "WEEKDAYS", SetText(p.Dates.WeekDays, 1, 7), !p.Dates.WeekDays.Empty());
    }
  }
  return doc.SaveToString(true);
}

void TTVGuideSearchParamsSaver::SaveToFile(const std::string& fileName, bool packed,
                                           const TTVGuideLstSearchParams& list) {
  std::string data = SaveToString(list);
  // Compresses `data` in place at the highest level, so the packed bytes are what gets written.
  if (packed) TStreamCompression::Compress(data, TCompressionLevel::clMax);
  TWriteOptions options;
  // The header states that the previous file is kept as ".old", and missing folders are created.
  options.keepOld = true;
  options.createFolders = true;
  WriteFileAtomic(fileName, data, options);
}

// The list is emptied first, so on any return it holds exactly what could be read from this text.
bool TTVGuideSearchParamsLoader::LoadFromString(std::string_view text, TTVGuideLstSearchParams& list) {
  list.Clear();
  TSimpleXMLDocument doc;
  doc.LoadFromStream(text, true);
  const TSimpleXMLNode* root = doc.Root();
  const TSimpleXMLNode* all = root != nullptr ? root->Children().Find("SEARCHPARAMLIST") : nullptr;
  if (all != nullptr) {
    for (const TSimpleXMLNode* n : all->Children()) {
      if (!SameText(n->Name(), "SEARCHPARAM")) continue;
      // Add supplies a default set (title search, active keywords, Id from the counter). The
      // elements below then only overwrite it.
      TTVGuideSearchParams& p = *list.Add();
      p.Name = TextOf(ChildOf(n, "NAME"));
      p.SearchTypes = SetFromText(TextOf(ChildOf(n, "SEARCHTYPE")), 0, 3);
      const int kc = IntOf(ChildOf(n, "KEYWORDCOMBINATION"), 0);
      p.Keywords.Combination = static_cast<uint8_t>(kc >= 0 && kc <= 1 ? kc : 0);
      if (const TSimpleXMLNode* words = ChildOf(n, "KEYWORDS")) {
        // The default set has no keywords, so clearing here just makes sure that only the KEYWORD
        // children in the file end up in the list.
        p.Keywords.Items().Clear();
        for (const TSimpleXMLNode* w : words->Children())
          if (SameText(w->Name(), "KEYWORD")) p.Keywords.Add(w->Text());
      }
      ReadKeywordBlock(ChildOf(n, "CHANNEL"), "INCLUDECHANNELIDS", nullptr, "CHANNELIDS", p.Channels);
      ReadKeywordBlock(ChildOf(n, "CATEGORY"), "INCLUDECATEGORYIDS", "CATEGORYCOMBINATION", "CATEGORYIDS",
                       p.Categories);
      if (const TSimpleXMLNode* t = ChildOf(n, "TIME")) {
        // -1 marks a missing or out-of-range mode, which keeps the default mode.
        const int mode = IntOf(ChildOf(t, "SEARCHTIME"), -1);
        if (mode >= 0 && mode <= 2) p.Times.Mode = static_cast<uint8_t>(mode);
        p.Times.Blocks = SetFromText(TextOf(ChildOf(t, "TIMES")), 0, 3);
        p.Times.Bounds = SetFromText(TextOf(ChildOf(t, "TIMEFROMTO")), 0, 1);
        // An empty or missing bound set falls back to {bdFrom}, the default of a new set.
        if (p.Times.Bounds.Empty()) p.Times.Bounds = {bdFrom};
        p.Times.TimeFrom = DateTimeOf(ChildOf(t, "TIMEFROM"));
        p.Times.TimeTo = DateTimeOf(ChildOf(t, "TIMETO"));
      }
      if (const TSimpleXMLNode* d = ChildOf(n, "DAY")) {
        const int mode = IntOf(ChildOf(d, "SEARCHDAY"), -1);
        if (mode >= 0 && mode <= 2) p.Dates.Mode = static_cast<uint8_t>(mode);
        p.Dates.Days = SetFromText(TextOf(ChildOf(d, "DAYS")), 0, 4);
        p.Dates.Weeks = SetFromText(TextOf(ChildOf(d, "WEEKS")), 0, 3);
        p.Dates.Bounds = SetFromText(TextOf(ChildOf(d, "DAYFROMTO")), 0, 1);
        if (p.Dates.Bounds.Empty()) p.Dates.Bounds = {bdFrom};
        p.Dates.DayFrom = DateTimeOf(ChildOf(d, "DAYFROM"));
        p.Dates.DayTo = DateTimeOf(ChildOf(d, "DAYTO"));
        // Same rule as the include flags: only an exact "False" turns the weekdays off.
        p.Dates.IncludeWeekDays = Trim(TextOf(ChildOf(d, "INCLUDEWEEKDAYS"))) != "False";
        p.Dates.WeekDays = SetFromText(TextOf(ChildOf(d, "WEEKDAYS")), 1, 7);
      }
    }
  }
  // Fewer macros than the text names, or a text cut before the end of its
  // document element: the file is damaged.
  if (static_cast<size_t>(list.Count()) < CountOpenTags(text, "<SEARCHPARAM>")) return false;
  // A text without a root counts as intact only when it is blank, which reads as an empty list.
  const std::string_view rest = TrimView(text);
  if (root == nullptr) return rest.empty();
  const std::string close = "</" + std::string(root->Name()) + ">";
  // The trimmed text must end with the root's closing tag, or with "/>" when the root closes
  // itself. A text cut short fails this check.
  return EndsText(close, rest) || EndsText("/>", rest);
}

bool TTVGuideSearchParamsLoader::LoadFromFile(const std::string& fileName, bool packed,
                                              TTVGuideLstSearchParams& list) {
  list.Clear();
  // Passes a limit of 64 << 20 bytes (64 MiB) to the read.
  std::string data = ReadWholeFile(fileName, size_t(64) << 20);
  if (packed) {
    std::string plain;
    TStreamCompression::InflateTo(data, plain);
    data.swap(plain);
  }
  return LoadFromString(data, list);
}

std::string LoadMacroFile(const std::string& fileName, bool packed, TTVGuideLstSearchParams& list) {
  list.Clear();
  // A file that does not exist is a normal first start: the list is empty and no message is
  // returned.
  if (!FileExists(fileName)) return {};
  bool intact = false;
  std::string reason;
  try {
    intact = TTVGuideSearchParamsLoader::LoadFromFile(fileName, packed, list);
  } catch (const std::exception& e) {
    reason = e.what();
  }
  // Both a false result and an exception from reading or inflating lead on to the rename below.
  if (intact) return {};
  // Set aside, so the next save cannot overwrite what the user may still want.
  const std::string bad = ChangeFileExt(fileName, ".bad");
  // std::rename returns 0 on success. If it fails, the message tells the user that macros will not
  // be saved until the next start.
  const bool moved = std::rename(fileName.c_str(), bad.c_str()) == 0;
  std::string text = "Die Datei der Suchmakros \"" + fileName + "\" konnte nicht vollständig gelesen werden.";
  if (moved)
    text += "\r\nSie wurde unter dem Namen \"" + bad + "\" beiseitegelegt.";
  else
    text += "\r\nSie konnte nicht umbenannt werden; Suchmakros werden bis zum nächsten Start nicht gespeichert.";
  return text;
}
