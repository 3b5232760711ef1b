#pragma once
// The system's own tolerant XML reader: it turns a text into a tree of named
// elements and never reports malformed input. Names and texts are views into
// storage owned by the document, so a tree costs few allocations; every node,
// view and list stays valid until the document is cleared, reloaded or freed.
// A document keeps its buffers between loads, so a reader that loads many files
// through one document allocates almost nothing per file.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TSimpleXMLDocument;
class TSimpleXMLNode;

// Larger sources load as an empty tree.
inline constexpr size_t kMaxSimpleXMLSource = size_t(1) << 30;

struct TSimpleXMLAttribute {
  std::string_view name;
  std::string_view value;
};

class TSimpleXMLNodeList {
 public:
  explicit TSimpleXMLNodeList(TSimpleXMLNode* owner) : owner_(owner) {}
  TSimpleXMLNodeList(const TSimpleXMLNodeList&) = delete;
  TSimpleXMLNodeList& operator=(const TSimpleXMLNodeList&) = delete;

  int Count() const { return static_cast<int>(count_); }
  // None when the index is out of range.
  TSimpleXMLNode* Items(int index) const;
  // The first node with exactly this name.
  TSimpleXMLNode* Find(std::string_view name) const;
  // A new empty child of the owner.
  TSimpleXMLNode* Add();
  void Clear();
  TSimpleXMLNode* Owner() const { return owner_; }

  // Valid until a child is added anywhere in the document.
  TSimpleXMLNode* const* begin() const;
  TSimpleXMLNode* const* end() const { return begin() + count_; }

 private:
  friend class TSimpleXMLNode;
  friend class TSimpleXMLDocument;
  friend class TSimplestXMLParser;
  TSimpleXMLNode* owner_;
  // A run in the document's child table; while the parser has the node open,
  // `first_` is where its children start on the parser's stack instead.
  uint32_t first_ = 0;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
};

class TSimpleXMLNode {
 public:
  TSimpleXMLNode(TSimpleXMLDocument* doc, TSimpleXMLNode* parent, int index)
      : doc_(doc), parent_(parent), index_(index), children_(this) {}
  TSimpleXMLNode(const TSimpleXMLNode&) = delete;
  TSimpleXMLNode& operator=(const TSimpleXMLNode&) = delete;

  std::string_view Name() const { return name_; }
  // Decoded text; set only for elements without child elements.
  std::string_view Text() const { return text_; }
  TSimpleXMLNode* Parent() const { return parent_; }
  TSimpleXMLNodeList& Children() { return children_; }
  const TSimpleXMLNodeList& Children() const { return children_; }
  // 1-based position in the document's text just after the open tag; 0 when unknown.
  int32_t ContentStart() const { return contentStart_; }
  // Position among the parent's children.
  int IndexInParent() const { return index_; }

  // Exact name; empty when missing.
  std::string_view Attribute(std::string_view name) const;
  bool HasAttribute(std::string_view name) const;
  int AttributeCount() const { return static_cast<int>(attrCount_); }
  const TSimpleXMLAttribute& AttributeAt(int index) const;

  void SetName(std::string_view name);
  void SetText(std::string_view text);
  void AddAttribute(std::string_view name, std::string_view value);
  // Removes all children.
  void Clear() { children_.Clear(); }

 private:
  friend class TSimpleXMLNodeList;
  friend class TSimpleXMLDocument;
  friend class TSimplestXMLParser;
  TSimpleXMLDocument* doc_;
  TSimpleXMLNode* parent_;
  int index_;
  std::string_view name_;
  std::string_view text_;
  uint32_t attrFirst_ = 0;
  uint32_t attrCount_ = 0;
  int32_t contentStart_ = 0;
  TSimpleXMLNodeList children_;
};

// The first node of a list, or none.
TSimpleXMLNode* FirstChild(const TSimpleXMLNodeList& list);
// The node after `node` among its parent's children; none for the last one and
// for the document node.
TSimpleXMLNode* NextSibling(const TSimpleXMLNode* node);

class TSimpleXMLDocument {
 public:
  TSimpleXMLDocument();
  TSimpleXMLDocument(const TSimpleXMLDocument&) = delete;
  TSimpleXMLDocument& operator=(const TSimpleXMLDocument&) = delete;

  // Reads the bytes of a stored file, UTF-8 and Windows-1252 alike (see
  // NormalizeXmlSource; `textIsUtf8` states what the caller expects and changes
  // nothing, so no reader can disagree with its writer), clears the tree and
  // parses. Always true: malformed input gives a partial tree.
  bool LoadFromStream(std::string_view data, bool textIsUtf8);
  // Whether LoadFromStream(data) would give the document node a child element,
  // decided from as little of the text as tells it. Leaves a partial tree.
  bool HasNestedElement(std::string_view data);
  // The document node: the first element of the text, holding the others.
  TSimpleXMLNode* Root() { return root_; }
  const TSimpleXMLNode* Root() const { return root_; }
  // The program text the tree was parsed from.
  const std::string& Text() const { return text_; }
  void Clear();

 private:
  friend class TSimpleXMLNode;
  friend class TSimpleXMLNodeList;
  friend class TSimplestXMLParser;
  // A node without a place among its parent's children yet.
  TSimpleXMLNode* AllocateNode(TSimpleXMLNode* parent, int index);
  TSimpleXMLNode* NewNode(TSimpleXMLNode* parent);
  // Copies that live as long as the tree.
  std::string_view Store(std::string_view s);
  std::string_view StoreDecoded(std::string_view raw);
  // Room for `size` bytes; `shared` tells whether it came from the current block.
  char* Reserve(size_t size, bool& shared);

  std::string text_;
  // Nodes are never destroyed one by one; blocks are reused by the next load.
  std::vector<std::unique_ptr<unsigned char[]>> nodeBlocks_;
  size_t nodeCount_ = 0;
  std::vector<TSimpleXMLAttribute> attrs_;
  std::vector<TSimpleXMLNode*> childSlots_;
  // The children of the elements the parser has open.
  std::vector<TSimpleXMLNode*> pending_;
  std::vector<std::unique_ptr<char[]>> stringBlocks_;
  std::vector<std::unique_ptr<char[]>> bigStrings_;
  char* stringNext_ = nullptr;
  size_t stringLeft_ = 0;
  TSimpleXMLNode* root_ = nullptr;
};

inline TSimpleXMLNode* const* TSimpleXMLNodeList::begin() const {
  return count_ ? owner_->doc_->childSlots_.data() + first_ : nullptr;
}

inline TSimpleXMLNode* TSimpleXMLNodeList::Items(int index) const {
  if (index < 0 || static_cast<uint32_t>(index) >= count_) return nullptr;
  return begin()[index];
}

class TSimplestXMLParser {
 public:
  // Parses `text` (owned by the document of `docNode`, which must outlive the
  // tree) into `docNode`. Always true.
  bool Parse(std::string_view text, TSimpleXMLNode* docNode);
  void StopAtFirstChild() { stopAtFirstChild_ = true; }

 private:
  enum class TagKind { None, Open, Close, Empty };
  TagKind ReadTag(std::string_view& tagText, size_t& tagStart);
  void NameAndAttributes(std::string_view tagText, TSimpleXMLNode* node);
  void Finish(TSimpleXMLNode* node, std::string_view closeName, size_t contentEnd);
  TSimpleXMLNode* OpenChild(TSimpleXMLNode* parent);
  // Moves the node's children from the stack into the document's child table.
  void Close(TSimpleXMLNode* node);

  std::string_view text_;
  size_t pos_ = 0;
  TSimpleXMLDocument* doc_ = nullptr;
  // Ends the parse at the document node's first child element.
  bool stopAtFirstChild_ = false;
};
