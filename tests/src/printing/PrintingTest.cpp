/*
 * Unit tests for the pieces that build the printed HTML page: escaping and the conversion to
 * Windows-1252 page bytes, tag and placeholder helpers, the built-in templates and their fallback
 * when template files are missing, empty or unreadable, titles and charset declarations, telecast
 * and cell rendering, table post-processing, the header link, saving the page and the
 * current-printer pointer. Each printer is built on a fresh TPrintTestFolder, so the template
 * files a test writes there are the ones the printer loads; a test that shares one folder across
 * cases writes its files in case order.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core/FileUtils.h"
#include "printing/HTMLText.h"
#include "printing/PrintTestData.h"
#include "printing/TVGuidePrinter.h"

namespace {

struct TEscapeCase {
  const char* in;
  const char* escaped;
  // Each case gives the raw text, what Escape makes of it and the bytes that end up in the file.
  const char* pageBytes;  // ToPageBytes of the escaped text
};

TEST(PrintEscape, TableOfCharacters) {
  const TEscapeCase cases[] = {
      {"Tom & Jerry", "Tom &amp; Jerry", "Tom &amp; Jerry"},
      {"a<b>c", "a&lt;b&gt;c", "a&lt;b&gt;c"},
      {"\"zitat\" 'x'", "&quot;zitat&quot; &#39;x&#39;", "&quot;zitat&quot; &#39;x&#39;"},
      {"Ärger", "&Auml;rger", "&Auml;rger"},
      {"Straße Þ ÿ", "Stra&szlig;e &THORN; &yuml;", "Stra&szlig;e &THORN; &yuml;"},
      {"5 €", "5 &euro;", "5 &euro;"},
      {"&amp;", "&amp;amp;", "&amp;amp;"},
      // Outside the list but in Windows-1252: passes, and is one byte in the file.
      {"© µ", "© µ", "\xA9 \xB5"},
      // Outside Windows-1252: passes, and becomes a numeric reference in the file.
      {"Łódź", "Ł&oacute;dź", "&#321;&oacute;d&#378;"},
      {"日本", "日本", "&#26085;&#26412;"},
  };
  for (const auto& c : cases) {
    // Escape maps only characters with a named entity and leaves other UTF-8 alone; ToPageBytes
    // then writes each remaining character as one Windows-1252 byte or, outside that set, as a
    // numeric reference.
    const std::string escaped = TCharsANSItoHTML::Escape(c.in);
    EXPECT_EQ(escaped, c.escaped) << c.in;
    EXPECT_EQ(ToPageBytes(escaped), c.pageBytes) << c.in;
  }
}

TEST(PrintEscape, BrokenUtf8NeverCrashesAndBecomesAQuestionMark) {
  // An invalid byte (\xFF) and a lead byte cut off at the end (\xC3) each become one "?".
  EXPECT_EQ(ToPageBytes(TCharsANSItoHTML::Escape("a\xFF" "b\xC3")), "a?b?");
  // U+0081 has no Windows-1252 character, so it is written as a reference, not as a raw byte.
  EXPECT_EQ(ToPageBytes("\xC2\x81"), "&#129;");  // a C1 control is no Windows-1252 text
}

TEST(PrintTags, EncloseWithoutAttributesOrBreaks) {
  EXPECT_EQ(THTMLTags::Enclose("td", "x"), "<td>x</td>");
  // Empty content still gives both tags, with no attributes and no line break.
  EXPECT_EQ(THTMLTags::Enclose("p", ""), "<p></p>");
}

TEST(PrintPlaceholders, OnePassNeverSearchesAReplacement) {
  // Replacing is one pass over the input, so a replacement's output is never searched again: "A B
  // A" swaps to "B A B" instead of collapsing to one letter.
  const std::string out = SubstitutePlaceholders("A B A", {{"A", "B"}, {"B", "A"}}, false);
  EXPECT_EQ(out, "B A B");
  // With true each placeholder is replaced at its first occurrence only: "A A B B" gives "x A y
  // B".
  EXPECT_EQ(SubstitutePlaceholders("A A B B", {{"A", "x"}, {"B", "y"}}, true), "x A y B");
}

TEST(PrintTemplates, DefaultStylesheetByteForByte) {
  const std::string expected =
      "<style type=\"text/css\">"
      "html                            {margin: 0px;}"
      "body,td,th,div                  {color: #000000; font-family: Tahoma, sans-serif; font-size: 11px;}"
      "form                            {display:inline}"
      "img                             {border-width:0px}"
      "table                           {border-collapse:collapse;}"
      "th                              {height:22px; color:#FFFFFF;background-color:#6F7073;padding-left:3px;"
      "font-size:16px;font-style:italic; font-weight:bold;}"
      "td.timeborder                   {font-weight:bold;color:#000000;background-color:#E4E7E9;border-right:1px "
      "solid #6F7073;;height:24px;padding-top:2px;padding-bottom:2px;padding-left:2px;padding-right:2px;}"
      "td.timeborder1                  {font-weight:bold;color:#000000;background-color:#FFFFFF;border-right:1px "
      "solid #6F7073;;height:24px;padding-top:2px;padding-bottom:2px;padding-left:2px;padding-right:2px;}"
      "td.normalborder                 {color:#000000;width:150px;background-color:#E4E7E9;border-right:1px solid "
      "#6F7073;;height:24px;padding-top:2px;padding-bottom:2px;padding-left:2px;padding-right:2px;}"
      "td.normalborder1                {color:#000000;width:150px;background-color:#FFFFFF;border-right:1px solid "
      "#6F7073;;height:24px;padding-top:2px;padding-bottom:2px;padding-left:2px;padding-right:2px;}"
      "a                               {color:#000000}"
      "p                               {page-break-after:always;}"
      ".small                          {font-size:9px; color:#6F7073; line-height: 12px;}"
      ".big                            {font-size:16px;padding-left: 10px;}"
      ".normal                         {padding-left: 10px;}"
      "</style>";
  EXPECT_EQ(DefaultStylesheet(), expected);
  TPrintTestFolder folder;
  TTVGuidePrinterStandardHTML printer(folder.Environment());
  // A template loaded by the printer ends in an added CRLF, which the built-in text itself lacks.
  EXPECT_EQ(printer.Stylesheet(), expected + "\r\n");
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  // Parent folders are created first, and binary mode writes the bytes exactly, with no line-end
  // conversion.
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(PrintTemplates, FallBackForMissingEmptyAndUnreadableFiles) {
  enum Kind { Missing, Empty, Blank, Unreadable, Own };
  // Each kind gets its own folder. Missing, empty, blank or folder-shaped template files all fall
  // back to the built-in page template, and the other two templates stay built-in.
  for (Kind kind : {Missing, Empty, Blank, Unreadable, Own}) {
    TPrintTestFolder folder;
    const auto path = folder.dir / kPageTemplateFile;
    if (kind == Empty) WriteFile(path, "");
    if (kind == Blank) WriteFile(path, " \r\n\t\r\n");
    if (kind == Unreadable) std::filesystem::create_directories(path);  // a folder in its place
    if (kind == Own) WriteFile(path, "<html>\r\n<body>INSERT_BODY_HERE\xC4</body></html>");
    TTVGuidePrinterStandardHTML printer(folder.Environment());
    if (kind == Own) {
      // An own file is used with a CRLF added at its end; its byte \xC4, read as Windows-1252,
      // comes back as "Ä".
      EXPECT_EQ(printer.PageTemplate(), "<html>\r\n<body>INSERT_BODY_HERE\u00C4</body></html>\r\n");
    } else {
      EXPECT_EQ(printer.PageTemplate(), DefaultPageTemplate() + "\r\n") << kind;
    }
    EXPECT_EQ(printer.Stylesheet(), DefaultStylesheet() + "\r\n");
    EXPECT_EQ(printer.TeleCastingTemplate(), DefaultTeleCastingTemplate() + "\r\n");
  }
}

TEST(PrintTemplates, BareStylesheetRulesGoIntoThePageUnwrapped) {
  TPrintTestFolder folder;
  WriteFile(folder.dir / kStylesheetFile, "td { color: red; }\n");
  TTVGuidePrinterStandardHTML printer(folder.Environment());
  const std::string page = printer.BuildPage("<table></table>", TestDay());
  // A stylesheet file without a <style> wrapper goes in as it stands, between </title> and
  // </head>, without its trailing newline.
  EXPECT_NE(page.find("</title>td { color: red; }</head>"), std::string::npos) << page;
}

TEST(PrintTitle, SetTitleWithAndWithoutHeadAndTitle) {
  TPrintTestFolder folder;
  TTVGuidePrinterStandardHTML printer(folder.Environment());
  const std::string title = "<title>Quovix - das Internet-Programm - TV Programm vom Montag, 14. Dezember 2026</title>";
  const std::pair<const char*, std::string> cases[] = {
      {"<html><body>x</body></html>", "<html><body>x</body></html>"},
      {"<html><head><style></style></head>", "<html><head>" + title + "<style></style></head>"},
      {"<head><title>Alt</title></head><title>2</title>", "<head>" + title + "</head><title>2</title>"},
      {"<head><title>ohne Ende", "<head>" + title + "<title>ohne Ende"},
  };
  for (const auto& [page, expected] : cases) EXPECT_EQ(printer.SetTitle(page, TestDay()), expected) << page;
}

TEST(PrintTelecast, MultiLineTemplateGivesOneLinePerTelecast) {
  TPrintTestFolder folder;
  WriteFile(folder.dir / kTeleCastingTemplateFile,
            "<div>INSERT_TELECASTINGTIME_HERE\r\nINSERT_TELECASTINGTITLE_HERE\nINSERT_TELECASTINGTITLE_HERE</div>\r\n");
  TTVGuidePrinterStandardHTML printer(folder.Environment());
  TDaysChannels days;
  TChannel* c = AddChannel(days, "c1");
  auto* t = AddTelecast(*c, 0, 20, 15, "A&B");
  // Each line break of the template, CRLF or LF, becomes one space, the trailing one too; level 0
  // gives a table row and -1 wraps that row in a table of its own. The title "A&B" is escaped in
  // both places.
  EXPECT_EQ(printer.TeleCastingToHTML(t, 0), "<tr><td><div>20:15 A&amp;B A&amp;B</div> </td></tr>");
  EXPECT_EQ(printer.TeleCastingToHTML(t, -1), "<table><tr><td><div>20:15 A&amp;B A&amp;B</div> </td></tr></table>");
  EXPECT_EQ(printer.TeleCastingToHTML(nullptr, 0), "");
}

TEST(PrintTelecast, TitleHoldingAPlaceholderNameIsNotReplacedAgain) {
  TPrintTestFolder folder;
  TTVGuidePrinterStandardHTML printer(folder.Environment());
  TDaysChannels days;
  // A title that spells a placeholder name is escaped and kept literally, because replacement
  // never searches its own output; the subtitle is trimmed of its spaces.
  auto* t = AddTelecast(*AddChannel(days, "c1"), 0, 9, 5, "INSERT_TELECASTINGSUBTITLE_HERE <b>");
  t->SetUt("  Untertitel  ");
  EXPECT_EQ(printer.TeleCastingToHTML(t, 0),
            "<tr><td><table cellpadding=2 cellspacing=2 width=\"100%\"><tr><td valign=top width=35><strong>09:05"
            "</strong></td><td valign=top><strong>INSERT_TELECASTINGSUBTITLE_HERE &lt;b&gt;</strong><br><span "
            "class=small>Untertitel</span></td></tr></table> </td></tr>");
}

TEST(PrintTelecast, LineBreaksInsideTextsStayInTheirRow) {
  TPrintTestFolder folder;
  WriteFile(folder.dir / kTeleCastingTemplateFile, "[INSERT_TELECASTINGTITLE_HERE|INSERT_TELECASTINGSUBTITLE_HERE]");
  TTVGuidePrinterStandardHTML printer(folder.Environment());
  TDaysChannels days;
  auto* t = AddTelecast(*AddChannel(days, "c1"), 0, 9, 5, "Erste\r\nZweite\nDritte\rVierte");
  t->SetUt("Teil 1\nTeil 2");
  // Inside texts every CR and every LF becomes one space, so CRLF gives two: "Erste  Zweite".
  EXPECT_EQ(printer.TeleCastingToHTML(t, 0), "<tr><td>[Erste  Zweite Dritte Vierte|Teil 1 Teil 2] </td></tr>");
}

TEST(PrintPage, DeclaresItsCharsetOnce) {
  TPrintTestFolder folder;
  const std::string meta = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">";
  const std::pair<const char*, std::string> cases[] = {
      {"", "<html><head>" + meta + "<title>"},  // the built-in template
      {"<html><body>INSERT_BODY_HERE</body></html>", meta + "<html><body>"},
      {"<html><head><meta charset=\"utf-8\"></head><body>INSERT_BODY_HERE</body></html>",
       "<html><head><title>"},  // the template's own declaration stays alone
  };
  for (const auto& [pageTemplate, start] : cases) {
    // An empty template means the built-in one, which is why that case comes first in the shared
    // folder; later cases overwrite the file.
    if (*pageTemplate != 0) WriteFile(folder.dir / kPageTemplateFile, pageTemplate);
    TTVGuidePrinterStandardHTML printer(folder.Environment());
    const std::string page = printer.BuildPage("<table></table>", TestDay());
    EXPECT_EQ(page.rfind(start, 0), 0u) << page;
    // find and rfind agree only when "charset" occurs at most once, so a template's own
    // declaration never gets a second one.
    EXPECT_EQ(page.find("charset"), page.rfind("charset")) << page;
  }
}

TEST(PrintCells, CellTextByRowAndColumn) {
  TPrintTestFolder folder;
  WriteFile(folder.dir / kTeleCastingTemplateFile, "[INSERT_TELECASTINGTITLE_HERE]");
  TTVGuidePrinterStandardHTML printer(folder.Environment());
  TDaysChannels days;
  TChannel* c = AddChannel(days, "c1");
  std::vector<TTeleCasting*> two{AddTelecast(*c, 0, 6, 0, "a"), AddTelecast(*c, 0, 6, 30, "b")};
  std::vector<TTeleCasting*> none;
  // Without a list, column 0 takes its text from the last two arguments alone: "6", "0", nothing,
  // or "Tipp".
  EXPECT_EQ(printer.CellText(nullptr, 0, 3, 1), "6");
  EXPECT_EQ(printer.CellText(nullptr, 0, 0, 7), "0");
  EXPECT_EQ(printer.CellText(nullptr, 0, -1, 2), "");
  // Column 1 lists the telecasts, each through the template inside one table; with -1 and 0 only
  // the first of the two. An empty list, or column 2, gives empty text.
  EXPECT_EQ(printer.CellText(&two, 1, 3, 1), "<table><tr><td>[a] </td></tr><tr><td>[b] </td></tr></table>");
  EXPECT_EQ(printer.CellText(&none, 1, 3, 1), "");
  EXPECT_EQ(printer.CellText(nullptr, 2, 3, 1), "");
  EXPECT_EQ(printer.CellText(nullptr, 0, -1, 0), "Tipp");
  EXPECT_EQ(printer.CellText(&two, 1, -1, 0), "<table><tr><td>[a] </td></tr></table>");
  EXPECT_EQ(printer.CellText(&none, 1, -1, 0), "");
}

TEST(PrintTable, PostProcessAlternatesRowsAndBreaksPages) {
  TPrintTestFolder folder;
  TTVGuidePrinterStandardHTML printer(folder.Environment());
  const std::string exported =
      "<style type=\"text/css\">x</style>\r\n<table class=\"default\">\r\n <tr class=\"default\">\r\n<th></th><th>A</th>"
      " </tr>\r\n <tr class=\"default\">\r\n<td class=\"normalborder\">6</td><td CLASS=\"normalborder\">a</td>"
      "<td class=\"normalborder\">b</td> </tr>\r\n <tr class=\"default\">\r\n<td class=\"normalborder\">8</td>"
      "<td class=\"normalborder\">c</td> </tr>\r\n</table>";
  const std::string expected =
      "<table class=\"default\" border=1>\r\n <tr class=\"default\" border=1>\r\n<th></th><th>A</th> </tr>\r\n"
      " <tr class=\"default\" border=1>\r\n<td class=\"timeborder1\">6</td><td class=\"normalborder1\" valign=\"top\">a"
      "</td><td class=\"normalborder1\" valign=\"top\">b</td> </tr>\r\n <tr class=\"default\" border=1>\r\n"
      "<td class=\"timeborder\">8</td><td class=\"normalborder\" valign=\"top\">c</td> </tr>\r\n</table>";
  // The style block is dropped and border=1 is added to tables and rows; class matching ignores
  // case. The first cell of a row becomes a time cell, the others get valign="top", and rows
  // alternate: the first data row gets the "1" classes, the second the plain ones.
  EXPECT_EQ(printer.PostProcessTable(exported, false), expected);
  // Passing true wraps the processed table in <p>...</p>, the page break between two tables.
  EXPECT_EQ(printer.PostProcessTable(exported, true), "<p>" + expected + "</p>");
  // Nothing left after dropping the style block gives empty text, with no <p> wrapper.
  EXPECT_EQ(printer.PostProcessTable("<style></style>  ", true), "");
  // A cell class at the very start of a line, and one cut off at the end.
  EXPECT_EQ(printer.PostProcessTable("class=\"normalborder\"x class=\"normalborder", false),
            "class=\"timeborder1\"x class=\"normalborder");
}

TEST(PrintHeader, HomePageLinkOnlyForWebAddresses) {
  TPrintTestFolder folder;
  const std::pair<const char*, std::string> cases[] = {
      {"http://a.example/?x=1&y=\"2\"",
       "<a href=\"http://a.example/?x=1&amp;y=&quot;2&quot;\" target=_blank>http://a.example/?x=1&amp;y=&quot;2&quot;</a>"},
      {"HTTPS://b.example/", "<a href=\"HTTPS://b.example/\" target=_blank>HTTPS://b.example/</a>"},
      {"javascript:alert(1)<x>", "javascript:alert(1)&lt;x&gt;"},
      {"", ""},
  };
  for (const auto& [home, link] : cases) {
    TTVGuidePrinterStandardHTML printer(folder.Environment(home));
    EXPECT_EQ(printer.BuildHeader(TestDay()),
              "<br><div class=big>Quovix - das Internet-Programm - " + link +
                  "</div><br><br><div class=normal>TV Programm vom Montag, 14. Dezember 2026 - generiert am Sonntag, "
                  "13. Dezember 2026 um 21:05 Uhr - Alle Angaben ohne Gewähr.</div><br><br>")
        << home;
  }
}

TEST(PrintSave, WritesWindows1252CreatesDataAndReportsErrors) {
  TPrintTestFolder folder;
  TTVGuidePrinterStandardHTML printer(folder.Environment());
  const std::string path = printer.SavePage("<p>Gewähr Ł</p>\n<br>");
  EXPECT_EQ(path, folder.Folder() + "data/quovixtvprogramm.html");
  // "ä" becomes the single byte \xE4, "Ł" a numeric reference; each LF becomes CRLF and a final
  // CRLF is added.
  EXPECT_EQ(ReadWholeFile(path), "<p>Gew\xE4hr &#321;</p>\r\n<br>\r\n");

  // "data" is a file: the write fails with a German message, the file stays.
  TPrintTestFolder blocked;
  WriteFile(blocked.dir / "data", "kein Ordner");
  TTVGuidePrinterStandardHTML second(blocked.Environment());
  try {
    second.SavePage("x");
    FAIL() << "no error";
  } catch (const EPrintPageError& e) {
    // The message begins with the German text, the full page path and a blank line; rfind at 0
    // checks that prefix.
    EXPECT_EQ(std::string(e.what()).rfind("Die Druckseite konnte nicht gespeichert werden:\n" + blocked.Folder() +
                                              "data/quovixtvprogramm.html\n\n",
                                          0),
              0u)
        << e.what();
  }
  // The failed save leaves the blocking file's contents as they were.
  EXPECT_EQ(ReadWholeFile((blocked.dir / "data").string()), "kein Ordner");
}

TEST(PrintPrinter, CurrentPrinterLivesWithThePrinter) {
  TPrintTestFolder folder;
  EXPECT_EQ(CurrentPrinter(), nullptr);
  {
    TTVGuidePrinterStandardHTML printer(folder.Environment());
    // The printer's constructor registers it as the current printer, and its destruction clears
    // the pointer again.
    EXPECT_EQ(CurrentPrinter(), &printer);
  }
  EXPECT_EQ(CurrentPrinter(), nullptr);
}

}  // namespace
