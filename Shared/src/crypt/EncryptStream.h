#pragma once
// A small record that encrypts itself, for credential files such as "proxy.dat".
//
// Plain content (the record's fields as a list):
//   0x01                        list start
//   per text field, one of:
//     0x06 len:uint8  bytes     Windows-1252 text of at most 255 bytes
//     0x0C len:int32  bytes     longer Windows-1252 text
//     0x12 len:int32  bytes     UTF-8 text (written only when Windows-1252 cannot hold it)
//   0x00                        list end
// File:
//   0x01                        list start
//   N as the shortest signed little-endian integer: 0x02 int8, 0x03 int16 or 0x04 int32
//   N bytes                     the cipher stream (see KryptHelper.h) of the plain content
//                               under the record key; N is at most 8193
//   0x00                        list end
// All int32 are little-endian. The record key is the stored table (a setting) with
// 3 taken from each byte. Files are written with mode 0600; their content is never logged.
#include <cstddef>
#include <string>
#include <string_view>

#include "crypt/ByteReader.h"
#include "crypt/KryptErrors.h"
#include "crypt/KryptSettings.h"

class TRecordWriter {
 public:
  explicit TRecordWriter(std::string& out) : FOut(out) {}
  void WriteListBegin() { FOut.push_back('\x01'); }
  void WriteListEnd() { FOut.push_back('\x00'); }
  void WriteString(std::string_view utf8);

 private:
  std::string& FOut;
};

// Throws EStreamReadError on a missing marker, an unknown type or a short buffer.
class TRecordReader {
 public:
  explicit TRecordReader(std::string_view in) : FReader(in) {}
  void ReadListBegin();
  void ReadListEnd();
  std::string ReadString();  // UTF-8

 private:
  TByteReader FReader;
};

class TEncryptStreamBase {
 public:
  // The largest encrypted content a file may declare.
  static constexpr size_t kMaxEncryptedLength = 8193;

  TEncryptStreamBase() = default;
  virtual ~TEncryptStreamBase();
  TEncryptStreamBase(const TEncryptStreamBase&) = delete;
  TEncryptStreamBase& operator=(const TEncryptStreamBase&) = delete;

  virtual void GetKey(TKryptKey& key) const;
  virtual void EncryptSelf();
  // ECipherError "Invalid file format" when the content is no cipher stream.
  virtual void DecryptSelf();
  // Appends the file framing around the (already encrypted) own content.
  virtual void WriteEncryptedTo(std::string& out) const;
  // Throws EKryptError "<class>.ReadEncryptedFieldsFrom(): LengthEncrypted >
  // Length(Buffer)" for a declared length above 8193, EStreamReadError for a
  // broken frame; the own content is unchanged then.
  virtual void ReadEncryptedFieldsFrom(TByteReader& in);
  virtual void ReadFieldsFromSelf();
  virtual void WriteFieldsToSelf();
  virtual void WriteFields(TRecordWriter& writer);
  virtual void ReadFields(TRecordReader& reader);
  virtual const char* ClassName() const { return "TEncryptStreamBase"; }

  // Throws EKryptError when the fields are too long for a file the reader accepts.
  void SaveTo(std::string& out);
  void LoadFrom(std::string_view in);
  // Written atomically with mode 0600.
  void SaveToFile(const std::string& path);
  void LoadFromFile(const std::string& path);

  const std::string& Content() const { return FContent; }

 protected:
  std::string FContent;
};

class TEncryptStreamProxy : public TEncryptStreamBase {
 public:
  ~TEncryptStreamProxy() override;
  const std::string& UserName() const { return FUserName; }
  const std::string& Password() const { return FPassword; }
  void SetUserName(std::string_view value) { FUserName = value; }
  void SetPassword(std::string_view value) { FPassword = value; }

  void WriteFields(TRecordWriter& writer) override;
  void ReadFields(TRecordReader& reader) override;
  const char* ClassName() const override { return "TEncryptStreamProxy"; }

 private:
  std::string FUserName;
  std::string FPassword;
};
