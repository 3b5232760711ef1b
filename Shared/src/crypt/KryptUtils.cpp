#include "crypt/KryptUtils.h"

#include <algorithm>

#include "crypt/Hashing.h"

namespace {

constexpr size_t kDigestSize = 16;
constexpr const char* kWrongHash = "TKryptUtils.DecryptStreamWithHash: Wrong Hash";

// Decrypts in place and checks the digest; `data` becomes the bytes after the
// digest, a view into `stream`, and is set before a hash error is thrown.
void DecryptAndCheck(std::string& stream, std::string_view passPhrase, std::string_view& data) {
  const TKryptKey key = PassPhraseKey(passPhrase);
  size_t plainSize = 0;
  const TDecryptResult result = DecryptCipherStreamInPlace(key, stream.data(), stream.size(), plainSize);
  if (result == TDecryptResult::BadLength) throw ECipherError("Invalid file format");
  const std::string_view plain(stream.data() + 16, plainSize);
  data = plain.substr(std::min(kDigestSize, plainSize));
  // A count above 15 comes from a wrong key or damage, like a wrong digest.
  if (result == TDecryptResult::BadCount) throw EKryptHashError(kWrongHash);
  if (plainSize < kDigestSize) throw EStreamReadError();
  const TDigest digest = THashing::DigestOf(data);
  if (!std::equal(digest.begin(), digest.end(), reinterpret_cast<const uint8_t*>(plain.data())))
    throw EKryptHashError(kWrongHash);
}

// Leaves only `data` (a view into `stream`) in the stream.
void KeepOnly(std::string& stream, std::string_view data) {
  const size_t offset = static_cast<size_t>(data.data() - stream.data());
  const size_t size = data.size();
  stream.erase(0, offset);
  stream.resize(size);
}

// DecryptAndCheck, except that on a hash error the stream holds the decrypted
// data without the digest before the error goes on.
std::string_view DecryptChecked(std::string& stream, std::string_view passPhrase) {
  std::string_view data;
  try {
    DecryptAndCheck(stream, passPhrase, data);
  } catch (const EKryptHashError&) {
    KeepOnly(stream, data);
    throw;
  }
  return data;
}

}  // namespace

void TKryptUtils::EncryptStreamWithHash(std::string& stream, std::string_view passPhrase) {
  const TKryptKey key = PassPhraseKey(passPhrase);
  const TDigest digest = THashing::DigestOf(stream);
  stream = EncryptCipherStream(key, std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()),
                               stream);
}

void TKryptUtils::DecryptStreamWithHash(std::string& stream, std::string_view passPhrase) {
  KeepOnly(stream, DecryptChecked(stream, passPhrase));
}

void TKryptUtils::EncryptStreamWithKey(std::string& stream, const TKryptKey& key) { TKryptHelperKey(key).Encrypt(stream); }

void TKryptUtils::DecryptStreamWithKey(std::string& stream, const TKryptKey& key) { TKryptHelperKey(key).Decrypt(stream); }

TCompressionLevel TKryptCompressionUtils::LevelOfCode(int levelCode) {
  switch (levelCode) {
    case 0: return TCompressionLevel::clFastest;
    case 1: return TCompressionLevel::clMax;
    default: return TCompressionLevel::clDefault;
  }
}

void TKryptCompressionUtils::CompressAndEncrypt(std::string& stream, std::string_view passPhrase, int levelCode) {
  PassPhraseKey(passPhrase);  // an empty pass phrase leaves the stream as it was
  TStreamCompression::Compress(stream, LevelOfCode(levelCode));
  TKryptUtils::EncryptStreamWithHash(stream, passPhrase);
}

void TKryptCompressionUtils::DecryptAndDecompress(std::string& stream, std::string_view passPhrase, size_t maxSize) {
  const std::string_view data = DecryptChecked(stream, passPhrase);
  // Inflate straight out of the decrypted buffer: no copy of the compressed bytes.
  std::string out;
  TStreamCompression::InflateTo(data, out, maxSize);
  stream.swap(out);
}
