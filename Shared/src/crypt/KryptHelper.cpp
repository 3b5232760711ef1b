/*
 * Implements AES-256-CBC cipher streams on OpenSSL. EncryptCipherStream lays out the IV block, the
 * plain bytes and a trailing count byte, then encrypts everything after the IV.
 * DecryptCipherStreamInPlace reverses that and recovers the plain length from the count byte.
 * RunCipher does the block work with a per-thread reused context and algorithm objects fetched
 * once. PassPhraseKey turns a pass phrase into a key through SHA-256 and a small mutex-guarded
 * cache, and the helper classes hold one key and wrap both stream operations, with a thread-local
 * IV source from TScopedIVSource replacing the random generator while it is set.
 */
#include "crypt/KryptHelper.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "core/CodePage.h"

namespace {

constexpr size_t kBlock = 16;

// Explicit fetches, done once: OpenSSL 3 otherwise looks the algorithm up on every init.
const EVP_CIPHER* Aes256Cbc() {
  // Function-local static, fetched on first use; a failed fetch stays null, so every later call
  // throws again.
  static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
  if (!cipher) throw EKryptError("AES-256-CBC is not available");
  return cipher;
}

const EVP_MD* Sha256() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  if (!md) throw EKryptError("SHA-256 is not available");
  return md;
}

// One context per thread, reused across calls; nothing else is shared.
class TCipherContext {
 public:
  // EVP_CIPHER_CTX_new can return null; Get reports that only when the context is actually used.
  TCipherContext() : FCtx(EVP_CIPHER_CTX_new()) {}
  ~TCipherContext() { EVP_CIPHER_CTX_free(FCtx); }
  TCipherContext(const TCipherContext&) = delete;
  TCipherContext& operator=(const TCipherContext&) = delete;
  EVP_CIPHER_CTX* Get() const {
    if (!FCtx) throw EKryptError("No cipher context");
    return FCtx;
  }

 private:
  EVP_CIPHER_CTX* FCtx;
};

// CBC over whole blocks in place, padding off.
void RunCipher(const TKryptKey& key, const unsigned char* iv, unsigned char* buf, size_t len, int encrypt) {
  // Each thread has its own context, so concurrent calls never share chaining state;
  // EVP_CipherInit_ex resets it on every call.
  thread_local TCipherContext context;
  EVP_CIPHER_CTX* ctx = context.Get();
  if (!EVP_CipherInit_ex(ctx, Aes256Cbc(), nullptr, key.data(), iv, encrypt) || !EVP_CIPHER_CTX_set_padding(ctx, 0))
    throw EKryptError("AES initialisation failed");
  // EVP takes int lengths; the chaining state carries over between pieces.
  constexpr size_t kPiece = size_t(1) << 30;
  // kPiece is a multiple of 16, so every piece but the last ends on a block boundary and CBC
  // chaining runs on unbroken across pieces.
  size_t done = 0;
  while (done < len) {
    const size_t n = std::min(kPiece, len - done);
    int outLen = 0;
    if (!EVP_CipherUpdate(ctx, buf + done, &outLen, buf + done, static_cast<int>(n)) ||
        static_cast<size_t>(outLen) != n)
      throw EKryptError("AES failed");
    done += n;
  }
  int finalLen = 0;
  // With padding off and whole blocks fed in, the final step must emit nothing; any output here
  // means the length was not block-aligned.
  if (!EVP_CipherFinal_ex(ctx, buf + done, &finalLen) || finalLen != 0) throw EKryptError("AES failed");
}

unsigned char* Bytes(char* p) { return reinterpret_cast<unsigned char*>(p); }

}  // namespace

namespace {
// Empty unless a TScopedIVSource lives on this thread.
thread_local TScopedIVSource::TSource tIVSource;
}  // namespace

// The source already installed is saved, so nested scopes restore the outer one as they end.
TScopedIVSource::TScopedIVSource(TSource source) : previous_(std::move(tIVSource)) { tIVSource = std::move(source); }
TScopedIVSource::~TScopedIVSource() { tIVSource = std::move(previous_); }

// One IV block and one count block on top of the whole data blocks: 20 plain bytes give 16 * (1 +
// 2) = 48, and 32 plain bytes give 16 * (2 + 2) = 64, the last block then holding only zeros and a
// count of 0.
size_t CipherStreamSize(size_t plainSize) { return kBlock * (plainSize / kBlock + 2); }

std::string EncryptCipherStream(const TKryptKey& key, std::string_view head, std::string_view tail) {
  const size_t n = head.size() + tail.size();
  // Zero-filled, so the padding between the plain bytes and the count byte is zeros.
  std::string out(CipherStreamSize(n), '\0');
  if (tIVSource)
    tIVSource(Bytes(out.data()), kBlock);
  else if (RAND_bytes(Bytes(out.data()), static_cast<int>(kBlock)) != 1)
    throw EKryptError("No random bytes for the initialisation vector");
  if (!head.empty()) std::memcpy(out.data() + kBlock, head.data(), head.size());
  if (!tail.empty()) std::memcpy(out.data() + kBlock + head.size(), tail.data(), tail.size());
  // For 20 plain bytes the count is 4; decryption takes size minus two blocks (48 - 32 = 16) and
  // adds it back to get 20.
  out.back() = static_cast<char>(n % kBlock);
  // The IV block stays in clear and serves as the initialisation vector for everything after it.
  RunCipher(key, Bytes(out.data()), Bytes(out.data() + kBlock), out.size() - kBlock, 1);
  return out;
}

TDecryptResult DecryptCipherStreamInPlace(const TKryptKey& key, char* data, size_t size, size_t& plainSize) {
  plainSize = 0;
  // Fewer than two blocks leaves no room for both the IV and the count block.
  if (size < 2 * kBlock || size % kBlock != 0) return TDecryptResult::BadLength;
  RunCipher(key, Bytes(data), Bytes(data + kBlock), size - kBlock, 0);
  const auto count = static_cast<uint8_t>(data[size - 1]);
  plainSize = size - 2 * kBlock;
  // On BadCount plainSize stays at the data-block length, as the header describes.
  if (count >= kBlock) return TDecryptResult::BadCount;
  plainSize += count;
  return TDecryptResult::Ok;
}

TKryptKey PassPhraseKey(std::string_view passPhrase) {
  // Checked before the cache, so an empty phrase never reaches it.
  if (passPhrase.empty()) throw EKryptError("TKryptHelperPassPhrase.Create: Passphrase is empty");
  static std::mutex lock;
  static std::unordered_map<std::string, TKryptKey> cache;
  std::string name(passPhrase);
  {
    std::lock_guard g(lock);
    // The lock is held only around lookup and insert; the digest is computed unlocked, so two
    // threads may derive the same key, and the second emplace then leaves the first entry in
    // place.
    if (auto it = cache.find(name); it != cache.end()) return it->second;
  }
  // The key is hashed from the Windows-1252 bytes, so a phrase with characters outside ASCII gives
  // the key of its single-byte form, not of its UTF-8 bytes.
  const std::string bytes = Utf8ToWin1252(passPhrase);
  TKryptKey key{};
  unsigned int len = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), key.data(), &len, Sha256(), nullptr) || len != key.size())
    throw EKryptError("SHA-256 failed");
  std::lock_guard g(lock);
  // A handful of pass phrases is normal; anything more is not worth keeping.
  if (cache.size() >= 64) cache.clear();
  cache.emplace(std::move(name), key);
  return key;
}

// OPENSSL_cleanse wipes the key in a way the compiler cannot drop as a dead store.
TKryptHelperBase::~TKryptHelperBase() { OPENSSL_cleanse(FKey.data(), FKey.size()); }

void TKryptHelperBase::Encrypt(std::string& stream) const { stream = EncryptCipherStream(FKey, stream, {}); }

void TKryptHelperBase::Decrypt(std::string& stream) const {
  size_t plainSize = 0;
  if (DecryptCipherStreamInPlace(FKey, stream.data(), stream.size(), plainSize) != TDecryptResult::Ok)
    throw ECipherError("Invalid file format");
  // Drops the IV block first, then cuts off the zero padding and count block beyond plainSize.
  stream.erase(0, kBlock);
  stream.resize(plainSize);
}

TKryptHelperPassPhrase::TKryptHelperPassPhrase(std::string_view passPhrase) { FKey = PassPhraseKey(passPhrase); }

TKryptHelperKey::TKryptHelperKey(const TKryptKey& key) { FKey = key; }
