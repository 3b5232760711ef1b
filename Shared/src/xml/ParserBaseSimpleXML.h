#pragma once
// Typed reading over the tolerant parser's tree. Format classes derive from
// TParserBaseSimpleXML and only name elements.
#include "xml/FormatSettings.h"
#include "xml/SimpleXML.h"
#include "xml/XmlTypedReader.h"

// Both reader families hold the same formats.
using TParserOrWriterBaseSimpleXML = TParserOrWriterBaseXML;

struct TSimpleXMLTraits {
  using Node = const TSimpleXMLNode*;
  static bool Exists(Node n) { return n != nullptr; }
  static std::string_view Text(Node n, std::string&) { return n->Text(); }
  static std::string_view Name(Node n, std::string&) { return n->Name(); }
  static bool Attribute(Node n, std::string_view name, std::string_view& value, std::string&) {
    if (!n->HasAttribute(name)) return false;
    value = n->Attribute(name);
    return true;
  }
  static Node Child(Node n, std::string_view name) { return n->Children().Find(name); }
  static Node FirstChild(Node n) { return n->Children().Items(0); }
  static Node Next(Node n) { return NextSibling(n); }
};

extern template class TXmlTypedReader<TSimpleXMLTraits, TParserOrWriterBaseSimpleXML>;

class TParserBaseSimpleXML : public TXmlTypedReader<TSimpleXMLTraits, TParserOrWriterBaseSimpleXML> {
 public:
  // Set for values that older files hold as UTF-8 inside a single-byte load; a
  // value already read right is left as it is, so the flag never garbles text.
  bool Utf8Values() const { return FUtf8Values; }
  void SetUtf8Values(bool on) { FUtf8Values = on; }
};
