/*
 * Tests the INI layer on two levels. TIniDocument is built from raw bytes, changed with SetValue
 * and DeleteKey, and read with Value and Entries. It must give back the bytes it was given, with
 * only the edited line changed. The table test runs each edit on a hand-written sample and
 * compares the whole output, so line ends, spacing, case, duplicates and comments are all pinned
 * down. A pseudo-random run sends many byte mixes through parsing, editing and reading. The
 * TIniProfile tests work on a real file from the SettingsTestDir fixture: the file is reread on
 * each call, values are stored as Windows-1252, and a folder is never replaced.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/settings/IniProfile.h"
#include "shell/settings/SettingsTestDir.h"

namespace {
// One table row: the name printed when the row fails, the input bytes, the edit to run, and the
// exact bytes expected afterwards.
struct TEditCase {
  const char* name;
  std::string before;
  std::function<void(TIniDocument&)> edit;
  std::string after;
};

// Sample with the awkward cases: a comment line, a key before any header, a lowercase header, a
// padded key, a duplicated key, a "#" line that holds "=", a foreign section, a second header that
// differs from "[global]" only by case and spaces, and trailing blank lines.
const std::string kHandEdited =
    "; Quovix settings, edited by hand\n"
    "orphan=before any section\n"
    "[global]\n"
    "  useownbrowser = 1   \n"
    "ActiveBrowser=/usr/bin/first\n"
    "ActiveBrowser=/usr/bin/second\n"
    "# a comment = not a key\n"
    "\n"
    "[Fremd]\n"
    "Port=99\n"
    "[ GLOBAL ]\n"
    "Port=1\n"
    "\n"
    "\n";
}  // namespace

TEST(IniDocumentTest, EditsTouchOnlyTheirLine) {
  // The expected bytes set the layout rules. Lines that exist keep their own "\n", and only new
  // lines get "\r\n". A new key goes right after the section's last key line, ahead of comments
  // and blanks. A new section is added at the end, after a "\r\n" when the last line has none. An
  // empty section gets its key straight after its header.
  const std::vector<TEditCase> cases = {
      {"value of the first match, spacing and case kept", kHandEdited,
       [](TIniDocument& d) { d.SetValue("Global", "UseOwnBrowser", "0"); },
       "; Quovix settings, edited by hand\norphan=before any section\n[global]\n  useownbrowser = 0\n"
       "ActiveBrowser=/usr/bin/first\nActiveBrowser=/usr/bin/second\n# a comment = not a key\n\n"
       "[Fremd]\nPort=99\n[ GLOBAL ]\nPort=1\n\n\n"},
      {"new key after the section's last key line", kHandEdited,
       [](TIniDocument& d) { d.SetValue("Global", "IsFirstStart", "0"); },
       "; Quovix settings, edited by hand\norphan=before any section\n[global]\n  useownbrowser = 1   \n"
       "ActiveBrowser=/usr/bin/first\nActiveBrowser=/usr/bin/second\nIsFirstStart=0\r\n# a comment = not a key\n\n"
       "[Fremd]\nPort=99\n[ GLOBAL ]\nPort=1\n\n\n"},
      {"delete removes the first match only", kHandEdited,
       [](TIniDocument& d) { d.DeleteKey("GLOBAL", "activebrowser"); },
       "; Quovix settings, edited by hand\norphan=before any section\n[global]\n  useownbrowser = 1   \n"
       "ActiveBrowser=/usr/bin/second\n# a comment = not a key\n\n"
       "[Fremd]\nPort=99\n[ GLOBAL ]\nPort=1\n\n\n"},
      {"new section at the end", kHandEdited, [](TIniDocument& d) { d.SetValue("Proxy", "Port", "8080"); },
       kHandEdited + "[Proxy]\r\nPort=8080\r\n"},
      {"no line end at the end of the file", "[A]\r\nx=1", [](TIniDocument& d) { d.SetValue("A", "y", "2"); },
       "[A]\r\nx=1\r\ny=2\r\n"},
      {"new section after a last line without line end", "[A]\r\nx=1",
       [](TIniDocument& d) { d.SetValue("B", "y", "2"); }, "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
      {"empty file", "", [](TIniDocument& d) { d.SetValue("TVGuide", "DownloadBlock", "2"); },
       "[TVGuide]\r\nDownloadBlock=2\r\n"},
      {"empty section gets its first key after the header", "[A]\r\n\r\n[B]\r\n",
       [](TIniDocument& d) { d.SetValue("A", "k", "v"); }, "[A]\r\nk=v\r\n\r\n[B]\r\n"},
      {"same value changes nothing", "[A]\nk =  v \n", [](TIniDocument& d) { d.SetValue("A", "K", " v"); },
       "[A]\nk =  v \n"},
      {"byte order mark before the first section", "\xEF\xBB\xBF[A]\nk=1\n",
       [](TIniDocument& d) { d.SetValue("a", "k", "2"); }, "\xEF\xBB\xBF[A]\nk=2\n"},
  };
  // Each row gets a fresh document, so edits from earlier rows cannot leak into later ones.
  for (const auto& c : cases) {
    TIniDocument doc(c.before);
    c.edit(doc);
    // The whole byte string is compared, so a stray change anywhere in the file fails the row.
    EXPECT_EQ(doc.Bytes(), c.after) << c.name;
  }
}

// Names are matched without regard to case, and the spaces around keys and values are trimmed: "
// useownbrowser = 1   " reads as "1". With duplicates, the first line wins.
TEST(IniDocumentTest, ReadsFirstMatchTrimmed) {
  const TIniDocument doc(kHandEdited);
  EXPECT_EQ(doc.Value("GLOBAL", "UseOwnBrowser"), "1");
  EXPECT_EQ(doc.Value("Global", "activebrowser"), "/usr/bin/first");
  EXPECT_EQ(doc.Value("Global", "Port"), std::nullopt);  // only the first "[Global]" counts
  // A line that starts with "#" is never read as a key, even when it contains "=".
  EXPECT_EQ(doc.Value("Global", "# a comment"), std::nullopt);
  // A key before the first header belongs to no section.
  EXPECT_EQ(doc.Value("Global", "orphan"), std::nullopt);
  EXPECT_EQ(doc.Value("fremd", "PORT"), "99");
  // Three entries: useownbrowser and both ActiveBrowser lines. Duplicates are listed, while the
  // comment and the second "[ GLOBAL ]" block are not.
  EXPECT_EQ(doc.Entries("Global").size(), 3u);
  // A "=" in a key, a "]" in a section name, or a line break in a value could change how the file
  // splits into lines, so SetValue throws instead.
  EXPECT_THROW(TIniDocument().SetValue("A", "k=x", "1"), std::invalid_argument);
  EXPECT_THROW(TIniDocument().SetValue("A]", "k", "1"), std::invalid_argument);
  EXPECT_THROW(TIniDocument().SetValue("A", "k", "1\r\nforged=1"), std::invalid_argument);
}

TEST(IniDocumentTest, AnyBytesSurviveParsingAndEditing) {
  // Documents made of the characters that matter to the format, in every mix.
  const std::string alphabet = "[]=;# aK\r\n\xEF\xBB\xBF\x80";
  // The fixed seed gives the same 2000 documents on every run, and the lengths run through 0 to
  // 39.
  uint32_t seed = 12345;
  for (int n = 0; n < 2000; ++n) {
    std::string bytes;
    const size_t len = n % 40;
    for (size_t i = 0; i < len; ++i) {
      seed = seed * 1103515245u + 12345u;
      bytes += alphabet[(seed >> 16) % alphabet.size()];
    }
    TIniDocument doc(bytes);
    // Bytes the parser cannot make sense of must still be kept verbatim. ASSERT stops this run,
    // because later checks mean nothing after a failed round trip.
    ASSERT_EQ(doc.Bytes(), bytes);
    // The key is read back with other case, so section and key matching are both exercised.
    doc.SetValue("a", "K", "v");
    EXPECT_EQ(doc.Value("A", "k"), "v") << bytes;
    doc.DeleteKey("A", "K");
    // The alphabet has no "v", so no other entry can read as "v" after the delete. A duplicate of
    // the key may still remain, which is why the check is NE and not nullopt.
    EXPECT_NE(doc.Value("A", "k"), "v") << bytes;
  }
}

using IniProfileTest = SettingsTestDir;

// An empty file gets a new "[User]" section with "\r\n" line ends. The UTF-8 input is stored as
// single Windows-1252 bytes and is read back as UTF-8.
TEST_F(IniProfileTest, ValuesAreWindows1252InTheFile) {
  TIniProfile p(ini);
  p.WriteValue("User", "OwnEmailSenderName", "Jürgen Müßig €");
  EXPECT_EQ(File(), "[User]\r\nOwnEmailSenderName=J\xFCrgen M\xFC\xDFig \x80\r\n");
  EXPECT_EQ(p.ReadValue("user", "ownemailsendername"), "Jürgen Müßig €");
  // A line break in a value cannot forge a second key.
  p.WriteValue("User", "OwnEmailAddress", "a@b.de\r\nIsFirstStart=0");
  // Each of "\r" and "\n" becomes a space, so the rest stays inside the value and no IsFirstStart
  // key appears.
  EXPECT_EQ(p.ReadValue("User", "OwnEmailAddress"), "a@b.de  IsFirstStart=0");
  EXPECT_EQ(p.ReadValue("User", "IsFirstStart"), std::nullopt);
}

// The profile keeps no cache. Each ReadValue rereads the file, so a Put, another profile's write
// and a removal are each seen by the next read.
TEST_F(IniProfileTest, SeesChangesMadeByOthersAtOnce) {
  TIniProfile p(ini);
  EXPECT_EQ(p.ReadValue("A", "k"), std::nullopt);
  Put("[A]\nk=1\n");
  EXPECT_EQ(p.ReadValue("A", "k"), "1");
  Put("[A]\nk=22\n");
  EXPECT_EQ(p.ReadValue("A", "k"), "22");
  TIniProfile other(ini);
  other.WriteValue("A", "k", "3");
  EXPECT_EQ(p.ReadValue("A", "k"), "3");
  std::filesystem::remove(ini);
  EXPECT_EQ(p.ReadValue("A", "k"), std::nullopt);
}

// When a folder sits at the file's path, a read gives nullopt, a write throws EFileError, and the
// folder stays in place.
TEST_F(IniProfileTest, BadFilesGiveNothingAndAreNeverReplaced) {
  // A folder where the file should be: nothing to read, and a write must not replace it.
  std::filesystem::create_directory(ini);
  TIniProfile p(ini);
  EXPECT_EQ(p.ReadValue("A", "k"), std::nullopt);
  EXPECT_THROW(p.WriteValue("A", "k", "1"), EFileError);
  EXPECT_TRUE(std::filesystem::is_directory(ini));

  // Missing parent folders are not created, so the write has nowhere to go and throws.
  TIniProfile nowhere(dir + "no/such/folder/Quovix.ini");
  EXPECT_EQ(nowhere.ReadValue("A", "k"), std::nullopt);
  EXPECT_THROW(nowhere.WriteValue("A", "k", "1"), EFileError);
  nowhere.DeleteKey("A", "k");  // changes nothing, so nothing to write
}

// Deleting a key that does not exist writes nothing, so no file appears.
TEST_F(IniProfileTest, ChangeWithoutEffectDoesNotCreateTheFile) {
  TIniProfile p(ini);
  p.DeleteKey("Global", "IsFirstStart");
  EXPECT_FALSE(FileExists(ini));
}
