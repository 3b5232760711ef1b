/*
 * Checks the DOM reader and writer: encodings given by a byte-order mark or the declaration,
 * prefixed names and element-only walks, and documents that must fail with EXmlDomError. A written
 * document is also read back. Unlike the simple tree, this reader throws rather than guessing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "xml/XmlDom.h"

namespace {

std::string Root(std::string_view text) {
  TXmlDomDocument doc;
  doc.LoadFromString(text);
  TParserBaseXML p;
  return p.ChildText(doc.DocumentElement(), "v");
}

}  // namespace

TEST(XmlDom, EncodingFromMarkOrDeclaration) {
  // Text is trimmed, and a declared single-byte encoding is converted to UTF-8. CDATA stays
  // literal with &lt; undecoded, and q:v is not found under the plain name v.
  struct Case { std::string text; const char* v; } cases[] = {
      {"<r><v> K\xC3\xB6ln &amp; &#x20AC; </v></r>", "K\xC3\xB6ln & \xE2\x82\xAC"},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><r><v>K\xF6ln \x80</v></r>", "K\xC3\xB6ln \xE2\x82\xAC"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><v>\xE4</v></r>", "\xC3\xA4"},
      {"\xEF\xBB\xBF<r><v>\xC3\xA4</v></r>", "\xC3\xA4"},
      {std::string("\xFF\xFE<\0r\0>\0<\0v\0>\0\xE4\0<\0/\0v\0>\0<\0/\0r\0>\0", 2 + 2 * 15), "\xC3\xA4"},
      {"<r><v><![CDATA[<b>&lt;]]></v></r>", "<b>&lt;"},
      {"<r xmlns:q=\"urn:x\"><q:v>ns</q:v><v>plain</v></r>", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(Root(c.text), c.v) << c.text;
}

TEST(XmlDom, NamespacedNamesAndElementWalk) {
  TXmlDomDocument doc;
  doc.LoadFromString("<r xmlns:rem=\"urn:x\">text<rem:OK triggerId=\"9\">fine</rem:OK><!-- c --><b/></r>");
  TXmlDomNode r = doc.DocumentElement();
  TXmlDomNode ok = r.ChildElement("rem:OK");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok.Attribute("triggerId"), "9");
  EXPECT_EQ(ok.Text(), "fine");
  // A name must match with its prefix, so OK alone finds nothing.
  EXPECT_FALSE(r.ChildElement("OK"));
  std::string names;
  for (TXmlDomNode n = r.FirstChildElement(); n; n = n.NextSiblingElement()) names += n.Name() + ";";
  EXPECT_EQ(names, "rem:OK;b;");
  // The first child is the text node, which the element walk above skips along with the comment.
  EXPECT_FALSE(r.FirstChild().IsElement());
}

TEST(XmlDom, HostileAndBrokenDocumentsAreErrors) {
  const char* path = "/tmp/quovix-xmldom-secret.txt";
  // The external entity below names this local file, and the load must throw rather than read it
  // in.
  std::ofstream(path) << "SECRET";
  std::string billion = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">";
  // Each level refers ten times to the one before, so &c; would stand for 1000 characters, yet the
  // document must still be refused.
  billion += "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>";
  billion += "<l><v>&c;</v></l>";
  std::string deep;
  // 5000 balanced levels are well-formed, yet the load must refuse them.
  for (int i = 0; i < 5000; ++i) deep += "<e>";
  for (int i = 0; i < 5000; ++i) deep += "</e>";
  const std::string cases[] = {
      "",
      "<r><v>x</r>",
      "<r><v>x</v>",
      "<r>&unknown;</r>",
      "<r>&amp</r>",
      "text only",
      "<r/><r/>",
      std::string("<!DOCTYPE r [<!ENTITY x SYSTEM \"file://") + path + "\">]><r><v>&x;</v></r>",
      "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/x.dtd\"><r/>",
      billion,
      deep,
      "<r><v>\xC3</v></r>",
  };
  for (const auto& c : cases) {
    TXmlDomDocument doc;
    EXPECT_THROW(doc.LoadFromString(c), EXmlDomError) << c.substr(0, 60);
    // After a failed load there is no document element left.
    EXPECT_FALSE(doc.DocumentElement());
  }
  std::remove(path);

  TXmlDomDocument doc;
  TXmlDomLimits small;
  small.maxBytes = 10;
  // The text is 17 bytes, above the limit of 10.
  EXPECT_THROW(doc.LoadFromString("<r>0123456789</r>", small), EXmlDomError);
}

TEST(XmlDom, WriterBuildsADocumentTheReaderReads) {
  TXmlDomDocument doc;
  TWriterBaseXML w;
  TXmlDomNode root = doc.CreateDocumentElement("REQUEST");
  w.Element(doc, root, "TEXT", "A & <B> \xC3\xA4");
  w.IntElement(doc, root, "N", 12);
  w.BoolElement(doc, root, "B", true, true);
  w.FloatElement(doc, root, "F", 0.25);
  doc.SetAttribute(root, "id", "x\"y");
  const std::string text = doc.SaveToString();
  // rfind from position 0 can match only at the start, so this checks that the text begins with
  // the UTF-8 declaration.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);

  TXmlDomDocument back;
  back.LoadFromString(text);
  TParserBaseXML p;
  TXmlDomNode r = back.DocumentElement();
  EXPECT_EQ(p.ChildText(r, "TEXT"), "A & <B> \xC3\xA4");
  EXPECT_EQ(p.ChildInt(r, "N", 0), 12);
  EXPECT_TRUE(p.ChildBool(r, "B"));
  EXPECT_DOUBLE_EQ(p.ChildFloat(r, "F", 0), 0.25);
  EXPECT_EQ(p.AttributeText(r, "id"), "x\"y");
}
