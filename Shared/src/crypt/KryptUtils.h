#pragma once
// The encrypt-with-hash scheme: the MD5 digest of the data, then the data, the
// whole as one cipher stream under a pass-phrase key. Streams are byte strings
// whose content each operation replaces.
#include <string>
#include <string_view>

#include "crypt/KryptHelper.h"
#include "crypt/StreamCompression.h"

class TKryptUtils {
 public:
  // EKryptError for an empty pass phrase (stream unchanged).
  static void EncryptStreamWithHash(std::string& stream, std::string_view passPhrase);
  // EKryptHashError "TKryptUtils.DecryptStreamWithHash: Wrong Hash" on a digest
  // mismatch or a last-block count above 15 (the stream then holds the decrypted
  // data without the digest); EStreamReadError when fewer than 16 bytes decrypt;
  // ECipherError "Invalid file format" when the length is no cipher stream's.
  static void DecryptStreamWithHash(std::string& stream, std::string_view passPhrase);
  static void EncryptStreamWithKey(std::string& stream, const TKryptKey& key);
  static void DecryptStreamWithKey(std::string& stream, const TKryptKey& key);
};

class TKryptCompressionUtils {
 public:
  // The level for a level code: 0 fastest, 1 best, anything else the default.
  static TCompressionLevel LevelOfCode(int levelCode);
  static void CompressAndEncrypt(std::string& stream, std::string_view passPhrase, int levelCode);
  // The errors of DecryptStreamWithHash, then EZlibError for bad zlib data or
  // more than maxSize inflated bytes. The digest is checked before inflating.
  static void DecryptAndDecompress(std::string& stream, std::string_view passPhrase,
                                   size_t maxSize = kDefaultInflateLimit);
};
