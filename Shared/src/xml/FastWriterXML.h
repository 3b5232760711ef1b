#pragma once
// Line writers of the stored XML files: one element per line, two blanks per
// level, no declaration. With escaping on (the default) values are UTF-8 with
// "&" "<" ">" and the double quote as entities; with it off a value is written
// as it is in the system code page (Windows-1252). Readers load either form
// right with TSimpleXMLDocument::LoadFromStream, even mixed in one file.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/DateTime.h"
#include "xml/FormatSettings.h"
#include "xml/XmlTypedReader.h"

class TFastWriterBaseSimpleXML : public TParserOrWriterBaseXML {
 public:
  // The indent unit repeated depth + extra - 1 times.
  virtual std::string Indent(int extra) const;
  // The list's text, trimmed, with its line breaks turned into `separator`;
  // nothing for an empty list.
  virtual void ElementLines(std::string_view name, const TStringList& lines, std::string_view separator);
  // Removes the lines; the depth stays.
  virtual void Clear();

  void OpenTag(std::string_view name);
  void CloseTag(std::string_view name);
  // The empty-element form for an empty value.
  void Element(std::string_view name, std::string_view value);
  void IntElement(std::string_view name, int64_t value);
  void ElementUnless(std::string_view name, std::string_view value, std::string_view def);
  void IntElementUnless(std::string_view name, int64_t value, int64_t def);

  int Depth() const { return FDepth; }
  void SetDepth(int depth) { FDepth = depth < 0 ? 0 : depth; }
  bool Escape() const { return FEscape; }
  void SetEscape(bool on) { FEscape = on; }
  // The lines as file bytes.
  const TStringList& Lines() const { return FLines; }
  TStringList& Lines() { return FLines; }
  void AddLines(const TStringList& lines);
  // The file: every line followed by CR LF.
  std::string Text() const;

 protected:
  // A value as it goes into the file.
  std::string FileValue(std::string_view value) const;

  int FDepth = 0;
  std::string FIndentUnit = "  ";
  bool FEscape = true;
  TStringList FLines;
};

class TFastWriterBaseXML : public TFastWriterBaseSimpleXML {
 public:
  // "True"/"False" with words, "-1"/"0" without.
  void BoolElement(std::string_view name, bool value, bool asWords);
  void BoolElementUnless(std::string_view name, bool value, bool def, bool asWords);
  // Date, and the time unless it is midnight, with the writer's formats.
  void DateTimeElement(std::string_view name, TDateTime value);
  void DateTimeElementUnless(std::string_view name, TDateTime def, TDateTime value);
  void FloatElement(std::string_view name, double value);
  void FloatElementUnless(std::string_view name, double value, double def);
};
