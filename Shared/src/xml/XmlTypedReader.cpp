/*
 * Typed reads over a tree of nodes, for both a simple-XML traits type and the DOM traits. Each
 * Child* method looks up the named child with ChildOf and hands it to the matching Node* method.
 * The Node* method trims the node's text with TextView and converts it, falling back to a default
 * or zero when the node or its number is missing. The traits T give existence, text, names,
 * attributes and a walk over siblings. Text may live in a caller's scratch string, which must
 * outlive any view into it.
 */
#include "xml/XmlTypedReader.h"

#include <cmath>
#include <stdexcept>

#include "core/StrUtils.h"
#include "xml/ParserBaseSimpleXML.h"
#include "xml/XmlDom.h"
#include "xml/XmlText.h"

namespace {
// The named child of a node, or none when the node itself is missing.
template <class T>
typename T::Node ChildOf(typename T::Node node, std::string_view name) {
  return T::Exists(node) ? T::Child(node, name) : typename T::Node{};
}
}  // namespace

template <class T, class B>
std::string_view TXmlTypedReader<T, B>::TextView(Node node, std::string& scratch) const {
  // An absent node reads as empty text, so every typed read of it ends in its default.
  if (!T::Exists(node)) return {};
  // The view may point into scratch, so the caller keeps scratch alive as long as it uses the
  // result.
  return TrimView(T::Text(node, scratch));
}

template <class T, class B>
std::string TXmlTypedReader<T, B>::Value(std::string_view trimmed) const {
  // Only with FUtf8Values set is the text run through DecodeUtf8Value; either way the result is a
  // copy that no longer depends on scratch.
  return FUtf8Values ? DecodeUtf8Value(trimmed) : std::string(trimmed);
}

template <class T, class B>
bool TXmlTypedReader<T, B>::AttributeEquals(Node node, std::string_view name, std::string_view text) const {
  std::string scratch;
  std::string_view v;
  // A missing node or attribute compares as empty text, so asking for "" matches an absent
  // attribute.
  if (!T::Exists(node) || !T::Attribute(node, name, v, scratch)) v = {};
  return SameText(v, text);
}

template <class T, class B>
std::string TXmlTypedReader<T, B>::AttributeText(Node node, std::string_view name) const {
  std::string scratch;
  std::string_view v;
  if (!T::Exists(node) || !T::Attribute(node, name, v, scratch)) return {};
  return Value(v);
}

template <class T, class B>
double TXmlTypedReader<T, B>::AttributeFloat(Node node, std::string_view name, double def) const {
  // The text goes through Value first, so with FUtf8Values set the decoded form is parsed; missing
  // or unparsable text gives def.
  return TryStrToFloatFS(AttributeText(node, name), this->FFormatSettings).value_or(def);
}

template <class T, class B>
int32_t TXmlTypedReader<T, B>::AttributeInt(Node node, std::string_view name, int32_t def) const {
  // Attribute values are trimmed here, because AttributeText passes them on untrimmed.
  return StrToIntDef(TrimView(AttributeText(node, name)), def);
}

template <class T, class B>
uint32_t TXmlTypedReader<T, B>::AttributeCardinal(Node node, std::string_view name) const {
  // A missing or unparsable attribute reads as 0; a negative number throws instead of wrapping to
  // a large unsigned value.
  const int32_t v = AttributeInt(node, name, 0);
  if (v < 0) throw std::out_of_range("Range check error");
  return static_cast<uint32_t>(v);
}

template <class T, class B>
bool TXmlTypedReader<T, B>::AttributeBool(Node node, std::string_view name) const {
  return StrToBoolDef(TrimView(AttributeText(node, name)), false);
}

template <class T, class B>
std::string TXmlTypedReader<T, B>::NodeText(Node node) const {
  std::string scratch;
  return Value(TextView(node, scratch));
}

template <class T, class B>
double TXmlTypedReader<T, B>::NodeFloat(Node node, double def) const {
  std::string scratch;
  return TryStrToFloatFS(TextView(node, scratch), this->FFormatSettings).value_or(def);
}

template <class T, class B>
double TXmlTypedReader<T, B>::NodeFloatWith(Node node, double def) const {
  return NodeFloat(node, def);
}

template <class T, class B>
int32_t TXmlTypedReader<T, B>::NodeInt(Node node, int32_t def) const {
  std::string scratch;
  return StrToIntDef(TextView(node, scratch), def);
}

template <class T, class B>
int32_t TXmlTypedReader<T, B>::NodeHex(Node node) const {
  std::string scratch;
  std::string s(TextView(node, scratch));
  // Every '#' becomes '$', and a '$' is put in front when there is none, so "#FF", "$FF" and "FF"
  // all reach StrToIntDef as "$FF"; unparsable text gives 0.
  for (char& c : s)
    if (c == '#') c = '$';
  if (s.find('$') == std::string::npos) s.insert(0, 1, '$');
  return StrToIntDef(s, 0);
}

template <class T, class B>
int64_t TXmlTypedReader<T, B>::NodeInt64(Node node, int64_t def) const {
  std::string scratch;
  return StrToInt64Def(TextView(node, scratch), def);
}

template <class T, class B>
uint32_t TXmlTypedReader<T, B>::NodeCardinal(Node node) const {
  // The value is read as 64 bits so that numbers from 2^31 up to UINT32_MAX fit: "4000000000"
  // passes, while "-1" and "4294967296" throw.
  const int64_t v = NodeInt64(node, 0);
  if (v < 0 || v > int64_t(UINT32_MAX)) throw std::out_of_range("Range check error");
  return static_cast<uint32_t>(v);
}

template <class T, class B>
bool TXmlTypedReader<T, B>::NodeBool(Node node) const {
  std::string scratch;
  return StrToBoolDef(TextView(node, scratch), false);
}

template <class T, class B>
bool TXmlTypedReader<T, B>::NodeIn(Node node, const TTextChoices& texts) const {
  const std::string v = NodeText(node);
  for (std::string_view t : texts)
    if (v == t) return true;
  return false;
}

template <class T, class B>
bool TXmlTypedReader<T, B>::NodeInOr(Node node, const TTextChoices& texts, bool def) const {
  // A match is true whatever def is; def decides only when no text matches, including a missing
  // node.
  return NodeIn(node, texts) || def;
}

template <class T, class B>
TDateTime TXmlTypedReader<T, B>::NodeDateTime(Node node) const {
  return NodeDateTimeWith(node, this->FFormatSettings);
}

template <class T, class B>
TDateTime TXmlTypedReader<T, B>::NodeDateTimeWith(Node node, const TFormatSettings& fs) const {
  std::string scratch;
  // Missing or unparsable text gives 0.0, not an exception.
  return TryStrToDateTimeFS(TextView(node, scratch), fs).value_or(0.0);
}

template <class T, class B>
TCurrencyValue TXmlTypedReader<T, B>::NodeCurrency(Node node) const {
  // Scaling by 10000 keeps four decimal places: 12.345 becomes 123450. The 9.2e18 bound stays
  // below the int64 limit, so llround cannot overflow.
  const double v = NodeFloat(node, 0.0) * 10000.0;
  // Outside the fixed-point range the value is not a currency.
  if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) throw std::out_of_range("Range check error");
  return static_cast<TCurrencyValue>(std::llround(v));
}

template <class T, class B>
void TXmlTypedReader<T, B>::NodeLines(Node node, TStringList& lines, std::string_view separator) const {
  const std::string text = NodeText(node);
  // With a separator, each occurrence becomes CR LF before SplitLines splits the text: "a|b|" with
  // "|" becomes "a\r\nb\r\n".
  lines = SplitLines(separator.empty() ? text : ReplaceAll(text, separator, "\r\n"));
  // A trailing line break ends the last line; it adds no empty one.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
}

template <class T, class B>
void TXmlTypedReader<T, B>::ChildLines(Node node, std::string_view name, std::string_view separator,
                                       TStringList& lines) const {
  NodeLines(ChildOf<T>(node, name), lines, separator);
}

template <class T, class B>
void TXmlTypedReader<T, B>::ChildrenInto(Node node, TStringList& list, bool asPairs) const {
  // Clearing first means a missing node leaves an empty list, not the caller's old entries.
  list.clear();
  if (!T::Exists(node)) return;
  std::string scratch;
  for (Node c = T::FirstChild(node); T::Exists(c); c = T::Next(c)) {
    // scratch is reused on every pass, so the name is copied into a new string before the next
    // call can overwrite it; asPairs gives "name=text".
    if (asPairs) list.push_back(std::string(T::Name(c, scratch)) + "=" + NodeText(c));
    else list.push_back(NodeText(c));
  }
}

template <class T, class B>
void TXmlTypedReader<T, B>::ChildChildrenInto(Node node, std::string_view name, bool asPairs,
                                              TStringList& list) const {
  ChildrenInto(ChildOf<T>(node, name), list, asPairs);
}

template <class T, class B>
std::string TXmlTypedReader<T, B>::ChildText(Node node, std::string_view name) const {
  return NodeText(ChildOf<T>(node, name));
}
template <class T, class B>
double TXmlTypedReader<T, B>::ChildFloat(Node node, std::string_view name, double def) const {
  return NodeFloat(ChildOf<T>(node, name), def);
}
template <class T, class B>
double TXmlTypedReader<T, B>::ChildFloatWith(Node node, std::string_view name, double def) const {
  return NodeFloatWith(ChildOf<T>(node, name), def);
}
template <class T, class B>
int32_t TXmlTypedReader<T, B>::ChildInt(Node node, std::string_view name, int32_t def) const {
  return NodeInt(ChildOf<T>(node, name), def);
}
template <class T, class B>
int64_t TXmlTypedReader<T, B>::ChildInt64(Node node, std::string_view name, int64_t def) const {
  return NodeInt64(ChildOf<T>(node, name), def);
}
template <class T, class B>
int32_t TXmlTypedReader<T, B>::ChildHex(Node node, std::string_view name) const {
  return NodeHex(ChildOf<T>(node, name));
}
template <class T, class B>
uint32_t TXmlTypedReader<T, B>::ChildCardinal(Node node, std::string_view name) const {
  return NodeCardinal(ChildOf<T>(node, name));
}
template <class T, class B>
bool TXmlTypedReader<T, B>::ChildBool(Node node, std::string_view name) const {
  return NodeBool(ChildOf<T>(node, name));
}
template <class T, class B>
bool TXmlTypedReader<T, B>::ChildIn(Node node, std::string_view name, const TTextChoices& texts) const {
  return NodeIn(ChildOf<T>(node, name), texts);
}
template <class T, class B>
bool TXmlTypedReader<T, B>::ChildInOr(Node node, std::string_view name, bool def, const TTextChoices& texts) const {
  return NodeInOr(ChildOf<T>(node, name), texts, def);
}
template <class T, class B>
TDateTime TXmlTypedReader<T, B>::ChildDateTime(Node node, std::string_view name) const {
  return NodeDateTime(ChildOf<T>(node, name));
}
template <class T, class B>
TDateTime TXmlTypedReader<T, B>::ChildDateTimeWith(Node node, std::string_view name,
                                                   const TFormatSettings& fs) const {
  return NodeDateTimeWith(ChildOf<T>(node, name), fs);
}
template <class T, class B>
int64_t TXmlTypedReader<T, B>::ChildCurrency(Node node, std::string_view name) const {
  const TCurrencyValue v = NodeCurrency(ChildOf<T>(node, name));
  // Rounds the four-decimal value to whole units, half to even. 25000 gives whole 2 with rest
  // 5000, and 2 is even, so the result stays 2. 35000 gives 4. For -35000 the division truncates
  // to -3 with rest 5000, and since -3 is odd the result is -4. 12501 gives 1.
  int64_t whole = v / 10000;
  const int64_t rest = v % 10000 < 0 ? -(v % 10000) : v % 10000;
  if (rest > 5000 || (rest == 5000 && whole % 2 != 0)) whole += v < 0 ? -1 : 1;
  return whole;
}

// These explicit instantiations are the only place the template bodies are compiled; the DOM one
// is declared extern in XmlDom.h.
template class TXmlTypedReader<TSimpleXMLTraits, TParserOrWriterBaseSimpleXML>;
template class TXmlTypedReader<TXmlDomTraits, TParserOrWriterBaseXML>;
