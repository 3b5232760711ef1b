// Reading a channel file (decrypt + digest + inflate of about 60 KB of XML)
// beside the raw OpenSSL and zlib calls on the same bytes.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "crypt/KryptHelper.h"
#include "crypt/KryptUtils.h"

namespace {

const std::string kPass = "{3E5A1C7B-9D24-4F80-B6E1-2C9A7D30F5B8}";

// Deterministic channel-day XML: repeated elements, German text with umlauts,
// varied enough to compress like real listings (about 4:1).
std::string ChannelXml(size_t target) {
  static const char* words[] = {"Nachrichten", "aus", "Köln", "und", "München", "über", "die", "Größe", "der",
                                "Übertragung", "Wetter", "für", "Düsseldorf", "spät", "Abend", "Krimi", "mit",
                                "Jürgen", "Schäfer", "Straße", "Brücke", "Fußball", "Bundesliga", "Dokumentation",
                                "Tierwelt", "Gebirge", "Flüsse", "Geschichte", "Reportage", "Gäste", "Musik"};
  constexpr size_t nWords = sizeof(words) / sizeof(words[0]);
  uint32_t seed = 12345;
  // A linear congruential step: the comma expression first advances `seed` (wrapping modulo 2^32),
  // then yields bits 16 to 30 of the new value, so each call returns 0 to 32767 and the same
  // starting seed gives the same XML on every run.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  // Common words mixed with made-up names from syllables, as in real descriptions.
  static const char* syllables[] = {"be", "rün", "ka", "lo", "mä", "ster", "ga", "hö", "ri", "ßen", "tal", "wei"};
  auto sentence = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      if (i) s += ' ';
      if (next() % 3 == 0) {
        // Roughly one word in three (when `next() % 3 == 0`) is a made-up name of 2 to 4
        // syllables, since `2 + next() % 3` ranges over 2, 3 and 4; the 12 matches the number of
        // entries in `syllables`.
        for (uint32_t k = 2 + next() % 3; k > 0; --k) s += syllables[next() % 12];
      } else {
        s += words[next() % nWords];
      }
    }
    return s + ".";
  };
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<tvchannel id=\"das-erste\" day=\"45678\">\r\n";
  // The loop stops only once the text has reached `target`, so the result overshoots by up to one
  // telecast plus the closing tag.
  for (int i = 0; x.size() < target; ++i) {
    x += "  <telecast id=\"" + std::to_string(900000 + next()) + "\" start=\"45678." + std::to_string(next() % 1000) +
         "\" duration=\"" + std::to_string(15 + next() % 90) + "\" category=\"" + std::to_string(next() % 12) +
         "\">\r\n    <title>" + sentence(3) + "</title>\r\n    <subtitle>" + sentence(5) +
         "</subtitle>\r\n    <description>" + sentence(40 + next() % 30) + "</description>\r\n    <actors>" +
         sentence(4) + "</actors>\r\n  </telecast>\r\n";
  }
  return x + "</tvchannel>\r\n";
}

struct TFixture {
  // Generated once per fixture; `file` then becomes its compressed and encrypted form, while `xml`
  // stays as the size reference for the throughput figures.
  std::string xml = ChannelXml(60 * 1024);
  std::string file;
  // The raw benchmarks need the key itself, because they call OpenSSL directly instead of going
  // through the passphrase helpers.
  TKryptKey key = PassPhraseKey(kPass);
  TFixture() {
    file = xml;
    TKryptCompressionUtils::CompressAndEncrypt(file, kPass, 1);
  }
};

// A function-local static, built on first use and shared by every benchmark here, so generating,
// compressing and encrypting the data are never timed.
const TFixture& Fixture() {
  static const TFixture f;
  return f;
}

void BM_DecryptAndDecompress(benchmark::State& state) {
  const TFixture& f = Fixture();
  for (auto _ : state) {
    // The call rewrites the string it is handed, so each round starts from a fresh copy of the
    // file; the copy is part of the measured time.
    std::string s = f.file;
    TKryptCompressionUtils::DecryptAndDecompress(s, kPass);
    benchmark::DoNotOptimize(s.data());
  }
  // Throughput is counted in XML bytes, so this figure and the raw reference's can be compared
  // directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.xml.size()));
  state.counters["file_bytes"] = double(f.file.size());
  state.counters["xml_bytes"] = double(f.xml.size());
}
BENCHMARK(BM_DecryptAndDecompress);

// The same work written straight on OpenSSL and zlib, with the output size known.
void BM_RawReference(benchmark::State& state) {
  const TFixture& f = Fixture();
  std::string out(f.xml.size(), '\0');
  for (auto _ : state) {
    std::string s = f.file;
    auto* p = reinterpret_cast<unsigned char*>(s.data());
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, fin = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, f.key.data(), p);
    // With padding off, OpenSSL leaves the final block untouched; the data length is read from
    // that block's last byte below.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_DecryptUpdate(ctx, p + 16, &len, p + 16, int(s.size() - 16));
    EVP_DecryptFinal_ex(ctx, p + 16 + len, &fin);
    EVP_CIPHER_CTX_free(ctx);
    // The final byte counts how much of the last 16-byte block is data; for example, a 1040-byte
    // file whose last byte is 5 gives 1040 - 32 + 5 = 1013 bytes from offset 16: a 16-byte digest,
    // then 997 compressed bytes.
    const size_t plain = s.size() - 32 + p[s.size() - 1];
    unsigned char digest[16];
    unsigned int dlen = 0;
    EVP_Digest(p + 32, plain - 16, digest, &dlen, EVP_md5(), nullptr);
    // The comparison is kept only so that it is not optimised away; a mismatch changes nothing
    // here.
    benchmark::DoNotOptimize(std::memcmp(digest, p + 16, 16));
    uLongf outLen = uLongf(out.size());
    uncompress(reinterpret_cast<Bytef*>(out.data()), &outLen, p + 32, uLong(plain - 16));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.xml.size()));
}
BENCHMARK(BM_RawReference);

void BM_RawAesOnly(benchmark::State& state) {
  const TFixture& f = Fixture();
  // The copy and the cipher context are set up outside the loop, so only the AES pass is timed;
  // each round decrypts the previous round's output in place, which leaves the cost the same.
  std::string s = f.file;
  auto* p = reinterpret_cast<unsigned char*>(s.data());
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  for (auto _ : state) {
    int len = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, f.key.data(), p);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_DecryptUpdate(ctx, p + 16, &len, p + 16, int(s.size() - 16));
    benchmark::DoNotOptimize(p);
  }
  EVP_CIPHER_CTX_free(ctx);
  // Counted in file bytes rather than XML bytes, so this rate has a different basis from the
  // end-to-end figures.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.file.size()));
}
BENCHMARK(BM_RawAesOnly);

void BM_RawMd5Only(benchmark::State& state) {
  const TFixture& f = Fixture();
  for (auto _ : state) {
    unsigned char digest[16];
    unsigned int dlen = 0;
    EVP_Digest(f.file.data(), f.file.size(), digest, &dlen, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.file.size()));
}
BENCHMARK(BM_RawMd5Only);

void BM_RawInflateOnly(benchmark::State& state) {
  const TFixture& f = Fixture();
  std::string compressed = f.file;
  // Decrypted once, outside the timed loop, so only the inflate pass is measured on the same
  // compressed stream.
  TKryptUtils::DecryptStreamWithHash(compressed, kPass);
  std::string out(f.xml.size(), '\0');
  for (auto _ : state) {
    uLongf outLen = uLongf(out.size());
    uncompress(reinterpret_cast<Bytef*>(out.data()), &outLen, reinterpret_cast<const Bytef*>(compressed.data()),
               uLong(compressed.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.xml.size()));
}
BENCHMARK(BM_RawInflateOnly);

}  // namespace
