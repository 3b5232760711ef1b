/*
 * Checks the tolerant simple-tree parser: the tree it builds from sound and broken text, code
 * pages and line ends, attributes, child lists and editing, very deep or large input, and the
 * entity round trip. It also checks the separate strict IsWellFormedXml test. Most expectations go
 * through Dump, so a whole parse fits in one string.
 */
#include <gtest/gtest.h>

#include <string>

#include "xml/SimpleXML.h"
#include "xml/XmlText.h"

namespace {

// The tree as "name(text)[children]" for compact expectations.
std::string Dump(const TSimpleXMLNode* n) {
  std::string out(n->Name());
  // Empty text prints nothing, so a childless element without text shows as its bare name.
  if (!n->Text().empty()) out += "(" + std::string(n->Text()) + ")";
  if (n->Children().Count() > 0) {
    out += "[";
    for (int i = 0; i < n->Children().Count(); ++i) {
      if (i) out += ",";
      out += Dump(n->Children().Items(i));
    }
    out += "]";
  }
  return out;
}

std::string Parse(std::string_view text, bool utf8 = true) {
  TSimpleXMLDocument doc;
  // The load reports success for every case below, even empty, cut-off and tagless input; problems
  // show only in the tree.
  EXPECT_TRUE(doc.LoadFromStream(text, utf8));
  return Dump(doc.Root());
}

}  // namespace

TEST(SimpleXML, Documents) {
  // CDATA content is still entity-decoded, and decoding runs once, so &amp;amp; gives &amp;. Text
  // beside child elements is dropped, and a stray < opens an element named up to the next >. An
  // element after a self-closed root becomes its child.
  struct Case { const char* text; const char* tree; } cases[] = {
      {"<a><b>x</b><c/></a>", "a[b(x),c]"},
      {"<?xml version=\"1.0\"?>\r\n<root>\r\n  <p>\r\n    <v>1</v>\r\n  </p>\r\n</root>\r\n", "root[p[v(1)]]"},
      {"<a><!-- <b>no</b> --><c>1</c></a>", "a[c(1)]"},
      {"<a><b><![CDATA[&lt;]]></b></a>", "a[b(<)]"},
      {"<a><b><![CDATA[x<y>z]]></b></a>", "a[b(x<y>z)]"},
      {"<a><b>&amp;amp;</b></a>", "a[b(&amp;)]"},
      {"<a><b>&amp;lt;</b></a>", "a[b(&lt;)]"},
      {"<a><b>&lt;&gt;&quot;&apos;&Auml;&szlig;&#65;&#x42;</b></a>", "a[b(<>\"'\xC3\x84\xC3\x9F" "AB)]"},
      {"<a><b>text<c>1</c>lost</b></a>", "a[b[c(1)]]"},
      {"<a><b>  x y  </b></a>", "a[b(  x y  )]"},
      // tolerant: mismatched, unclosed, stray close tags, stray "<"
      {"<a><b>x</c><d>2</d></a>", "a[b,d(2)]"},
      {"<a><b>x", "a[b]"},
      {"<a></z><b>1</b></a>", "a[b(1)]"},
      {"<a><b>1 < 2</b></a>", "a[b[2</b]]"},
      {"<a><b>x</b", "a[b]"},
      {"<a><b>&am</b><c>&;</c><d>&#0;&#xD800;&#99999999;</d></a>", "a[b(&am),c(&;),d(&#0;&#xD800;&#99999999;)]"},
      {"<a><b><![CDATA[x</b></a>", "a[b]"},
      {"<a><b><![CDATA[</b></a>", "a[b]"},
      {"<a><b><![CDATA[]]></b><c><![CDATA[x]]></c></a>", "a[b,c(x)]"},
      {"", ""},
      {"no tags at all", ""},
      {"<", ""},
      {"<a", ""},
      {"<a/>", "a"},
      {"<a/><b>1</b>", "a[b(1)]"},
      {"\xEF\xBB\xBF<a><b>\xC3\xA4</b></a>", "a[b(\xC3\xA4)]"},
      {"\xFF\xFE<\0a\0>\0<\0b\0>\0\xE4\0<\0/\0b\0>\0<\0/\0a\0>\0", "a[b(\xC3\xA4)]"},
      {"\xFE\xFF\0<\0a\0>\0<\0b\0>\0\xE4\0<\0/\0b\0>\0<\0/\0a\0>", "a[b(\xC3\xA4)]"},
  };
  for (const auto& c : cases) {
    // The UTF-16 cases hold NUL bytes; take them by their full length.
    std::string text(c.text);
    // A C string stops at the first NUL, which leaves only the two mark bytes of the big-endian
    // case, but starts_with still sees them. The full length is the 2 mark bytes plus 15 two-byte
    // units.
    if (text.starts_with("\xFF\xFE")) text.assign(c.text, 2 + 2 * 15);
    if (text.starts_with("\xFE\xFF")) text.assign(c.text, 2 + 2 * 15);
    EXPECT_EQ(Parse(text), c.tree) << c.text;
  }
}

TEST(SimpleXML, CodePageOfTheSource) {
  // Windows-1252 bytes, UTF-8 and a mix of both (older channel files) all read as
  // the same program text.
  EXPECT_EQ(Parse("<a><b>\xE4\xF6\xFC\x80</b></a>", false), "a[b(\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC)]");
  EXPECT_EQ(Parse("<a><b>\xE4</b><c>\xC3\xA4</c></a>", true), "a[b(\xC3\xA4),c(\xC3\xA4)]");
  // The flag does not matter: a reader cannot disagree with its writer.
  EXPECT_EQ(Parse("<a><b>\xE4</b><c>\xC3\xA4</c></a>", false), "a[b(\xC3\xA4),c(\xC3\xA4)]");
}

TEST(SimpleXML, LineEndsBecomeCrLf) {
  // A lone LF, a lone CR and CRLF all become CRLF inside text.
  EXPECT_EQ(Parse("<a>\n<b>1\n2</b>\r<c>3\r4</c></a>"), "a[b(1\r\n2),c(3\r\n4)]");
}

TEST(SimpleXML, AttributesAndContentStart) {
  TSimpleXMLDocument doc;
  // The bare flag counts as an attribute, and the broken x="q"uote" reads as quote, which gives
  // four in all.
  doc.LoadFromStream("<root v=\"1\"><item id=\"7\" name=\"a b\" flag x=\"q\"uote\">t</item></root>", true);
  const TSimpleXMLNode* root = doc.Root();
  EXPECT_EQ(root->Name(), "root");
  EXPECT_EQ(root->Attribute("v"), "1");
  const TSimpleXMLNode* item = root->Children().Find("item");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->AttributeCount(), 4);
  EXPECT_EQ(item->Attribute("id"), "7");
  EXPECT_EQ(item->Attribute("name"), "a b");
  EXPECT_TRUE(item->HasAttribute("flag"));
  EXPECT_EQ(item->Attribute("x"), "quote");
  EXPECT_EQ(item->Attribute("missing"), "");
  EXPECT_EQ(item->Attribute("ID"), "");  // names compare exactly
  // ContentStart is a one-based position, so the zero-based index ContentStart-1 holds the t of
  // the content.
  EXPECT_EQ(doc.Text().substr(static_cast<size_t>(item->ContentStart() - 1), 1), "t");
}

TEST(SimpleXML, FindAndSiblings) {
  TSimpleXMLDocument doc;
  doc.LoadFromStream("<r><x>1</x><y>2</y><x>3</x></r>", true);
  const TSimpleXMLNodeList& kids = doc.Root()->Children();
  EXPECT_EQ(kids.Find("x")->Text(), "1");
  EXPECT_EQ(kids.Find("X"), nullptr);
  // Indexes outside 0 to Count-1, here 3 and -1, give null rather than failing.
  EXPECT_EQ(kids.Items(3), nullptr);
  EXPECT_EQ(kids.Items(-1), nullptr);
  std::string walk;
  for (const TSimpleXMLNode* n = FirstChild(kids); n; n = NextSibling(n)) walk += n->Text();
  EXPECT_EQ(walk, "123");
  EXPECT_EQ(NextSibling(doc.Root()), nullptr);
  EXPECT_EQ(NextSibling(nullptr), nullptr);

  // y is taken before Clear so the test can ask about a node that is no longer in the list.
  TSimpleXMLNode* y = kids.Items(1);
  doc.Root()->Clear();
  EXPECT_EQ(kids.Count(), 0);
  EXPECT_EQ(NextSibling(y), nullptr);  // removed nodes have no siblings
  TSimpleXMLNode* added = doc.Root()->Children().Add();
  added->SetName("new");
  added->SetText("v");
  added->AddAttribute("k", "1");
  EXPECT_EQ(Dump(doc.Root()), "r[new(v)]");
  EXPECT_EQ(added->Attribute("k"), "1");
}

TEST(SimpleXML, DeepNestingAndHugeInputDoNotCrash) {
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "<e>";
  TSimpleXMLDocument deepDoc;
  deepDoc.LoadFromStream(deep, true);
  int depth = 0;
  // The recursive Dump would go 200000 calls deep here, so the chain of unclosed elements is
  // walked in a loop through each first child.
  for (const TSimpleXMLNode* n = deepDoc.Root(); n; n = n->Children().Items(0)) ++depth;
  EXPECT_EQ(depth, 200000);

  // The attribute value is 1 << 20 bytes, that is 1048576, and must come back whole.
  std::string huge = "<a><b x=\"" + std::string(1 << 20, 'v') + "\">1</b></a>";
  TSimpleXMLDocument doc;
  doc.LoadFromStream(huge, true);
  EXPECT_EQ(doc.Root()->Children().Items(0)->Attribute("x").size(), size_t(1) << 20);
}

TEST(SimpleXML, EntityDecodingIsOnePass) {
  const char* cases[] = {"&lt;", "&amp;", "a & b", "<tag>", "\"q\"", "&amp;lt;", "&&;;", "&#65;"};
  // Escaping and then decoding returns the input. &amp;lt; shows that the decoder does not decode
  // its own output again.
  for (const char* c : cases) EXPECT_EQ(DecodeXmlEntities(XmlEscape(c)), c) << c;
}

// Unlike the parser, this check rejects anything that is not one complete document, and why is
// filled exactly when it rejects.
TEST(IsWellFormedXml, WholeDocumentsOnly) {
  const struct {
    const char* text;
    bool whole;
  } cases[] = {
      {"<root><a>x</a><b/></root>", true},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!-- c --><root a=\"1>2\" b='x'>T&amp;J & Co</root>\r\n", true},
      {"<root><![CDATA[<nicht/>]]></root><!-- Ende -->", true},
      {"<!DOCTYPE tv><tv><p x=\"1\"/></tv>", true},
      {"<root><a>x</a>", false},           // cut off
      {"<root><a>x</a></ro", false},       // cut inside a tag
      {"<root><a>x</b></root>", false},    // wrong close
      {"<root></root><root/>", false},     // two top elements
      {"Text<root/>", false},
      {"<root/>Text", false},
      {"<root><!-- offen </root>", false},
      {"<root a=\"<\"/>", false},
      {"<root><a b=\"1></a></root>", false},
      {"<root></ root>", false},
      {"<root>< a/></root>", false},
      {"", false},
      {"   ", false},
      {"<root><![CDATA[x</root>", false},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(IsWellFormedXml(c.text, why), c.whole) << c.text;
    EXPECT_EQ(why.empty(), c.whole) << c.text << ": " << why;
  }
  // Random bytes behind a plausible head never pass and never crash.
  std::string noise = "<root><prgspalte>";
  uint32_t x = 7;
  for (int i = 0; i < 100000; ++i) {
    // A linear congruential step whose top byte gives each noise character. The fixed start value
    // 7 makes the bytes the same on every run.
    x = x * 1103515245 + 12345;
    noise += static_cast<char>(x >> 24);
  }
  std::string why;
  EXPECT_FALSE(IsWellFormedXml(noise, why));
  // Prefixes at every 7th byte up to 4000 are checked only for not crashing; their results are
  // ignored.
  for (size_t cut = 0; cut < 4000; cut += 7) IsWellFormedXml(std::string_view(noise).substr(0, cut), why);
}
