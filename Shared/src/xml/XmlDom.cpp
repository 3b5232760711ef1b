/*
 * Wraps libxml2 for strict XML reading and writing. TXmlDomDocument owns one xmlDoc.
 * LoadFromString parses with a context whose internal-subset callback stops any document that has
 * a document type declaration, and it turns every failure into an EXmlDomError carrying libxml2's
 * message and line. TXmlDomNode is a thin handle over an xmlNode; an empty handle gives empty
 * results, and element and attribute names are matched as prefix:local from the namespace prefix.
 * TWriterBaseXML formats values with its FFormatSettings and adds them as child elements through
 * AddElement.
 */
#include "xml/XmlDom.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <mutex>

#include "core/Format.h"
#include "core/StrUtils.h"

namespace {

// The pointer lives only as long as the string; callers pass temporaries, which last until the
// full call expression ends.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
// A null libxml2 string gives an empty string.
std::string S(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

void InitOnce() {
  static std::once_flag once;
  // Concurrent first constructors still initialize libxml2 only once per process.
  std::call_once(once, [] { xmlInitParser(); });
}

struct TParseState {
  // The callback sets this through the context's _private pointer, and LoadFromString reads it
  // after parsing.
  bool refusedDtd = false;
};

// A document type declaration is where entity and DTD tricks start; the data
// service never needs one.
void RefuseInternalSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  // libxml2 hands the parser context to this callback as ctx.
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  static_cast<TParseState*>(ctxt->_private)->refusedDtd = true;
  // After the parse stops, the flag lets LoadFromString report the declaration instead of a
  // generic error.
  xmlStopParser(ctxt);
}

// The qualified name compared without building it.
bool NameIs(const xmlChar* name, xmlNs* ns, std::string_view wanted) {
  // Only the prefix counts, never the namespace URI: with prefix "tv", "tv:title" is compared as
  // "title", and an unprefixed name matches only an unprefixed wanted name.
  if (ns && ns->prefix) {
    const std::string_view prefix(reinterpret_cast<const char*>(ns->prefix));
    if (wanted.size() <= prefix.size() || !wanted.starts_with(prefix) || wanted[prefix.size()] != ':') return false;
    wanted.remove_prefix(prefix.size() + 1);
  }
  return name && wanted == reinterpret_cast<const char*>(name);
}

std::string QualifiedName(const xmlChar* name, xmlNs* ns) {
  std::string out;
  if (ns && ns->prefix) {
    out = S(ns->prefix);
    out += ':';
  }
  out += S(name);
  return out;
}

}  // namespace

bool TXmlDomNode::IsElement() const { return node_ && node_->type == XML_ELEMENT_NODE; }

std::string TXmlDomNode::Name() const {
  if (!node_) return {};
  // Elements report prefix:local; other node types report their raw name.
  if (node_->type == XML_ELEMENT_NODE) return QualifiedName(node_->name, node_->ns);
  return S(node_->name);
}

std::string TXmlDomNode::Text() const {
  if (!node_) return {};
  if (node_->type == XML_TEXT_NODE || node_->type == XML_CDATA_SECTION_NODE) return S(node_->content);
  std::string out;
  // Only direct text and CDATA children are joined; text inside nested elements is left out.
  for (xmlNode* c = node_->children; c; c = c->next)
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) out += S(c->content);
  return out;
}

std::optional<std::string> TXmlDomNode::Attribute(std::string_view name) const {
  if (!IsElement()) return std::nullopt;
  for (xmlAttr* a = node_->properties; a; a = a->next) {
    if (!NameIs(a->name, a->ns, name)) continue;
    // The attribute's value nodes are flattened into one libxml2 string, which must be released
    // with xmlFree.
    xmlChar* v = xmlNodeListGetString(node_->doc, a->children, 1);
    std::string out = S(v);
    xmlFree(v);
    return out;
  }
  return std::nullopt;
}

TXmlDomNode TXmlDomNode::Parent() const { return TXmlDomNode(node_ ? node_->parent : nullptr); }
TXmlDomNode TXmlDomNode::FirstChild() const { return TXmlDomNode(node_ ? node_->children : nullptr); }
TXmlDomNode TXmlDomNode::NextSibling() const { return TXmlDomNode(node_ ? node_->next : nullptr); }

TXmlDomNode TXmlDomNode::FirstChildElement() const {
  xmlNode* c = node_ ? node_->children : nullptr;
  while (c && c->type != XML_ELEMENT_NODE) c = c->next;
  return TXmlDomNode(c);
}

TXmlDomNode TXmlDomNode::NextSiblingElement() const {
  xmlNode* c = node_ ? node_->next : nullptr;
  while (c && c->type != XML_ELEMENT_NODE) c = c->next;
  return TXmlDomNode(c);
}

TXmlDomNode TXmlDomNode::ChildElement(std::string_view name) const {
  for (TXmlDomNode c = FirstChildElement(); c; c = c.NextSiblingElement())
    if (NameIs(c.node_->name, c.node_->ns, name)) return c;
  return {};
}

TXmlDomDocument::TXmlDomDocument() { InitOnce(); }

TXmlDomDocument::~TXmlDomDocument() {
  if (doc_) xmlFreeDoc(doc_);
}

void TXmlDomDocument::LoadFromString(std::string_view data, const TXmlDomLimits& limits) {
  // The old document is freed first, so a failed load leaves no document.
  if (doc_) {
    xmlFreeDoc(doc_);
    doc_ = nullptr;
  }
  if (data.empty()) throw EXmlDomError("XML document is empty");
  // xmlCtxtReadMemory takes the size as an int.
  if (data.size() > limits.maxBytes || data.size() > size_t(INT_MAX))
    throw EXmlDomError(Format("XML document is too large (%u bytes)", {static_cast<unsigned long long>(data.size())}));

  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) throw EXmlDomError("XML parser could not be created");
  TParseState state;
  // The state lives on the stack, which is enough because the callback runs only inside
  // xmlCtxtReadMemory.
  ctxt->_private = &state;
  ctxt->sax->internalSubset = RefuseInternalSubset;
  // NONET forbids network loads, NOERROR and NOWARNING silence libxml2's own output (errors are
  // read back from the context), and NOXINCNODE adds no XInclude marker nodes.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOXINCNODE;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, data.data(), static_cast<int>(data.size()), nullptr, nullptr, options);
  std::string message;
  // The refusal is checked first, because stopping the parser also leaves the input counted as not
  // well-formed.
  if (state.refusedDtd) {
    message = "XML document type declarations are not accepted";
  } else if (!doc || !ctxt->wellFormed) {
    const xmlError* err = xmlCtxtGetLastError(ctxt);
    if (err && err->message) {
      message = Trim(err->message);
      message += Format(" (line %d)", {err->line});
    } else {
      message = "XML document is not well-formed";
    }
  } else if (!xmlDocGetRootElement(doc)) {
    message = "XML document has no document element";
  }
  // The context is freed on every path before anything is thrown.
  xmlFreeParserCtxt(ctxt);
  if (!message.empty()) {
    if (doc) xmlFreeDoc(doc);
    throw EXmlDomError(message);
  }
  doc_ = doc;
}

TXmlDomNode TXmlDomDocument::DocumentElement() const {
  return TXmlDomNode(doc_ ? xmlDocGetRootElement(doc_) : nullptr);
}

TXmlDomNode TXmlDomDocument::CreateDocumentElement(std::string_view name) {
  // Any current document is replaced by a new one holding only this element.
  if (doc_) xmlFreeDoc(doc_);
  doc_ = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  xmlNode* root = xmlNewDocNode(doc_, nullptr, X(std::string(name)), nullptr);
  xmlDocSetRootElement(doc_, root);
  return TXmlDomNode(root);
}

TXmlDomNode TXmlDomDocument::AddElement(TXmlDomNode parent, std::string_view name, std::string_view text) {
  if (!parent) throw EXmlDomError("TXmlDomDocument.AddElement: no parent");
  const std::string value(text);
  return TXmlDomNode(
      xmlNewTextChild(parent.Handle(), nullptr, X(std::string(name)), value.empty() ? nullptr : X(value)));
}

void TXmlDomDocument::SetAttribute(TXmlDomNode node, std::string_view name, std::string_view value) {
  if (!node.IsElement()) throw EXmlDomError("TXmlDomDocument.SetAttribute: no element");
  // An existing attribute of the same name gets its value replaced.
  xmlSetProp(node.Handle(), X(std::string(name)), X(std::string(value)));
}

std::string TXmlDomDocument::SaveToString(bool indent) const {
  if (!doc_) return {};
  xmlChar* mem = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc_, &mem, &size, "UTF-8", indent ? 1 : 0);
  // A failed dump leaves mem null, which gives an empty string.
  std::string out(reinterpret_cast<const char*>(mem), mem ? static_cast<size_t>(size) : 0);
  xmlFree(mem);
  return out;
}

TXmlDomNode TWriterBaseXML::Element(TXmlDomDocument& doc, TXmlDomNode parent, std::string_view name,
                                    std::string_view value) {
  return doc.AddElement(parent, name, value);
}

TXmlDomNode TWriterBaseXML::IntElement(TXmlDomDocument& doc, TXmlDomNode parent, std::string_view name,
                                       int64_t value) {
  return doc.AddElement(parent, name, std::to_string(value));
}

TXmlDomNode TWriterBaseXML::BoolElement(TXmlDomDocument& doc, TXmlDomNode parent, std::string_view name,
                                        bool value, bool asWords) {
  // Either the words "True"/"False" or the numbers "-1"/"0", chosen by asWords.
  return doc.AddElement(parent, name, asWords ? (value ? "True" : "False") : (value ? "-1" : "0"));
}

TXmlDomNode TWriterBaseXML::FloatElement(TXmlDomDocument& doc, TXmlDomNode parent, std::string_view name,
                                         double value) {
  return doc.AddElement(parent, name, FloatToStrFS(value, FFormatSettings));
}

TXmlDomNode TWriterBaseXML::DateTimeElement(TXmlDomDocument& doc, TXmlDomNode parent, std::string_view name,
                                            TDateTime value) {
  return doc.AddElement(parent, name, DateTimeToStrFS(value, FFormatSettings));
}
