#pragma once
// AES-256-CBC cipher streams. Layout of the cipher stream of n plain bytes,
// 16 * (n / 16 + 2) bytes in all:
//   block 0      the CBC initialisation vector (random), no data
//   blocks 1..k  the plain bytes in 16-byte blocks, CBC-chained
//   last block   the remaining 0..15 plain bytes, zero-padded, their count in
//                the last byte; chained like the others
// A pass phrase's key is SHA-256 of its Windows-1252 bytes.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "crypt/KryptErrors.h"
#include "crypt/KryptSettings.h"

enum class TDecryptResult { Ok, BadLength, BadCount };

size_t CipherStreamSize(size_t plainSize);

// The cipher stream of head followed by tail (two pieces so a digest can go in
// front without copying the data twice).
std::string EncryptCipherStream(const TKryptKey& key, std::string_view head, std::string_view tail);

// While an object of this class lives, cipher streams written on the creating
// thread take their initialisation vector from `source` instead of the random
// generator. Only for reproducible test and demo data; the program never uses it.
class TScopedIVSource {
 public:
  using TSource = std::function<void(unsigned char* iv, size_t size)>;
  explicit TScopedIVSource(TSource source);
  ~TScopedIVSource();
  TScopedIVSource(const TScopedIVSource&) = delete;
  TScopedIVSource& operator=(const TScopedIVSource&) = delete;

 private:
  TSource previous_;
};

// Decrypts `data` in place; the plain bytes are then data[16 .. 16 + plainSize).
// BadLength: not a whole number of blocks or fewer than two; BadCount: the last
// block's count byte is above 15 (wrong key or damage), plainSize covers the data
// blocks only.
TDecryptResult DecryptCipherStreamInPlace(const TKryptKey& key, char* data, size_t size, size_t& plainSize);

// Cached per pass phrase; throws EKryptError for an empty pass phrase.
TKryptKey PassPhraseKey(std::string_view passPhrase);

class TKryptHelperBase {
 public:
  virtual ~TKryptHelperBase();
  TKryptHelperBase(const TKryptHelperBase&) = delete;
  TKryptHelperBase& operator=(const TKryptHelperBase&) = delete;

  // Both replace the whole stream with the result. Decrypt throws ECipherError
  // "Invalid file format" for a stream that cannot be a cipher stream, and
  // also for a last-block count above 15.
  virtual void Encrypt(std::string& stream) const;
  virtual void Decrypt(std::string& stream) const;

  const TKryptKey& Key() const { return FKey; }

 protected:
  TKryptHelperBase() = default;
  TKryptKey FKey{};
};

class TKryptHelperPassPhrase : public TKryptHelperBase {
 public:
  // Throws EKryptError "TKryptHelperPassPhrase.Create: Passphrase is empty".
  explicit TKryptHelperPassPhrase(std::string_view passPhrase);
};

class TKryptHelperKey : public TKryptHelperBase {
 public:
  explicit TKryptHelperKey(const TKryptKey& key);
};
