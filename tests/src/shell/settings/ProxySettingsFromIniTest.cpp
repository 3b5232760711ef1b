/*
 * Tests ProxySettingsFromIni, which combines the Proxy section's values with the login that
 * SaveProxyCredentials keeps in "proxy.dat" in the program folder. One test saves and reads back
 * the settings and checks that the user name is absent from the ini file. The other test checks
 * that a damaged credential file gives an empty login while the section values still read.
 */
#include <gtest/gtest.h>

#include "shell/settings/IniFileMediaManager.h"
#include "shell/settings/ProxySettingsFromIni.h"
#include "shell/settings/SettingsTestDir.h"

using ProxyFromIni = SettingsTestDir;

TEST_F(ProxyFromIni, ValuesFromSectionAndCredentialsFromTheirFile) {
  TIniFileMediaManager m(ini);
  m.Proxy().SetUsesProxy(true);
  m.Proxy().SetServer("proxy.example");
  m.Proxy().SetPort(3128);
  m.Proxy().SetNeedsAuthentication(true);
  SaveProxyCredentials(m.Proxy(), "anna", "gehéim");
  const TProxySettings p = ProxySettingsFromIni(m.Proxy());
  EXPECT_TRUE(p.UsesProxy);
  EXPECT_EQ(p.Server, "proxy.example");
  EXPECT_EQ(p.Port, 3128);
  EXPECT_TRUE(p.NeedsAuthentication);
  EXPECT_EQ(p.UserName, "anna");
  EXPECT_EQ(p.Password, "gehéim");
  // The secret never reaches the settings file.
  EXPECT_EQ(File().find("anna"), std::string::npos);
  EXPECT_TRUE(FileExists(dir + "proxy.dat"));
}

TEST_F(ProxyFromIni, DamagedCredentialFileGivesEmptyLogin) {
  Put("[Proxy]\r\nUsesProxy=1\r\nServer=p\r\n");
  // Bytes that cannot be read as credentials must not throw; the login just comes back empty.
  WriteFileAtomic(dir + "proxy.dat", "kaputt");
  TIniFileMediaManager m(ini);
  const TProxySettings p = ProxySettingsFromIni(m.Proxy());
  EXPECT_TRUE(p.UsesProxy);
  EXPECT_EQ(p.UserName, "");
  EXPECT_EQ(p.Password, "");
}
