/*
 * Tests the passphrase cipher stream, the hash scheme that places a 16-byte digest before the
 * data, and compression plus encryption with level codes and a size cap. It also covers the
 * process-wide settings and concurrent use. A cipher stream starts with a fresh initial block
 * unless a TScopedIVSource fixes it for its own thread, and its key comes from the passphrase's
 * Windows-1252 bytes. The hash scheme encrypts digest and data together, so a wrong passphrase
 * shows up as a digest error.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "crypt/Hashing.h"
#include "crypt/KryptHelper.h"
#include "crypt/KryptSettings.h"
#include "crypt/KryptUtils.h"
#include "crypt/TestData.h"

namespace {

const std::string kPass = "Prüfung€";

TEST(CipherStream, SizeAndRoundTrip) {
  const TKryptHelperPassPhrase helper(kPass);
  for (size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 100u, 4101u}) {
    std::string plain(n, '\0');
    for (size_t i = 0; i < n; ++i) plain[i] = static_cast<char>(i * 7 + 3);
    std::string s = plain;
    helper.Encrypt(s);
    // Initial block plus n/16 + 1 data blocks: 15 bytes give 32, 16 and 17 give 48, and 4101 gives
    // 4128.
    EXPECT_EQ(s.size(), 16 * (n / 16 + 2)) << n;
    helper.Decrypt(s);
    EXPECT_EQ(s, plain) << n;
  }
}

TEST(CipherStream, InitialBlockIsFreshEachTime) {
  const TKryptHelperPassPhrase helper(kPass);
  std::string a = "gleich", b = "gleich";
  helper.Encrypt(a);
  helper.Encrypt(b);
  // A random initial block makes equal plaintexts encrypt differently.
  EXPECT_NE(a.substr(0, 16), b.substr(0, 16));
  EXPECT_NE(a, b);
}

TEST(CipherStream, ScopedIVSourceIsReproducibleAndOnlyForItsThread) {
  const TKryptHelperPassPhrase helper(kPass);
  std::string a = "gleich", b = "gleich", other;
  {
    // Within this scope, and only on this thread, every initial block is filled with 0x5A.
    TScopedIVSource fixed([](unsigned char* iv, size_t n) { std::fill(iv, iv + n, 0x5A); });
    helper.Encrypt(a);
    helper.Encrypt(b);
    // A thread started inside the scope still gets a random block.
    std::thread([&] {
      other = "gleich";
      helper.Encrypt(other);
    }).join();
  }
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.substr(0, 16), std::string(16, '\x5A'));
  EXPECT_NE(other.substr(0, 16), std::string(16, '\x5A'));
  std::string c = "gleich";
  helper.Encrypt(c);  // the random source is back
  EXPECT_NE(c.substr(0, 16), std::string(16, '\x5A'));
  // A stream made with the fixed block decrypts normally.
  helper.Decrypt(a);
  EXPECT_EQ(a, "gleich");
}

TEST(CipherStream, KeyIsSha256OfWindows1252Bytes) {
  const TKryptKey key = PassPhraseKey(kPass);
  // The expected key is fixed, so this catches any change in how the passphrase is converted or
  // hashed.
  EXPECT_EQ(HexOf(key.data(), key.size()), "8d3d63aa9b2785c05df2b19b723ed22904b352631d49c3b19eb4f5d27239e98c");
  EXPECT_EQ(TKryptHelperPassPhrase(kPass).Key(), key);
}

TEST(CipherStream, EmptyPassPhraseIsRefusedAndNothingChanges) {
  try {
    TKryptHelperPassPhrase helper("");
    FAIL();
  } catch (const EKryptError& e) {
    EXPECT_STREQ(e.what(), "TKryptHelperPassPhrase.Create: Passphrase is empty");
  }
  // Failed calls with an empty passphrase leave the data untouched.
  std::string s = "Inhalt";
  EXPECT_THROW(TKryptCompressionUtils::CompressAndEncrypt(s, "", 1), EKryptError);
  EXPECT_THROW(TKryptUtils::EncryptStreamWithHash(s, ""), EKryptError);
  EXPECT_EQ(s, "Inhalt");
}

TEST(CipherStream, RawKeyRoundTrip) {
  TKryptKey key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i);
  std::string s = "Benutzer";
  TKryptUtils::EncryptStreamWithKey(s, key);
  // 8 bytes give the initial block plus one data block.
  EXPECT_EQ(s.size(), 32u);
  TKryptUtils::DecryptStreamWithKey(s, key);
  EXPECT_EQ(s, "Benutzer");
}

TEST(HashScheme, RoundTripAndLayout) {
  const std::string data = SampleXml(3);
  std::string s = data;
  TKryptUtils::EncryptStreamWithHash(s, kPass);
  // Same size rule as the cipher stream, with 16 digest bytes added in front.
  EXPECT_EQ(s.size(), 16 * ((data.size() + 16) / 16 + 2));
  std::string plain = s;
  TKryptHelperPassPhrase(kPass).Decrypt(plain);  // the digest comes first
  const TDigest d = THashing::DigestOf(data);
  EXPECT_EQ(plain.substr(0, 16), std::string(reinterpret_cast<const char*>(d.data()), 16));
  TKryptUtils::DecryptStreamWithHash(s, kPass);
  EXPECT_EQ(s, data);
}

TEST(HashScheme, WrongPassPhraseIsWrongHash) {
  // Enough phrases that both a count byte above 15 and a plain digest mismatch occur.
  const std::string data = SampleXml(2);
  std::string enc = data;
  TKryptCompressionUtils::CompressAndEncrypt(enc, kPass, 2);
  // 40 wrong phrases, each run through both paths, must all give the hash error and never a format
  // or zlib error.
  for (int i = 0; i < 40; ++i) {
    for (bool withInflate : {false, true}) {
      std::string s = enc;
      try {
        if (withInflate)
          TKryptCompressionUtils::DecryptAndDecompress(s, "falsch" + std::to_string(i));
        else
          TKryptUtils::DecryptStreamWithHash(s, "falsch" + std::to_string(i));
        FAIL() << i;
      } catch (const EKryptHashError& e) {
        EXPECT_STREQ(e.what(), "TKryptUtils.DecryptStreamWithHash: Wrong Hash");
      }
    }
  }
}

TEST(HashScheme, DigestOfKnownText) {
  const TDigest d = THashing::DigestOf("abc");
  // A fixed digest of abc pins the hash function.
  EXPECT_EQ(HexOf(d.data(), d.size()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(CompressAndEncrypt, LevelCodes) {
  // The zlib header's second byte names the level class: 01 fastest, 9C default, DA best.
  struct TCase {
    int code;
    const char* header;
  };
  // Code 0 is fastest, 1 best and 2 default; unknown codes such as 7 and -1 fall back to default.
  for (const TCase& c : {TCase{0, "7801"}, TCase{1, "78da"}, TCase{2, "789c"}, TCase{7, "789c"}, TCase{-1, "789c"}}) {
    std::string s = SampleXml(20);
    TKryptCompressionUtils::CompressAndEncrypt(s, kPass, c.code);
    std::string compressed = s;
    // Decrypting without inflate exposes the zlib header.
    TKryptUtils::DecryptStreamWithHash(compressed, kPass);
    EXPECT_EQ(Hex(compressed.substr(0, 2)), c.header) << c.code;
    TKryptCompressionUtils::DecryptAndDecompress(s, kPass);
    EXPECT_EQ(s, SampleXml(20));
  }
}

// The cap is inclusive: exactly 100000 bytes pass, and one less throws.
TEST(CompressAndEncrypt, DecompressedSizeCap) {
  const std::string data(100000, 'x');
  std::string s = data;
  TKryptCompressionUtils::CompressAndEncrypt(s, kPass, 1);
  std::string atCap = s;
  TKryptCompressionUtils::DecryptAndDecompress(atCap, kPass, data.size());
  EXPECT_EQ(atCap, data);
  EXPECT_THROW(TKryptCompressionUtils::DecryptAndDecompress(s, kPass, data.size() - 1), EZlibError);
}

// The passphrases and key table are process-wide and settable. ResetToDefaults must run before the
// test ends so other tests see the defaults.
TEST(KryptSettings, DefaultsAndOverrides) {
  EXPECT_EQ(TKryptSettings::ServiceConfigPassPhrase(), "{9B3F27D0-C815-4E2A-A6D1-5F0E92B7C834}");
  EXPECT_EQ(TKryptSettings::ChannelListPassPhrase(), "{7C2B9E14-3A0D-4B6C-9E27-B84D1C60A9F3}");
  EXPECT_EQ(TKryptSettings::RecordStreamKeyTable(), kRecordStreamKeyTableDefault);
  TKryptSettings::SetChannelListPassPhrase("anders");
  TKryptSettings::SetRecordStreamKeyTable(TKryptKey{});
  EXPECT_EQ(TKryptSettings::ChannelListPassPhrase(), "anders");
  EXPECT_EQ(TKryptSettings::RecordStreamKeyTable(), TKryptKey{});
  TKryptSettings::ResetToDefaults();
  EXPECT_EQ(TKryptSettings::ChannelListPassPhrase(), kChannelListPassPhraseDefault);
  EXPECT_EQ(TKryptSettings::RecordStreamKeyTable(), kRecordStreamKeyTableDefault);
}

}  // namespace

namespace {

// Four threads do 25 round trips each over six shared passphrases, and all 100 must come back
// intact.
TEST(CompressAndEncrypt, ThreadsShareNothingButTheKeyCache) {
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &good] {
      for (int i = 0; i < 25; ++i) {
        const std::string pass = "Kanal-" + std::to_string((t + i) % 6);
        std::string s = SampleXml(t + i);
        TKryptCompressionUtils::CompressAndEncrypt(s, pass, i % 3);
        TKryptCompressionUtils::DecryptAndDecompress(s, pass);
        if (s == SampleXml(t + i)) ++good;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(good, 100);
}

}  // namespace
