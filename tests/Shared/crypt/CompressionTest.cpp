/*
 * Tests TStreamCompression: zlib round trips at each level, the decompression progress callback,
 * and refusal of damaged input with the string left as given. It also covers an output size cap
 * and the container format, which stores named zlib parts behind little-endian 32-bit counts and
 * lengths.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

#include "crypt/ByteReader.h"
#include "crypt/StreamCompression.h"
#include "crypt/TestData.h"

namespace {

// Compresses a copy in place and returns it, using clDefault unless a level is given.
std::string Zlib(std::string s, TCompressionLevel level = TCompressionLevel::clDefault) {
  TStreamCompression::Compress(s, level);
  return s;
}

TEST(Compression, RoundTripAllLevels) {
  for (auto level : {TCompressionLevel::clNone, TCompressionLevel::clFastest, TCompressionLevel::clDefault,
                     TCompressionLevel::clMax}) {
    // Empty input, one non-ASCII character and a larger XML sample.
    for (const std::string& data : {std::string(), std::string("ä"), SampleXml(50)}) {
      std::string s = data;
      TStreamCompression::Compress(s, level);
      TStreamCompression::Decompress(s);
      EXPECT_EQ(s, data);
    }
  }
  // clDefault maps to zlib's own default-level constant.
  EXPECT_EQ(TStreamCompression::ZlibLevel(TCompressionLevel::clDefault), Z_DEFAULT_COMPRESSION);
}

TEST(Compression, ProgressReportsGrowingCounts) {
  std::string s = Zlib(SampleXml(100));
  size_t calls = 0, last = 0;
  // The callback gets a strictly growing byte count that ends at the decompressed size, with at
  // least one call per 4096 output bytes.
  TStreamCompression::Decompress(s, [&](size_t n) {
    EXPECT_GT(n, last);
    last = n;
    ++calls;
  });
  EXPECT_EQ(s, SampleXml(100));
  EXPECT_EQ(last, s.size());
  EXPECT_GE(calls, s.size() / 4096);
}

TEST(Compression, DamagedDataIsRefused) {
  const std::string good = Zlib(SampleXml(20));
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x55;
  std::string badCheck = good;
  badCheck.back() ^= 1;  // Adler-32 at the end
  // The bad inputs are: empty, one byte, half or all but one byte of the stream, a flipped middle
  // byte, a wrong checksum, and a bare two-byte header.
  for (const std::string& bad : {std::string(), good.substr(0, 1), good.substr(0, good.size() / 2),
                                 good.substr(0, good.size() - 1), flipped, badCheck, std::string("\x78\x9c", 2)}) {
    std::string s = bad;
    EXPECT_THROW(TStreamCompression::Decompress(s), EZlibError) << Hex(bad.substr(0, 8));
    // A failed Decompress leaves its argument unchanged.
    EXPECT_EQ(s, bad);
  }
  // Bytes after the end of a complete stream are ignored.
  std::string trailing = good + "nachlauf";
  TStreamCompression::Decompress(trailing);
  EXPECT_EQ(trailing, SampleXml(20));
}

TEST(Compression, SizeCapStopsABomb) {
  // 8 MiB of zeros compress to under 20000 bytes. A 1 MiB cap must throw, while a cap equal to the
  // output size still succeeds.
  std::string bomb = Zlib(std::string(8u << 20, '\0'), TCompressionLevel::clMax);
  ASSERT_LT(bomb.size(), 20000u);
  std::string s = bomb;
  EXPECT_THROW(TStreamCompression::Decompress(s, {}, 1u << 20), EZlibError);
  TStreamCompression::Decompress(bomb, {}, 8u << 20);
  EXPECT_EQ(bomb.size(), 8u << 20);
}

TEST(Container, EmptyListGivesEmptyStream) {
  // The empty list replaces the old content with an empty stream, and lookups in it find nothing.
  std::string c = "alt";
  TStreamCompression::WriteContainer(c, TCompressionLevel::clMax, {});
  EXPECT_TRUE(c.empty());
  EXPECT_FALSE(TStreamCompression::ContainerHas("x", c));
  std::string out;
  EXPECT_FALSE(TStreamCompression::ExtractFromContainer("x", c, out));
  EXPECT_TRUE(TStreamCompression::ListContainer(c).empty());
}

TEST(Container, ExactLayout) {
  std::string c;
  TStreamCompression::WriteContainer(c, TCompressionLevel::clNone, {{"data/Ä", "ab"}});
  const std::string z = Zlib("ab", TCompressionLevel::clNone);
  // The layout is count 1 and name length 1 as little-endian int32, then the name without its
  // folder as the single byte C4, then the part's zlib data length and the data.
  std::string expected = std::string("\x01\x00\x00\x00\x01\x00\x00\x00\xC4", 9);
  AppendInt32LE(expected, static_cast<int32_t>(z.size()));
  EXPECT_EQ(Hex(c), Hex(expected + z));
}

TEST(Container, NamesWithoutFolderAndCaseInsensitiveLookup) {
  std::string c;
  TStreamCompression::WriteContainer(c, TCompressionLevel::clDefault,
                                     {{"/tmp/a/Kanal.xml", "eins"}, {"andere.txt", "zwei"}, {"KANAL.XML", "drei"}});
  const auto parts = TStreamCompression::ListContainer(c);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].name, "Kanal.xml");
  EXPECT_EQ(parts[2].name, "KANAL.XML");
  // Lookups ignore case but need the whole name. Extraction appends every matching part, in order,
  // to what out already holds, giving > plus eins and drei.
  EXPECT_TRUE(TStreamCompression::ContainerHas("kanal.xml", c));
  EXPECT_FALSE(TStreamCompression::ContainerHas("Kanal", c));
  std::string out = ">";
  EXPECT_TRUE(TStreamCompression::ExtractFromContainer("kanal.XML", c, out));
  EXPECT_EQ(out, ">einsdrei");
  out.clear();
  EXPECT_TRUE(TStreamCompression::ExtractFromContainer("Andere.txt", c, out));
  EXPECT_EQ(out, "zwei");
  EXPECT_FALSE(TStreamCompression::ExtractFromContainer("fehlt", c, out));
}

TEST(Container, ImpossibleLengthsAreReadErrors) {
  std::string good;
  TStreamCompression::WriteContainer(good, TCompressionLevel::clDefault, {{"a", "x"}});
  // Builds a stream from raw little-endian int32 fields followed by the given bytes.
  auto with = [](std::initializer_list<int32_t> fields, std::string_view tail = {}) {
    std::string s;
    for (int32_t f : fields) AppendInt32LE(s, f);
    return s + std::string(tail);
  };
  const std::string cases[] = {
      good.substr(0, 3),                        // count cut short
      good.substr(0, good.size() - 1),          // data cut short
      with({-1}),                               // negative count
      with({0x7FFFFFFF, 1, 0}, "a"),            // count beyond what the bytes can hold
      with({1, 0x7FFFFFFF}),                    // huge name length
      with({1, -5}),                            // negative name length
      with({1, 1}, std::string("a\xFF\xFF\xFF\x7F", 5)),  // huge data length
      with({1, 1}, std::string("a\x00\x00\x00\x80", 5)),  // negative data length
  };
  for (const std::string& bad : cases) {
    std::string out;
    // Impossible counts or lengths are read errors in both functions, and nothing is appended to
    // out.
    EXPECT_THROW(TStreamCompression::ExtractFromContainer("a", bad, out), EStreamReadError) << Hex(bad);
    EXPECT_THROW(TStreamCompression::ListContainer(bad), EStreamReadError) << Hex(bad);
    EXPECT_TRUE(out.empty());
  }
  // A part whose data is no zlib stream is the zlib error, not a crash.
  std::string out;
  EXPECT_THROW(TStreamCompression::ExtractFromContainer("a", with({1, 1}, std::string("a\x02\x00\x00\x00zz", 7)), out),
               EZlibError);
}

}  // namespace
