/*
 * Reads and writes the protected per-channel-day telecast files, and converts the text forms of
 * offsets and dates. Reading goes through TTypeManagerChannel: LoadFile, then Unprotect (decrypt
 * in place, inflate into the kept FPlain), then an optional well-formedness check, then a parse
 * into FDocument. BuildChannel follows, with TTeleCastsLoader calling BuildTeleCasting for each
 * sendung. Writing runs the other way: TTeleCastsSaver emits root, prgspalte, name and date, and
 * for each telecast it lets FInner write the fields at the same depth. WriteChannelFile then
 * compresses, encrypts and stores the result. The global pass phrase is shared under a mutex.
 */
#include "guidedata/TeleCastFiles.h"

#include <cstdint>
#include <mutex>

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "crypt/KryptUtils.h"
#include "crypt/StreamCompression.h"
#include "logging/Logging.h"
#include "xml/XmlText.h"

namespace {

// Largest protected channel file read; real ones are a few kilobytes.
constexpr size_t kMaxChannelFileSize = size_t(16) << 20;

// Guards gPassPhrase, which SetPassPhrase replaces while readers may be constructed on other
// threads.
std::mutex gPassPhraseLock;
std::string gPassPhrase;

// Reads at most maxDigits digits and advances pos past them. It fails only when no digit is found:
// "12345" with maxDigits 4 yields 1234 and leaves pos on the '5'.
bool ReadNumber(std::string_view s, size_t& pos, size_t maxDigits, int& out) {
  size_t n = 0;
  int v = 0;
  while (pos < s.size() && n < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
    v = v * 10 + (s[pos] - '0');
    ++pos;
    ++n;
  }
  out = v;
  return n > 0;
}

bool Expect(std::string_view s, size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

// TrimView, inlined: it runs for every element of every telecast.
std::string_view TrimmedText(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// A missing child reads as empty text, the same as an empty element.
std::string_view ValueOf(const TSimpleXMLNode* node) { return node ? TrimmedText(node->Text()) : std::string_view(); }

// UTF-8 of U+202A..U+202E and U+2066..U+2069.
bool IsBidiControlAt(std::string_view s, size_t i) {
  // Needs all three bytes of the sequence in range; a lone E2 near the end is kept.
  if (i + 2 >= s.size() || s[i] != '\xE2') return false;
  const auto b1 = static_cast<unsigned char>(s[i + 1]), b2 = static_cast<unsigned char>(s[i + 2]);
  return (b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9);
}

// Writes through the member pointer that matches the field's kind. "7+" as Offset gives 7.
// Non-numeric Minutes give 0. Yes is true for any non-empty text, and Flag only for an exact match
// with flagText.
void SetField(TTeleCasting& t, const TTeleCastingField& f, std::string_view value) {
  switch (f.kind) {
    case TTeleCastingFieldKind::Text:
    case TTeleCastingFieldKind::Redakt:
      // Built and moved in: cheaper than assign on the fresh member.
      t.*f.text = DataText(value);
      break;
    case TTeleCastingFieldKind::Date:
      t.*f.time = TeleCastDateFromText(value);
      break;
    case TTeleCastingFieldKind::DateTime:
      t.*f.time = TeleCastDateTimeFromText(value);
      break;
    case TTeleCastingFieldKind::Offset:
      t.*f.number = TeleCastOffsetFromText(value);
      break;
    case TTeleCastingFieldKind::Minutes:
      t.*f.number = TryStrToInt(value).value_or(0);
      break;
    case TTeleCastingFieldKind::Yes:
      t.*f.flag = !value.empty();
      break;
    case TTeleCastingFieldKind::Flag:
      t.*f.flag = value == f.flagText;
      break;
  }
}

void LogFailure(const std::string& text) { TLogging::LogCurrent(text, llError); }

}  // namespace

// ---- encodings

std::string DataText(std::string_view value) {
  // Over-long texts are cut to kMaxDataTextBytes. If the byte at the limit continues a UTF-8
  // sequence, the cut moves back to that sequence's lead byte, so no half character remains.
  if (value.size() > kMaxDataTextBytes) {
    size_t cut = kMaxDataTextBytes;
    // Back to the start of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
    TLogging::LogCurrent("TV-Daten: Text von " + std::to_string(value.size()) + " Bytes auf " + std::to_string(cut) +
                             " Bytes gekürzt",
                         llWarning);
    value = value.substr(0, cut);
  }
  // The common case: no byte that starts one of the controls.
  size_t at = value.find('\xE2');
  while (at != std::string_view::npos && !IsBidiControlAt(value, at)) at = value.find('\xE2', at + 1);
  // Returned unchanged when no control occurs, without building a second buffer.
  if (at == std::string_view::npos) return std::string(value);
  std::string out;
  out.reserve(value.size());
  size_t from = 0;
  // Copies the span before each control and skips its three bytes. at += 2 together with the find
  // from at + 1 resumes just after the control, so "a", control, "b" becomes "ab".
  for (; at != std::string_view::npos; at = value.find('\xE2', at + 1)) {
    if (!IsBidiControlAt(value, at)) continue;
    out.append(value.substr(from, at - from));
    from = at + 3;
    at += 2;
  }
  out.append(value.substr(from));
  return out;
}

// The sign follows the number: 5 gives "5+", and -5 gives "-5-". That reads back as -5 because
// every '-' is dropped before the number is read.
std::string TeleCastOffsetToText(int32_t value) {
  if (value > 0) return std::to_string(value) + "+";
  if (value < 0) return std::to_string(value) + "-";
  return "0";
}

// A text without '+' or '-' gives 0, so a bare "5" reads as 0. When both signs occur, '+' decides
// and only the '+' characters are removed.
int32_t TeleCastOffsetFromText(std::string_view text) {
  const bool plus = text.find('+') != std::string_view::npos;
  const bool minus = !plus && text.find('-') != std::string_view::npos;
  if (!plus && !minus) return 0;
  std::string rest;
  for (const char c : text)
    if (c != (plus ? '+' : '-')) rest += c;
  const auto v = TryStrToInt(Trim(rest));
  if (!v) return 0;
  if (plus) return *v;
  // Negating INT32_MIN does not fit in int32_t, so that case gives 0.
  return *v == INT32_MIN ? 0 : -*v;
}

std::string TeleCastDateTimeToText(TDateTime value) {
  const TTimeParts t = DecodeTime(value);
  const bool midnight = t.hour == 0 && t.minute == 0 && t.second == 0 && t.msec == 0;
  // A value at exact midnight is written as the date alone, which the reader below accepts as
  // well.
  return FormatDateTime(midnight ? "yyyy-mm-dd" : "yyyy-mm-dd hh:nn:ss", value);
}

// Accepts up to four year digits and up to two month and day digits. An optional time may follow
// after one or more spaces, as h:n or h:n:s. Trailing text, a missing part or an impossible value
// such as month 13 gives 0, the "not delivered" value.
TDateTime TeleCastDateTimeFromText(std::string_view text) {
  text = TrimView(text);
  size_t pos = 0;
  int y, m, d, h = 0, n = 0, s = 0;
  if (!ReadNumber(text, pos, 4, y) || !Expect(text, pos, '-') || !ReadNumber(text, pos, 2, m) ||
      !Expect(text, pos, '-') || !ReadNumber(text, pos, 2, d))
    return 0;
  if (pos < text.size()) {
    if (!Expect(text, pos, ' ')) return 0;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (!ReadNumber(text, pos, 2, h) || !Expect(text, pos, ':') || !ReadNumber(text, pos, 2, n)) return 0;
    if (pos < text.size() && (!Expect(text, pos, ':') || !ReadNumber(text, pos, 2, s))) return 0;
    if (pos != text.size()) return 0;
  }
  TDateTime date, time;
  if (!TryEncodeDate(y, m, d, date) || !TryEncodeTime(h, n, s, 0, time)) return 0;
  return date + time;
}

std::string TeleCastDateToText(TDateTime value) { return FormatDate(value); }

// Any text ParseDate cannot read gives 0.
TDateTime TeleCastDateFromText(std::string_view text) { return ParseDate(TrimView(text)).value_or(0); }

// ---- pass phrase

std::string TTVGuideFileSettings::PassPhrase() {
  std::lock_guard g(gPassPhraseLock);
  return gPassPhrase;
}

void TTVGuideFileSettings::SetPassPhrase(std::string_view passPhrase) {
  std::lock_guard g(gPassPhraseLock);
  // Stored trimmed, like every pass phrase the readers and ProtectChannelText use.
  gPassPhrase = Trim(passPhrase);
}

// ---- reading

std::unique_ptr<TTeleCasting> TTypeManagerTeleCasts::BuildTeleCasting(const TSimpleXMLNode* sendung) const {
  // Each field is identified by its position in Fields(), which doubles as a bit in seen. When two
  // sendung children name the same field, only the first one's value is used.
  auto t = std::make_unique<TTeleCasting>();
  const auto fields = TTeleCasting::Fields();
  static_assert(sizeof(uint64_t) * 8 >= 50, "one bit per field");
  uint64_t seen = 0;
  const TSimpleXMLNode* redakt = nullptr;
  // Redakt values directly in "sendung" count only without a "pps_redakt" block.
  const TSimpleXMLNode* direct[64] = {};
  for (const TSimpleXMLNode* child : sendung->Children()) {
    const std::string_view name = child->Name();
    if (name == "dar") {
      // Missing rolle or darname children give an empty role or name.
      t->Actors().Add(std::make_unique<TTeleCastingActor>(DataText(ValueOf(child->Children().Find("rolle"))),
                                                          DataText(ValueOf(child->Children().Find("darname")))));
      continue;
    }
    if (name == "pps_redakt") {
      // Only the first pps_redakt block is read; later ones are ignored.
      if (!redakt) redakt = child;
      continue;
    }
    const TTeleCastingField* f = TTeleCasting::FieldOf(name);
    if (!f) continue;
    const auto bit = static_cast<size_t>(f - fields.data());
    if (seen & (uint64_t(1) << bit)) continue;
    seen |= uint64_t(1) << bit;
    if (f->kind == TTeleCastingFieldKind::Redakt)
      direct[bit] = child;
    else
      SetField(*t, *f, ValueOf(child));
  }
  if (redakt) {
    uint64_t inBlock = 0;
    for (const TSimpleXMLNode* child : redakt->Children()) {
      const TTeleCastingField* f = TTeleCasting::FieldOf(child->Name());
      // Inside the block only Redakt fields count; any other field there is ignored.
      if (!f || f->kind != TTeleCastingFieldKind::Redakt) continue;
      const auto bit = static_cast<size_t>(f - fields.data());
      if (inBlock & (uint64_t(1) << bit)) continue;
      inBlock |= uint64_t(1) << bit;
      SetField(*t, *f, ValueOf(child));
    }
  } else {
    // Without a block, the held-back direct Redakt values are applied in Fields() order.
    for (size_t i = 0; i < fields.size(); ++i)
      if (direct[i]) SetField(*t, fields[i], ValueOf(direct[i]));
  }
  return t;
}

void TTeleCastsLoader::Load(const TSimpleXMLNode* element, TTeleCastingList& list) const {
  // Cleared first, so a null element leaves an empty list.
  list.Clear();
  if (!element) return;
  for (const TSimpleXMLNode* child : element->Children()) {
    if (child->Name() != "sendung") continue;
    // At kMaxTelecastsPerChannelDay entries the rest is logged once and not read.
    if (list.Count() >= kMaxTelecastsPerChannelDay) {
      TLogging::LogCurrent("TV-Daten: mehr als " + std::to_string(kMaxTelecastsPerChannelDay) +
                               " Sendungen an einem Sendertag; der Rest wird nicht gelesen",
                           llWarning);
      break;
    }
    // A telecast whose build throws is logged and skipped; the ones before and after it are kept.
    try {
      list.Add(BuildTeleCasting(child));
    } catch (const std::exception& e) {
      LogFailure("TTeleCastsLoader.Load: sendung skipped: " + std::string(e.what()));
    }
  }
}

// Captures the global pass phrase once; a later SetPassPhrase does not affect this reader until
// SetSource.
TTypeManagerChannel::TTypeManagerChannel(std::string forcedName)
    : TTypeManagerChannel(std::move(forcedName), TTVGuideFileSettings::PassPhrase()) {}

TTypeManagerChannel::TTypeManagerChannel(std::string forcedName, std::string passPhrase)
    : FForcedName(std::move(forcedName)), FPassPhrase(Trim(passPhrase)) {}

void TTypeManagerChannel::SetSource(std::string forcedName, std::string_view passPhrase) {
  FForcedName = std::move(forcedName);
  FPassPhrase = Trim(passPhrase);
}

std::unique_ptr<TChannel> TTypeManagerChannel::LoadFile(const std::string& path) {
  FLastError.clear();
  // An absent file returns nullptr with FLastError empty, which tells "no file" apart from a file
  // that fails to read.
  if (!FileExists(path)) return nullptr;
  std::string bytes;
  if (!TryReadWholeFile(path, bytes, kMaxChannelFileSize)) {
    FLastError = "cannot be read";
    LogFailure("TTypeManagerChannel.LoadFile: " + path + ": " + FLastError);
    return nullptr;
  }
  auto channel = LoadProtected(std::move(bytes));
  if (!channel) LogFailure("TTypeManagerChannel.LoadFile: " + path + ": " + FLastError);
  return channel;
}

// Decrypts in place and then inflates into FPlain, which is reused from file to file and so is
// cleared first. Any exception becomes FLastError, with its class name, and the method returns
// false.
bool TTypeManagerChannel::Unprotect(std::string& bytes) {
  FLastError.clear();
  try {
    // DecryptAndDecompress in two steps, so that the inflated text lands in a
    // buffer this reader keeps: a fresh one per file costs page faults.
    TKryptUtils::DecryptStreamWithHash(bytes, FPassPhrase);
    FPlain.clear();
    TStreamCompression::InflateTo(bytes, FPlain);
    return true;
  } catch (const std::exception& e) {
    FLastError = ExceptionClassName(e) + ": " + e.what();
    return false;
  }
}

bool TTypeManagerChannel::WholeDocument() {
  if (!FRequireWhole) return true;
  std::string why;
  // A UTF-16 byte order mark sends the text through NormalizeXmlSource before the check.
  const bool utf16 = FPlain.size() >= 2 && (FPlain.starts_with("\xFF\xFE") || FPlain.starts_with("\xFE\xFF"));
  if (IsWellFormedXml(utf16 ? NormalizeXmlSource(FPlain) : FPlain, why)) return true;
  FLastError = "document damaged: " + why;
  return false;
}

std::unique_ptr<TChannel> TTypeManagerChannel::LoadProtected(std::string bytes) {
  // FPlain is the inflated text that Unprotect leaves for the parse.
  if (!Unprotect(bytes) || !WholeDocument()) return nullptr;
  auto channel = LoadStream(FPlain);
  if (!channel && FLastError.empty()) FLastError = "no channel in the file";
  return channel;
}

// Decides whether a download would yield a channel, without building the channel's telecasts.
bool TTypeManagerChannel::CheckProtected(std::string_view bytes) {
  // A kept buffer, so checking many downloads allocates nothing per file.
  FScratch.assign(bytes);
  if (!Unprotect(FScratch) || !WholeDocument()) return false;
  // The reader finds a channel exactly when the text's first element holds
  // one; the rest of a tolerant parse cannot change that.
  bool found = false;
  try {
    found = FDocument.HasNestedElement(FPlain);
  } catch (const std::exception& e) {
    FLastError = ExceptionClassName(e) + ": " + e.what();
  }
  // FDocument is cleared on every path so the next check starts empty.
  FDocument.Clear();
  if (!found && FLastError.empty()) FLastError = "no channel in the file";
  return found;
}

const TSimpleXMLNode* TTypeManagerChannel::ParseChannelElement(std::string_view plain) {
  try {
    // Older files hold the header in UTF-8 and the telecasts in Windows-1252;
    // the mixed reading gets both right.
    FDocument.LoadFromStream(plain, true);
    const TSimpleXMLNode* root = FDocument.Root();
    // The root's first child is taken as the channel element whatever its name.
    return root ? FirstChild(root->Children()) : nullptr;
  } catch (const std::exception& e) {
    FLastError = ExceptionClassName(e) + ": " + e.what();
    return nullptr;
  }
}

std::unique_ptr<TChannel> TTypeManagerChannel::LoadStream(std::string_view plain) {
  FLastError.clear();
  const TSimpleXMLNode* prgspalte = ParseChannelElement(plain);
  auto channel = BuildChannel(prgspalte);
  // Cleared only after BuildChannel, which reads nodes owned by FDocument.
  FDocument.Clear();
  return channel;
}

std::unique_ptr<TChannel> TTypeManagerChannel::BuildChannel(const TSimpleXMLNode* prgspalte) const {
  if (!prgspalte) return nullptr;
  try {
    auto channel = std::make_unique<TChannel>();
    std::string name = FForcedName;
    // A forced name wins over the file's sendername. "unknown", which the writer puts in for an
    // empty name, is read back as no name.
    if (name.empty()) {
      name = DataText(ValueOf(prgspalte->Children().Find("sendername")));
      if (SameText(name, "unknown")) name.clear();
    }
    channel->SetName(name);
    channel->SetDateText(DataText(ValueOf(prgspalte->Children().Find("sendedatum"))));
    TTeleCastsLoader loader;
    loader.Load(prgspalte, channel->Telecasts());
    // Checked again because a forced name may itself be "unknown"; then no telecast gets it as its
    // sender.
    if (!name.empty() && !SameText(name, "unknown"))
      for (int i = 0; i < channel->Telecasts().Count(); ++i) channel->Telecasts().Items(i)->SetSender(name);
    return channel;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// ---- writing

TTypeManagerSaveTeleCasts::TTypeManagerSaveTeleCasts() { SetEscape(false); }

// Escaping is switched off for the writer in the constructor, so Value escapes the free texts
// itself. Element is used for generated numbers and dates, which need none.
void TTypeManagerSaveTeleCasts::Value(std::string_view tag, std::string_view value) {
  // Escaped although older writers did not: a "<" in a title must survive.
  Element(tag, XmlEscape(value));
}

// Writes the fields in Fields() order and leaves out empty texts, zero dates, zero minutes and
// false flags. The pps_redakt block opens at the first Redakt field.
void TTypeManagerSaveTeleCasts::WriteTeleCasting(const TTeleCasting& t) {
  bool redaktOpen = false;
  auto openRedakt = [&] {
    if (!redaktOpen) {
      OpenTag("pps_redakt");
      redaktOpen = true;
    }
  };
  for (const TTeleCastingField& f : TTeleCasting::Fields()) {
    switch (f.kind) {
      case TTeleCastingFieldKind::Text:
        if (f.tag == "sendername") {
          // The sender element takes the display name, not the stored text field.
          const std::string name = t.ChannelDisplayName();
          if (!name.empty()) Value(f.tag, name);
        } else if (!(t.*f.text).empty()) {
          Value(f.tag, t.*f.text);
        }
        break;
      case TTeleCastingFieldKind::Redakt:
        openRedakt();
        if (!(t.*f.text).empty()) Value(f.tag, t.*f.text);
        break;
      // 0 is "not delivered", not 30 December 1899.
      case TTeleCastingFieldKind::Date:
        if (t.*f.time != 0) Element(f.tag, TeleCastDateToText(t.*f.time));
        break;
      case TTeleCastingFieldKind::DateTime:
        if (t.*f.time != 0) Element(f.tag, TeleCastDateTimeToText(t.*f.time));
        break;
      case TTeleCastingFieldKind::Offset:
        // Written even when 0, as "0".
        Element(f.tag, TeleCastOffsetToText(t.*f.number));
        break;
      case TTeleCastingFieldKind::Minutes:
        if (t.*f.number != 0) IntElement(f.tag, t.*f.number);
        break;
      case TTeleCastingFieldKind::Yes:
        if (t.*f.flag) Element(f.tag, "j");
        break;
      case TTeleCastingFieldKind::Flag:
        if (t.*f.flag) Element(f.tag, f.flagText);
        break;
    }
  }
  // Ensures the block always exists and is closed. The reader therefore always takes the Redakt
  // values from the block.
  openRedakt();
  CloseTag("pps_redakt");
  for (int i = 0; i < t.Actors().Count(); ++i) {
    const TTeleCastingActor* a = t.Actors().Items(i);
    OpenTag("dar");
    if (!a->Name().empty()) Value("darname", a->Name());
    if (!a->Role().empty()) Value("rolle", a->Role());
    CloseTag("dar");
  }
}

void TTeleCastsSaver::SaveToStream(std::string& stream, const TTeleCastingList& telecasts, TDateTime date,
                                   std::string_view channelName) {
  Clear();
  SetDepth(0);
  OpenTag("root");
  OpenTag("prgspalte");
  Element("sendername", channelName.empty() ? std::string_view("unknown") : channelName);
  Element("sendedatum", TeleCastDateToText(date == 0 ? Now() : date));
  for (int i = 0; i < telecasts.Count(); ++i) {
    OpenTag("sendung");
    FInner.Clear();
    // FInner starts at this writer's depth so that its lines, added below, line up inside sendung.
    FInner.SetDepth(Depth());
    FInner.WriteTeleCasting(*telecasts.Items(i));
    AddLines(FInner.Lines());
    CloseTag("sendung");
  }
  CloseTag("prgspalte");
  CloseTag("root");
  stream += Text();
}

std::string TTeleCastsSaver::SaveToString(const TTeleCastingList& telecasts, TDateTime date,
                                          std::string_view channelName) {
  std::string out;
  SaveToStream(out, telecasts, date, channelName);
  return out;
}

void ProtectChannelText(std::string& text, std::string_view passPhrase) {
  // The pass phrase is trimmed here as the readers trim theirs, so a phrase with surrounding
  // spaces still opens the file.
  TKryptCompressionUtils::CompressAndEncrypt(text, Trim(passPhrase), 2);
}

void WriteChannelFile(const std::string& path, const TTeleCastingList& telecasts, TDateTime date,
                      std::string_view channelName, std::string_view passPhrase) {
  TTeleCastsSaver saver;
  std::string data = saver.SaveToString(telecasts, date, channelName);
  ProtectChannelText(data, passPhrase);
  // Missing folders are created, the file gets mode 0644 and no ".old" copy is kept.
  WriteFileAtomic(path, data, {.keepOld = false, .mode = 0644, .createFolders = true});
}
