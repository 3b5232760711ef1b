/*
 * LoadFromStream clears the document, normalizes the source bytes into text_ and has
 * TSimplestXMLParser scan it tag by tag with FindByte, building the tree in the document's own
 * storage. Nodes are constructed in place in blocks of 256, and strings are copied into shared
 * 16384-byte blocks or into separate allocations when large. Attributes and children are runs in
 * the document's attrs_ and childSlots_ tables. While parsing, the children of open elements wait
 * on pending_, and Close moves each finished run into childSlots_ in one piece. Clear resets
 * counts but keeps buffers up to fixed limits for the next load.
 */
#include "xml/SimpleXML.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/StrUtils.h"
#include "xml/XmlText.h"

namespace {

// Only these four separate a tag's name and attributes; any other byte, control characters
// included, belongs to a token.
bool IsTagBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

// The first `c` in [p, end), or end. Between tags the distance is mostly
// short, so the first words are searched inline; memchr pays off on long texts.
const char* FindByte(const char* p, const char* end, char c) {
#if defined(__SSE2__)
  const __m128i pattern = _mm_set1_epi8(c);
  // At most four 16-byte loads (64 bytes) are made inline, each only while 16 bytes remain, so no
  // load reads past end; the rest, including a tail under 16 bytes, goes to memchr.
  for (int k = 0; k < 4 && end - p >= 16; ++k, p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // The movemask has bit i set when p[i] equals c, so countr_zero of the mask is the offset of
    // the first hit in this word.
    const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, pattern)));
    if (hits) return p + std::countr_zero(hits);
  }
#else
  // Little-endian puts the lowest-addressed byte in the least significant bits, so the lowest zero
  // byte is the first match in memory; other byte orders go straight to memchr.
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    // The pattern holds c in all eight bytes, so the XOR below turns exactly the matching bytes
    // into zero.
    const uint64_t pattern = kOnes * static_cast<unsigned char>(c);
    for (int k = 0; k < 4 && end - p >= 8; ++k, p += 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      w ^= pattern;
      // Exact for the lowest zero byte, which is the one wanted.
      const uint64_t zero = (w - kOnes) & ~w & kHigh;
      // The zero test sets bit 7 of each zero byte, so a match in byte 2 sets bit 23, and 23 / 8
      // gives offset 2.
      if (zero) return p + std::countr_zero(zero) / 8;
    }
  }
#endif
  // p has already moved past every word searched inline, so memchr covers only the remainder.
  const void* hit = std::memchr(p, c, static_cast<size_t>(end - p));
  return hit ? static_cast<const char*>(hit) : end;
}

constexpr std::string_view kCDataOpen = "<![CDATA[";
constexpr std::string_view kCDataClose = "]]>";

constexpr size_t kNodesPerBlock = 256;
// Strings up to a quarter of this (4096 bytes) share a block; longer ones get their own allocation
// (see Reserve).
constexpr size_t kStringBlock = 16384;
// What a document keeps for its next load; more is given back on Clear.
constexpr size_t kKeptNodeBlocks = 64;
// 8 MiB of source-text capacity survives a Clear.
constexpr size_t kKeptTextBytes = size_t(8) << 20;
// 262144 entries per table survive a Clear.
constexpr size_t kKeptTableEntries = size_t(1) << 18;

// Clear drops every node just by resetting nodeCount_, so no node may need its destructor run.
static_assert(std::is_trivially_destructible_v<TSimpleXMLNode>, "node blocks are reused without destructors");

template <class T>
void ClearKeeping(std::vector<T>& v, size_t keep) {
  // Swapping with an empty vector frees the capacity; clear keeps it, so only a vector that grew
  // past `keep` gives its memory back.
  if (v.capacity() > keep) std::vector<T>().swap(v);
  else v.clear();
}

}  // namespace

// The scan follows child order, so with duplicate names the earliest child wins.
TSimpleXMLNode* TSimpleXMLNodeList::Find(std::string_view name) const {
  for (TSimpleXMLNode* n : *this)
    if (n->name_ == name) return n;
  return nullptr;
}

// Unlike the parser's OpenChild, this places the node in the child table at once.
TSimpleXMLNode* TSimpleXMLNodeList::Add() { return owner_->doc_->NewNode(owner_); }

// Only the count resets: the nodes stay in the document's blocks and capacity_ stays, so later
// Adds reuse the same run.
void TSimpleXMLNodeList::Clear() { count_ = 0; }

// With duplicate names the first in the run wins; a missing attribute and an empty value both give
// an empty view, which HasAttribute tells apart.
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
  if (index < 0 || static_cast<uint32_t>(index) >= attrCount_)
    throw std::out_of_range("TSimpleXMLNode.AttributeAt: index out of range");
  return doc_->attrs_[attrFirst_ + static_cast<uint32_t>(index)];
}

// The copy lives in document storage, so the view outlives the caller's string.
void TSimpleXMLNode::SetName(std::string_view name) { name_ = doc_->Store(name); }

void TSimpleXMLNode::SetText(std::string_view text) { text_ = doc_->Store(text); }

// Name and value are kept as the views given, not copied; the parser passes views into text_ or
// into stored copies.
void TSimpleXMLNode::AddAttribute(std::string_view name, std::string_view value) {
  auto& attrs = doc_->attrs_;
  // A node's attributes are one run in the document's table; move the run to
  // the end when another node's run follows it.
  if (attrCount_ > 0 && attrFirst_ + attrCount_ != attrs.size()) {
    // For example, a run of 2 at index 3 while the table holds 7 entries is copied to 7 and 8, and
    // the new attribute goes to 9; the old entries stay unused.
    const uint32_t first = static_cast<uint32_t>(attrs.size());
    for (uint32_t i = 0; i < attrCount_; ++i) attrs.push_back(attrs[attrFirst_ + i]);
    attrFirst_ = first;
  }
  // A node without attributes starts its run at the current end of the table.
  if (attrCount_ == 0) attrFirst_ = static_cast<uint32_t>(attrs.size());
  attrs.push_back({name, value});
  ++attrCount_;
}

TSimpleXMLNode* FirstChild(const TSimpleXMLNodeList& list) { return list.Items(0); }

TSimpleXMLNode* NextSibling(const TSimpleXMLNode* node) {
  // The document node has no parent and therefore no sibling.
  if (!node || !node->Parent()) return nullptr;
  const TSimpleXMLNodeList& siblings = node->Parent()->Children();
  const int i = node->IndexInParent();
  // A node removed by Clear no longer sits at its index.
  if (siblings.Items(i) != node) return nullptr;
  // Items gives none past the last child.
  return siblings.Items(i + 1);
}

// Clear also creates the root, so a fresh document already has an empty document node.
TSimpleXMLDocument::TSimpleXMLDocument() { Clear(); }

void TSimpleXMLDocument::Clear() {
  root_ = nullptr;
  nodeCount_ = 0;
  // Node blocks beyond 64 are freed; the kept ones are reused, because nodeCount_ restarts at 0.
  if (nodeBlocks_.size() > kKeptNodeBlocks) nodeBlocks_.resize(kKeptNodeBlocks);
  ClearKeeping(attrs_, kKeptTableEntries);
  ClearKeeping(childSlots_, kKeptTableEntries);
  ClearKeeping(pending_, kKeptTableEntries);
  // The first block is a standard one (see Reserve) and is kept.
  if (stringBlocks_.size() > 1) stringBlocks_.resize(1);
  bigStrings_.clear();
  stringNext_ = stringBlocks_.empty() ? nullptr : stringBlocks_.front().get();
  // With no block yet, zero room makes the first Reserve allocate one.
  stringLeft_ = stringBlocks_.empty() ? 0 : kStringBlock;
  if (text_.capacity() > kKeptTextBytes) std::string().swap(text_);
  else text_.clear();
  // The counters are reset first, so the root takes the first slot of the first block.
  root_ = NewNode(nullptr);
}

TSimpleXMLNode* TSimpleXMLDocument::AllocateNode(TSimpleXMLNode* parent, int index) {
  // Blocks fill in order, so a new one is needed only when the index reaches their count. For
  // example, node 300 goes to block 1, slot 44.
  const size_t block = nodeCount_ / kNodesPerBlock;
  if (block == nodeBlocks_.size())
    nodeBlocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(kNodesPerBlock * sizeof(TSimpleXMLNode)));
  void* place = nodeBlocks_[block].get() + (nodeCount_ % kNodesPerBlock) * sizeof(TSimpleXMLNode);
  ++nodeCount_;
  // The block memory is uninitialized; the constructor sets every field.
  return new (place) TSimpleXMLNode(this, parent, index);
}

TSimpleXMLNode* TSimpleXMLDocument::NewNode(TSimpleXMLNode* parent) {
  if (!parent) return AllocateNode(nullptr, 0);
  TSimpleXMLNodeList& list = parent->children_;
  TSimpleXMLNode* node = AllocateNode(parent, static_cast<int>(list.count_));
  // The run has a free slot, so the node is written in place.
  if (list.count_ < list.capacity_) {
    childSlots_[list.first_ + list.count_] = node;
  } else if (list.count_ > 0 && list.first_ + list.count_ == childSlots_.size()) {
    childSlots_.push_back(node);
    ++list.capacity_;
  } else {
    // The run moves to the end with room to grow, so adding stays linear.
    const auto first = static_cast<uint32_t>(childSlots_.size());
    // A run of fewer than 2 children gets 4 slots, otherwise double: a full run of 4 not at the
    // end moves to 8 new slots, and its old slots stay unused.
    const uint32_t capacity = list.count_ < 2 ? 4 : 2 * list.count_;
    childSlots_.resize(childSlots_.size() + capacity, nullptr);
    for (uint32_t i = 0; i < list.count_; ++i) childSlots_[first + i] = childSlots_[list.first_ + i];
    childSlots_[first + list.count_] = node;
    list.first_ = first;
    list.capacity_ = capacity;
  }
  ++list.count_;
  return node;
}

char* TSimpleXMLDocument::Reserve(size_t size, bool& shared) {
  // A string over 4096 bytes gets its own allocation in bigStrings_, which Clear frees.
  shared = size <= kStringBlock / 4;
  if (!shared) return bigStrings_.emplace_back(std::make_unique_for_overwrite<char[]>(size)).get();
  // When the current block lacks room, a new 16384-byte block is started and the old block's rest
  // is left unused.
  if (size > stringLeft_) {
    stringBlocks_.push_back(std::make_unique_for_overwrite<char[]>(kStringBlock));
    stringNext_ = stringBlocks_.back().get();
    stringLeft_ = kStringBlock;
  }
  char* p = stringNext_;
  stringNext_ += size;
  stringLeft_ -= size;
  return p;
}

std::string_view TSimpleXMLDocument::Store(std::string_view s) {
  // An empty string reserves nothing and gives an empty view.
  if (s.empty()) return {};
  bool shared;
  char* p = Reserve(s.size(), shared);
  std::memcpy(p, s.data(), s.size());
  return {p, s.size()};
}

std::string_view TSimpleXMLDocument::StoreDecoded(std::string_view raw) {
  bool shared;
  // The raw size is reserved as an upper bound for the decoded text.
  char* p = Reserve(raw.size(), shared);
  const size_t n = DecodeXmlEntitiesInto(p, raw);
  // Only a shared reservation can give bytes back: if 7 raw bytes decode to 3, the block regains
  // 4. A separate allocation keeps its full size.
  if (shared) {
    // Decoding never lengthens; the rest goes back to the block.
    stringNext_ -= raw.size() - n;
    stringLeft_ += raw.size() - n;
  }
  return {p, n};
}

bool TSimpleXMLDocument::LoadFromStream(std::string_view data, bool /*textIsUtf8*/) {
  // Clearing first means even an oversized source leaves a root node with no children.
  Clear();
  // Positions are 32-bit; nothing stored comes near this size.
  if (data.size() > kMaxSimpleXMLSource) return true;
  // The tree's views point into text_, so the parser must read text_ itself and not the caller's
  // data.
  NormalizeXmlSourceInto(text_, data);
  TSimplestXMLParser parser;
  return parser.Parse(text_, root_);
}

bool TSimpleXMLDocument::HasNestedElement(std::string_view data) {
  // The first look: channel files name their first telecast within a few
  // hundred bytes.
  constexpr size_t kFirstLook = 2048;
  Clear();
  if (data.size() > kMaxSimpleXMLSource) return false;
  // With a UTF-16 byte order mark the whole data is normalized, since the byte test below applies
  // to single-byte units.
  const bool utf16 = data.size() >= 2 && (std::memcmp(data.data(), "\xFF\xFE", 2) == 0 ||
                                          std::memcmp(data.data(), "\xFE\xFF", 2) == 0);
  size_t cut = utf16 ? data.size() : std::min(data.size(), kFirstLook);
  // Cut after a plain ASCII byte other than CR: no byte sequence or line end
  // spans the cut, so the converted part is the start of the converted whole,
  // and what the parser reads in it, it reads the same in the whole.
  while (cut > 0 && cut < data.size() && (static_cast<unsigned char>(data[cut - 1]) >= 0x80 || data[cut - 1] == '\r'))
    ++cut;
  // At most two passes run: the cut prefix first, then the whole data.
  for (;;) {
    NormalizeXmlSourceInto(text_, data.substr(0, cut));
    TSimplestXMLParser parser;
    parser.StopAtFirstChild();
    parser.Parse(text_, root_);
    // A child found in the prefix is also found in the whole, so the answer is final.
    if (root_->Children().Count() > 0) return true;
    if (cut == data.size()) return false;
    cut = data.size();
    // The first pass left nodes behind, so the document is cleared before parsing the whole.
    Clear();
  }
}

TSimplestXMLParser::TagKind TSimplestXMLParser::ReadTag(std::string_view& tagText, size_t& tagStart) {
  const std::string_view t = text_;
  const char* const base = t.data();
  const char* const end = base + t.size();
  for (;;) {
    const char* open = FindByte(base + pos_, end, '<');
    if (open == end) break;
    const size_t lt = static_cast<size_t>(open - base);
    // Processing instructions, comments, CDATA sections and declarations are
    // never tags, and neither is anything inside them.
    if (lt + 1 < t.size() && (t[lt + 1] == '?' || t[lt + 1] == '!')) {
      size_t skipTo = std::string_view::npos;
      const std::string_view rest = t.substr(lt);
      size_t close;
      if (t[lt + 1] == '?') {
        close = t.find("?>", lt + 2);
        if (close != std::string_view::npos) skipTo = close + 2;
      } else if (rest.starts_with("<!--")) {
        close = t.find("-->", lt + 4);
        if (close != std::string_view::npos) skipTo = close + 3;
      } else if (rest.starts_with(kCDataOpen)) {
        close = t.find(kCDataClose, lt + kCDataOpen.size());
        if (close != std::string_view::npos) skipTo = close + kCDataClose.size();
      } else {
        close = t.find('>', lt + 2);
        if (close != std::string_view::npos) skipTo = close + 1;
      }
      // An unterminated construct ends the scan, and the parse ends with it.
      if (skipTo == std::string_view::npos) break;
      pos_ = skipTo;
      continue;
    }
    const char* gtp = FindByte(open + 1, end, '>');
    if (gtp == end) break;
    const size_t gt = static_cast<size_t>(gtp - base);
    // The position of '<' lets Finish end an element's text at its close tag.
    tagStart = lt;
    tagText = t.substr(lt + 1, gt - lt - 1);
    pos_ = gt + 1;
    // "</x>" gives a Close with name x, and "<x/>" gives an Empty with text x; any other tag is an
    // Open.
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
  // With no tag left, pos_ sits at the end, so later calls also return None.
  pos_ = t.size();
  return TagKind::None;
}

void TSimplestXMLParser::NameAndAttributes(std::string_view tag, TSimpleXMLNode* node) {
  size_t i = 0;
  while (i < tag.size() && IsTagBlank(tag[i])) ++i;
  size_t start = i;
  while (i < tag.size() && !IsTagBlank(tag[i])) ++i;
  // The name is the first blank-delimited token of the tag.
  node->name_ = TrimView(tag.substr(start, i - start));
  for (;;) {
    while (i < tag.size() && IsTagBlank(tag[i])) ++i;
    if (i >= tag.size()) break;
    start = i;
    bool quoted = false;
    // Blanks inside double quotes do not end a token; single quotes get no special treatment.
    while (i < tag.size() && (quoted || !IsTagBlank(tag[i]))) {
      if (tag[i] == '"') quoted = !quoted;
      ++i;
    }
    const std::string_view token = TrimView(tag.substr(start, i - start));
    if (token.empty()) continue;
    const size_t eq = token.find('=');
    // A token without '=' becomes an attribute with an empty value.
    const std::string_view name = eq == std::string_view::npos ? token : token.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view() : token.substr(eq + 1);
    // Quotes enclosing the whole value are cut off as a view. Otherwise every quote is dropped
    // into a stored copy: "x"y" (with its quotes) becomes xy.
    if (value.find('"') != std::string_view::npos) {
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"' &&
          value.substr(1, value.size() - 2).find('"') == std::string_view::npos) {
        value = value.substr(1, value.size() - 2);
      } else {
        std::string plain;
        for (char c : value)
          if (c != '"') plain += c;
        value = doc_->Store(plain);
      }
    }
    node->AddAttribute(name, value);
  }
}

void TSimplestXMLParser::Finish(TSimpleXMLNode* node, std::string_view closeName, size_t contentEnd) {
  // Text belongs only to elements without child elements.
  if (closeName != node->name_ || doc_->pending_.size() > node->children_.first_) return;
  // contentStart_ is 1-based, so subtracting 1 gives the first content byte. For "<a>xy</a>", '>'
  // is at 2, contentStart_ is 4, start is 3, and the close '<' is at 5, giving "xy".
  const size_t start = static_cast<size_t>(node->contentStart_ - 1);
  if (contentEnd < start) return;
  std::string_view raw = text_.substr(start, contentEnd - start);
  const std::string_view trimmed = TrimView(raw);
  // Only text that starts with CDATA loses its surrounding blanks along with the markers; other
  // text keeps them.
  if (trimmed.starts_with(kCDataOpen)) {
    raw = trimmed.substr(kCDataOpen.size());
    if (raw.ends_with(kCDataClose)) raw.remove_suffix(kCDataClose.size());
  }
  // Text without '&' stays a view into text_ with no copy.
  if (raw.find('&') == std::string_view::npos) {
    node->text_ = raw;
  } else {
    node->text_ = doc_->StoreDecoded(raw);
  }
}

TSimpleXMLNode* TSimplestXMLParser::OpenChild(TSimpleXMLNode* parent) {
  auto& pending = doc_->pending_;
  // The index counts the pending entries above the parent's start. For example, with the parent's
  // start at 3 and 5 entries, the index is 2; the child's own children then start at 6.
  const auto index = static_cast<int>(pending.size() - parent->children_.first_);
  TSimpleXMLNode* node = doc_->AllocateNode(parent, index);
  pending.push_back(node);
  node->children_.first_ = static_cast<uint32_t>(pending.size());
  return node;
}

void TSimplestXMLParser::Close(TSimpleXMLNode* node) {
  auto& pending = doc_->pending_;
  auto& slots = doc_->childSlots_;
  TSimpleXMLNodeList& list = node->children_;
  const size_t start = list.first_;
  // Deeper open elements are closed before their parent, so every entry above start belongs to
  // this node.
  const auto count = static_cast<uint32_t>(pending.size() - start);
  list.first_ = count ? static_cast<uint32_t>(slots.size()) : 0;
  // The capacity equals the count, so a later Add either appends at the table's end or moves the
  // run.
  list.count_ = list.capacity_ = count;
  if (count == 0) return;
  slots.insert(slots.end(), pending.begin() + static_cast<ptrdiff_t>(start), pending.end());
  // Cutting pending_ back to start leaves the parent's earlier children on top.
  pending.resize(start);
}

bool TSimplestXMLParser::Parse(std::string_view text, TSimpleXMLNode* docNode) {
  text_ = text;
  pos_ = 0;
  doc_ = docNode->doc_;
  // The node's old child list is dropped and pending_ starts empty, so nothing from an earlier
  // parse carries over.
  docNode->Clear();
  doc_->pending_.clear();

  std::string_view tag;
  size_t tagStart = 0;
  // The first tag of any kind names the document node.
  TagKind kind = ReadTag(tag, tagStart);
  if (kind == TagKind::None) return true;
  NameAndAttributes(tag, docNode);
  docNode->contentStart_ = static_cast<int32_t>(pos_ + 1);
  // The document node's children start at the bottom of pending_.
  docNode->children_.first_ = 0;

  TSimpleXMLNode* current = docNode;
  while ((kind = ReadTag(tag, tagStart)) != TagKind::None) {
    if (kind == TagKind::Open) {
      TSimpleXMLNode* node = OpenChild(current);
      NameAndAttributes(tag, node);
      node->contentStart_ = static_cast<int32_t>(pos_ + 1);
      current = node;
      // The parse stops with the child still open; the loop below moves it into the table.
      if (stopAtFirstChild_) break;
    } else if (kind == TagKind::Close) {
      const std::string_view name = TrimView(tag);
      // The document node's close name ends the parse even with deeper elements open; those are
      // closed below without text.
      if (name == docNode->name_) break;
      // A stray close tag at the top level has nothing to close.
      if (current != docNode) {
        // A close tag always closes the current element, whatever its name.
        Finish(current, name, tagStart);
        Close(current);
        current = current->parent_;
      }
    } else {
      TSimpleXMLNode* node = OpenChild(current);
      NameAndAttributes(tag, node);
      // An empty element is closed at once and gets no text.
      Close(node);
      if (stopAtFirstChild_) break;
    }
  }
  // Elements left open keep their children and get no text.
  for (TSimpleXMLNode* n = current;; n = n->parent_) {
    // Closing runs from the innermost element up to the document node, so each Close finds its own
    // children on top of pending_.
    Close(n);
    if (n == docNode) break;
  }
  return true;
}
