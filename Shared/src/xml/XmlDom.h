#pragma once
// The DOM-based family over libxml2, for documents from the data service in
// arbitrary XML. Parsing never touches the network, loads no DTD, expands no
// entity and refuses a document type declaration; size and depth are limited.
// The encoding comes from the byte-order mark or the declaration.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "xml/FormatSettings.h"
#include "xml/XmlTypedReader.h"

struct _xmlNode;
struct _xmlDoc;

class EXmlDomError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A light handle on a node of a TXmlDomDocument; empty for none.
class TXmlDomNode {
 public:
  TXmlDomNode() = default;
  explicit TXmlDomNode(_xmlNode* node) : node_(node) {}
  explicit operator bool() const { return node_ != nullptr; }
  bool operator==(const TXmlDomNode& other) const { return node_ == other.node_; }

  bool IsElement() const;
  // Qualified name ("rem:OK") as written.
  std::string Name() const;
  // The text and CDATA children joined, entities decoded.
  std::string Text() const;
  std::optional<std::string> Attribute(std::string_view name) const;
  TXmlDomNode Parent() const;
  // Any kind of node.
  TXmlDomNode FirstChild() const;
  TXmlDomNode NextSibling() const;
  // Elements only.
  TXmlDomNode FirstChildElement() const;
  TXmlDomNode NextSiblingElement() const;
  // The first child element with exactly this name.
  TXmlDomNode ChildElement(std::string_view name) const;
  _xmlNode* Handle() const { return node_; }

 private:
  _xmlNode* node_ = nullptr;
};

struct TXmlDomLimits {
  size_t maxBytes = size_t(32) << 20;
  // libxml2's own limit is 256 levels without its "huge" option, which stays off.
};

class TXmlDomDocument {
 public:
  TXmlDomDocument();
  ~TXmlDomDocument();
  TXmlDomDocument(const TXmlDomDocument&) = delete;
  TXmlDomDocument& operator=(const TXmlDomDocument&) = delete;

  // Throws EXmlDomError with the parser's message; the old tree is gone then.
  void LoadFromString(std::string_view data, const TXmlDomLimits& limits = {});
  TXmlDomNode DocumentElement() const;

  // Building a document (TWriterBaseXML).
  TXmlDomNode CreateDocumentElement(std::string_view name);
  TXmlDomNode AddElement(TXmlDomNode parent, std::string_view name, std::string_view text = {});
  void SetAttribute(TXmlDomNode node, std::string_view name, std::string_view value);
  // UTF-8 with a declaration.
  std::string SaveToString(bool indent = true) const;

 private:
  _xmlDoc* doc_ = nullptr;
};

struct TXmlDomTraits {
  using Node = TXmlDomNode;
  static bool Exists(Node n) { return static_cast<bool>(n); }
  static std::string_view Text(Node n, std::string& scratch) { return scratch = n.Text(); }
  static std::string_view Name(Node n, std::string& scratch) { return scratch = n.Name(); }
  static bool Attribute(Node n, std::string_view name, std::string_view& value, std::string& scratch) {
    auto v = n.Attribute(name);
    if (!v) return false;
    scratch = std::move(*v);
    value = scratch;
    return true;
  }
  static Node Child(Node n, std::string_view name) { return n.ChildElement(name); }
  static Node FirstChild(Node n) { return n.FirstChildElement(); }
  static Node Next(Node n) { return n.NextSiblingElement(); }
};

extern template class TXmlTypedReader<TXmlDomTraits, TParserOrWriterBaseXML>;

// Values are the DOM's decoded texts, trimmed, never UTF-8 decoded again.
class TParserBaseXML : public TXmlTypedReader<TXmlDomTraits, TParserOrWriterBaseXML> {};

// Writes typed values into a DOM document.
class TWriterBaseXML : public TParserOrWriterBaseXML {
 public:
  TXmlDomNode Element(TXmlDomDocument& doc, TXmlDomNode parent, std::string_view name, std::string_view value);
  TXmlDomNode IntElement(TXmlDomDocument& doc, TXmlDomNode parent, std::string_view name, int64_t value);
  TXmlDomNode BoolElement(TXmlDomDocument& doc, TXmlDomNode parent, std::string_view name, bool value, bool asWords);
  TXmlDomNode FloatElement(TXmlDomDocument& doc, TXmlDomNode parent, std::string_view name, double value);
  TXmlDomNode DateTimeElement(TXmlDomDocument& doc, TXmlDomNode parent, std::string_view name, TDateTime value);
};
