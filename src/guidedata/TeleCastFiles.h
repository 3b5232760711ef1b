#pragma once
// Channel files: one protected XML file per channel and day.
//
// On disk: the text below, zlib-compressed, then the MD5 digest of the
// compressed bytes in front, the whole AES-256-CBC encrypted under the TVGUIDE
// pass phrase (TKryptCompressionUtils). The text has CR LF line ends and no
// declaration:
//   <root>
//     <prgspalte>
//       <sendername>ARD</sendername>          UTF-8, escaped; "unknown" when none
//       <sendedatum>03.12.2026</sendedatum>   UTF-8, escaped
//       <sendung>
//         <aid>...</aid> ...                  Windows-1252, escaped, in field table order
//         <pps_redakt>                        always present, maybe empty
//           <tipp>...</tipp> ...
//         </pps_redakt>
//         <dar>                               one per actor
//           <darname>...</darname>
//           <rolle>...</rolle>
//         </dar>
//       </sendung>
//     </prgspalte>
//   </root>
// The writers are used by the guide (favourites result files) and by the data
// server tool, so both sides produce the same bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/DateTime.h"
#include "guidedata/Channel.h"
#include "guidedata/TeleCasting.h"
#include "xml/FastWriterXML.h"
#include "xml/ParserBaseSimpleXML.h"
#include "xml/SimpleXML.h"

// Value encodings of the telecast elements.
// Offsets: "60+" for 60, "-60-" for -60, "0" for 0. Reading: with a "+" every
// "+" is removed and the rest parsed; else with a "-" every "-" is removed and
// the rest parsed and negated; otherwise (bare digits too) 0.
std::string TeleCastOffsetToText(int32_t value);
int32_t TeleCastOffsetFromText(std::string_view text);
// "YYYY-MM-DD HH:NN:SS", the date alone at midnight; unparsable reads as 0.
std::string TeleCastDateTimeToText(TDateTime value);
TDateTime TeleCastDateTimeFromText(std::string_view text);
// "dd.mm.yyyy"; unparsable reads as 0.
std::string TeleCastDateToText(TDateTime value);
TDateTime TeleCastDateFromText(std::string_view text);

// Bounds no real listing reaches: a longer text is cut (at a character
// boundary) and a longer channel day ends there, both logged, so an oversized
// file is read in part instead of being refused or freezing the windows.
inline constexpr size_t kMaxDataTextBytes = size_t(64) << 10;
inline constexpr int kMaxTelecastsPerChannelDay = 5000;
// A text value of a channel file as the program keeps it: cut to
// kMaxDataTextBytes, and without the Unicode bidirectional controls (U+202A to
// U+202E, U+2066 to U+2069), which would make a text display as another.
std::string DataText(std::string_view value);

// The TVGUIDE pass phrase of the service configuration, set once when the
// configuration is loaded (trimmed). Safe from any thread; never logged.
class TTVGuideFileSettings {
 public:
  static std::string PassPhrase();
  static void SetPassPhrase(std::string_view passPhrase);
};

// Builds telecasts from "sendung" elements.
class TTypeManagerTeleCasts : public TParserBaseSimpleXML {
 public:
  // Unparsable dates and numbers give 0.
  std::unique_ptr<TTeleCasting> BuildTeleCasting(const TSimpleXMLNode* sendung) const;
};

class TTeleCastsLoader : public TTypeManagerTeleCasts {
 public:
  // Clears the list, then one telecast per "sendung" child; one that cannot be
  // built is skipped and the rest still load.
  void Load(const TSimpleXMLNode* element, TTeleCastingList& list) const;
};

class TTypeManagerChannel : public TParserBaseSimpleXML {
 public:
  // An empty forced name keeps the file's "sendername". The pass phrase is
  // taken once here (TTVGuideFileSettings when none is given); its key is
  // cached by the cipher layer, so a reader may load any number of files.
  explicit TTypeManagerChannel(std::string forcedName = {});
  TTypeManagerChannel(std::string forcedName, std::string passPhrase);
  // For the next files: a reader that goes on keeps its buffers.
  void SetSource(std::string forcedName, std::string_view passPhrase);

  // None for a missing, damaged or wrongly keyed file; never throws. The reason
  // of a failure is logged and kept in LastError.
  std::unique_ptr<TChannel> LoadFile(const std::string& path);
  // The protected bytes of a file.
  std::unique_ptr<TChannel> LoadProtected(std::string bytes);
  // True when LoadProtected would give a channel: the same decryption, digest
  // and inflation, and as much of the parse as decides it, without building
  // the telecasts (a download that is only stored). `bytes` is left as it is; the reason of a failure is in
  // LastError.
  bool CheckProtected(std::string_view bytes);
  // Plain XML text. None when it has no "prgspalte".
  std::unique_ptr<TChannel> LoadStream(std::string_view plain);
  // From the "prgspalte" element; none for no element.
  std::unique_ptr<TChannel> BuildChannel(const TSimpleXMLNode* prgspalte) const;

  const std::string& LastError() const { return FLastError; }
  // A download is taken only whole: with this on, LoadProtected and
  // CheckProtected fail a text that is not a complete document (cut off, or
  // bytes that only look like tags here and there), which the tolerant parse
  // would read in part.
  void SetRequireWholeDocument(bool on) { FRequireWhole = on; }

 private:
  // With FRequireWhole: false, FLastError set, unless FPlain is a whole document.
  bool WholeDocument();
  // Decrypts, checks and inflates `bytes` (changed) into FPlain; false with
  // FLastError set when any step fails.
  bool Unprotect(std::string& bytes);
  // Parses `plain` into FDocument and gives its channel element, or none
  // (FLastError set when parsing threw). The caller clears FDocument.
  const TSimpleXMLNode* ParseChannelElement(std::string_view plain);

  std::string FForcedName;
  std::string FPassPhrase;
  std::string FLastError;
  std::string FPlain;
  std::string FScratch;
  TSimpleXMLDocument FDocument;
  bool FRequireWhole = false;
};

// Writes the elements of one telecast, values escaped, in Windows-1252.
class TTypeManagerSaveTeleCasts : public TFastWriterBaseSimpleXML {
 public:
  TTypeManagerSaveTeleCasts();
  void WriteTeleCasting(const TTeleCasting& telecast);

 private:
  void Value(std::string_view tag, std::string_view value);
};

class TTeleCastsSaver : public TFastWriterBaseSimpleXML {
 public:
  // Appends the plain text to `stream`. A date of 0 writes today's date; an
  // empty channel name writes "unknown".
  void SaveToStream(std::string& stream, const TTeleCastingList& telecasts, TDateTime date,
                    std::string_view channelName);
  std::string SaveToString(const TTeleCastingList& telecasts, TDateTime date, std::string_view channelName);

 private:
  TTypeManagerSaveTeleCasts FInner;
};

// Compresses (zlib default level) and encrypts a plain channel text in place.
// Throws EKryptError for an empty pass phrase.
void ProtectChannelText(std::string& text, std::string_view passPhrase);
// Writes a protected channel file atomically, creating its folder. Throws
// EKryptError or EFileError; an old file stays as it was then.
void WriteChannelFile(const std::string& path, const TTeleCastingList& telecasts, TDateTime date,
                      std::string_view channelName, std::string_view passPhrase);
