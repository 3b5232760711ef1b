/*
 * Tests TMemoryMappedFile, a named shared block: two objects created with the same name see the
 * same bytes, so what one writes the other reads. The block holds a zero-terminated string, a
 * 32-bit little-endian integer at the start, or a sized string stored as that integer followed by
 * the text. Writes that do not fit throw EMemoryMappedFileError and keep the old content. Reads of
 * damaged content never go past the end of the block.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "instance/MemoryMappedFile.h"
#include "instance/RuntimeDir.h"

using MemoryMappedFileTest = RuntimeDirTest;

TEST_F(MemoryMappedFileTest, LayoutsAsAPeerSeesThem) {
  TMemoryMappedFile a("QuovixMMF", 1000);
  TMemoryMappedFile b("QuovixMMF", 1000);
  a.WriteString("-bringtofront");
  EXPECT_EQ(b.ReadString(), "-bringtofront");
  a.WriteInteger(-2);
  EXPECT_EQ(b.ReadInteger(), -2);
  // Reading the integer's bytes back as a string shows the layout: low byte first, in two's
  // complement.
  EXPECT_EQ(b.ReadString().substr(0, 4), std::string("\xFE\xFF\xFF\xFF", 4));  // little-endian
  a.WriteSizedString("abc");
  EXPECT_EQ(b.ReadInteger(), 3);
  EXPECT_EQ(b.ReadSizedString(), "abc");
  a.WriteString("");
  EXPECT_EQ(b.ReadString(), "");
}

TEST_F(MemoryMappedFileTest, WritesThatDoNotFitAreRefusedAndLeaveTheBlock) {
  TMemoryMappedFile f("b", 8);
  // In an 8-byte block a plain string fits up to 7 characters plus its terminator. Eight
  // characters throw, and the earlier text stays in place.
  f.WriteString("1234567");  // size - 1
  EXPECT_THROW(f.WriteString("12345678"), EMemoryMappedFileError);
  EXPECT_EQ(f.ReadString(), "1234567");
  // A sized string needs 4 bytes for its length plus a terminator, so 8 - 5 = 3 characters fit and
  // 4 throw.
  f.WriteSizedString("xyz");  // size - 5
  EXPECT_THROW(f.WriteSizedString("wxyz"), EMemoryMappedFileError);
  EXPECT_EQ(f.ReadSizedString(), "xyz");
}

TEST_F(MemoryMappedFileTest, DamagedContentIsReadWithinTheBlock) {
  TMemoryMappedFile f("b", 12);
  TMemoryMappedFile peer("b", 12);
  struct Case {
    int32_t storedLength;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {0, "abcdefg", ""},
      {-5, "abcdefg", ""},
      {2, "abcdefg", "ab"},
      {1000000, "abcdefg", "abcdefg"},  // cut at the zero byte
  };
  // Each case writes four filler bytes and the text, then overwrites the filler with the stored
  // length. Zero or a negative length reads as empty, and 2 gives "ab". A length far past the
  // 12-byte block stops at the zero byte after "abcdefg" (4 + 7 = 11 bytes, terminator at offset
  // 11).
  for (const auto& c : cases) {
    peer.WriteString(std::string(4, 'x') + c.text);
    peer.WriteInteger(c.storedLength);
    EXPECT_EQ(f.ReadSizedString(), c.expected) << c.storedLength;
  }
  // A block full of text without a terminator.
  TMemoryMappedFile g("g", 4);
  // 0x41414141 fills all four bytes with 'A' and leaves no terminator, yet ReadString still stops
  // at the end of the block.
  g.WriteInteger(0x41414141);
  EXPECT_EQ(g.ReadString(), "AAAA");
}

TEST_F(MemoryMappedFileTest, BadSizeOrPlaceFailsWithTheCreateText) {
  // A zero or negative size fails with the same text as a failed creation.
  for (int32_t size : {0, -1}) {
    try {
      TMemoryMappedFile f("b", size);
      ADD_FAILURE();
    } catch (const EMemoryMappedFileError& e) {
      EXPECT_STREQ(e.what(), "CreateFileMapping fehlgeschlagen");
    }
  }
  // A name containing a slash fails, and so does a directory already sitting at the backing path.
  EXPECT_THROW(TMemoryMappedFile("a/b", 10), EMemoryMappedFileError);
  std::filesystem::create_directories(Folder() / "dir.mmf");
  EXPECT_THROW(TMemoryMappedFile("dir", 10), EMemoryMappedFileError);
  // A 2-byte block cannot hold a 4-byte integer, for either reading or writing.
  TMemoryMappedFile small("s", 2);
  EXPECT_THROW(small.WriteInteger(1), EMemoryMappedFileError);
  EXPECT_THROW(small.ReadInteger(), EMemoryMappedFileError);
}
