/*
 * Text helpers for the printed page: escaping data texts as HTML, converting the program's UTF-8
 * into the page file's Windows-1252 bytes, substituting placeholders in one pass, and two small
 * line-break and trim helpers. Escape and AppendEscaped share a 256-slot table built once from the
 * entity list, with the euro sign handled apart. ToPageBytes and ToPageFileBytes share one
 * converter that differs only in whether line breaks are turned into CR LF.
 */
#include "printing/HTMLText.h"

#include <array>

#include "core/CodePage.h"

std::string THTMLTags::Enclose(std::string_view tag, std::string_view text) {
  std::string out;
  // The five extra bytes are "<", ">", "</" and the closing ">"; for Enclose("b", "x") that gives
  // 1 + 2 + 5 = 8 bytes, "<b>x</b>".
  out.reserve(text.size() + 2 * tag.size() + 5);
  out += '<';
  out += tag;
  out += '>';
  out += text;
  out += "</";
  out += tag;
  out += '>';
  return out;
}

namespace {

struct TEntity {
  char32_t cp;
  const char* name;
};

// The characters with a named replacement; everything else passes.
constexpr TEntity kEntities[] = {
    {U'&', "&amp;"},     {U'"', "&quot;"},    {U'<', "&lt;"},      {U'>', "&gt;"},      {U'\'', "&#39;"},
    {U'\u20AC', "&euro;"}, {U'Æ', "&AElig;"},   {U'æ', "&aelig;"},   {U'Á', "&Aacute;"},  {U'á', "&aacute;"},
    {U'Â', "&Acirc;"},   {U'â', "&acirc;"},   {U'À', "&Agrave;"},  {U'à', "&agrave;"},  {U'Å', "&Aring;"},
    {U'å', "&aring;"},   {U'Ã', "&Atilde;"},  {U'ã', "&atilde;"},  {U'Ä', "&Auml;"},    {U'ä', "&auml;"},
    {U'Ç', "&Ccedil;"},  {U'ç', "&ccedil;"},  {U'É', "&Eacute;"},  {U'é', "&eacute;"},  {U'Ê', "&Ecirc;"},
    {U'ê', "&ecirc;"},   {U'È', "&Egrave;"},  {U'è', "&egrave;"},  {U'Ë', "&Euml;"},    {U'ë', "&euml;"},
    {U'Í', "&Iacute;"},  {U'í', "&iacute;"},  {U'Î', "&Icirc;"},   {U'î', "&icirc;"},   {U'Ì', "&Igrave;"},
    {U'ì', "&igrave;"},  {U'Ï', "&Iuml;"},    {U'ï', "&iuml;"},    {U'Ñ', "&Ntilde;"},  {U'ñ', "&ntilde;"},
    {U'Ó', "&Oacute;"},  {U'ó', "&oacute;"},  {U'Ô', "&Ocirc;"},   {U'ô', "&ocirc;"},   {U'Ò', "&Ograve;"},
    {U'ò', "&ograve;"},  {U'Ø', "&Oslash;"},  {U'ø', "&oslash;"},  {U'Õ', "&Otilde;"},  {U'õ', "&otilde;"},
    {U'Ö', "&Ouml;"},    {U'ö', "&ouml;"},    {U'Ð', "&ETH;"},     {U'ð', "&eth;"},     {U'Þ', "&THORN;"},
    {U'þ', "&thorn;"},   {U'Ú', "&Uacute;"},  {U'ú', "&uacute;"},  {U'Û', "&Ucirc;"},   {U'û', "&ucirc;"},
    {U'Ù', "&Ugrave;"},  {U'ù', "&ugrave;"},  {U'Ü', "&Uuml;"},    {U'ü', "&uuml;"},    {U'Ý', "&Yacute;"},
    {U'ý', "&yacute;"},  {U'ÿ', "&yuml;"},    {U'ß', "&szlig;"},
};

// Indexed by code point below 256 (the euro sign is looked up apart).
const std::array<const char*, 256>& EntityTable() {
  // Built once on first use; slots without an entry stay null, which AppendEscaped reads as "copy
  // unchanged".
  static const std::array<const char*, 256> table = [] {
    std::array<const char*, 256> t{};
    for (const auto& e : kEntities)
      if (e.cp < 256) t[e.cp] = e.name;
    return t;
  }();
  return table;
}

}  // namespace

void TCharsANSItoHTML::AppendEscaped(std::string& out, std::string_view utf8) {
  const auto& table = EntityTable();
  size_t pos = 0;
  while (pos < utf8.size()) {
    const unsigned char b = static_cast<unsigned char>(utf8[pos]);
    // An ASCII byte is its own code point, so it indexes the table directly; for example '&' gives
    // "&amp;".
    if (b < 0x80) {
      if (const char* name = table[b]) out += name;
      else out += static_cast<char>(b);
      ++pos;
      continue;
    }
    const size_t start = pos;
    char32_t cp = 0;
    // DecodeUtf8 moves pos past the bytes it read; when it fails those bytes are copied raw, and
    // the page converter turns them into "?".
    if (!DecodeUtf8(utf8, pos, cp)) {
      out.append(utf8.substr(start, pos - start));  // left for the page writer
      continue;
    }
    // A decoded letter with an entry, for example "é" as the bytes C3 A9 giving code point 0xE9,
    // becomes "&eacute;"; a character without one keeps its original UTF-8 bytes.
    const char* name = cp < 256 ? table[cp] : (cp == U'\u20AC' ? "&euro;" : nullptr);
    if (name) out += name;
    else out.append(utf8.substr(start, pos - start));
  }
}

std::string TCharsANSItoHTML::Escape(std::string_view utf8) {
  std::string out;
  // One eighth extra is a guess at the growth by entities; the string still grows on its own if
  // more is needed.
  out.reserve(utf8.size() + utf8.size() / 8);
  AppendEscaped(out, utf8);
  return out;
}

namespace {

std::string ConvertForPage(std::string_view utf8, bool lines) {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 64 + 64);
  size_t pos = 0;
  while (pos < utf8.size()) {
    const unsigned char b = static_cast<unsigned char>(utf8[pos]);
    // In line mode CR LF, a lone CR and a lone LF each become one CR LF; the two-byte step keeps
    // CR LF from turning into two line ends.
    if (lines && (b == '\r' || b == '\n')) {
      out += "\r\n";
      pos += (b == '\r' && pos + 1 < utf8.size() && utf8[pos + 1] == '\n') ? 2 : 1;
      continue;
    }
    if (b < 0x80) {
      // A run of plain bytes goes in at once.
      size_t end = pos + 1;
      while (end < utf8.size()) {
        const unsigned char c = static_cast<unsigned char>(utf8[end]);
        // The run stops before a non-ASCII byte and, in line mode, before a line break, so both go
        // through their own handling.
        if (c >= 0x80 || (lines && (c == '\r' || c == '\n'))) break;
        ++end;
      }
      out.append(utf8.substr(pos, end - pos));
      pos = end;
      continue;
    }
    char32_t cp = 0;
    if (!DecodeUtf8(utf8, pos, cp)) {
      // An undecodable sequence yields one "?" for the bytes DecodeUtf8 stepped over.
      out += '?';
      continue;
    }
    const int byte = CodePointToWin1252(cp);
    // The C1 controls that stand for Windows-1252's undefined bytes are no text.
    if (byte >= 0 && !(cp >= 0x80 && cp < 0xA0)) {
      out += static_cast<char>(byte);
    } else {
      out += "&#";
      out += std::to_string(static_cast<uint32_t>(cp));
      out += ';';
    }
  }
  // A text not ending in a line break gets a final CR LF; for example "a\rb" becomes "a\r\nb\r\n".
  // An empty text stays empty.
  if (lines && !utf8.empty() && utf8.back() != '\n' && utf8.back() != '\r') out += "\r\n";
  return out;
}

}  // namespace

std::string ToPageBytes(std::string_view utf8) { return ConvertForPage(utf8, false); }
std::string ToPageFileBytes(std::string_view utf8) { return ConvertForPage(utf8, true); }

std::string SubstitutePlaceholders(std::string_view text, const TPlaceholders& placeholders, bool firstOnly,
                                   size_t extra) {
  // done marks the placeholders already replaced, which matters only with firstOnly.
  std::vector<bool> done(placeholders.size(), false);
  std::string firsts;
  for (const auto& p : placeholders)
    if (!p.first.empty() && firsts.find(p.first[0]) == std::string::npos) firsts += p.first[0];
  std::string out;
  out.reserve(text.size() + text.size() / 2 + extra);
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t at = text.find_first_of(firsts, pos);
    if (at == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, at - pos));
    pos = at;
    bool replaced = false;
    // Placeholders are tried in list order and the first match wins, so with "%A" before "%AB" the
    // text "%AB" becomes the value of "%A" followed by "B".
    for (size_t k = 0; k < placeholders.size(); ++k) {
      if (firstOnly && done[k]) continue;
      const auto& [name, value] = placeholders[k];
      if (!name.empty() && text.compare(pos, name.size(), name) == 0) {
        out += value;
        pos += name.size();
        done[k] = true;
        replaced = true;
        break;
      }
    }
    // No name matches here, so the character is copied and the scan resumes after it.
    if (!replaced) out += text[pos++];
  }
  return out;
}

std::string LineBreaksToBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // CR LF and a lone LF give one blank each; a lone CR is kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += ' ';
      ++i;
    } else if (text[i] == '\n') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

void TrimInPlace(std::string& text) {
  size_t end = text.size();
  while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  text.resize(end);
  size_t start = 0;
  while (start < text.size() && static_cast<unsigned char>(text[start]) <= ' ') ++start;
  if (start > 0) text.erase(0, start);
}
