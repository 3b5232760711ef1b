/*
 * Implements the self-encrypting record and its field codec. SaveTo writes the subclass's fields
 * between list markers into FContent, encrypts FContent in place and appends the length frame.
 * LoadFrom runs these steps in reverse, so FContent holds plain fields at one stage and cipher
 * bytes at another. Key copies and temporary texts are wiped with OPENSSL_cleanse after use.
 */
#include "crypt/EncryptStream.h"

#include <openssl/crypto.h>

#include <climits>

#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "crypt/KryptHelper.h"

namespace {

constexpr uint8_t kListBegin = 0x01;
constexpr uint8_t kListEnd = 0x00;
constexpr uint8_t kInt8 = 0x02;
constexpr uint8_t kInt16 = 0x03;
constexpr uint8_t kInt32 = 0x04;
constexpr uint8_t kString = 0x06;
constexpr uint8_t kLString = 0x0C;
constexpr uint8_t kUtf8String = 0x12;

void Cleanse(std::string& s) {
  if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
  s.clear();
}

bool FitsWin1252(std::string_view utf8) {
  size_t pos = 0;
  char32_t cp = 0;
  while (pos < utf8.size())
    if (!DecodeUtf8(utf8, pos, cp) || CodePointToWin1252(cp) < 0) return false;
  return true;
}

}  // namespace

// Picks the shortest form. Windows-1252 text of up to 255 bytes gets a one-byte length and longer
// text a four-byte one. Text with any character outside Windows-1252 always uses the UTF-8 type
// with a four-byte length.
void TRecordWriter::WriteString(std::string_view utf8) {
  // Characters outside Windows-1252 would turn into "?" and spoil a password.
  const bool asUtf8 = !FitsWin1252(utf8);
  std::string bytes = asUtf8 ? std::string(utf8) : Utf8ToWin1252(utf8);
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw EKryptError("Text too long for a record");
  if (!asUtf8 && bytes.size() <= 255) {
    FOut.push_back(static_cast<char>(kString));
    FOut.push_back(static_cast<char>(bytes.size()));
  } else {
    FOut.push_back(static_cast<char>(asUtf8 ? kUtf8String : kLString));
    AppendInt32LE(FOut, static_cast<int32_t>(bytes.size()));
  }
  FOut += bytes;
  // The converted copy is wiped because it may hold a password.
  Cleanse(bytes);
}

void TRecordReader::ReadListBegin() {
  if (FReader.ReadByte() != kListBegin) throw EStreamReadError();
}

void TRecordReader::ReadListEnd() {
  if (FReader.ReadByte() != kListEnd) throw EStreamReadError();
}

std::string TRecordReader::ReadString() {
  switch (FReader.ReadByte()) {
    // A one-byte length covers 0 to 255. For the long forms a negative int32 is refused by
    // ReadBytes.
    case kString: return Win1252ToUtf8(FReader.ReadBytes(FReader.ReadByte()));
    case kLString: return Win1252ToUtf8(FReader.ReadBytes(FReader.ReadInt32()));
    case kUtf8String: {
      const std::string_view bytes = FReader.ReadBytes(FReader.ReadInt32());
      if (!IsValidUtf8(bytes)) throw EStreamReadError();
      return std::string(bytes);
    }
    default: throw EStreamReadError();
  }
}

TEncryptStreamBase::~TEncryptStreamBase() { Cleanse(FContent); }

void TEncryptStreamBase::GetKey(TKryptKey& key) const {
  key = TKryptSettings::RecordStreamKeyTable();
  for (uint8_t& b : key) b = static_cast<uint8_t>(b - 3);
}

void TEncryptStreamBase::EncryptSelf() {
  TKryptKey key{};
  GetKey(key);
  TKryptHelperKey(key).Encrypt(FContent);
  // The derived key is wiped as soon as the content is encrypted.
  OPENSSL_cleanse(key.data(), key.size());
}

void TEncryptStreamBase::DecryptSelf() {
  TKryptKey key{};
  GetKey(key);
  TKryptHelperKey(key).Decrypt(FContent);
  OPENSSL_cleanse(key.data(), key.size());
}

void TEncryptStreamBase::WriteEncryptedTo(std::string& out) const {
  // Checked before anything is appended, so a too-long content leaves `out` untouched. The limit
  // is the same one the reader enforces.
  if (FContent.size() > kMaxEncryptedLength)
    throw EKryptError(std::string(ClassName()) + ".WriteEncryptedTo(): content too long");
  const auto n = static_cast<int32_t>(FContent.size());
  out.push_back(static_cast<char>(kListBegin));
  // Uses the shortest signed form: 100 bytes become 0x02 0x64, and 200 become 0x03 0xC8 0x00. The
  // reader sign-extends int8, so a one-byte length must stay at or below 127.
  if (n <= INT8_MAX) {
    out.push_back(static_cast<char>(kInt8));
    out.push_back(static_cast<char>(n));
  } else if (n <= INT16_MAX) {
    out.push_back(static_cast<char>(kInt16));
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>(n >> 8));
  } else {
    out.push_back(static_cast<char>(kInt32));
    AppendInt32LE(out, n);
  }
  out += FContent;
  out.push_back(static_cast<char>(kListEnd));
}

void TEncryptStreamBase::ReadEncryptedFieldsFrom(TByteReader& in) {
  if (in.ReadByte() != kListBegin) throw EStreamReadError();
  int64_t length = 0;
  switch (in.ReadByte()) {
    // Sign-extended as written, so a byte above 127 gives a negative length that ReadBytes
    // refuses.
    case kInt8: length = static_cast<int8_t>(in.ReadByte()); break;
    case kInt16: length = in.ReadInt16(); break;
    case kInt32: length = in.ReadInt32(); break;
    default: throw EStreamReadError();
  }
  if (length > static_cast<int64_t>(kMaxEncryptedLength))
    throw EKryptError(std::string(ClassName()) + ".ReadEncryptedFieldsFrom(): LengthEncrypted > Length(Buffer)");
  const std::string_view bytes = in.ReadBytes(length);  // refuses a negative length
  if (in.ReadByte() != kListEnd) throw EStreamReadError();
  // Assigned only after the end marker is read, so a frame that breaks earlier never reaches
  // FContent.
  FContent.assign(bytes);
}

void TEncryptStreamBase::ReadFieldsFromSelf() {
  TRecordReader reader(FContent);
  reader.ReadListBegin();
  ReadFields(reader);
  reader.ReadListEnd();
}

void TEncryptStreamBase::WriteFieldsToSelf() {
  // Wiped first because the writer appends to FContent.
  Cleanse(FContent);
  TRecordWriter writer(FContent);
  writer.WriteListBegin();
  WriteFields(writer);
  writer.WriteListEnd();
}

void TEncryptStreamBase::WriteFields(TRecordWriter&) {}

void TEncryptStreamBase::ReadFields(TRecordReader&) {}

void TEncryptStreamBase::SaveTo(std::string& out) {
  WriteFieldsToSelf();
  EncryptSelf();
  WriteEncryptedTo(out);
}

void TEncryptStreamBase::LoadFrom(std::string_view in) {
  TByteReader reader(in);
  ReadEncryptedFieldsFrom(reader);
  DecryptSelf();
  ReadFieldsFromSelf();
}

void TEncryptStreamBase::SaveToFile(const std::string& path) {
  std::string data;
  SaveTo(data);
  WriteFileAtomic(path, data, {.mode = 0600});
}

void TEncryptStreamBase::LoadFromFile(const std::string& path) {
  // A valid file is a few bytes more than the largest encrypted content.
  LoadFrom(ReadWholeFile(path, kMaxEncryptedLength + 16));
}

TEncryptStreamProxy::~TEncryptStreamProxy() {
  Cleanse(FUserName);
  Cleanse(FPassword);
}

void TEncryptStreamProxy::WriteFields(TRecordWriter& writer) {
  writer.WriteString(FUserName);
  writer.WriteString(FPassword);
}

void TEncryptStreamProxy::ReadFields(TRecordReader& reader) {
  // Both or neither: a broken record leaves the old values.
  std::string user = reader.ReadString();
  std::string password = reader.ReadString();
  // The swaps move the new texts in and the old ones into the locals, which are then wiped.
  FUserName.swap(user);
  FPassword.swap(password);
  Cleanse(user);
  Cleanse(password);
}
