#include <gtest/gtest.h>

#include "core/FileUtils.h"
#include "internet/ProxyDat.h"
#include "internet/ProxySettings.h"
#include "internet/TestServers.h"

namespace {
class ProxyDatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedProgram = ProgramFilePath();
    SetProgramFilePath(dir.Path() + "Quovix");
  }
  void TearDown() override { SetProgramFilePath(savedProgram); }
  TTempDir dir;
  std::string savedProgram;
};

TEST_F(ProxyDatTest, RoundTripKeepsNoClearText) {
  TProxyDat dat;
  dat.SetUserName("müller");
  dat.SetPassword("geheim-42");
  dat.SaveToFile(dir.Path() + "proxy.dat");
  const std::string raw = ReadWholeFile(dir.Path() + "proxy.dat");
  EXPECT_EQ(raw.find("geheim"), std::string::npos);
  TProxyDat back;
  back.LoadFromFile(dir.Path() + "proxy.dat");
  EXPECT_EQ(back.UserName(), "müller");
  EXPECT_EQ(back.Password(), "geheim-42");
}

TEST_F(ProxyDatTest, MissingAndDamagedFiles) {
  TProxyDat dat;
  dat.SetUserName("keep");
  try {
    dat.LoadFromFile(dir.Path() + "none.dat");
    FAIL() << "no exception";
  } catch (const EProxyDatError& e) {
    EXPECT_EQ(std::string(e.what()), "Datei " + dir.Path() + "none.dat nicht gefunden");
  }
  for (const std::string& damaged : {std::string(), std::string("\x01\x02\x05xxxxx\x00", 9), std::string(100, '\xff')}) {
    WriteFileAtomic(dir.Path() + "bad.dat", damaged);
    EXPECT_ANY_THROW(dat.LoadFromFile(dir.Path() + "bad.dat"));
    EXPECT_EQ(dat.UserName(), "keep");
  }
}

TEST_F(ProxyDatTest, CredentialFileFallsBackToProgramFolder) {
  WriteFileAtomic(dir.Path() + "elsewhere/x.dat", "", {.createFolders = true});
  const struct {
    std::string value, reading, writing;
  } cases[] = {
      {"proxy.dat", dir.Path() + "proxy.dat", dir.Path() + "proxy.dat"},
      {dir.Path() + "elsewhere/x.dat", dir.Path() + "elsewhere/x.dat", dir.Path() + "elsewhere/x.dat"},
      {dir.Path() + "elsewhere/y.dat", dir.Path() + "y.dat", dir.Path() + "elsewhere/y.dat"},
      {"/no/such/folder/proxy.dat", dir.Path() + "proxy.dat", dir.Path() + "proxy.dat"},
      {"", "", ""},
      {"/tmp/", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CredentialFileForReading(c.value), c.reading) << c.value;
    EXPECT_EQ(CredentialFileForWriting(c.value), c.writing) << c.value;
  }
}

TEST_F(ProxyDatTest, ReadCredentialFileNeverFailsTheStart) {
  std::vector<std::string> lines;
  const TInternetLog log = [&](const std::string& text, int level) {
    EXPECT_EQ(level, 1);
    lines.push_back(text);
  };
  EXPECT_EQ(ReadCredentialFile("proxy.dat", log).UserName, "");
  EXPECT_TRUE(lines.empty());

  WriteCredentialFile("proxy.dat", {"anna", "s3cret"});
  const TCredentials ok = ReadCredentialFile("proxy.dat", log);
  EXPECT_EQ(ok.UserName, "anna");
  EXPECT_EQ(ok.Password, "s3cret");
  const TProxySettings settings(true, "proxy.lan", 3128, true, "proxy.dat", log);
  EXPECT_EQ(settings.UserName, "anna");
  EXPECT_EQ(settings.Password, "s3cret");
  EXPECT_EQ(settings.Server, "proxy.lan");
  EXPECT_EQ(settings.Port, 3128);
  EXPECT_TRUE(settings.UsesProxy && settings.NeedsAuthentication);
  EXPECT_TRUE(lines.empty());

  std::string raw = ReadWholeFile(dir.Path() + "proxy.dat");
  raw[raw.size() / 2] ^= 0x55;
  WriteFileAtomic(dir.Path() + "proxy.dat", raw);
  const TCredentials damaged = ReadCredentialFile("proxy.dat", log);
  EXPECT_EQ(damaged.UserName + damaged.Password, "");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("proxy.dat"), std::string::npos);
  EXPECT_EQ(lines[0].find("s3cret"), std::string::npos);
}
}  // namespace
