#pragma once
// The typed accessors that both reader families share. "Node" operations read a
// node's own text, "Child" operations the first child element of that exact
// name; a missing node reads as the empty text, and unparsable values give the
// default. Texts are program text (UTF-8), trimmed at both ends.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/DateTime.h"
#include "xml/FormatSettings.h"

using TStringList = std::vector<std::string>;
using TTextChoices = std::vector<std::string_view>;
// Fixed point with four decimal places (value * 10000).
using TCurrencyValue = int64_t;

// The formats of the stored XML files, held by every reader and writer.
class TParserOrWriterBaseXML {
 public:
  TParserOrWriterBaseXML() : FFormatSettings(XmlFormatSettings()) {}
  virtual ~TParserOrWriterBaseXML() = default;
  const TFormatSettings& FormatSettings() const { return FFormatSettings; }
  TFormatSettings& FormatSettings() { return FFormatSettings; }

 protected:
  TFormatSettings FFormatSettings;
};

template <class Traits, class Base>
class TXmlTypedReader : public Base {
 public:
  using Node = typename Traits::Node;

  bool AttributeEquals(Node node, std::string_view name, std::string_view text) const;
  std::string AttributeText(Node node, std::string_view name) const;
  double AttributeFloat(Node node, std::string_view name, double def) const;
  int32_t AttributeInt(Node node, std::string_view name, int32_t def) const;
  // Throws std::out_of_range for a negative value.
  uint32_t AttributeCardinal(Node node, std::string_view name) const;
  bool AttributeBool(Node node, std::string_view name) const;

  std::string NodeText(Node node) const;
  double NodeFloat(Node node, double def) const;
  // The same as NodeFloat.
  double NodeFloatWith(Node node, double def) const;
  int32_t NodeInt(Node node, int32_t def) const;
  // "#" counts as "$"; without one the text is read as hexadecimal anyway.
  int32_t NodeHex(Node node) const;
  int64_t NodeInt64(Node node, int64_t def) const;
  // Throws std::out_of_range when the value does not fit in 32 bits unsigned.
  uint32_t NodeCardinal(Node node) const;
  bool NodeBool(Node node) const;
  bool NodeIn(Node node, const TTextChoices& texts) const;
  bool NodeInOr(Node node, const TTextChoices& texts, bool def) const;
  TDateTime NodeDateTime(Node node) const;
  TDateTime NodeDateTimeWith(Node node, const TFormatSettings& fs) const;
  TCurrencyValue NodeCurrency(Node node) const;
  // The text with every `separator` turned into a line break, as lines.
  void NodeLines(Node node, TStringList& lines, std::string_view separator) const;
  void ChildLines(Node node, std::string_view name, std::string_view separator, TStringList& lines) const;
  // Every child's text, or with `asPairs` "name=text", in order.
  void ChildrenInto(Node node, TStringList& list, bool asPairs) const;
  void ChildChildrenInto(Node node, std::string_view name, bool asPairs, TStringList& list) const;

  std::string ChildText(Node node, std::string_view name) const;
  double ChildFloat(Node node, std::string_view name, double def) const;
  double ChildFloatWith(Node node, std::string_view name, double def) const;
  int32_t ChildInt(Node node, std::string_view name, int32_t def) const;
  int64_t ChildInt64(Node node, std::string_view name, int64_t def) const;
  int32_t ChildHex(Node node, std::string_view name) const;
  uint32_t ChildCardinal(Node node, std::string_view name) const;
  bool ChildBool(Node node, std::string_view name) const;
  bool ChildIn(Node node, std::string_view name, const TTextChoices& texts) const;
  bool ChildInOr(Node node, std::string_view name, bool def, const TTextChoices& texts) const;
  TDateTime ChildDateTime(Node node, std::string_view name) const;
  TDateTime ChildDateTimeWith(Node node, std::string_view name, const TFormatSettings& fs) const;
  // The currency value rounded to a whole number (ties to even).
  int64_t ChildCurrency(Node node, std::string_view name) const;

 protected:
  // Trimmed text; `scratch` holds it when the node cannot lend a view.
  std::string_view TextView(Node node, std::string& scratch) const;
  std::string Value(std::string_view trimmed) const;
  bool FUtf8Values = false;
};
