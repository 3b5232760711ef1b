/*
 * Builds an XML file as a list of lines. OpenTag raises the depth and CloseTag lowers it, and each
 * line takes its indent from the depth when it is added, so calls must nest like the elements.
 * Values pass through FileValue, and the Unless variants skip a value equal to its default. Text
 * joins the lines with CR LF.
 */
#include "xml/FastWriterXML.h"

#include "core/CodePage.h"
#include "core/StrUtils.h"
#include "xml/XmlText.h"

// Example: after one OpenTag the depth is 1, so the tag itself gets 1 + 0 - 1 = 0 units and an
// Element inside it gets 1 + 1 - 1 = 1 unit, two blanks.
std::string TFastWriterBaseSimpleXML::Indent(int extra) const {
  const int n = FDepth + extra - 1;
  std::string out;
  if (n < 1) return out;
  out.reserve(FIndentUnit.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += FIndentUnit;
  return out;
}

std::string TFastWriterBaseSimpleXML::FileValue(std::string_view value) const {
  if (FEscape) return XmlEscape(value);
  return Utf8ToWin1252(value);
}

void TFastWriterBaseSimpleXML::OpenTag(std::string_view name) {
  // Raised before indenting, so the opening tag gets the same indent its CloseTag will use.
  ++FDepth;
  std::string line = Indent(0);
  line += '<';
  line += name;
  line += '>';
  FLines.push_back(std::move(line));
}

void TFastWriterBaseSimpleXML::CloseTag(std::string_view name) {
  std::string line = Indent(0);
  line += "</";
  line += name;
  line += '>';
  FLines.push_back(std::move(line));
  // Lowered only after the line is built, mirroring OpenTag. An unmatched CloseTag leaves the
  // depth at zero instead of making it negative.
  if (FDepth > 0) --FDepth;
}

void TFastWriterBaseSimpleXML::Element(std::string_view name, std::string_view value) {
  std::string line = Indent(1);
  line += '<';
  line += name;
  if (value.empty()) {
    line += "/>";
  } else {
    line += '>';
    // Only the value goes through FileValue; the name is written as given.
    line += FileValue(value);
    line += "</";
    line += name;
    line += '>';
  }
  FLines.push_back(std::move(line));
}

void TFastWriterBaseSimpleXML::IntElement(std::string_view name, int64_t value) {
  Element(name, std::to_string(value));
}

void TFastWriterBaseSimpleXML::ElementUnless(std::string_view name, std::string_view value, std::string_view def) {
  if (value != def) Element(name, value);
}

void TFastWriterBaseSimpleXML::IntElementUnless(std::string_view name, int64_t value, int64_t def) {
  if (value != def) IntElement(name, value);
}

void TFastWriterBaseSimpleXML::ElementLines(std::string_view name, const TStringList& lines,
                                            std::string_view separator) {
  if (lines.empty()) return;
  std::string text;
  for (const std::string& l : lines) {
    text += l;
    // Each line ends in CR LF before Trim, so after trimming only the breaks between lines are
    // left to become separators: {"a","b"} with " | " gives "a | b".
    text += "\r\n";
  }
  Element(name, ReplaceAll(Trim(text), "\r\n", separator));
}

void TFastWriterBaseSimpleXML::Clear() { FLines.clear(); }

void TFastWriterBaseSimpleXML::AddLines(const TStringList& lines) {
  // Copied as they are, with no indent, no escaping and no change of depth.
  FLines.insert(FLines.end(), lines.begin(), lines.end());
}

std::string TFastWriterBaseSimpleXML::Text() const {
  size_t size = 0;
  // Two bytes per line for the CR LF, so the reserve is exact.
  for (const std::string& l : FLines) size += l.size() + 2;
  std::string out;
  out.reserve(size);
  for (const std::string& l : FLines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

void TFastWriterBaseXML::BoolElement(std::string_view name, bool value, bool asWords) {
  Element(name, asWords ? (value ? "True" : "False") : (value ? "-1" : "0"));
}

void TFastWriterBaseXML::BoolElementUnless(std::string_view name, bool value, bool def, bool asWords) {
  if (value != def) BoolElement(name, value, asWords);
}

void TFastWriterBaseXML::DateTimeElement(std::string_view name, TDateTime value) {
  Element(name, DateTimeToStrFS(value, FFormatSettings));
}

// The default comes before the value here, unlike in the other Unless methods. Both are compared
// as formatted text, so values that format alike count as the default.
void TFastWriterBaseXML::DateTimeElementUnless(std::string_view name, TDateTime def, TDateTime value) {
  const std::string text = DateTimeToStrFS(value, FFormatSettings);
  if (text != DateTimeToStrFS(def, FFormatSettings)) Element(name, text);
}

void TFastWriterBaseXML::FloatElement(std::string_view name, double value) {
  Element(name, FloatToStrFS(value, FFormatSettings));
}

void TFastWriterBaseXML::FloatElementUnless(std::string_view name, double value, double def) {
  // Compared after formatting to 15 significant digits, so a value that differs from the default
  // only beyond those digits is not written.
  const std::string text = FloatToStrFS(value, FFormatSettings);
  if (text != FloatToStrFS(def, FFormatSettings)) Element(name, text);
}
