// The DOM-based reader on arbitrary bytes: an EXmlDomError or a tree, never a crash.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "xml/XmlDom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TXmlDomDocument doc;
  try {
    // Only EXmlDomError is caught, so any other exception from loading escapes and fails the run.
    doc.LoadFromString(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const EXmlDomError&) {
    return 0;
  }
  TParserBaseXML p;
  TStringList list;
  TXmlDomNode n = doc.DocumentElement();
  // Iterative pre-order walk over elements only: first child element, else climb until an ancestor
  // has a next sibling element.
  while (n) {
    (void)p.NodeText(n);
    (void)p.NodeInt(n, 0);
    (void)p.NodeDateTime(n);
    (void)p.AttributeText(n, "ID");
    // Only NodeCurrency may throw, and only out_of_range is tolerated; the other accessors run
    // outside any try.
    try {
      (void)p.NodeCurrency(n);
    } catch (const std::out_of_range&) {
    }
    p.ChildrenInto(n, list, true);
    if (TXmlDomNode c = n.FirstChildElement()) {
      n = c;
      continue;
    }
    // Reaching a non-element parent, such as the document node, clears n, so the walk ends instead
    // of moving on to its siblings.
    while (n && !n.NextSiblingElement()) {
      n = n.Parent();
      if (n && !n.IsElement()) n = {};
    }
    if (n) n = n.NextSiblingElement();
  }
  return 0;
}
