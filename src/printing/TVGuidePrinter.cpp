/*
 * Turns the programme view's cells into HTML and wraps the exported tables in one printable page.
 * The standard printer loads a stylesheet, a page template and a telecast template from the
 * program folder, falling back to built-in defaults, and splits the telecast template once into
 * markup and field parts. ExportTableHTML walks a day layout and asks the printer for each cell.
 * PostProcessTable then adds alternating row classes, borders and top alignment line by line.
 * BuildPage puts the tables between the frame's Before and After halves, which carry the title,
 * charset, stylesheet and header, and SavePage writes the result.
 */
#include "printing/TVGuidePrinter.h"

#include <algorithm>
#include <utility>

#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "display/views/TVGuideDayLayout.h"
#include "printing/HTMLText.h"
#include "shell/settings/OpenInBrowser.h"
#include "xml/FormatSettings.h"

namespace {

// Each base constructor points this at the newest printer. A destructor clears it only while it
// still points at that printer, so destroying an older printer leaves a newer one registered.
TTVGuidePrinterBase* gCurrentPrinter = nullptr;

constexpr std::string_view kCRLF = "\r\n";
constexpr std::string_view kCss = "INSERT_CSS_HERE";
constexpr std::string_view kBody = "INSERT_BODY_HERE";
constexpr std::string_view kCurrentDate = "INSERT_CURRENTDATE_HERE";
constexpr std::string_view kToday = "INSERT_TODAY_HERE";
constexpr std::string_view kNow = "INSERT_NOW_HERE";
constexpr std::string_view kTime = "INSERT_TELECASTINGTIME_HERE";
constexpr std::string_view kTitle = "INSERT_TELECASTINGTITLE_HERE";
constexpr std::string_view kSubtitle = "INSERT_TELECASTINGSUBTITLE_HERE";
// Template files larger than this are no templates; the default is used.
constexpr size_t kMaxTemplateBytes = size_t(4) << 20;

// One rule of the built-in stylesheet: a selector and its declarations, without braces.
struct TStyleRule {
  const char* selector;
  const char* declarations;
};
// The order here is the order of the rules in DefaultStylesheet's output.
constexpr TStyleRule kStyleRules[] = {
    {"html", "margin: 0px;"},
    {"body,td,th,div", "color: #000000; font-family: Tahoma, sans-serif; font-size: 11px;"},
    {"form", "display:inline"},
    {"img", "border-width:0px"},
    {"table", "border-collapse:collapse;"},
    {"th",
     "height:22px; color:#FFFFFF;background-color:#6F7073;padding-left:3px;font-size:16px;font-style:italic; "
     "font-weight:bold;"},
    {"td.timeborder",
     "font-weight:bold;color:#000000;background-color:#E4E7E9;border-right:1px solid "
     "#6F7073;;height:24px;padding-top:2px;padding-bottom:2px;padding-left:2px;padding-right:2px;"},
    {"td.timeborder1",
     "font-weight:bold;color:#000000;background-color:#FFFFFF;border-right:1px solid "
     "#6F7073;;height:24px;padding-top:2px;padding-bottom:2px;padding-left:2px;padding-right:2px;"},
    {"td.normalborder",
     "color:#000000;width:150px;background-color:#E4E7E9;border-right:1px solid "
     "#6F7073;;height:24px;padding-top:2px;padding-bottom:2px;padding-left:2px;padding-right:2px;"},
    {"td.normalborder1",
     "color:#000000;width:150px;background-color:#FFFFFF;border-right:1px solid "
     "#6F7073;;height:24px;padding-top:2px;padding-bottom:2px;padding-left:2px;padding-right:2px;"},
    {"a", "color:#000000"},
    {"p", "page-break-after:always;"},
    {".small", "font-size:9px; color:#6F7073; line-height: 12px;"},
    {".big", "font-size:16px;padding-left: 10px;"},
    {".normal", "padding-left: 10px;"},
};

// The lines of a list as one text, every line ended by CR LF (a lone CR or LF
// ends a line as well).
std::string ListText(std::string_view text) {
  std::string out;
  // Reserves roughly one extra byte per 16 input bytes for the added CR characters.
  out.reserve(text.size() + text.size() / 16 + 2);
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    // A last line without a break still gets CR LF. For example, "a\r\nb\nc" becomes
    // "a\r\nb\r\nc\r\n", and empty input stays empty.
    if (end == std::string_view::npos) {
      out.append(text.substr(start));
      out += kCRLF;
      break;
    }
    out.append(text.substr(start, end - start));
    out += kCRLF;
    // A CR LF pair is one break, while a lone CR or LF is also one break. So "\n\r" counts as two
    // breaks with an empty line between them, and a trailing break adds no extra empty line.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return out;
}

// The file's lines when it exists and can be read, else empty.
std::string LoadTemplateFile(const std::string& path) {
  // Empty means "use the default" to LoadTemplates, so a missing file and an unreadable one are
  // handled alike.
  if (!FileExists(path)) return {};
  std::string bytes;
  // A failed read or a file over kMaxTemplateBytes (4 << 20 = 4194304 bytes) also yields empty.
  if (!TryReadWholeFile(path, bytes, kMaxTemplateBytes)) return {};
  // The file's bytes are taken as Windows-1252 and converted to UTF-8 before their line breaks are
  // normalised.
  return ListText(Win1252ToUtf8(bytes));
}

// Only addresses with one of these two prefixes become a link in the page header; any other home
// page text is printed as escaped text.
bool IsWebAddress(std::string_view address) {
  return StartsText("http://", address) || StartsText("https://", address);
}

}  // namespace

TTVGuidePrinterBase* CurrentPrinter() { return gCurrentPrinter; }

// Constructing a printer replaces whichever printer CurrentPrinter returned before.
TTVGuidePrinterBase::TTVGuidePrinterBase() { gCurrentPrinter = this; }
TTVGuidePrinterBase::~TTVGuidePrinterBase() {
  if (gCurrentPrinter == this) gCurrentPrinter = nullptr;
}

namespace {

// The table is styled line by line: a break inside a text must not start a new line.
std::string OneLine(std::string_view text) {
  // Replaces each CR or LF with a blank, one for one. A CR LF pair therefore becomes two blanks.
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// The page is written in Windows-1252; a browser must not guess.
constexpr std::string_view kCharsetMeta = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">";

std::string DeclareCharset(std::string page) {
  // Any occurrence of "charset", in any case and even inside ordinary text, leaves the page
  // unchanged.
  if (AsciiLowerCase(page).find("charset") != std::string::npos) return page;
  const size_t head = page.find("<head>");
  // The meta element goes right after the first "<head>" (6 characters); when the page has no
  // "<head>", it goes at the very start.
  page.insert(head == std::string::npos ? 0 : head + 6, kCharsetMeta);
  return page;
}

}  // namespace

// Selectors shorter than 32 characters are padded with blanks, so "html" gets 28. Longer selectors
// are kept whole. The result has no line breaks; LoadTemplates later passes it through ListText.
std::string DefaultStylesheet() {
  std::string out = "<style type=\"text/css\">";
  for (const auto& rule : kStyleRules) {
    std::string selector = rule.selector;
    if (selector.size() < 32) selector.append(32 - selector.size(), ' ');
    out += selector;
    out += '{';
    out += rule.declarations;
    out += '}';
  }
  out += "</style>";
  return out;
}

std::string DefaultPageTemplate() { return "<html><head>INSERT_CSS_HERE</head><body>INSERT_BODY_HERE</body></html>"; }

std::string DefaultTeleCastingTemplate() {
  return "<table cellpadding=2 cellspacing=2 width=\"100%\"><tr><td valign=top "
         "width=35><strong>INSERT_TELECASTINGTIME_HERE</strong></td><td "
         "valign=top><strong>INSERT_TELECASTINGTITLE_HERE</strong><br><span "
         "class=small>INSERT_TELECASTINGSUBTITLE_HERE</span></td></tr></table>";
}

std::string LongDateText(TDateTime date) {
  const TFormatSettings fs = UserFormatSettings();
  return FormatDateTimeFS(fs.longDateFormat, date, fs);
}

TTVGuidePrinterStandardHTML::TTVGuidePrinterStandardHTML(TPrinterEnvironment environment)
    : FEnvironment(std::move(environment)) {
  // The templates are read during construction, so the printer is usable as soon as it exists.
  LoadTemplates();
}

void TTVGuidePrinterStandardHTML::LoadTemplates() {
  const std::string& folder = FEnvironment.ProgramFolder;
  // Each member is paired with its file name, relative to ProgramFolder, and with its built-in
  // default.
  const std::pair<std::string*, std::pair<const char*, std::string>> lists[] = {
      {&FStylesheet, {kStylesheetFile, DefaultStylesheet()}},
      {&FPageTemplate, {kPageTemplateFile, DefaultPageTemplate()}},
      {&FTeleCastingTemplate, {kTeleCastingTemplateFile, DefaultTeleCastingTemplate()}},
  };
  for (const auto& [list, source] : lists) {
    *list = LoadTemplateFile(folder + source.first);
    // A file holding only whitespace counts as absent. The default also passes through ListText,
    // so both sources end every line with CR LF.
    if (TrimView(*list).empty()) *list = ListText(source.second);
  }
  const std::string row =
      THTMLTags::Enclose("tr", THTMLTags::Enclose("td", LineBreaksToBlanks(FTeleCastingTemplate)));
  // The parts are rebuilt from scratch, so calling LoadTemplates again does not leave stale parts.
  FTeleCastingRow.clear();
  constexpr std::string_view fields[] = {kTime, kTitle, kSubtitle};
  std::string markup;
  size_t pos = 0;
  // Scans the row once, testing the three placeholders at each position. For example,
  // "<b>INSERT_TELECASTINGTIME_HERE</b>" gives the parts {"<b>", -1}, {"", 0} and {"</b>", -1}. A
  // placeholder that appears twice yields two field parts.
  while (pos < row.size()) {
    int field = -1;
    for (int f = 0; f < 3 && field < 0; ++f)
      if (row.compare(pos, fields[f].size(), fields[f]) == 0) field = f;
    if (field < 0) {
      markup += row[pos++];
      continue;
    }
    // Two placeholders in a row produce no empty markup part between them. The moved-from string
    // is cleared on the next line before it is reused.
    if (!markup.empty()) FTeleCastingRow.push_back({std::move(markup), -1});
    markup.clear();
    FTeleCastingRow.push_back({std::string(), field});
    pos += fields[field].size();
  }
  // Markup after the last placeholder becomes the final part.
  if (!markup.empty()) FTeleCastingRow.push_back({std::move(markup), -1});
}

// Replays the parts in order, so no template is searched per telecast.
void TTVGuidePrinterStandardHTML::AppendTeleCastingRow(std::string& out, const TTeleCasting& telecast) const {
  for (const TRowPart& part : FTeleCastingRow) {
    switch (part.Field) {
      case 0:
        out += FormatTime(telecast.Zeit());
        break;
      case 1:
        // The title's line breaks become blanks before escaping, keeping the row on one line for
        // PostProcessTable.
        TCharsANSItoHTML::AppendEscaped(out, OneLine(telecast.Titel()));
        break;
      case 2:
        // The subtitle is trimmed before its line breaks are replaced and it is escaped.
        TCharsANSItoHTML::AppendEscaped(out, OneLine(TrimView(telecast.Ut())));
        break;
      default:
        out += part.Text;
    }
  }
}

std::string TTVGuidePrinterStandardHTML::TeleCastingToHTML(const TTeleCasting* telecast, int mode) {
  // A null telecast yields empty text in every mode.
  if (!telecast) return {};
  std::string s;
  // Only mode -1 gets its own table element; any other mode returns the bare row.
  if (mode == -1) s += "<table>";
  // The row starts with its "tr" tag and ends with it, so trimming never changes it.
  AppendTeleCastingRow(s, *telecast);
  if (mode == -1) s += "</table>";
  return s;
}

std::string TTVGuidePrinterStandardHTML::CellText(const std::vector<TTeleCasting*>* telecasts, int column,
                                                  int clockIndex, int rowNumber) {
  std::string out;
  // Delegates to AppendCellText, so both calls give the same untrimmed text.
  AppendCellText(out, telecasts, column, clockIndex, rowNumber);
  return out;
}

void TTVGuidePrinterStandardHTML::AppendCellText(std::string& out, const std::vector<TTeleCasting*>* telecasts,
                                                 int column, int clockIndex, int rowNumber) {
  // A non-zero rowNumber marks a time-line row; zero is the daily-tip row.
  if (rowNumber != 0) {
    if (column == 0) {
      // The time column shows twice the clock index, so index 7 prints "14". An index of -1 leaves
      // the cell empty.
      if (clockIndex != -1) out += std::to_string(clockIndex * 2);
      return;
    }
    if (!telecasts) return;
    // Every row is a whole "tr" element: the cell is empty only without telecasts.
    const size_t start = out.size();
    out += "<table>";
    bool any = false;
    for (const TTeleCasting* t : *telecasts) {
      if (!t) continue;
      AppendTeleCastingRow(out, *t);
      any = true;
    }
    if (any) out += "</table>";
    else out.resize(start);
    return;
  }
  if (column == 0) {
    out += "Tipp";
    return;
  }
  // The tip row shows only the first telecast. An empty list, or a null first entry, leaves the
  // cell empty.
  if (!telecasts || telecasts->empty() || !telecasts->front()) return;
  out += "<table>";
  AppendTeleCastingRow(out, *telecasts->front());
  out += "</table>";
}

// The fallback for printers that do not override AppendCellText: it calls the virtual CellText and
// appends the result trimmed.
void TTVGuidePrinterBase::AppendCellText(std::string& out, const std::vector<TTeleCasting*>* telecasts, int column,
                                         int clockIndex, int rowNumber) {
  out += TrimView(CellText(telecasts, column, clockIndex, rowNumber));
}

namespace {

constexpr std::string_view kNormalBorder = "class=\"normalborder\"";

// kNormalBorder without regard to case. Looks for its "=", which is rarer in
// the table than its letters.
size_t FindNormalBorder(std::string_view s, size_t from) {
  // 5 is the offset of the '=' within class="normalborder".
  constexpr size_t kEquals = 5;  // class=
  // Starting the search at from + 5 still finds a match that begins exactly at `from`. Because eq
  // is at least from + 5, `at` never falls below `from`.
  for (size_t eq = s.find('=', from + kEquals); eq != std::string_view::npos; eq = s.find('=', eq + 1)) {
    const size_t at = eq - kEquals;
    // Once the remaining text is shorter than the pattern, no later '=' can start a match either.
    if (at + kNormalBorder.size() > s.size()) break;
    if (SameText(s.substr(at, kNormalBorder.size()), kNormalBorder)) return at;
  }
  return std::string_view::npos;
}

// The table's and rows' borders and the cells' top alignment (case-sensitive);
// no replacement holds another pattern.
void AppendWithBorders(std::string& out, std::string_view text) {
  constexpr std::string_view kClass = "class=\"";
  constexpr std::pair<std::string_view, std::string_view> kBorders[] = {
      {"class=\"default\"", "class=\"default\" border=1"},
      {"class=\"normalborder\"", "class=\"normalborder\" valign=\"top\""},
      {"class=\"normalborder1\"", "class=\"normalborder1\" valign=\"top\""},
  };
  size_t pos = 0;
  // Visits each class=" in turn and copies the text before it unchanged.
  for (size_t at = text.find(kClass); at != std::string_view::npos; at = text.find(kClass, pos)) {
    out.append(text.substr(pos, at - pos));
    pos = at;
    // The closing quote in each pattern keeps "normalborder" from matching "normalborder1", so the
    // order of the entries does not decide between them.
    for (const auto& [pattern, replacement] : kBorders) {
      if (text.compare(at, pattern.size(), pattern) == 0) {
        out += replacement;
        pos = at + pattern.size();
        break;
      }
    }
    // An unknown class is copied as it is, and the search resumes after its class=" so the loop
    // always advances.
    if (pos == at) {
      out.append(kClass);
      pos = at + kClass.size();
    }
  }
  out.append(text.substr(pos));
}

}  // namespace

std::string TTVGuidePrinterStandardHTML::PostProcessTable(std::string_view table, bool pageBreak) {
  std::string_view text = table;
  // Drops everything up to and including the first "</style>" (8 characters), so the export's
  // style element never reaches the page.
  if (const size_t style = text.find("</style>"); style != std::string_view::npos) text.remove_prefix(style + 8);

  // One pass: the rows' alternating classes, then the borders and alignment.
  std::string out;
  out.reserve(text.size() + text.size() / 4 + 16);
  int counter = 0;
  size_t start = 0;
  while (start < text.size()) {
    // Lines keep their '\n', so the output keeps the table's line breaks.
    const size_t nl = text.find('\n', start);
    const size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    const std::string_view line = text.substr(start, end - start);
    start = end;
    // ExportTableHTML writes each row's cells on one line, so counter counts table rows that
    // contain cells.
    const size_t first = FindNormalBorder(line, 0);
    if (first == std::string_view::npos) {
      AppendWithBorders(out, line);
      continue;
    }
    // The first normalborder cell in a row is its time cell and is given a timeborder class
    // instead.
    AppendWithBorders(out, line.substr(0, first));
    size_t from = first + kNormalBorder.size();
    // Rows alternate: counter 0, 2, 4 get the white "1" classes on every cell, while 1 and 3 get
    // timeborder and leave their other cells to AppendWithBorders.
    if (counter % 2 != 0) {
      out += "class=\"timeborder\"";
    } else {
      // The first data row is white: its time cell bold, the others white too.
      out += "class=\"timeborder1\"";
      for (size_t at = FindNormalBorder(line, from); at != std::string_view::npos; at = FindNormalBorder(line, from)) {
        AppendWithBorders(out, line.substr(from, at - from));
        out += "class=\"normalborder1\" valign=\"top\"";
        from = at + kNormalBorder.size();
      }
    }
    AppendWithBorders(out, line.substr(from));
    ++counter;
  }
  // Trimmed before wrapping, so an empty result gets no paragraph.
  TrimInPlace(out);
  // The default stylesheet gives p a page break after it, so each wrapped table ends a printed
  // page.
  if (pageBreak && !out.empty()) {
    out.insert(0, "<p>");
    out += "</p>";
  }
  return out;
}

std::string TTVGuidePrinterStandardHTML::SetTitle(std::string_view page, TDateTime date) const {
  const std::string element =
      "<title>Quovix - das Internet-Programm - TV Programm vom " + LongDateText(date) + "</title>";
  std::string out(page);
  if (const size_t open = out.find("<title>"); open != std::string::npos) {
    if (const size_t close = out.find("</title>", open); close != std::string::npos) {
      // The first title element is replaced whole, including any text it held.
      out.replace(open, close + 8 - open, element);
      return out;
    }
  }
  // Without a title element the new one goes right after "<head>"; with neither, the page comes
  // back unchanged.
  if (const size_t head = out.find("<head>"); head != std::string::npos) out.insert(head + 6, element);
  return out;
}

std::string TTVGuidePrinterStandardHTML::BuildHeader(TDateTime date) const {
  const std::string& home = FEnvironment.HomePage;
  const std::string escaped = TCharsANSItoHTML::Escape(home);
  const std::string link =
      IsWebAddress(home) ? "<a href=\"" + escaped + "\" target=_blank>" + escaped + "</a>" : escaped;
  const std::string printed = LongDateText(date), today = LongDateText(FEnvironment.Now),
                    now = FormatTime(FEnvironment.Now);
  // The link is joined outside the substituted text, so home page text is never searched for
  // placeholders.
  return "<br><div class=big>Quovix - das Internet-Programm - " + link +
         SubstitutePlaceholders("</div><br><br><div class=normal>TV Programm vom INSERT_CURRENTDATE_HERE - generiert "
                                "am INSERT_TODAY_HERE um INSERT_NOW_HERE Uhr - Alle Angaben ohne "
                                "Gewähr.</div><br><br>",
                                {{kCurrentDate, printed}, {kToday, today}, {kNow, now}}, true);
}

TTVGuidePrinterStandardHTML::TPageFrame TTVGuidePrinterStandardHTML::PageFrame(TDateTime date) const {
  // The title goes in before anything from data or the stylesheet is in the page.
  const std::string page = DeclareCharset(SetTitle(TrimView(FPageTemplate), date));
  const std::string_view css = TrimView(FStylesheet);
  // Each placeholder is filled at its first place in the template, in one pass.
  const size_t cssAt = page.find(kCss), bodyAt = page.find(kBody);
  TPageFrame frame;
  frame.HasBody = bodyAt != std::string::npos;
  struct TPlace {
    size_t At;
    bool Css;
  };
  std::vector<TPlace> places;
  if (cssAt != std::string::npos) places.push_back({cssAt, true});
  if (bodyAt != std::string::npos) places.push_back({bodyAt, false});
  // Sorting lets one left-to-right walk fill both placeholders, whichever comes first in the
  // template.
  std::sort(places.begin(), places.end(), [](const TPlace& a, const TPlace& b) { return a.At < b.At; });
  // Text is copied into Before until the body placeholder is reached, then into After. A
  // stylesheet placeholder after the body therefore lands in After.
  std::string* target = &frame.Before;
  size_t pos = 0;
  for (const TPlace& place : places) {
    target->append(page, pos, place.At - pos);
    if (place.Css) {
      *target += css;
      pos = place.At + kCss.size();
    } else {
      *target += BuildHeader(date);
      *target += kCRLF;
      target = &frame.After;
      pos = place.At + kBody.size();
    }
  }
  // Without a body placeholder all text stays in Before, and After stays empty.
  target->append(page, pos);
  return frame;
}

std::string TTVGuidePrinterStandardHTML::BuildPage(std::string_view tables, TDateTime date) {
  const TPageFrame frame = PageFrame(date);
  std::string out;
  out.reserve(frame.Before.size() + tables.size() + frame.After.size());
  out += frame.Before;
  // A frame without a body placeholder drops the tables, so the page is only the frame.
  if (frame.HasBody) out += tables;
  out += frame.After;
  TrimInPlace(out);
  return out;
}

std::string TTVGuidePrinterStandardHTML::SavePage(std::string_view page) {
  // The path is fixed, so each save overwrites the previous page.
  const std::string path = PagePath();
  try {
    WriteFileAtomic(path, ToPageFileBytes(page), TWriteOptions{.createFolders = true});
  } catch (const std::exception& e) {
    // Any std::exception from writing becomes an EPrintPageError whose message names the path and
    // carries the original text.
    throw EPrintPageError("Die Druckseite konnte nicht gespeichert werden:\n" + path + "\n\n" + e.what());
  }
  return path;
}

// The browser is only asked once SavePage has returned; a thrown error skips it.
void TTVGuidePrinterStandardHTML::SaveAndOpen(std::string_view page) { OpenInBrowser(SavePage(page)); }

std::string ExportTableHTML(const TTVGuideDayLayout& layout, TTVGuidePrinterBase& printer) {
  std::string out;
  out.reserve(static_cast<size_t>(layout.RowCount() + 1) * static_cast<size_t>(layout.ColumnCount()) * 512);
  // PostProcessTable removes this style element along with everything before it.
  out += "<style type=\"text/css\">\r\ntable.default { border-collapse: collapse; }\r\n</style>\r\n";
  // The empty first header cell sits above the time column.
  out += "<table class=\"default\">\r\n <tr class=\"default\">\r\n<th></th>";
  for (int c = 0; c < layout.ChannelCount(); ++c) {
    out += "<th>";
    TCharsANSItoHTML::AppendEscaped(out, layout.ChannelAt(c).Channel->DisplayName());
    out += "</th>";
  }
  out += " </tr>\r\n";
  // Reused for every tip cell and cleared before each one.
  std::vector<TTeleCasting*> tip;
  for (int r = 0; r < layout.RowCount(); ++r) {
    const TTVGuideRow& row = layout.Row(r);
    const bool isTip = row.Kind == TTVGuideRowKind::DailyTip;
    // Time-line rows are numbered from 1, so only the tip row passes 0.
    const int rowNumber = isTip ? 0 : r + 1;
    // The tr tag ends its own line, and all of the row's cells share the next line;
    // PostProcessTable counts rows on that basis.
    out += " <tr class=\"default\">\r\n<td class=\"normalborder\">";
    printer.AppendCellText(out, nullptr, 0, row.ClockImageIndex, rowNumber);
    out += "</td>";
    for (int c = 0; c < layout.ChannelCount(); ++c) {
      const TTVGuideChannelAtDay& channel = layout.ChannelAt(c);
      const std::vector<TTeleCasting*>* list = nullptr;
      if (isTip) {
        tip.clear();
        // A channel without a tip passes an empty list, which yields an empty cell.
        if (channel.TipTeleCasting) tip.push_back(channel.TipTeleCasting);
        list = &tip;
      } else {
        // The row's BlockIndex and LineIndex pick this channel's line, so the layout has to keep
        // them in range for every channel.
        list = &channel.Blocks[static_cast<size_t>(row.BlockIndex)].Lines[static_cast<size_t>(row.LineIndex)].Telecasts;
      }
      out += "<td class=\"normalborder\">";
      // Channel columns are passed as c + 1, because column 0 is the time column.
      printer.AppendCellText(out, list, c + 1, row.ClockImageIndex, rowNumber);
      out += "</td>";
    }
    out += " </tr>\r\n";
  }
  out += "</table>";
  return out;
}
