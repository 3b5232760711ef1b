#include "Xmltv.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "ChannelDayPath.h"
#include "FileUtils.h"
#include "StrUtils.h"
#include "XmlDom.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxXmltvSize = size_t(1) << 30;

std::string S(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

bool Is(const xmlNode* n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && std::string_view(reinterpret_cast<const char*>(n->name)) == name;
}

std::string Attr(const xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  std::string out = S(v);
  xmlFree(v);
  return out;
}

bool HasAttr(const xmlNode* n, const char* name) { return xmlHasProp(n, reinterpret_cast<const xmlChar*>(name)); }

// Element text with every run of white space as one blank: XMLTV text has no
// line structure, and one line per value keeps the channel files simple.
std::string Text(const xmlNode* n) {
  xmlChar* v = xmlNodeGetContent(n);
  const std::string raw = S(v);
  xmlFree(v);
  std::string out;
  bool blank = false;
  for (const char c : raw) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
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
  return JoinStrings(parts, ", ");
}

[[noreturn]] void Fail(const std::string& place, const xmlNode* n, const std::string& reason) {
  throw EDataServerError(place + ":" + std::to_string(n ? xmlGetLineNo(n) : 0) + ": " + reason);
}

struct TZoneName {
  const char* name;
  int minutes;
};
constexpr TZoneName kZones[] = {{"UTC", 0},    {"GMT", 0},    {"Z", 0},       {"UT", 0},     {"WET", 0},
                                {"BST", 60},   {"CET", 60},   {"MET", 60},    {"WEST", 60},  {"CEST", 120},
                                {"MEST", 120}, {"EET", 120},  {"EEST", 180},  {"EST", -300}, {"EDT", -240},
                                {"CST", -360}, {"CDT", -300}, {"MST", -420},  {"MDT", -360}, {"PST", -480},
                                {"PDT", -420}};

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
  if (path.front() != '/') path = baseFolder + "/" + path;
  const std::string ext = AsciiLowerCase(ExtractFileExt(path));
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

void ReadProgramme(const xmlNode* p, TTeleCasting& t, const std::string& baseFolder, TListing& listing,
                   int& lengthMinutes) {
  const auto titles = Children(p, "title");
  if (!titles.empty()) t.SetTitel(Text(titles[0]));
  if (titles.size() > 1) t.SetOt(Text(titles[1]));
  if (const xmlNode* n = Child(p, "sub-title")) t.SetUt(Text(n));
  if (const xmlNode* n = Child(p, "desc")) t.SetArchivText(Text(n));
  if (const xmlNode* c = Child(p, "credits")) {
    t.SetReg(JoinTexts(Children(c, "director")));
    t.SetBuch(JoinTexts(Children(c, "writer")));
    t.SetMusik(JoinTexts(Children(c, "composer")));
    t.SetMod(JoinTexts(Children(c, "presenter")));
    for (const xmlNode* a : Children(c, "actor"))
      t.Actors().Add(std::make_unique<TTeleCastingActor>(Trim(Attr(a, "role")), Text(a)));
  }
  if (const xmlNode* n = Child(p, "date")) t.SetJahr(Text(n).substr(0, 4));
  const auto categories = Children(p, "category");
  if (!categories.empty()) t.SetKategorie(Text(categories[0]));
  if (categories.size() > 1) t.SetChar(Text(categories[1]));
  if (categories.size() > 2)
    t.SetCharakter(JoinTexts(std::vector<const xmlNode*>(categories.begin() + 2, categories.end())));
  if (const xmlNode* n = Child(p, "length")) {
    const double v = TryStrToFloat(Text(n)).value_or(0);
    const std::string units = Attr(n, "units");
    lengthMinutes = static_cast<int>(std::lround(units == "hours" ? v * 60 : units == "seconds" ? v / 60 : v));
  }
  for (const xmlNode* n : Children(p, "icon")) {
    if (!t.Bild().empty()) break;
    t.SetBild(PictureFromIcon(Attr(n, "src"), baseFolder, listing));
  }
  if (const xmlNode* n = Child(p, "country")) t.SetLand(Text(n));
  for (const xmlNode* n : Children(p, "episode-num")) {
    if (!t.Folge().empty()) break;
    const std::string text = Text(n);
    if (Attr(n, "system") == "xmltv_ns") {
      const auto parts = SplitString(text, '.');
      if (parts.size() >= 2) {
        const auto episode = TryStrToInt(Trim(SplitString(parts[1], '/')[0]));
        if (episode && *episode >= 0) t.SetFolge(std::to_string(*episode + 1));
      }
    } else if (!HasAttr(n, "system") || Attr(n, "system") == "onscreen") {
      t.SetFolge(text);
    }
  }
  if (const xmlNode* v = Child(p, "video")) {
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
    if (x == '.' && (out.empty() || out.back() == '.')) continue;
    out += x;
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
  if (parts.size() == 1) parts.push_back("quovix");
  return JoinStrings(parts, ".");
}

bool ParseXmltvTime(std::string_view text, TDateTime& local, int& offsetMinutes) {
  text = TrimView(text);
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits < 8 || digits > 14 || digits % 2 != 0) return false;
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
      if (hh > 14 || mm > 59) return false;
      offsetMinutes = (zone[0] == '-' ? -1 : 1) * (hh * 60 + mm);
    } else {
      const auto* z = std::find_if(std::begin(kZones), std::end(kZones), [&](const TZoneName& x) { return zone == x.name; });
      if (z == std::end(kZones)) return false;
      offsetMinutes = z->minutes;
    }
  }
  const auto utc = static_cast<time_t>(std::llround((date - 25569.0) * 86400.0)) + h * 3600 + mi * 60 + s -
                   static_cast<time_t>(offsetMinutes) * 60;
  local = UnixToDateTime(utc);
  return true;
}

std::string FormatXmltvTime(TDateTime local) {
  const time_t t = DateTimeToUnix(local);
  struct tm tm {};
  ::localtime_r(&t, &tm);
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
  return ImportXmltvText(text, fileName, folder.empty() ? "." : folder.substr(0, folder.size() - 1));
}

TListing ImportXmltvText(std::string_view text, const std::string& place, const std::string& baseFolder) {
  if (text.empty()) throw EDataServerError(place + ":1: leere Datei");
  if (text.size() > kMaxXmltvSize) throw EDataServerError(place + ": Datei ist zu groß");
  xmlInitParser();
  std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
  if (!ctxt) throw EDataServerError(place + ": XML-Parser nicht verfügbar");
  // No network, no DTD loading, no entity substitution.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
      xmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()), nullptr, nullptr, options), xmlFreeDoc);
  if (!doc || !ctxt->wellFormed) {
    const xmlError* err = xmlCtxtGetLastError(ctxt.get());
    throw EDataServerError(place + ":" + std::to_string(err ? err->line : 0) + ": kein gültiges XML: " +
                           (err && err->message ? Trim(err->message) : std::string("unbekannter Fehler")));
  }
  if (doc->intSubset && doc->intSubset->entities)
    throw EDataServerError(place + ":1: Entity-Deklarationen werden nicht angenommen");
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!Is(root, "tv")) Fail(place, root, "das Wurzelelement ist nicht <tv>");

  TListing listing;
  listing.categories.push_back({1, "Alle Sender", 1});
  std::map<std::string, std::string> ids;  // XMLTV id -> plain ID
  std::set<std::string> used;
  auto addChannel = [&](const std::string& xmltvID, const std::string& name) {
    std::string id = PlainChannelID(xmltvID);
    for (int n = 2; used.count(AsciiLowerCase(id)); ++n) id = PlainChannelID(xmltvID) + "_" + std::to_string(n);
    used.insert(AsciiLowerCase(id));
    ids[xmltvID] = id;
    listing.channels.push_back({id, name.empty() ? xmltvID : name, static_cast<int32_t>(listing.channels.size() + 1), {1}});
  };
  std::map<std::string, std::vector<TProgramme>> programmes;
  for (const xmlNode* n = root->children; n; n = n->next) {
    if (Is(n, "channel")) {
      const std::string xmltvID = Trim(Attr(n, "id"));
      if (xmltvID.empty()) Fail(place, n, "<channel> ohne id");
      if (ids.count(xmltvID)) continue;
      const xmlNode* name = Child(n, "display-name");
      addChannel(xmltvID, name ? Text(name) : std::string());
    } else if (Is(n, "programme")) {
      const std::string xmltvID = Trim(Attr(n, "channel"));
      if (xmltvID.empty()) Fail(place, n, "<programme> ohne channel");
      if (!ids.count(xmltvID)) addChannel(xmltvID, {});
      TProgramme p;
      p.telecast = std::make_unique<TTeleCasting>();
      TTeleCasting& t = *p.telecast;
      TDateTime start = 0, stop = 0;
      int startOffset = 0, stopOffset = 0;
      if (!ParseXmltvTime(Attr(n, "start"), start, startOffset))
        Fail(place, n, "ungültige Startzeit \"" + Attr(n, "start") + "\"");
      if (HasAttr(n, "stop")) {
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
      if (HasAttr(n, "vps-start") && ParseXmltvTime(Attr(n, "vps-start"), vps, vpsOffset)) t.SetVps(FormatTime(vps));
      ReadProgramme(n, t, baseFolder, listing, p.lengthMinutes);
      programmes[ids[xmltvID]].push_back(std::move(p));
    }
  }
  for (auto& [id, list] : programmes) {
    std::stable_sort(list.begin(), list.end(),
                     [](const TProgramme& a, const TProgramme& b) { return a.telecast->Zeit() < b.telecast->Zeit(); });
    const TListingChannel* channel = listing.FindChannel(id);
    for (size_t i = 0; i < list.size(); ++i) {
      TTeleCasting& t = *list[i].telecast;
      // Without stop the next start, or the length, closes a programme.
      if (!list[i].hasStop && list[i].lengthMinutes > 0) t.SetEndZeit(t.Zeit() + list[i].lengthMinutes / 1440.0);
      else if (!list[i].hasStop && i + 1 < list.size()) t.SetEndZeit(list[i + 1].telecast->Zeit());
      if (t.EndZeit() != 0) t.SetDauerMin(static_cast<int32_t>(std::lround((t.EndZeit() - t.Zeit()) * 1440.0)));
      const TDateTime day = t.BroadcastDay();
      t.SetDatum(day);
      t.SetSender(id);
      t.SetSenderName(channel ? channel->name : id);
      t.SetTipp("0");
      t.SetAid(FormatDateTime("yyyymmddhhnnss", t.Zeit()));
      listing.Day(id, day).Add(std::move(list[i].telecast));
    }
  }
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
    for (int n = 2; used.count(AsciiLowerCase(id)); ++n) id = XmltvChannelID(ch.id + "-" + std::to_string(n));
    used.insert(AsciiLowerCase(id));
    ids[ch.id] = id;
    TXmlDomNode c = doc.AddElement(tv, "channel");
    doc.SetAttribute(c, "id", id);
    TXmlDomNode name = doc.AddElement(c, "display-name", ch.name.empty() ? ch.id : ch.name);
    doc.SetAttribute(name, "lang", "de");
  }
  auto text = [&](TXmlDomNode parent, const char* tag, const std::string& value, bool lang = false) {
    if (value.empty()) return TXmlDomNode();
    TXmlDomNode n = doc.AddElement(parent, tag, value);
    if (lang) doc.SetAttribute(n, "lang", "de");
    return n;
  };
  auto people = [&](TXmlDomNode credits, const char* tag, const std::string& list) {
    for (const std::string& name : SplitString(list, ','))
      if (!Trim(name).empty()) doc.AddElement(credits, tag, Trim(name));
  };
  for (const auto& [id, day] : listing.ChannelDays()) {
    if (!ids.count(id)) continue;
    const TTeleCastingList& list = *listing.FindDay(id, day);
    for (int i = 0; i < list.Count(); ++i) {
      const TTeleCasting& t = *list.Items(i);
      TXmlDomNode p = doc.AddElement(tv, "programme");
      doc.SetAttribute(p, "start", FormatXmltvTime(t.Zeit()));
      if (t.EndZeit() != 0) doc.SetAttribute(p, "stop", FormatXmltvTime(t.EndZeit()));
      if (const auto vps = ParseTime(t.Vps()); vps && t.Zeit() != 0) {
        // The VPS time is a time of day near the start.
        TDateTime at = DateOf(t.Zeit()) + *vps;
        if (at - t.Zeit() > 0.5) at -= 1;
        if (t.Zeit() - at > 0.5) at += 1;
        doc.SetAttribute(p, "vps-start", FormatXmltvTime(at));
      }
      doc.SetAttribute(p, "channel", ids[id]);
      text(p, "title", t.Titel().empty() ? std::string("Ohne Titel") : t.Titel(), true);
      text(p, "title", t.Ot());
      text(p, "sub-title", t.Ut(), true);
      text(p, "desc", t.ArchivText(), true);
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
      text(p, "date", t.Jahr());
      text(p, "category", t.Kategorie(), true);
      text(p, "category", t.Char(), true);
      for (const std::string& c : SplitString(t.Charakter(), ',')) text(p, "category", Trim(c), true);
      if (!t.Bild().empty() && !picturesFolder.empty() && listing.pictures.count(t.Bild())) {
        TXmlDomNode icon = doc.AddElement(p, "icon");
        doc.SetAttribute(icon, "src", "file://" + picturesFolder + "/" + t.Bild());
      }
      text(p, "country", t.Land());
      if (!t.Folge().empty()) {
        const auto episode = TryStrToInt(t.Folge());
        if (episode && *episode > 0 && t.Folge().find_first_not_of("0123456789") == std::string::npos) {
          TXmlDomNode n = doc.AddElement(p, "episode-num", "." + std::to_string(*episode - 1) + ".");
          doc.SetAttribute(n, "system", "xmltv_ns");
        } else {
          TXmlDomNode n = doc.AddElement(p, "episode-num", t.Folge());
          doc.SetAttribute(n, "system", "onscreen");
        }
      }
      if (t.Sw() || t.Breit() || t.Hdtv()) {
        TXmlDomNode v = doc.AddElement(p, "video");
        if (t.Sw()) doc.AddElement(v, "colour", "no");
        if (t.Breit()) doc.AddElement(v, "aspect", "16:9");
        if (t.Hdtv()) doc.AddElement(v, "quality", "HDTV");
      }
      if (t.Stereo() || t.Dolby() || t.DolbyDig()) {
        TXmlDomNode a = doc.AddElement(p, "audio");
        doc.AddElement(a, "stereo", t.DolbyDig() ? "dolby digital" : t.Dolby() ? "dolby" : "stereo");
      }
      if (t.Wh()) doc.AddElement(p, "previously-shown");
      if (!t.Wertung().empty()) doc.AddElement(doc.AddElement(p, "star-rating"), "value", t.Wertung());
    }
  }
  std::string out = doc.SaveToString(true);
  const size_t eol = out.find('\n');
  out.insert(eol == std::string::npos ? 0 : eol + 1, "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n");
  return out;
}
