// Damaged protected files: each must end in its clear error, never a crash,
// a read past the buffer or a large allocation.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "crypt/Hashing.h"
#include "crypt/KryptHelper.h"
#include "crypt/KryptUtils.h"
#include "crypt/TestData.h"

namespace {

const std::string kPass = "{7C2B9E14-3A0D-4B6C-9E27-B84D1C60A9F3}";

// Which exception each damage case must end in.
enum class TExpect { WrongHash, Cipher, Read };

struct TDamage {
  std::string label;
  std::function<std::string(const std::string&)> damage;
  TExpect expect;
};

// Returns a copy with the byte at index at XORed with 0x40.
std::string Flip(std::string s, size_t at) {
  s[at] = static_cast<char>(s[at] ^ 0x40);
  return s;
}

// A valid cipher stream of the hash scheme whose last block carries `count`.
std::string WithCount(const std::string& compressed, uint8_t count) {
  const TDigest d = THashing::DigestOf(compressed);
  std::string plain(reinterpret_cast<const char*>(d.data()), 16);
  plain += compressed;
  // Pads digest plus data with zeros to whole blocks, so 16 digest bytes and 21 data bytes give
  // 48.
  plain.resize((plain.size() + 15) / 16 * 16, '\0');
  std::string last(16, '\0');
  last[15] = static_cast<char>(count);
  // Encrypting whole blocks plus the crafted block, then dropping the writer's own
  // last block, leaves the crafted one last.
  std::string s = EncryptCipherStream(PassPhraseKey(kPass), plain, last);
  s.resize(s.size() - 16);
  return s;
}

TEST(DamagedFiles, AlwaysTheClearError) {
  std::string compressed = SampleXml(30);
  TStreamCompression::Compress(compressed, TCompressionLevel::clMax);
  std::string good = SampleXml(30);
  TKryptCompressionUtils::CompressAndEncrypt(good, kPass, 1);
  const size_t n = good.size();

  // Lengths that are not whole blocks, or only a single block, are format errors. Block-aligned
  // cuts and flipped bytes must be caught by the digest check.
  std::vector<TDamage> table = {
      {"zero length", [](auto&) { return std::string(); }, TExpect::Cipher},
      {"one block", [](auto& s) { return s.substr(0, 16); }, TExpect::Cipher},
      {"cut inside IV", [](auto& s) { return s.substr(0, 7); }, TExpect::Cipher},
      {"cut to 17", [](auto& s) { return s.substr(0, 17); }, TExpect::Cipher},
      {"cut to 33", [](auto& s) { return s.substr(0, 33); }, TExpect::Cipher},
      {"cut one byte", [](auto& s) { return s.substr(0, s.size() - 1); }, TExpect::Cipher},
      {"one byte more", [](auto& s) { return s + 'x'; }, TExpect::Cipher},
      {"cut a block", [](auto& s) { return s.substr(0, s.size() - 16); }, TExpect::WrongHash},
      {"cut to half", [](auto& s) { return s.substr(0, s.size() / 32 * 16); }, TExpect::WrongHash},
      {"flip IV", [](auto& s) { return Flip(s, 3); }, TExpect::WrongHash},
      {"flip digest block", [](auto& s) { return Flip(s, 20); }, TExpect::WrongHash},
      {"flip data", [](auto& s) { return Flip(s, s.size() / 2); }, TExpect::WrongHash},
      {"flip count via previous block", [](auto& s) { return Flip(s, s.size() - 17); }, TExpect::WrongHash},
      {"flip last block", [](auto& s) { return Flip(s, s.size() - 5); }, TExpect::WrongHash},
  };
  // Crafted last blocks with count bytes from 16 to 255, placed after a correct digest and data,
  // must still be reported as wrong hashes.
  for (int count : {16, 17, 100, 128, 255})
    table.push_back({"count " + std::to_string(count),
                     [&, count](auto&) { return WithCount(compressed, static_cast<uint8_t>(count)); },
                     TExpect::WrongHash});
  // With more than four blocks, the flips at 3, 20, size-17 and size-5 hit the initial, digest,
  // second-last and last blocks.
  ASSERT_GT(n, 64u);

  for (const TDamage& d : table) {
    // Each case runs through decryption alone and through decryption plus inflate, and both must
    // give the same error.
    for (bool inflate : {false, true}) {
      std::string s = d.damage(good);
      try {
        if (inflate)
          TKryptCompressionUtils::DecryptAndDecompress(s, kPass);
        else
          TKryptUtils::DecryptStreamWithHash(s, kPass);
        ADD_FAILURE() << d.label << ": no error";
      } catch (const EKryptHashError& e) {
        EXPECT_EQ(d.expect, TExpect::WrongHash) << d.label;
        EXPECT_STREQ(e.what(), "TKryptUtils.DecryptStreamWithHash: Wrong Hash");
        // A digest failure may change s but never leaves it larger than the original file.
        EXPECT_LE(s.size(), n) << d.label;
      } catch (const ECipherError& e) {
        EXPECT_EQ(d.expect, TExpect::Cipher) << d.label;
        EXPECT_STREQ(e.what(), "Invalid file format");
      } catch (const EStreamReadError&) {
        EXPECT_EQ(d.expect, TExpect::Read) << d.label;
      }
    }
  }
}

TEST(DamagedFiles, ShorterThanADigest) {
  // Two blocks holding fewer than 16 plain bytes: the read error before any digest.
  std::string s = "kurz";
  // Four bytes encrypt to two blocks: the initial block and one data block.
  TKryptHelperPassPhrase(kPass).Encrypt(s);
  EXPECT_THROW(TKryptUtils::DecryptStreamWithHash(s, kPass), EStreamReadError);
}

TEST(DamagedFiles, DigestRightButZlibBroken) {
  // The digest matches, so only the inflate step can fail.
  std::string s = "keine zlib-Daten";
  TKryptUtils::EncryptStreamWithHash(s, kPass);
  EXPECT_THROW(TKryptCompressionUtils::DecryptAndDecompress(s, kPass), EZlibError);
}

}  // namespace
