/*
 * Holds the fast source normalisation and entity decoding to the byte-by-byte references on
 * crafted and random input. It also checks parser behaviour with reused documents, moved child
 * runs and a look at only the start of a text. Pieces are placed at every offset or mixed with
 * fixed seeds, so any failure repeats.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "xml/SimpleXML.h"
#include "xml/XmlSourceReference.h"
#include "xml/XmlText.h"

namespace {

// Bytes that each take another path of the normalisation: plain text, line
// ends, valid and invalid UTF-8 (overlong, surrogate, above U+10FFFF, cut off),
// Windows-1252 bytes, entities.
const char* const kPieces[] = {
    "a",          "<b>",          "\r\n",         "\r",           "\n",           "\n\r",
    "\xC3\xA4",   "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE4",       "\x80",         "\x81",
    "\xC0\x80",   "\xC1\xBF",     "\xE0\x80\x80", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xED\x9F\xBF",
    "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xF5\x80\x80\x80", "\xFF", "\xC3",
    "\xE2\x82",   "\xF0\x9F\x98", "&amp;",        "&#xE4;",       "\t",           "\x01",
};

}  // namespace

TEST(XmlSourceFastPath, EqualsTheByteWiseFormOnMixedInput) {
  // Every piece at every position within an eight-byte word, with text after it.
  for (const char* piece : kPieces) {
    // Leads of 0 to 16 bytes start the piece at each offset of an eight-byte word, in both the
    // first and the second word.
    for (size_t lead = 0; lead < 17; ++lead) {
      // The tails add nothing, one plain byte, a cut-off lead byte, or sixteen bytes so that whole
      // words follow.
      for (const char* tail : {"", "x", "\xC3", "1234567890abcdef"}) {
        const std::string s = std::string(lead, 'p') + piece + tail;
        EXPECT_EQ(NormalizeXmlSource(s), NormalizeXmlSourceReference(s)) << lead << " " << piece;
      }
    }
  }
  // Random mixtures, long enough to cross many words.
  std::mt19937 rng(1252);
  for (int round = 0; round < 3000; ++round) {
    std::string s;
    const size_t pieces = rng() % 40;
    for (size_t k = 0; k < pieces; ++k) {
      // Four extra pick values stand for a run of 0 to 19 q bytes, which puts plain stretches
      // between the pieces.
      const size_t pick = rng() % (std::size(kPieces) + 4);
      s += pick < std::size(kPieces) ? std::string(kPieces[pick]) : std::string(rng() % 20, 'q');
    }
    ASSERT_EQ(NormalizeXmlSource(s), NormalizeXmlSourceReference(s)) << s;
    ASSERT_EQ(DecodeXmlEntities(s), DecodeXmlEntitiesReference(s)) << s;
  }
}

TEST(XmlSourceFastPath, EveryTwoAndThreeByteSequence) {
  // 128 lead bytes times 256 second bytes gives 32768 pairs. Each pair is also tried after ab,
  // followed by a third byte from the list and two more bytes, so longer forms get varied tails.
  for (int a = 0x80; a < 0x100; ++a) {
    for (int b = 0; b < 0x100; ++b) {
      const std::string two{char(a), char(b)};
      ASSERT_EQ(NormalizeXmlSource(two), NormalizeXmlSourceReference(two)) << a << " " << b;
      for (int c : {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xFF}) {
        const std::string three = "ab" + two + char(c) + "\x8F\xBF";
        ASSERT_EQ(NormalizeXmlSource(three), NormalizeXmlSourceReference(three)) << a << " " << b << " " << c;
      }
    }
  }
}

TEST(XmlSourceFastPath, EntityDecodingNeverLengthens) {
  // &#0001114111; is 0x10FFFF in decimal with leading zeros. Its semicolon lies exactly 12 bytes
  // after the &, the furthest the reference still decodes.
  const char* cases[] = {"&#1;", "&#x1;", "&#128;", "&#x80;", "&#2048;", "&#x800;", "&#65536;",
                         "&#x10000;", "&#x10FFFF;", "&szlig;", "&Auml;", "&quot;", "&#0001114111;", "&bogus;"};
  for (const char* c : cases) {
    const std::string_view raw(c);
    // The output buffer has exactly the input length, and the function writes its result there and
    // returns the count used.
    std::string out(raw.size(), '?');
    const size_t n = DecodeXmlEntitiesInto(out.data(), raw);
    EXPECT_LE(n, raw.size()) << c;
    EXPECT_EQ(out.substr(0, n), DecodeXmlEntitiesReference(raw)) << c;
  }
}

TEST(XmlSourceFastPath, AReusedDocumentReadsLikeAFreshOne) {
  // The document keeps its buffers between loads; nothing of one load may
  // show in the next.
  const std::string texts[] = {
      "<a x=\"1\"><b>K\xF6ln &amp; M\xC3\xBCnchen</b><c/><d><e>1</e><e>2</e></d></a>",
      "<r><s q=\"a\"b\">" + std::string(5000, 'v') + "&lt;</s></r>",
      "<a><b>x</b>",
      "",
      "<z><y>&quot;" + std::string(20000, 'w') + "&quot;</y></z>",
  };
  // Walks the tree in document order without recursion. It goes down to a first child if there is
  // one, else to the next sibling, climbing through parents until one has a sibling.
  auto dump = [](const TSimpleXMLDocument& doc) {
    std::string out;
    const TSimpleXMLNode* n = doc.Root();
    while (n) {
      out += std::string(n->Name()) + "(" + std::string(n->Text()) + ")";
      for (int i = 0; i < n->AttributeCount(); ++i)
        out += std::string(n->AttributeAt(i).name) + "=" + std::string(n->AttributeAt(i).value) + ";";
      if (n->Children().Count() > 0) {
        n = n->Children().Items(0);
        continue;
      }
      while (n && !NextSibling(n)) n = n->Parent();
      if (n) n = NextSibling(n);
    }
    return out;
  };
  TSimpleXMLDocument reused;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& t : texts) {
      TSimpleXMLDocument fresh;
      fresh.LoadFromStream(t, true);
      reused.LoadFromStream(t, true);
      EXPECT_EQ(dump(reused), dump(fresh)) << t.substr(0, 40);
      // The document text must also match, so nothing of an earlier, longer load may remain.
      EXPECT_EQ(reused.Text(), fresh.Text());
    }
  }
}

TEST(XmlSourceFastPath, ChildrenAddedAfterTheParseKeepTheirOrder) {
  // Adding to two lists in turn moves their runs in the child table.
  TSimpleXMLDocument doc;
  doc.LoadFromStream("<r><a><x>0</x></a><b/></r>", true);
  TSimpleXMLNode* a = doc.Root()->Children().Items(0);
  TSimpleXMLNode* b = doc.Root()->Children().Items(1);
  // Adding to a and b in turn interleaves the growth of the two lists.
  for (int i = 1; i <= 50; ++i) {
    a->Children().Add()->SetText(std::to_string(i));
    b->Children().Add()->SetText(std::to_string(-i));
  }
  ASSERT_EQ(a->Children().Count(), 51);
  ASSERT_EQ(b->Children().Count(), 50);
  int i = 0;
  for (const TSimpleXMLNode* n : a->Children()) {
    EXPECT_EQ(n->Text(), std::to_string(i));
    // IndexInParent must follow every move too, counting from the parsed x at 0.
    EXPECT_EQ(n->IndexInParent(), i);
    ++i;
  }
  i = 0;
  for (const TSimpleXMLNode* n = FirstChild(b->Children()); n; n = NextSibling(n)) EXPECT_EQ(n->Text(), std::to_string(-++i));
  EXPECT_EQ(i, 50);
}

TEST(XmlSourceFastPath, TheNestedElementCheckAgreesWithTheWholeParse) {
  // Texts whose deciding tag lies before, across or after the first look,
  // with byte sequences, line ends and comments placed at its edge.
  const std::string pad(2100, 'p');
  std::vector<std::string> texts = {
      "<r><c/></r>",
      "<r></r><c/>",
      "<r/><c/>",
      "</x><r></x><c>",
      "<r>" + pad + "<c>",
      "<r>" + pad + "</r><c>",
      "<r><!--" + pad + "<c>-->",
      "<r><!--" + pad + "--><c>",
      "<r" + pad + "><c>",
      "<r\xE4>" + pad + "</r\xC3\xA4><c>",
      "<r\xE4>" + pad + "</r\xC3\xA5><c>",
      std::string("\xFF\xFE<\0r\0>\0<\0c\0/\0>\0", 14),
      "\xEF\xBB\xBF<r><c/>",
      "",
      "<r>" + pad + pad + "<",
  };
  // Every edge piece at each position around the end of the first look.
  for (size_t at = 2040; at < 2052; ++at)
    for (const char* piece : {"\xC3\xA4<c>", "\xE2\x82\xAC</r><c>", "\r\n<c/>", "<c", "</r><c>", "<!--<c>-->"})
      texts.push_back("<r>" + std::string(at - 3, 'p') + piece);
  // Random texts of at least 2100 bytes mix pieces with closing root tags, comments that may stay
  // open, an occasional <c/> and plain runs.
  std::mt19937 rng(2048);
  for (int round = 0; round < 400; ++round) {
    std::string s = "<r>";
    while (s.size() < 2100) {
      // There are six extra pick values: one for </r>, one for <c/> or <!--, and four for a run of
      // up to 299 q bytes.
      const size_t pick = rng() % (std::size(kPieces) + 6);
      if (pick < std::size(kPieces)) s += kPieces[pick];
      else if (pick == std::size(kPieces)) s += "</r>";
      else if (pick == std::size(kPieces) + 1) s += rng() % 8 == 0 ? "<c/>" : "<!--";
      else s += std::string(rng() % 300, 'q');
    }
    texts.push_back(s);
  }
  TSimpleXMLDocument whole, look;
  for (const std::string& t : texts) {
    whole.LoadFromStream(t, true);
    // HasNestedElement must answer yes exactly when a full parse gives the root a child. whole is
    // reused between loads.
    EXPECT_EQ(look.HasNestedElement(t), FirstChild(whole.Root()->Children()) != nullptr) << t.substr(0, 60);
  }
}
