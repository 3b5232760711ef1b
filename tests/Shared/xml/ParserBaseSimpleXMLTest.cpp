/*
 * Runs one set of reader expectations against the simple tree with TParserBaseSimpleXML and
 * against the DOM with TParserBaseXML, through a typed suite. Each family struct supplies the
 * parser and node types, a Load that parses kDoc into a document it keeps, and None for an absent
 * node. kDoc places valid and malformed values side by side, so each reader's fallbacks are
 * exercised.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "core/DateTime.h"
#include "xml/ParserBaseSimpleXML.h"
#include "xml/XmlDom.h"

namespace {

const char* const kDoc =
    "<r>\r\n"
    "  <s> inner  blanks </s>\r\n"
    "  <i>42</i><ineg>-7</ineg><ibad>4x</ibad><ihex>#FF</ihex><idollar>$1f</idollar><iplain>1A</iplain>\r\n"
    "  <big>5000000000</big><f>2.5</f><fcomma>2,5</fcomma><b>True</b><b1>1</b1><bbad>yes</bbad>\r\n"
    "  <d>24.12.2023 18:30:05</d><donly>01.02.2024</donly><dbad>2024-02-01</dbad>\r\n"
    "  <cur>12.34565</cur><curhalf>2.5</curhalf><curhalf2>3.5</curhalf2>\r\n"
    "  <lines>a|b||c</lines>\r\n"
    "  <kids><k1>x</k1><k2> y </k2></kids>\r\n"
    "  <item id=\"7\" neg=\"-1\" f=\"1.5\" on=\"true\" name=\"Abc\"/>\r\n"
    "</r>\r\n";

struct SimpleFamily {
  using Parser = TParserBaseSimpleXML;
  using Node = const TSimpleXMLNode*;
  // The document is a member so that the root returned by Load stays usable for the life of the
  // fixture.
  TSimpleXMLDocument doc;
  Node Load(std::string_view text) {
    doc.LoadFromStream(text, true);
    return doc.Root();
  }
  // For this family an absent node is a null pointer, while the DOM family uses a
  // default-constructed node.
  static Node None() { return nullptr; }
};

struct DomFamily {
  using Parser = TParserBaseXML;
  using Node = TXmlDomNode;
  TXmlDomDocument doc;
  Node Load(std::string_view text) {
    doc.LoadFromString(text);
    return doc.DocumentElement();
  }
  static Node None() { return {}; }
};

template <class F>
class TypedReader : public ::testing::Test {
 protected:
  F family;
  typename F::Parser p;
  typename F::Node root{};
  void SetUp() override { root = family.Load(kDoc); }
};

using Families = ::testing::Types<SimpleFamily, DomFamily>;
TYPED_TEST_SUITE(TypedReader, Families);

}  // namespace

TYPED_TEST(TypedReader, TextsAndNumbers) {
  auto& p = this->p;
  auto r = this->root;
  // Surrounding blanks are trimmed, but inner runs of blanks are kept.
  EXPECT_EQ(p.ChildText(r, "s"), "inner  blanks");
  EXPECT_EQ(p.ChildText(r, "missing"), "");
  EXPECT_EQ(p.NodeText(TypeParam::None()), "");
  EXPECT_EQ(p.ChildText(TypeParam::None(), "s"), "");

  // A text that is not a whole integer, such as 4x or 2.5, gives the default rather than a partial
  // value.
  struct IntCase { const char* name; int32_t def; int32_t expected; } ints[] = {
      {"i", 0, 42}, {"ineg", 0, -7}, {"ibad", 9, 9}, {"missing", 5, 5}, {"f", 3, 3},
  };
  for (const auto& c : ints) EXPECT_EQ(p.ChildInt(r, c.name, c.def), c.expected) << c.name;
  // Hex accepts a leading # or $ or no prefix, and unreadable or missing text gives 0.
  struct HexCase { const char* name; int32_t expected; } hexes[] = {
      {"ihex", 255}, {"idollar", 31}, {"iplain", 26}, {"ibad", 0}, {"missing", 0},
  };
  for (const auto& c : hexes) EXPECT_EQ(p.ChildHex(r, c.name), c.expected) << c.name;
  EXPECT_EQ(p.ChildInt64(r, "big", 0), 5000000000LL);
  // 5000000000 does not fit in 32 bits, so ChildInt falls back to -1 while ChildInt64 reads it.
  EXPECT_EQ(p.ChildInt(r, "big", -1), -1);
  EXPECT_EQ(p.ChildCardinal(r, "i"), 42u);
  // Cardinal reads throw out_of_range for values too large for 32 unsigned bits or below zero,
  // instead of returning a default.
  EXPECT_THROW(p.ChildCardinal(r, "big"), std::out_of_range);
  EXPECT_THROW(p.ChildCardinal(r, "ineg"), std::out_of_range);
  EXPECT_DOUBLE_EQ(p.ChildFloat(r, "f", 0), 2.5);
  // The comma is not taken as a decimal point here, so 2,5 gives the default.
  EXPECT_DOUBLE_EQ(p.ChildFloat(r, "fcomma", -1), -1);
  EXPECT_DOUBLE_EQ(p.ChildFloatWith(r, "f", 0), 2.5);
  EXPECT_TRUE(p.ChildBool(r, "b"));
  EXPECT_TRUE(p.ChildBool(r, "b1"));
  // True and 1 read as true, while yes and a missing child give false.
  EXPECT_FALSE(p.ChildBool(r, "bbad"));
  EXPECT_FALSE(p.ChildBool(r, "missing"));
}

TYPED_TEST(TypedReader, ChoicesDatesCurrency) {
  auto& p = this->p;
  auto r = this->root;
  EXPECT_TRUE(p.ChildIn(r, "b", {"x", "True"}));
  EXPECT_FALSE(p.ChildIn(r, "b", {"true"}));
  EXPECT_TRUE(p.ChildInOr(r, "b", false, {"True"}));
  // The list compare is case-sensitive, and a missing child returns the fallback argument instead
  // of testing the list.
  EXPECT_TRUE(p.ChildInOr(r, "missing", true, {"True"}));
  EXPECT_FALSE(p.ChildInOr(r, "missing", false, {"True"}));

  EXPECT_TRUE(SameDateTime(p.ChildDateTime(r, "d"), EncodeDateTime(2023, 12, 24, 18, 30, 5)));
  EXPECT_TRUE(SameDateTime(p.ChildDateTime(r, "donly"), EncodeDate(2024, 2, 1)));
  EXPECT_EQ(p.ChildDateTime(r, "dbad"), 0.0);
  TFormatSettings iso = XmlFormatSettings();
  iso.dateSeparator = '-';
  iso.shortDateFormat = "yyyy-mm-dd";
  // With ISO separator and format, the text that gave 0.0 just above reads as a date.
  EXPECT_TRUE(SameDateTime(p.ChildDateTimeWith(r, "dbad", iso), EncodeDate(2024, 2, 1)));

  EXPECT_EQ(p.NodeCurrency(TypeParam::None()), 0);
  EXPECT_EQ(p.ChildCurrency(r, "missing"), 0);
  // Currency values come back rounded to a whole number, so 12.34565 gives 12.
  EXPECT_EQ(p.ChildCurrency(r, "cur"), 12);
  EXPECT_EQ(p.ChildCurrency(r, "curhalf"), 2);   // ties go to the even number
  EXPECT_EQ(p.ChildCurrency(r, "curhalf2"), 4);
}

TYPED_TEST(TypedReader, ListsAndAttributes) {
  auto& p = this->p;
  auto r = this->root;
  TStringList lines;
  // Empty pieces between separators are kept, so a|b||c gives four entries.
  p.ChildLines(r, "lines", "|", lines);
  EXPECT_EQ(lines, (TStringList{"a", "b", "", "c"}));
  p.ChildLines(r, "missing", "|", lines);
  EXPECT_TRUE(lines.empty());
  // The target list is replaced, not appended to. With true, each entry is name=text with the text
  // trimmed.
  TStringList list{"old"};
  p.ChildChildrenInto(r, "kids", true, list);
  EXPECT_EQ(list, (TStringList{"k1=x", "k2=y"}));
  p.ChildChildrenInto(r, "kids", false, list);
  EXPECT_EQ(list, (TStringList{"x", "y"}));
  p.ChildChildrenInto(r, "missing", false, list);
  EXPECT_TRUE(list.empty());

  TStringList none;
  // An element with attributes but no child elements gives an empty list.
  p.ChildChildrenInto(r, "item", false, none);
  EXPECT_TRUE(none.empty());
}

TEST(TypedReaderAttributes, BothFamiliesAgree) {
  SimpleFamily s;
  DomFamily d;
  TParserBaseSimpleXML ps;
  TParserBaseXML pd;
  auto si = s.Load(kDoc)->Children().Find("item");
  auto di = d.Load(kDoc).ChildElement("item");
  EXPECT_EQ(ps.AttributeInt(si, "id", 0), 7);
  EXPECT_EQ(pd.AttributeInt(di, "id", 0), 7);
  EXPECT_EQ(ps.AttributeInt(si, "gone", 3), 3);
  EXPECT_EQ(pd.AttributeInt(di, "gone", 3), 3);
  EXPECT_THROW(ps.AttributeCardinal(si, "neg"), std::out_of_range);
  EXPECT_THROW(pd.AttributeCardinal(di, "neg"), std::out_of_range);
  EXPECT_DOUBLE_EQ(ps.AttributeFloat(si, "f", 0), 1.5);
  EXPECT_DOUBLE_EQ(pd.AttributeFloat(di, "f", 0), 1.5);
  EXPECT_TRUE(ps.AttributeBool(si, "on"));
  EXPECT_TRUE(pd.AttributeBool(di, "on"));
  // Attribute comparison ignores case, so Abc equals aBC.
  EXPECT_TRUE(ps.AttributeEquals(si, "name", "aBC"));
  EXPECT_TRUE(pd.AttributeEquals(di, "name", "aBC"));
  EXPECT_EQ(ps.AttributeText(si, "gone"), "");
  EXPECT_EQ(pd.AttributeText(di, "gone"), "");
}

TEST(ParserBaseSimpleXML, Utf8FlagNeverGarbles) {
  // The flag mends a value that was decoded twice over (old files); a value that
  // is already right stays as it is.
  TSimpleXMLDocument doc;
  doc.LoadFromStream("<r><v>K\xC3\xB6ln</v><w>K\xC3\x83\xC2\xB6ln</w><x>\xE2\x82\xAC\xC3\xA4</x></r>", false);
  TParserBaseSimpleXML p;
  EXPECT_EQ(p.ChildText(doc.Root(), "v"), "K\xC3\xB6ln");
  // Without the flag, the value that was encoded twice comes back byte for byte.
  EXPECT_EQ(p.ChildText(doc.Root(), "w"), "K\xC3\x83\xC2\xB6ln");
  p.SetUtf8Values(true);
  EXPECT_EQ(p.ChildText(doc.Root(), "v"), "K\xC3\xB6ln");
  EXPECT_EQ(p.ChildText(doc.Root(), "w"), "K\xC3\xB6ln");
  EXPECT_EQ(p.ChildText(doc.Root(), "x"), "\xE2\x82\xAC\xC3\xA4");
}
