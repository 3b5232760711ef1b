/*
 * Tests TEncryptStreamProxy, which stores a user name and password as typed fields and encrypts
 * that content with a key taken from the record-stream key table. The cipher stream is framed as a
 * 01 byte, a typed length and a closing zero byte. Cases cover the exact content bytes, round
 * trips, damaged frames that must throw while earlier values stay, the writer's own size limit,
 * and the private file it saves.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/FileUtils.h"
#include "crypt/EncryptStream.h"
#include "crypt/KryptHelper.h"
#include "crypt/TestData.h"

namespace fs = std::filesystem;

namespace {

TEST(RecordStream, PlainContentLayout) {
  TEncryptStreamProxy r;
  r.SetUserName("ä");
  r.SetPassword(std::string(256, 'p'));
  r.WriteFieldsToSelf();
  // ä is stored as the single byte E4 behind marker 06 and a one-byte length. The 256-byte
  // password needs marker 0C with a four-byte little-endian length, and a zero byte ends the list.
  const std::string expected = std::string("\x01\x06\x01\xE4\x0C\x00\x01\x00\x00", 9) + std::string(256, 'p') + '\0';
  EXPECT_EQ(Hex(r.Content()), Hex(expected));
}

TEST(RecordStream, FileFramingAndRoundTrip) {
  struct TCase {
    std::string user, password;
    std::string lengthField;  // type byte and value of N
  };
  // Type 02 carries a signed one-byte length and 03 a two-byte one, so 240 cannot use 02. N here
  // counts whole blocks: the initial one plus the padded content.
  const TCase cases[] = {
      {"u", "p", std::string("\x02\x20", 2)},                          // N = 32
      {"proxyuser", std::string(200, 'x'), std::string("\x03\xF0\x00", 3)},  // N = 240
      {"Jürgen", "Пароль€", std::string("\x02\x30", 2)},               // UTF-8 form kept, N = 48
      {"", "", std::string("\x02\x20", 2)},
  };
  for (const TCase& c : cases) {
    TEncryptStreamProxy w;
    w.SetUserName(c.user);
    w.SetPassword(c.password);
    std::string file;
    w.SaveTo(file);
    EXPECT_EQ(Hex(file.substr(0, 1 + c.lengthField.size())), Hex("\x01" + c.lengthField)) << c.user;
    EXPECT_EQ(file.back(), '\0');
    TEncryptStreamProxy r;
    r.LoadFrom(file);
    EXPECT_EQ(r.UserName(), c.user);
    EXPECT_EQ(r.Password(), c.password);
  }
}

TEST(RecordStream, KeyComesFromTheTableMinusThree) {
  TEncryptStreamProxy r;
  TKryptKey key{};
  r.GetKey(key);
  // Each key byte plus three, modulo 256, is the table byte.
  for (size_t i = 0; i < key.size(); ++i) EXPECT_EQ(uint8_t(key[i] + 3), kRecordStreamKeyTableDefault[i]);
  // The encrypted content is the plain content's cipher stream under that key.
  r.SetUserName("a");
  std::string file;
  r.SaveTo(file);
  // Skips 01, the two-byte length field and the final zero to leave the cipher stream.
  std::string inner = file.substr(3, file.size() - 4);
  TKryptHelperKey(key).Decrypt(inner);
  EXPECT_EQ(Hex(inner), Hex(std::string("\x01\x06\x01" "a" "\x06\x00\x00", 7)));
}

TEST(RecordStream, DamagedFramesAreRefusedAndValuesKept) {
  TEncryptStreamProxy w;
  w.SetUserName("benutzer");
  w.SetPassword("geheim");
  std::string good;
  w.SaveTo(good);
  std::string wrongEnd = good;
  wrongEnd.back() = 7;
  const std::string cases[] = {
      std::string(),
      good.substr(0, 1),
      good.substr(0, 2),
      good.substr(0, good.size() - 1),
      good.substr(0, 20),
      wrongEnd,
      std::string("\x00\x02\x20", 3) + good.substr(3),                 // no list start
      std::string("\x01\x07\x20", 3) + good.substr(3),                 // unknown integer type
      std::string("\x01\x02\xF0", 3) + good.substr(3),                 // negative length
      std::string("\x01\x02\x10", 3) + good.substr(3, 16) + '\0',      // one block: no cipher stream
      std::string("\x01\x02\x21", 3) + good.substr(3, 33) + '\0',      // not whole blocks
  };
  // Every damaged frame throws before the record changes, so the earlier user name stays.
  for (const std::string& bad : cases) {
    TEncryptStreamProxy r;
    r.SetUserName("alt");
    EXPECT_ANY_THROW(r.LoadFrom(bad)) << Hex(bad);
    EXPECT_EQ(r.UserName(), "alt");
  }
  // Two- and four-byte lengths, 8194 and 2147483647, that are larger than the bytes which follow
  // give this exact error.
  for (const char* huge : {"\x01\x03\x02\x20", "\x01\x04\xFF\xFF\xFF\x7F"}) {
    TEncryptStreamProxy r;
    try {
      r.LoadFrom(huge);
      FAIL();
    } catch (const EKryptError& e) {
      EXPECT_STREQ(e.what(), "TEncryptStreamProxy.ReadEncryptedFieldsFrom(): LengthEncrypted > Length(Buffer)");
    }
  }
  // Another key table: the file does not read, and nothing breaks.
  TKryptKey other = kRecordStreamKeyTableDefault;
  other[0] ^= 1;
  TKryptSettings::SetRecordStreamKeyTable(other);
  TEncryptStreamProxy r;
  EXPECT_ANY_THROW(r.LoadFrom(good));
  TKryptSettings::ResetToDefaults();
  r.LoadFrom(good);
  EXPECT_EQ(r.Password(), "geheim");
}

TEST(RecordStream, WriterRefusesWhatTheReaderWouldRefuse) {
  TEncryptStreamProxy w;
  // A 9000-byte password is refused and the output string is left empty.
  w.SetPassword(std::string(9000, 'x'));
  std::string file;
  EXPECT_THROW(w.SaveTo(file), EKryptError);
  EXPECT_TRUE(file.empty());
}

TEST(RecordStream, FileIsPrivate) {
  const fs::path dir = fs::temp_directory_path() / ("quovix_crypt_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "proxy.dat").string();
  TEncryptStreamProxy w;
  w.SetUserName("nutzer");
  w.SetPassword("kennwort");
  w.SaveToFile(path);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The file is saved with mode 0600 and without the password in clear.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadWholeFile(path).find("kennwort"), std::string::npos);
  TEncryptStreamProxy r;
  r.LoadFromFile(path);
  EXPECT_EQ(r.Password(), "kennwort");
  fs::remove_all(dir);
}

}  // namespace
