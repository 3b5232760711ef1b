/*
 * Pins the exact text the fast XML writers produce, indent and CRLF line ends included, and checks
 * that the simple-tree reader gives back what was written. The first test drives one writer
 * through each element kind. The others cover the unescaped mode and repeated write-read cycles.
 */
#include <gtest/gtest.h>

#include "core/DateTime.h"
#include "xml/FastWriterXML.h"
#include "xml/ParserBaseSimpleXML.h"

TEST(FastWriterXML, LinesIndentAndEmptyForms) {
  TFastWriterBaseXML w;
  w.OpenTag("root");
  w.Element("name", "A & <B> \"C\"");
  // An empty value gives a self-closing tag rather than an open and close pair.
  w.Element("empty", "");
  w.OpenTag("sub");
  w.IntElement("n", -5);
  // The Unless forms write nothing when the value equals the given default, so none of these four
  // appears in the expected text.
  w.ElementUnless("same", "x", "x");
  w.IntElementUnless("zero", 0, 0);
  w.BoolElement("w", true, true);
  w.BoolElement("nw", false, false);
  w.BoolElementUnless("skip", true, true, true);
  w.DateTimeElement("dt", EncodeDateTime(2024, 3, 9, 7, 5, 0));
  w.DateTimeElement("day", EncodeDate(2024, 3, 9));
  w.DateTimeElementUnless("nodt", 0.0, 0.0);
  w.FloatElement("f", 2.5);
  // The trailing empty entry is dropped, so three entries give a|b, and an empty list writes no
  // element at all.
  w.ElementLines("l", {"a", "b", ""}, "|");
  w.ElementLines("nol", {}, "|");
  w.CloseTag("sub");
  w.CloseTag("root");
  // A close tag at depth 0 is still written, at column 0, and Depth stays 0 instead of going
  // negative.
  w.CloseTag("extra");
  EXPECT_EQ(w.Depth(), 0);
  EXPECT_EQ(w.Text(),
            "<root>\r\n"
            "  <name>A &amp; &lt;B&gt; &quot;C&quot;</name>\r\n"
            "  <empty/>\r\n"
            "  <sub>\r\n"
            "    <n>-5</n>\r\n"
            "    <w>True</w>\r\n"
            "    <nw>0</nw>\r\n"
            "    <dt>09.03.2024 07:05:00</dt>\r\n"
            "    <day>09.03.2024</day>\r\n"
            "    <f>2.5</f>\r\n"
            "    <l>a|b</l>\r\n"
            "  </sub>\r\n"
            "</root>\r\n"
            "</extra>\r\n");
  w.Clear();
  EXPECT_EQ(w.Text(), "");
}

TEST(FastWriterXML, UnescapedValuesAreSingleByte) {
  TFastWriterBaseSimpleXML w;
  w.SetEscape(false);
  w.SetDepth(1);
  w.Element("t", "K\xC3\xB6ln & <x>");
  EXPECT_EQ(w.Text(), "  <t>K\xF6ln & <x></t>\r\n");
}

TEST(FastWriterXML, RoundTripsKeepEveryText) {
  // Whatever a writer puts out, the reader gives back unchanged, however often
  // the file is read and written again, in both writer modes.
  const char* values[] = {"plain", "\xC3\x84rger \xC3\xBC\xC3\x9F \xE2\x82\xAC", "&lt;", "&amp;amp;", "a<b>c",
                          "\"q\" 'a'", "<![CDATA[x]]>", "&#65;", "x &Auml; y", "tab\there"};
  for (bool escape : {true, false}) {
    for (const char* v : values) {
      // Unescaped, a < or & in the value would be read back as markup or an entity, so such values
      // are tried only with escaping on.
      if (!escape && std::string_view(v).find_first_of("<&") != std::string_view::npos) continue;
      std::string value = v;
      // Each round writes the value read in the round before, so any change would build up over
      // the three rounds.
      for (int round = 0; round < 3; ++round) {
        TFastWriterBaseSimpleXML w;
        w.SetEscape(escape);
        w.OpenTag("r");
        w.Element("v", value);
        w.CloseTag("r");
        TSimpleXMLDocument doc;
        doc.LoadFromStream(w.Text(), true);
        TParserBaseSimpleXML p;
        value = p.ChildText(doc.Root(), "v");
      }
      EXPECT_EQ(value, v) << "escape " << escape;
    }
  }
}
