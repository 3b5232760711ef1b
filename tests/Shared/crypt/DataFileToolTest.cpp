// The data-file tool as a user runs it: the real executable, exit codes, stderr.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/FileUtils.h"
#include "crypt/KryptUtils.h"
#include "crypt/TestData.h"

namespace fs = std::filesystem;

namespace {

// Exit code, or -1 if the process did not exit normally, plus the captured stdout and stderr.
struct TRun {
  int exitCode;
  std::string out, err;
};

// Each test gets a fresh temporary directory named after the process id, which is removed again
// afterwards.
class DataFileTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quovix_datafile_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string P(const std::string& name) const { return (dir / name).string(); }

  // Runs the tool through the shell with its path quoted and its output sent to two files. args
  // are pasted in unquoted, so paths in them must not hold blanks or quotes.
  TRun Run(const std::string& args) {
    const std::string cmd = "'" DATAFILE_TOOL "' " + args + " >'" + P("stdout") + "' 2>'" + P("stderr") + "'";
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(P("stdout")), ReadWholeFile(P("stderr"))};
  }

  fs::path dir;
};

TEST_F(DataFileTool, PackUnpackEncryptDecrypt) {
  const std::string text = SampleXml(25);
  WriteFileAtomic(P("plain.xml"), text);
  // pack compresses and encrypts, so the library's DecryptAndDecompress must read its output.
  ASSERT_EQ(Run("pack --passphrase 'Grüße' --level 1 " + P("plain.xml") + " " + P("packed.dat")).exitCode, 0);
  std::string packed = ReadWholeFile(P("packed.dat"));
  TKryptCompressionUtils::DecryptAndDecompress(packed, "Grüße");
  EXPECT_EQ(packed, text);
  ASSERT_EQ(Run("unpack --passphrase 'Grüße' " + P("packed.dat") + " " + P("back.xml")).exitCode, 0);
  EXPECT_EQ(ReadWholeFile(P("back.xml")), text);

  // The passphrase file's trailing newline is not part of the phrase.
  WriteFileAtomic(P("pass.txt"), "geheim\n");
  ASSERT_EQ(Run("encrypt --passphrase-file " + P("pass.txt") + " " + P("plain.xml") + " " + P("enc.dat")).exitCode, 0);
  std::string enc = ReadWholeFile(P("enc.dat"));
  TKryptUtils::DecryptStreamWithHash(enc, "geheim");
  EXPECT_EQ(enc, text);
  ASSERT_EQ(Run("decrypt --passphrase geheim " + P("enc.dat") + " " + P("dec.xml")).exitCode, 0);
  EXPECT_EQ(ReadWholeFile(P("dec.xml")), text);
}

// Failures exit 1 with one stderr line, the tool's name followed by the exception text. They leave
// an existing output file unchanged and no .tmp file behind.
TEST_F(DataFileTool, ErrorsAreOneLineAndKeepTheOldOutput) {
  WriteFileAtomic(P("plain.xml"), "x");
  WriteFileAtomic(P("old.xml"), "alt");
  ASSERT_EQ(Run("pack --passphrase richtig " + P("plain.xml") + " " + P("packed.dat")).exitCode, 0);
  const TRun wrong = Run("unpack --passphrase falsch " + P("packed.dat") + " " + P("old.xml"));
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_EQ(wrong.err, "quovix-datafile: TKryptUtils.DecryptStreamWithHash: Wrong Hash\n");
  EXPECT_EQ(ReadWholeFile(P("old.xml")), "alt");
  const TRun missing = Run("decrypt --passphrase x " + P("fehlt") + " " + P("old.xml"));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1);
  EXPECT_EQ(Run("encrypt --passphrase '' " + P("plain.xml") + " " + P("e")).err,
            "quovix-datafile: TKryptHelperPassPhrase.Create: Passphrase is empty\n");
  EXPECT_EQ(ReadWholeFile(P("old.xml")), "alt");
  for (const auto& e : fs::directory_iterator(dir))  // no temporary left behind
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(DataFileTool, UsageForNoOrUnknownArguments) {
  // Missing operands, a missing passphrase, level 5, a level on decrypt, and unknown commands or
  // options all exit 2 with usage on stderr and nothing on stdout.
  for (const char* args : {"", "frobnicate", "pack --passphrase x onlyone", "unpack a b", "pack --level 5 a b",
                           "decrypt --level 1 --passphrase x a b", "pack --bogus a b"}) {
    const TRun r = Run(args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_NE(r.err.find("Usage:"), std::string::npos) << args;
    EXPECT_TRUE(r.out.empty());
  }
}

// container-list prints one line per part, starting with the name and a tab. Extraction ignores
// case, joins all matches, and creates no file when nothing matches.
TEST_F(DataFileTool, Container) {
  std::string c;
  TStreamCompression::WriteContainer(c, TCompressionLevel::clMax,
                                     {{"a/Kanal.xml", "eins"}, {"Bild.gif", "GIF89a"}, {"kanal.XML", "zwei"}});
  WriteFileAtomic(P("c.dat"), c);
  const TRun list = Run("container-list " + P("c.dat"));
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_EQ(list.out.substr(0, 10), "Kanal.xml\t");
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 3);
  ASSERT_EQ(Run("container-extract " + P("c.dat") + " KANAL.xml " + P("k.xml")).exitCode, 0);
  EXPECT_EQ(ReadWholeFile(P("k.xml")), "einszwei");
  const TRun none = Run("container-extract " + P("c.dat") + " fehlt " + P("f"));
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_FALSE(fs::exists(P("f")));
  // Count 5 with a single following byte gives the stream read error.
  WriteFileAtomic(P("bad.dat"), std::string("\x05\x00\x00\x00\xFF", 5));
  const TRun bad = Run("container-list " + P("bad.dat"));
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err, "quovix-datafile: Stream read error\n");
}

}  // namespace
