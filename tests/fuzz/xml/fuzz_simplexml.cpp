// The tolerant parser and the typed reader on arbitrary bytes: never a crash.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "xml/FastWriterXML.h"
#include "xml/ParserBaseSimpleXML.h"
#include "xml/XmlText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool utf8 = data[0] & 1;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  TSimpleXMLDocument doc;
  doc.LoadFromStream(text, utf8);
  TParserBaseSimpleXML p;
  p.SetUtf8Values(data[0] & 2);
  TStringList list;
  // Depth-first without recursion; deep trees are legal input.
  const TSimpleXMLNode* n = doc.Root();
  while (n) {
    (void)p.NodeText(n);
    (void)p.NodeInt(n, 0);
    (void)p.NodeHex(n);
    (void)p.NodeFloat(n, 0);
    (void)p.NodeDateTime(n);
    (void)p.NodeBool(n);
    try {
      (void)p.NodeCardinal(n);
      (void)p.NodeCurrency(n);
      (void)p.AttributeCardinal(n, "id");
    } catch (const std::out_of_range&) {
    }
    p.NodeLines(n, list, "|");
    p.ChildrenInto(n, list, true);
    if (n->Children().Count() > 0) {
      n = n->Children().Items(0);
      continue;
    }
    while (n && !NextSibling(n)) n = n->Parent();
    if (n) n = NextSibling(n);
  }
  // Whatever the reader gives back, the writer's escaping round-trips it.
  const std::string value(p.NodeText(doc.Root()));
  if (DecodeXmlEntities(XmlEscape(value)) != value) __builtin_trap();
  return 0;
}
