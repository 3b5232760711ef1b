#include "SimpleXML.h"

#include "StrUtils.h"
#include "XmlText.h"

namespace {

bool IsTagBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

constexpr std::string_view kCDataOpen = "<![CDATA[";
constexpr std::string_view kCDataClose = "]]>";

}  // namespace

TSimpleXMLNode* TSimpleXMLNodeList::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)];
}

TSimpleXMLNode* TSimpleXMLNodeList::Find(std::string_view name) const {
  for (TSimpleXMLNode* n : items_)
    if (n->name_ == name) return n;
  return nullptr;
}

TSimpleXMLNode* TSimpleXMLNodeList::Add() { return owner_->doc_->NewNode(owner_); }

void TSimpleXMLNodeList::Clear() { items_.clear(); }

std::string_view TSimpleXMLNode::Attribute(std::string_view name) const {
  for (uint32_t i = 0; i < attrCount_; ++i) {
    const TSimpleXMLAttribute& a = doc_->attrs_[attrFirst_ + i];
    if (a.name == name) return a.value;
  }
  return {};
}

bool TSimpleXMLNode::HasAttribute(std::string_view name) const {
  for (uint32_t i = 0; i < attrCount_; ++i)
    if (doc_->attrs_[attrFirst_ + i].name == name) return true;
  return false;
}

const TSimpleXMLAttribute& TSimpleXMLNode::AttributeAt(int index) const {
  return doc_->attrs_.at(attrFirst_ + static_cast<uint32_t>(index));
}

void TSimpleXMLNode::SetName(std::string_view name) { name_ = doc_->Store(std::string(name)); }

void TSimpleXMLNode::SetText(std::string_view text) { text_ = doc_->Store(std::string(text)); }

void TSimpleXMLNode::AddAttribute(std::string_view name, std::string_view value) {
  auto& attrs = doc_->attrs_;
  // A node's attributes are one run in the document's table; move the run to
  // the end when another node's run follows it.
  if (attrCount_ > 0 && attrFirst_ + attrCount_ != attrs.size()) {
    const uint32_t first = static_cast<uint32_t>(attrs.size());
    for (uint32_t i = 0; i < attrCount_; ++i) attrs.push_back(attrs[attrFirst_ + i]);
    attrFirst_ = first;
  }
  if (attrCount_ == 0) attrFirst_ = static_cast<uint32_t>(attrs.size());
  attrs.push_back({name, value});
  ++attrCount_;
}

TSimpleXMLNode* FirstChild(const TSimpleXMLNodeList& list) { return list.Items(0); }

TSimpleXMLNode* NextSibling(const TSimpleXMLNode* node) {
  if (!node || !node->Parent()) return nullptr;
  const TSimpleXMLNodeList& siblings = node->Parent()->Children();
  const int i = node->IndexInParent();
  // A node removed by Clear no longer sits at its index.
  if (siblings.Items(i) != node) return nullptr;
  return siblings.Items(i + 1);
}

TSimpleXMLDocument::TSimpleXMLDocument() { Clear(); }

void TSimpleXMLDocument::Clear() {
  root_ = nullptr;
  nodes_.clear();
  attrs_.clear();
  strings_.clear();
  text_.clear();
  root_ = NewNode(nullptr);
}

TSimpleXMLNode* TSimpleXMLDocument::NewNode(TSimpleXMLNode* parent) {
  const int index = parent ? parent->children_.Count() : 0;
  TSimpleXMLNode& node = nodes_.emplace_back(this, parent, index);
  if (parent) parent->children_.items_.push_back(&node);
  return &node;
}

std::string_view TSimpleXMLDocument::Store(std::string&& s) {
  strings_.push_back(std::move(s));
  return strings_.back();
}

bool TSimpleXMLDocument::LoadFromStream(std::string_view data, bool /*textIsUtf8*/) {
  Clear();
  // Positions are 32-bit; nothing stored comes near this size.
  if (data.size() > kMaxSimpleXMLSource) return true;
  text_ = NormalizeXmlSource(data);
  TSimplestXMLParser parser;
  return parser.Parse(text_, root_);
}

TSimplestXMLParser::TagKind TSimplestXMLParser::ReadTag(std::string_view& tagText, size_t& tagStart) {
  const std::string_view t = text_;
  for (;;) {
    const size_t lt = t.find('<', pos_);
    if (lt == std::string_view::npos) break;
    // Processing instructions, comments, CDATA sections and declarations are
    // never tags, and neither is anything inside them.
    size_t skipTo = std::string_view::npos;
    bool special = false;
    if (lt + 1 < t.size() && t[lt + 1] == '?') {
      special = true;
      const size_t end = t.find("?>", lt + 2);
      if (end != std::string_view::npos) skipTo = end + 2;
    } else if (lt + 1 < t.size() && t[lt + 1] == '!') {
      special = true;
      const std::string_view rest = t.substr(lt);
      size_t end;
      if (rest.starts_with("<!--")) {
        end = t.find("-->", lt + 4);
        if (end != std::string_view::npos) skipTo = end + 3;
      } else if (rest.starts_with(kCDataOpen)) {
        end = t.find(kCDataClose, lt + kCDataOpen.size());
        if (end != std::string_view::npos) skipTo = end + kCDataClose.size();
      } else {
        end = t.find('>', lt + 2);
        if (end != std::string_view::npos) skipTo = end + 1;
      }
    }
    if (special) {
      if (skipTo == std::string_view::npos) break;
      pos_ = skipTo;
      continue;
    }
    const size_t gt = t.find('>', lt + 1);
    if (gt == std::string_view::npos) break;
    tagStart = lt;
    tagText = t.substr(lt + 1, gt - lt - 1);
    pos_ = gt + 1;
    if (!tagText.empty() && tagText.front() == '/') {
      tagText.remove_prefix(1);
      return TagKind::Close;
    }
    if (!tagText.empty() && tagText.back() == '/') {
      tagText.remove_suffix(1);
      return TagKind::Empty;
    }
    return TagKind::Open;
  }
  pos_ = t.size();
  return TagKind::None;
}

void TSimplestXMLParser::NameAndAttributes(std::string_view tag, TSimpleXMLNode* node) {
  size_t i = 0;
  while (i < tag.size() && IsTagBlank(tag[i])) ++i;
  size_t start = i;
  while (i < tag.size() && !IsTagBlank(tag[i])) ++i;
  node->name_ = TrimView(tag.substr(start, i - start));
  for (;;) {
    while (i < tag.size() && IsTagBlank(tag[i])) ++i;
    if (i >= tag.size()) break;
    start = i;
    bool quoted = false;
    while (i < tag.size() && (quoted || !IsTagBlank(tag[i]))) {
      if (tag[i] == '"') quoted = !quoted;
      ++i;
    }
    const std::string_view token = TrimView(tag.substr(start, i - start));
    if (token.empty()) continue;
    const size_t eq = token.find('=');
    const std::string_view name = eq == std::string_view::npos ? token : token.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view() : token.substr(eq + 1);
    if (value.find('"') != std::string_view::npos) {
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"' &&
          value.substr(1, value.size() - 2).find('"') == std::string_view::npos) {
        value = value.substr(1, value.size() - 2);
      } else {
        std::string plain;
        for (char c : value)
          if (c != '"') plain += c;
        value = doc_->Store(std::move(plain));
      }
    }
    node->AddAttribute(name, value);
  }
}

void TSimplestXMLParser::Finish(TSimpleXMLNode* node, std::string_view closeName, size_t contentEnd) {
  if (closeName != node->name_ || node->children_.Count() > 0) return;
  const size_t start = static_cast<size_t>(node->contentStart_ - 1);
  if (contentEnd < start) return;
  std::string_view raw = text_.substr(start, contentEnd - start);
  const std::string_view trimmed = TrimView(raw);
  if (trimmed.starts_with(kCDataOpen)) {
    raw = trimmed.substr(kCDataOpen.size());
    if (raw.ends_with(kCDataClose)) raw.remove_suffix(kCDataClose.size());
  }
  if (raw.find('&') == std::string_view::npos) {
    node->text_ = raw;
  } else {
    node->text_ = doc_->Store(DecodeXmlEntities(raw));
  }
}

bool TSimplestXMLParser::Parse(std::string_view text, TSimpleXMLNode* docNode) {
  text_ = text;
  pos_ = 0;
  doc_ = docNode->doc_;
  docNode->Clear();

  std::string_view tag;
  size_t tagStart = 0;
  TagKind kind = ReadTag(tag, tagStart);
  if (kind == TagKind::None) return true;
  NameAndAttributes(tag, docNode);
  docNode->contentStart_ = static_cast<int32_t>(pos_ + 1);

  TSimpleXMLNode* current = docNode;
  while ((kind = ReadTag(tag, tagStart)) != TagKind::None) {
    switch (kind) {
      case TagKind::Open: {
        TSimpleXMLNode* node = doc_->NewNode(current);
        NameAndAttributes(tag, node);
        node->contentStart_ = static_cast<int32_t>(pos_ + 1);
        current = node;
        break;
      }
      case TagKind::Close: {
        const std::string_view name = TrimView(tag);
        if (name == docNode->name_) return true;
        // A stray close tag at the top level has nothing to close.
        if (current != docNode) {
          Finish(current, name, tagStart);
          current = current->parent_;
        }
        break;
      }
      case TagKind::Empty: {
        TSimpleXMLNode* node = doc_->NewNode(current);
        NameAndAttributes(tag, node);
        break;
      }
      case TagKind::None:
        break;
    }
  }
  return true;
}
