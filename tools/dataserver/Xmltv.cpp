/*
 * Imports XMLTV files into a listing and exports a listing back to XMLTV. The import parses with
 * libxml2, refuses entity declarations, gives every channel a plain ID, and reads each programme
 * into a telecast. It then sorts each channel by start, fills in missing ends and durations, and
 * files every telecast under its broadcast day. The export walks the channels and their days
 * through a DOM writer. Both directions share the time helpers and two text encodings: the episode
 * and season texts written on import are parsed back into xmltv_ns on export, and the language
 * list kept in the comment brings back the lang attributes and the original zone offsets.
 */
#include "dataserver/Xmltv.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "guidedata/ChannelDayPath.h"
#include "xml/XmlDom.h"

namespace fs = std::filesystem;

namespace {

// 1 GiB bounds both the file read and the text import, which also keeps the size within the int
// that the parser takes.
constexpr size_t kMaxXmltvSize = size_t(1) << 30;

// A null pointer becomes an empty string, which is how a missing attribute or empty content
// reaches the callers.
std::string S(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

bool Is(const xmlNode* n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && std::string_view(reinterpret_cast<const char*>(n->name)) == name;
}

std::string Attr(const xmlNode* n, const char* name) {
  // xmlGetProp returns an allocated copy or null. It is converted first and freed afterwards, and
  // an absent attribute gives an empty string.
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  std::string out = S(v);
  xmlFree(v);
  return out;
}

// This tells an absent attribute from an empty one, so stop="" is still parsed and refused instead
// of being skipped.
bool HasAttr(const xmlNode* n, const char* name) { return xmlHasProp(n, reinterpret_cast<const xmlChar*>(name)); }

// The element's own text (an actor's nested image and url are not part of
// it), every run of white space one blank: XMLTV text has no line structure,
// and one line per value keeps the channel files simple.
std::string Text(const xmlNode* n) {
  std::string out;
  bool blank = false;
  for (const xmlNode* c = n->children; c; c = c->next) {
    // Only direct text and CDATA children count; elements and their text are skipped.
    if ((c->type != XML_TEXT_NODE && c->type != XML_CDATA_SECTION_NODE) || !c->content) continue;
    for (const char* p = reinterpret_cast<const char*>(c->content); *p; ++p) {
      const char ch = *p;
      if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
        blank = true;
        continue;
      }
      // A blank run is written only before the next visible character, so leading and trailing
      // white space disappears: "  Ein\n  Film " gives "Ein Film".
      if (blank && !out.empty()) out += ' ';
      blank = false;
      out += ch;
    }
  }
  return out;
}

std::vector<const xmlNode*> Children(const xmlNode* n, const char* name) {
  std::vector<const xmlNode*> out;
  for (const xmlNode* c = n->children; c; c = c->next)
    if (Is(c, name)) out.push_back(c);
  return out;
}

const xmlNode* Child(const xmlNode* n, const char* name) {
  for (const xmlNode* c = n->children; c; c = c->next)
    if (Is(c, name)) return c;
  return nullptr;
}

std::string JoinTexts(const std::vector<const xmlNode*>& nodes) {
  std::vector<std::string> parts;
  for (const xmlNode* n : nodes)
    if (std::string t = Text(n); !t.empty()) parts.push_back(std::move(t));
  // Empty texts are dropped before joining, so no ", , " appears when an element is empty.
  return JoinStrings(parts, ", ");
}

[[noreturn]] void Fail(const std::string& place, const xmlNode* n, const std::string& reason) {
  // The line comes from the node, and is 0 when there is no node, such as a document without a
  // root element.
  throw EDataServerError(place + ":" + std::to_string(n ? xmlGetLineNo(n) : 0) + ": " + reason);
}

struct TZoneName {
  const char* name;
  int minutes;
};
// Offsets in minutes east of UTC. The name must match exactly, case included: "CEST" gives 120,
// while "cest" is refused.
constexpr TZoneName kZones[] = {{"UTC", 0},    {"GMT", 0},    {"Z", 0},       {"UT", 0},     {"WET", 0},
                                {"BST", 60},   {"CET", 60},   {"MET", 60},    {"WEST", 60},  {"CEST", 120},
                                {"MEST", 120}, {"EET", 120},  {"EEST", 180},  {"EST", -300}, {"EDT", -240},
                                {"CST", -360}, {"CDT", -300}, {"MST", -420},  {"MDT", -360}, {"PST", -480},
                                {"PDT", -420}};

// Keeps the stop flag and the stated length beside each telecast until the per-channel pass after
// sorting, which needs both.
struct TProgramme {
  std::unique_ptr<TTeleCasting> telecast;
  bool hasStop = false;
  int lengthMinutes = 0;
};

std::string PictureFromIcon(const std::string& src, const std::string& baseFolder, TListing& listing) {
  std::string path = src;
  if (StartsText("file://", path))
    path = path.substr(7);
  else if (path.find("://") != std::string::npos)
    return {};  // remote pictures are not fetched
  if (path.empty()) return {};
  // A relative path is resolved against the XMLTV file's folder.
  if (path.front() != '/') path = baseFolder + "/" + path;
  const std::string ext = AsciiLowerCase(ExtractFileExt(path));
  // Only these four extensions are taken, compared in lower case, and files are capped at 8 MiB.
  // An unreadable file yields no picture, without an error.
  if (ext != ".jpg" && ext != ".jpeg" && ext != ".gif" && ext != ".bmp") return {};
  std::string bytes;
  if (!TryReadWholeFile(path, bytes, size_t(8) << 20)) return {};
  std::string name = PlainChannelID(ExtractFileName(path));
  // The same name with other bytes gets a name of its own.
  for (int n = 2; listing.pictures.count(name) && listing.pictures[name] != bytes; ++n)
    name = PlainChannelID(std::to_string(n) + "-" + ExtractFileName(path));
  listing.pictures[name] = std::move(bytes);
  return name;
}

// One field of an xmltv_ns episode number as shown: "n" or "n/total", n one-based.
struct TNsCount {
  int number = 0;  // 0: none
  int total = 0;   // 0: none
};

// Reads up to six digits and an optional "/" with up to six digits, then leaves s after what it
// read. "10/24 Teil" gives 10 and 24 and leaves " Teil". The length caps keep stoi inside the int
// range.
bool ReadCount(std::string_view& s, TNsCount& c) {
  size_t i = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i == 0 || i > 6) return false;
  c.number = std::stoi(std::string(s.substr(0, i)));
  s.remove_prefix(i);
  if (!s.empty() && s.front() == '/') {
    size_t k = 1;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
    if (k == 1 || k > 7) return false;
    c.total = std::stoi(std::string(s.substr(1, k - 1)));
    s.remove_prefix(k);
  }
  return true;
}

std::string CountText(const TNsCount& c) {
  return std::to_string(c.number) + (c.total > 0 ? "/" + std::to_string(c.total) : std::string());
}

// A zero-based xmltv_ns field ("4", "4/24", " 4 / 24 ", "") as shown.
TNsCount NsField(std::string_view field) {
  // All white space is removed first, so " 4 / 24 " reads as "4/24".
  std::string compact;
  for (const char c : field)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact += c;
  TNsCount c;
  std::string_view v = compact;
  // The whole field must be consumed; anything left over or malformed gives an empty count.
  if (v.empty() || !ReadCount(v, c) || !v.empty()) return {};
  // xmltv_ns counts from zero and the shown number from one, so "4/24" becomes 5 of 24. The total
  // is not shifted.
  ++c.number;
  return c;
}

std::string NsFieldText(const TNsCount& c) {
  // Reverses NsField: a shown 5 gives "4". An empty count gives an empty field between the dots.
  if (c.number <= 0) return {};
  return std::to_string(c.number - 1) + (c.total > 0 ? "/" + std::to_string(c.total) : std::string());
}

constexpr std::string_view kPartWord = "Teil ";
constexpr std::string_view kSeasonWord = "Staffel ";

// The episode text the import writes: "10", "10/24", "10/24 Teil 1/2" or "Teil 1/2".
bool ParseEpisodeText(std::string_view text, TNsCount& episode, TNsCount& part) {
  episode = part = {};
  if (text.empty()) return false;
  if (!text.starts_with(kPartWord)) {
    // An episode number of 0 is refused. A bare "Teil 1/2" skips this branch and goes straight to
    // the part.
    if (!ReadCount(text, episode) || episode.number == 0) return false;
    if (text.empty()) return true;
    if (!text.starts_with(' ')) return false;
    text.remove_prefix(1);
  }
  if (!text.starts_with(kPartWord)) return false;
  text.remove_prefix(kPartWord.size());
  // The part must be positive and must end the text, so "10 Teil 1/2x" is not numbered.
  return ReadCount(text, part) && part.number > 0 && text.empty();
}

bool ParseSeasonText(std::string_view text, TNsCount& season) {
  season = {};
  if (!text.starts_with(kSeasonWord)) return false;
  text.remove_prefix(kSeasonWord.size());
  // Accepts exactly "Staffel n" or "Staffel n/total" with n above zero.
  return ReadCount(text, season) && season.number > 0 && text.empty();
}

// Languages of the XMLTV texts, kept in the telecast's comment, which the
// guide neither shows nor searches: "xmltv-lang title=de,en desc=de
// category=de,,en", one entry per element in document order, empty for none.
// The mark also tells the export that the carried zone offsets are real.
constexpr std::string_view kLangMark = "xmltv-lang";

std::string CleanLang(std::string_view lang) {
  std::string out;
  for (const char c : lang)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') out += c;
  return out;
}

// One list of languages per element kind, with the kinds in the order first seen; position i in a
// list belongs to the i-th kept element of that kind.
class TLangs {
 public:
  // An empty language is still appended, which keeps the positions aligned with the texts.
  void Add(const std::string& kind, const std::string& lang) { FItems[Slot(kind)].second.push_back(CleanLang(lang)); }
  std::string Text() const {
    std::string out(kLangMark);
    // Two titles in de and en plus a desc without lang give "xmltv-lang title=de,en desc=".
    for (const auto& [kind, langs] : FItems) out += " " + kind + "=" + JoinStrings(langs, ",");
    return out;
  }
  // False when the comment is not ours.
  bool Read(std::string_view comment) {
    FItems.clear();
    if (!comment.starts_with(kLangMark)) return false;
    // Items are split on blanks and then at the first '='. Items without '=' are skipped.
    for (const std::string& item : SplitString(comment.substr(kLangMark.size()), ' ')) {
      const size_t eq = item.find('=');
      if (eq == std::string::npos) continue;
      FItems[Slot(item.substr(0, eq))].second = SplitString(std::string_view(item).substr(eq + 1), ',');
    }
    return true;
  }
  std::string Of(std::string_view kind, size_t index) const {
    for (const auto& [k, langs] : FItems)
      if (k == kind) return index < langs.size() ? langs[index] : std::string();
    return {};
  }

 private:
  size_t Slot(const std::string& kind) {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].first == kind) return i;
    FItems.push_back({kind, {}});
    return FItems.size() - 1;
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> FItems;
};

// The non-empty texts of the named children, with their languages noted.
std::vector<std::string> Texts(const xmlNode* p, const char* name, TLangs& langs) {
  std::vector<std::string> out;
  for (const xmlNode* n : Children(p, name)) {
    std::string text = Text(n);
    // Empty texts are skipped before their language is noted, so the languages line up with the
    // returned texts.
    if (text.empty()) continue;
    langs.Add(name, Attr(n, "lang"));
    out.push_back(std::move(text));
  }
  return out;
}

// xmltv_ns wins over onscreen whatever their order; the episode and part go
// into the episode text, the season into the continuation note.
void ReadEpisode(const xmlNode* p, TTeleCasting& t) {
  std::string onscreen;
  bool ns = false;
  for (const xmlNode* n : Children(p, "episode-num")) {
    // A missing system attribute counts as onscreen.
    const std::string system = HasAttr(n, "system") ? Attr(n, "system") : std::string("onscreen");
    if (system == "xmltv_ns" && !ns) {
      const auto parts = SplitString(Text(n), '.');
      // An xmltv_ns value with more than three fields is ignored, and the loop moves on.
      if (parts.size() > 3) continue;
      const TNsCount season = NsField(parts[0]);
      const TNsCount episode = parts.size() > 1 ? NsField(parts[1]) : TNsCount{};
      const TNsCount part = parts.size() > 2 ? NsField(parts[2]) : TNsCount{};
      // "2.9/24.0/2" gives the season "Staffel 3", the episode "10/24" and the part "Teil 1/2", so
      // the episode text is "10/24 Teil 1/2".
      std::string folge = episode.number ? CountText(episode) : std::string();
      if (part.number) folge += (folge.empty() ? "" : " ") + std::string(kPartWord) + CountText(part);
      // An entry whose fields are all empty leaves ns false, so a later xmltv_ns entry may still
      // apply.
      if (folge.empty() && !season.number) continue;
      ns = true;
      t.SetFolge(folge);
      if (season.number) t.SetFortsetzung(std::string(kSeasonWord) + CountText(season));
    } else if (system == "onscreen" && onscreen.empty()) {
      onscreen = Text(n);
    }
  }
  // The onscreen text is used only when the xmltv_ns entries left the episode text empty.
  if (t.Folge().empty()) t.SetFolge(onscreen);
}

void ReadProgramme(const xmlNode* p, TTeleCasting& t, const std::string& baseFolder, TListing& listing,
                   int& lengthMinutes) {
  TLangs langs;
  const auto titles = Texts(p, "title", langs);
  // The first title is the title and the second the original title. Further titles only add to the
  // language list.
  t.SetTitel(titles.empty() ? std::string("Ohne Titel") : titles[0]);
  if (titles.size() > 1) t.SetOt(titles[1]);
  if (const auto subtitles = Texts(p, "sub-title", langs); !subtitles.empty()) t.SetUt(subtitles[0]);
  if (const auto descs = Texts(p, "desc", langs); !descs.empty()) t.SetArchivText(descs[0]);
  if (const xmlNode* c = Child(p, "credits")) {
    t.SetReg(JoinTexts(Children(c, "director")));
    t.SetBuch(JoinTexts(Children(c, "writer")));
    t.SetMusik(JoinTexts(Children(c, "composer")));
    t.SetMod(JoinTexts(Children(c, "presenter")));
    for (const xmlNode* a : Children(c, "actor"))
      if (std::string name = Text(a); !name.empty())
        t.Actors().Add(std::make_unique<TTeleCastingActor>(Trim(Attr(a, "role")), std::move(name)));
  }
  const auto categories = Texts(p, "category", langs);
  // The first category is the main one and the second goes to SetChar; any further ones are joined
  // with ", " into the character text.
  if (!categories.empty()) t.SetKategorie(categories[0]);
  if (categories.size() > 1) t.SetChar(categories[1]);
  if (categories.size() > 2)
    t.SetCharakter(JoinStrings(std::vector<std::string>(categories.begin() + 2, categories.end()), ", "));
  // The comment is always replaced by the language list, so every imported telecast carries the
  // mark that the export checks.
  t.SetKommentar(langs.Text());
  // Only the first four characters are kept, so a full date such as "19981224" becomes "1998".
  if (const xmlNode* n = Child(p, "date")) t.SetJahr(Text(n).substr(0, 4));
  if (const xmlNode* n = Child(p, "length")) {
    const double v = TryStrToFloat(Text(n)).value_or(0);
    const std::string units = Attr(n, "units");
    // Hours are multiplied by 60 and seconds divided by 60; any other unit counts as minutes.
    const double minutes = units == "hours" ? v * 60 : units == "seconds" ? v / 60 : v;
    // Lengths that are not numbers, are not positive or reach a week give 0, meaning none; 5400
    // seconds gives 90.
    lengthMinutes = std::isfinite(minutes) && minutes > 0 && minutes < 7 * 1440 ? static_cast<int>(std::lround(minutes)) : 0;
  }
  for (const xmlNode* n : Children(p, "icon")) {
    // The first icon that yields a stored picture wins. A failed icon leaves the picture empty, so
    // the next one is tried.
    if (!t.Bild().empty()) break;
    t.SetBild(PictureFromIcon(Attr(n, "src"), baseFolder, listing));
  }
  if (const xmlNode* n = Child(p, "country")) t.SetLand(Text(n));
  ReadEpisode(p, t);
  if (const xmlNode* v = Child(p, "video")) {
    // The colour value is compared with "no" through SameText.
    if (const xmlNode* n = Child(v, "colour")) t.SetSw(SameText(Text(n), "no"));
    if (const xmlNode* n = Child(v, "aspect")) t.SetBreit(Text(n) == "16:9");
    if (const xmlNode* n = Child(v, "quality")) t.SetHdtv(FindText(Text(n), "HD") != std::string::npos);
  }
  if (const xmlNode* a = Child(p, "audio"))
    if (const xmlNode* n = Child(a, "stereo")) {
      const std::string s = AsciiLowerCase(Text(n));
      t.SetStereo(s == "stereo" || s == "bilingual");
      t.SetDolby(s == "dolby" || s == "surround");
      t.SetDolbyDig(s == "dolby digital");
    }
  // The element's presence alone marks a repeat; its attributes are not read.
  t.SetWh(Child(p, "previously-shown") != nullptr);
  if (const xmlNode* r = Child(p, "star-rating"))
    if (const xmlNode* n = Child(r, "value")) t.SetWertung(Text(n));
}

}  // namespace

std::string PlainChannelID(std::string_view xmltvID) {
  std::string out;
  for (const char c : xmltvID) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.';
    const char x = keep ? c : '_';
    // The dot test runs on the mapped character, so a replaced character becomes '_' and never a
    // dot. Leading and doubled dots are dropped.
    if (x == '.' && (out.empty() || out.back() == '.')) continue;
    out += x;
    // Output stops at 64 characters, before trailing dots are trimmed; an ID left empty becomes
    // "Sender". "..a b" gives "a_b".
    if (out.size() >= 64) break;
  }
  while (!out.empty() && out.back() == '.') out.pop_back();
  if (out.empty()) out = "Sender";
  return out;
}

std::string XmltvChannelID(std::string_view channelID) {
  std::vector<std::string> parts;
  for (const std::string& raw : SplitString(channelID, '.')) {
    std::string part;
    for (const char c : raw)
      part += ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') ? c : '-';
    if (!part.empty()) parts.push_back(part);
  }
  if (parts.empty()) parts.push_back("sender");
  // A one-part ID gets a fixed second part, so every exported ID has at least one dot.
  if (parts.size() == 1) parts.push_back("quovix");
  return JoinStrings(parts, ".");
}

bool ParseXmltvTime(std::string_view text, TDateTime& local, int& offsetMinutes) {
  text = TrimView(text);
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // Only 8, 10, 12 or 14 digits are accepted: a date alone or a date with hours, minutes and
  // seconds.
  if (digits < 8 || digits > 14 || digits % 2 != 0) return false;
  // A field beyond the digits given reads as 0, so a bare date means midnight.
  auto num = [&](size_t at, size_t n) { return at + n <= digits ? std::stoi(std::string(text.substr(at, n))) : 0; };
  const int y = num(0, 4), mo = num(4, 2), d = num(6, 2), h = num(8, 2), mi = num(10, 2), s = num(12, 2);
  TDateTime date, time;
  if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, s, 0, time)) return false;
  std::string_view zone = TrimView(text.substr(digits));
  offsetMinutes = 0;
  if (!zone.empty()) {
    if ((zone[0] == '+' || zone[0] == '-') && zone.size() == 5 &&
        std::all_of(zone.begin() + 1, zone.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const int hh = std::stoi(std::string(zone.substr(1, 2))), mm = std::stoi(std::string(zone.substr(3, 2)));
      // The hours of an offset must not exceed 14 and its minutes 59: "+0130" gives 90 and "-0500"
      // gives -300.
      if (hh > 14 || mm > 59) return false;
      offsetMinutes = (zone[0] == '-' ? -1 : 1) * (hh * 60 + mm);
    } else {
      const auto* z = std::find_if(std::begin(kZones), std::end(kZones), [&](const TZoneName& x) { return zone == x.name; });
      if (z == std::end(kZones)) return false;
      offsetMinutes = z->minutes;
    }
  }
  // The date and clock fields give UTC seconds once the offset is subtracted: 12:00 at +0200 is
  // 10:00 UTC. That instant is then turned into the machine's local time.
  const auto utc = static_cast<time_t>(std::llround((date - 25569.0) * 86400.0)) + h * 3600 + mi * 60 + s -
                   static_cast<time_t>(offsetMinutes) * 60;
  local = UnixToDateTime(utc);
  return true;
}

std::string FormatXmltvTime(TDateTime local) { return FormatXmltvTime(local, std::nullopt); }

std::string FormatXmltvTime(TDateTime local, std::optional<int> offsetMinutes) {
  time_t t = DateTimeToUnix(local);
  struct tm tm {};
  // An offset within ±15 hours shifts the UTC seconds and is formatted with gmtime, so the clock
  // and the suffix follow that offset. Otherwise the machine's own zone applies.
  if (offsetMinutes && *offsetMinutes > -15 * 60 && *offsetMinutes < 15 * 60) {
    t += static_cast<time_t>(*offsetMinutes) * 60;
    ::gmtime_r(&t, &tm);
    // gmtime reports no offset, so it is set here for the suffix below.
    tm.tm_gmtoff = static_cast<long>(*offsetMinutes) * 60;
  } else {
    ::localtime_r(&t, &tm);
  }
  // "% 1440" keeps the suffix under one day; 120 gives "+0200".
  const int off = static_cast<int>(tm.tm_gmtoff / 60) % 1440;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d %c%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, off < 0 ? '-' : '+', std::abs(off) / 60, std::abs(off) % 60);
  return buf;
}

TListing ImportXmltvFile(const std::string& fileName) {
  std::string text;
  try {
    text = ReadWholeFile(fileName, kMaxXmltvSize);
  } catch (const std::exception& e) {
    throw EDataServerError(fileName + ": Datei kann nicht gelesen werden: " + e.what());
  }
  const std::string folder = ExtractFilePath(fs::absolute(fileName).string());
  // The trailing separator is cut off the folder, and no folder at all falls back to ".".
  return ImportXmltvText(text, fileName, folder.empty() ? "." : folder.substr(0, folder.size() - 1));
}

TListing ImportXmltvText(std::string_view text, const std::string& place, const std::string& baseFolder) {
  // Empty and oversized texts are refused before the parser is set up.
  if (text.empty()) throw EDataServerError(place + ":1: leere Datei");
  if (text.size() > kMaxXmltvSize) throw EDataServerError(place + ": Datei ist zu groß");
  xmlInitParser();
  std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
  if (!ctxt) throw EDataServerError(place + ": XML-Parser nicht verfügbar");
  // No network, no DTD loading, no entity substitution.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
      xmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()), nullptr, nullptr, options), xmlFreeDoc);
  // The wellFormed flag also catches documents that the parser handed back after recovering from
  // errors.
  if (!doc || !ctxt->wellFormed) {
    const xmlError* err = xmlCtxtGetLastError(ctxt.get());
    throw EDataServerError(place + ":" + std::to_string(err ? err->line : 0) + ": kein gültiges XML: " +
                           (err && err->message ? Trim(err->message) : std::string("unbekannter Fehler")));
  }
  // Any entity declaration in the internal subset refuses the whole file.
  if (doc->intSubset && doc->intSubset->entities)
    throw EDataServerError(place + ":1: Entity-Deklarationen werden nicht angenommen");
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!Is(root, "tv")) Fail(place, root, "das Wurzelelement ist nicht <tv>");

  TListing listing;
  // Category 1 is the single category, and every channel is placed in it.
  listing.categories.push_back({1, "Alle Sender", 1});
  std::map<std::string, std::string> ids;  // XMLTV id -> plain ID
  std::set<std::string> used;
  auto addChannel = [&](const std::string& xmltvID, const std::string& name) {
    std::string id = PlainChannelID(xmltvID);
    // Plain IDs are compared without case: "A b" and "A_b" both give "A_b", so the second becomes
    // "A_b_2".
    for (int n = 2; used.count(AsciiLowerCase(id)); ++n) id = PlainChannelID(xmltvID) + "_" + std::to_string(n);
    used.insert(AsciiLowerCase(id));
    ids[xmltvID] = id;
    // The index counts from one in order of first appearance; a channel without a name shows its
    // XMLTV ID.
    listing.channels.push_back({id, name.empty() ? xmltvID : name, static_cast<int32_t>(listing.channels.size() + 1), {1}});
  };
  std::map<std::string, std::vector<TProgramme>> programmes;
  for (const xmlNode* n = root->children; n; n = n->next) {
    if (Is(n, "channel")) {
      const std::string xmltvID = Trim(Attr(n, "id"));
      if (xmltvID.empty()) Fail(place, n, "<channel> ohne id");
      // A repeated <channel> is skipped, so the first display-name wins.
      if (ids.count(xmltvID)) continue;
      const xmlNode* name = Child(n, "display-name");
      addChannel(xmltvID, name ? Text(name) : std::string());
    } else if (Is(n, "programme")) {
      const std::string xmltvID = Trim(Attr(n, "channel"));
      if (xmltvID.empty()) Fail(place, n, "<programme> ohne channel");
      // A programme for an undeclared channel creates that channel without a name. A later
      // <channel> with the same ID is then skipped, and its display-name is not used.
      if (!ids.count(xmltvID)) addChannel(xmltvID, {});
      TProgramme p;
      p.telecast = std::make_unique<TTeleCasting>();
      TTeleCasting& t = *p.telecast;
      TDateTime start = 0, stop = 0;
      int startOffset = 0, stopOffset = 0;
      if (!ParseXmltvTime(Attr(n, "start"), start, startOffset))
        Fail(place, n, "ungültige Startzeit \"" + Attr(n, "start") + "\"");
      if (HasAttr(n, "stop")) {
        // A stop before the start is refused; a stop equal to the start is allowed.
        if (!ParseXmltvTime(Attr(n, "stop"), stop, stopOffset) || stop < start)
          Fail(place, n, "ungültige Endzeit \"" + Attr(n, "stop") + "\"");
        p.hasStop = true;
      }
      t.SetZeit(start);
      t.SetZeitOffset(startOffset);
      if (p.hasStop) {
        t.SetEndZeit(stop);
        t.SetEndZeitOffset(stopOffset);
      }
      TDateTime vps = 0;
      int vpsOffset = 0;
      // A malformed vps-start is dropped without an error. Only its time of day is kept, and its
      // offset is discarded.
      if (HasAttr(n, "vps-start") && ParseXmltvTime(Attr(n, "vps-start"), vps, vpsOffset)) t.SetVps(FormatTime(vps));
      ReadProgramme(n, t, baseFolder, listing, p.lengthMinutes);
      programmes[ids[xmltvID]].push_back(std::move(p));
    }
  }
  for (auto& [id, list] : programmes) {
    // The stable sort keeps document order for programmes with the same start.
    std::stable_sort(list.begin(), list.end(),
                     [](const TProgramme& a, const TProgramme& b) { return a.telecast->Zeit() < b.telecast->Zeit(); });
    const TListingChannel* channel = listing.FindChannel(id);
    for (size_t i = 0; i < list.size(); ++i) {
      TTeleCasting& t = *list[i].telecast;
      // Without stop the next start on the channel closes a programme; the
      // last one keeps an unknown end. A length is the running time, which
      // may be shorter than the slot.
      if (!list[i].hasStop && i + 1 < list.size()) {
        t.SetEndZeit(list[i + 1].telecast->Zeit());
        t.SetEndZeitOffset(list[i + 1].telecast->ZeitOffset());
      }
      // The stated length wins over the slot. A programme from 20:15 to 21:45 that states 85
      // minutes keeps 85; without a length, the slot gives 90.
      if (list[i].lengthMinutes > 0)
        t.SetDauerMin(list[i].lengthMinutes);
      else if (t.EndZeit() != 0)
        t.SetDauerMin(static_cast<int32_t>(std::lround((t.EndZeit() - t.Zeit()) * 1440.0)));
      const TDateTime day = t.BroadcastDay();
      t.SetDatum(day);
      t.SetSender(id);
      t.SetSenderName(channel ? channel->name : id);
      t.SetTipp("0");
      // The ID comes from the start time alone, formatted to the second.
      t.SetAid(FormatDateTime("yyyymmddhhnnss", t.Zeit()));
      listing.Day(id, day).Add(std::move(list[i].telecast));
    }
  }
  // This check runs after all channels and programmes have been read, and it reports the root's
  // line.
  if (listing.channels.empty()) Fail(place, root, "keine Sender in der Datei");
  return listing;
}

std::string ExportXmltv(const TListing& listing, const std::string& picturesFolder) {
  TXmlDomDocument doc;
  TXmlDomNode tv = doc.CreateDocumentElement("tv");
  doc.SetAttribute(tv, "generator-info-name", "quovix-dataserver");
  std::map<std::string, std::string> ids;
  std::set<std::string> used;
  for (const auto& ch : listing.channels) {
    std::string id = XmltvChannelID(ch.id);
    // Collisions are compared without case and retried with "-2", "-3" and so on appended to the
    // plain ID.
    for (int n = 2; used.count(AsciiLowerCase(id)); ++n) id = XmltvChannelID(ch.id + "-" + std::to_string(n));
    used.insert(AsciiLowerCase(id));
    ids[ch.id] = id;
    TXmlDomNode c = doc.AddElement(tv, "channel");
    doc.SetAttribute(c, "id", id);
    TXmlDomNode name = doc.AddElement(c, "display-name", ch.name.empty() ? ch.id : ch.name);
    doc.SetAttribute(name, "lang", "de");
  }
  auto people = [&](TXmlDomNode credits, const char* tag, const std::string& list) {
    for (const std::string& name : SplitString(list, ','))
      if (!Trim(name).empty()) doc.AddElement(credits, tag, Trim(name));
  };
  for (const auto& [id, day] : listing.ChannelDays()) {
    if (!ids.count(id)) continue;
    // Every pair comes from ChannelDays, so the list exists and the dereference is backed by the
    // map.
    const TTeleCastingList& list = *listing.FindDay(id, day);
    for (int i = 0; i < list.Count(); ++i) {
      const TTeleCasting& t = *list.Items(i);
      TXmlDomNode p = doc.AddElement(tv, "programme");
      // An imported telecast goes out in the zones and languages it came in.
      TLangs langs;
      // Only comments that start with the mark restore languages and stored offsets. Other
      // telecasts get "de" and the machine's zone.
      const bool imported = langs.Read(t.Kommentar());
      auto lang = [&](std::string_view kind, size_t index, const char* def) {
        return imported ? langs.Of(kind, index) : std::string(def);
      };
      doc.SetAttribute(p, "start", FormatXmltvTime(t.Zeit(), imported ? std::optional<int>(t.ZeitOffset()) : std::nullopt));
      if (t.EndZeit() != 0)
        doc.SetAttribute(p, "stop", FormatXmltvTime(t.EndZeit(), imported ? std::optional<int>(t.EndZeitOffset()) : std::nullopt));
      if (const auto vps = ParseTime(t.Vps()); vps && t.Zeit() != 0) {
        // The VPS time is a time of day near the start.
        TDateTime at = DateOf(t.Zeit()) + *vps;
        // The VPS time of day is placed on the start's date and moved a day if it lies more than
        // 12 hours away. A start at 23:50 with VPS 00:05 lands on the next day.
        if (at - t.Zeit() > 0.5) at -= 1;
        if (t.Zeit() - at > 0.5) at += 1;
        doc.SetAttribute(p, "vps-start", FormatXmltvTime(at));
      }
      doc.SetAttribute(p, "channel", ids[id]);
      auto text = [&](const char* tag, const std::string& value, const std::string& language) {
        if (value.empty()) return;
        TXmlDomNode n = doc.AddElement(p, tag, value);
        if (!language.empty()) doc.SetAttribute(n, "lang", language);
      };
      text("title", t.Titel().empty() ? std::string("Ohne Titel") : t.Titel(), lang("title", 0, "de"));
      // The original title gets no default language.
      text("title", t.Ot(), lang("title", 1, ""));
      text("sub-title", t.Ut(), lang("sub-title", 0, "de"));
      text("desc", t.ArchivText(), lang("desc", 0, "de"));
      if (!t.Reg().empty() || t.Actors().Count() > 0 || !t.Buch().empty() || !t.Musik().empty() || !t.Mod().empty()) {
        TXmlDomNode credits = doc.AddElement(p, "credits");
        people(credits, "director", t.Reg());
        for (int a = 0; a < t.Actors().Count(); ++a) {
          const TTeleCastingActor& actor = *t.Actors().Items(a);
          TXmlDomNode n = doc.AddElement(credits, "actor", actor.Name());
          if (!actor.Role().empty()) doc.SetAttribute(n, "role", actor.Role());
        }
        people(credits, "writer", t.Buch());
        people(credits, "composer", t.Musik());
        people(credits, "presenter", t.Mod());
      }
      if (!t.Jahr().empty()) doc.AddElement(p, "date", t.Jahr());
      std::vector<std::string> categories;
      for (const std::string& c : {t.Kategorie(), t.Char()})
        if (!c.empty()) categories.push_back(c);
      for (const std::string& c : SplitString(t.Charakter(), ','))
        if (!Trim(c).empty()) categories.push_back(Trim(c));
      // Categories are rebuilt from the main category, SetChar's value and the comma-split
      // character text. Each takes the language stored at its position.
      for (size_t c = 0; c < categories.size(); ++c) text("category", categories[c], lang("category", c, "de"));
      // The slot is known from start and stop; a running time of its own is written.
      const int32_t slot = t.EndZeit() != 0 ? static_cast<int32_t>(std::lround((t.EndZeit() - t.Zeit()) * 1440.0)) : 0;
      // A length equal to the slot is left out, since the import derives the same duration from
      // start and stop.
      if (t.DauerMin() > 0 && t.DauerMin() != slot) {
        TXmlDomNode n = doc.AddElement(p, "length", std::to_string(t.DauerMin()));
        doc.SetAttribute(n, "units", "minutes");
      }
      // An icon is written only when a pictures folder is given and the picture is in the listing.
      if (!t.Bild().empty() && !picturesFolder.empty() && listing.pictures.count(t.Bild())) {
        TXmlDomNode icon = doc.AddElement(p, "icon");
        doc.SetAttribute(icon, "src", "file://" + picturesFolder + "/" + t.Bild());
      }
      if (!t.Land().empty()) doc.AddElement(p, "country", t.Land());
      TNsCount season, episode, part;
      const bool hasSeason = ParseSeasonText(t.Fortsetzung(), season);
      const bool numbered = ParseEpisodeText(t.Folge(), episode, part);
      if (hasSeason || numbered) {
        // Missing fields stay empty between the dots: a telecast with only "Staffel 3" gives
        // "2..".
        TXmlDomNode n = doc.AddElement(p, "episode-num",
                                       NsFieldText(season) + "." + NsFieldText(episode) + "." + NsFieldText(part));
        doc.SetAttribute(n, "system", "xmltv_ns");
      }
      // An episode text that is not numbered goes out as onscreen, which the import reads back
      // unchanged.
      if (!t.Folge().empty() && !numbered) {
        TXmlDomNode n = doc.AddElement(p, "episode-num", t.Folge());
        doc.SetAttribute(n, "system", "onscreen");
      }
      if (t.Sw() || t.Breit() || t.Hdtv()) {
        TXmlDomNode v = doc.AddElement(p, "video");
        if (t.Sw()) doc.AddElement(v, "colour", "no");
        if (t.Breit()) doc.AddElement(v, "aspect", "16:9");
        if (t.Hdtv()) doc.AddElement(v, "quality", "HDTV");
      }
      if (t.Stereo() || t.Dolby() || t.DolbyDig()) {
        TXmlDomNode a = doc.AddElement(p, "audio");
        // Only one stereo value fits. Dolby digital comes before dolby, and dolby before stereo.
        doc.AddElement(a, "stereo", t.DolbyDig() ? "dolby digital" : t.Dolby() ? "dolby" : "stereo");
      }
      if (t.Wh()) doc.AddElement(p, "previously-shown");
      if (!t.Wertung().empty()) doc.AddElement(doc.AddElement(p, "star-rating"), "value", t.Wertung());
    }
  }
  std::string out = doc.SaveToString(true);
  const size_t eol = out.find('\n');
  // The doctype goes after the first line, the XML declaration, or at the very start when the text
  // has no line break.
  out.insert(eol == std::string::npos ? 0 : eol + 1, "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n");
  return out;
}
