#pragma once
// Text helpers shared by the XML readers and writers.
#include <string>
#include <string_view>

// The source bytes of a stored XML file as program text (UTF-8) with CR LF line
// ends. A byte-order mark decides the encoding (UTF-8, UTF-16 LE/BE). Otherwise
// every valid UTF-8 sequence is kept and every other byte is read as
// Windows-1252: the escaping writer puts out UTF-8, the plain writer and older
// files Windows-1252, some files both, and all of them must read back the same.
std::string NormalizeXmlSource(std::string_view data);
// The same into `out`, replacing its content and reusing its capacity.
void NormalizeXmlSourceInto(std::string& out, std::string_view data);

// Replaces the entities the writers produce (amp, apos, lt, gt, quot, the German
// letters Auml Ouml Uuml auml ouml uuml szlig, and numeric references) in one
// pass, so "&amp;lt;" becomes "&lt;". Unknown or cut-off entities stay as they are.
void AppendDecodedXmlEntities(std::string& out, std::string_view text);
std::string DecodeXmlEntities(std::string_view text);
// The same into `out`, which has room for text.size() bytes (decoding never
// lengthens a text); returns the decoded length.
size_t DecodeXmlEntitiesInto(char* out, std::string_view text);

// "&" "<" ">" and the double quote as entities.
std::string XmlEscape(std::string_view text);
void AppendXmlEscaped(std::string& out, std::string_view text);

// A value that older files hold as UTF-8 inside single-byte text: when `text`
// maps to Windows-1252 bytes without loss and those bytes are valid UTF-8, their
// decoded form; otherwise `text` unchanged.
std::string DecodeUtf8Value(std::string_view text);

// Whether `text` is one complete document: every element closed by its own
// name in order, nothing but blanks, comments and processing instructions
// around the one top element, comments, CDATA sections, declarations and
// quoted attribute values ended. A lone "&" in text is let through (older
// writers did not escape it). False with the first fault (in English, for
// logs) in `why`. Bytes are not decoded, so any single-byte or UTF-8 text is
// judged alike.
bool IsWellFormedXml(std::string_view text, std::string& why);
