/*
 * Exercises the service configuration reader in three parts: the XML parser that fills each
 * section object, the search-address builder, and the loader. The loader finds the encrypted file
 * beside the program, unpacks it with the configured pass phrase and caches the result. Document
 * tests hand plain XML straight to LoadFromStream. File tests pack XML with CompressAndEncrypt and
 * write it under a temporary program path. The fixture clears the static cache and resets the
 * crypt settings before every test, since both outlive a test, and FileLoadCount shows whether a
 * load really read the file.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "core/FileUtils.h"
#include "crypt/KryptErrors.h"
#include "crypt/KryptSettings.h"
#include "crypt/KryptUtils.h"
#include "logging/Logging.h"
#include "shell/serviceconfig/OrvanoDat.h"
#include "xml/XmlDom.h"

namespace {

// Covers every section and includes padded values, a separator entry, a comment, a differently
// named element inside WWWs, a non-ASCII windows-1252 byte and an unknown element that must be
// ignored.
const char* const kFull =
    "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
    "<CONFIG>\r\n"
    "  <WWWs><WWW><NAME> Startseite </NAME><LINK> http://127.0.0.1/ </LINK></WWW>\r\n"
    "        <WWW><NAME>-</NAME></WWW><!-- note -->\r\n"
    "        <OTHER><NAME>Forum</NAME><LINK>http://127.0.0.1/forum</LINK></OTHER></WWWs>\r\n"
    "  <EMAILNOTIFICATION><ADDJOB>http://a/add</ADDJOB><REMOVEJOB>http://a/rm</REMOVEJOB>"
    "<SENDERTVGUIDENOTIFICATION>tv@a</SENDERTVGUIDENOTIFICATION></EMAILNOTIFICATION>\r\n"
    "  <SMS><SERVER>s</SERVER><ACCOUNT>acc</ACCOUNT><URLREGISTER>http://a/reg</URLREGISTER></SMS>\r\n"
    "  <COMMON><UPDATESERVER>http://u/</UPDATESERVER><LINKHOME>h</LINKHOME><LINKFORUM>f</LINKFORUM>"
    "<FILENAMEPRIVACYSTATEMENT>p.html</FILENAMEPRIVACYSTATEMENT><FILENAMELICENCEAGREEMENT>l.txt"
    "</FILENAMELICENCEAGREEMENT></COMMON>\r\n"
    "  <INTERNETRESEARCHES><INTERNETRESEARCH><NAME>Suche M\xFCnchen</NAME><LINK>http://s/?q=XX&amp;x=1</LINK>"
    "<REPLACEMENTSEARCHTEXT>XX</REPLACEMENTSEARCHTEXT></INTERNETRESEARCH></INTERNETRESEARCHES>\r\n"
    "  <TARNOBYDOTNET><LINKCREATENEWACCOUNT>http://n/</LINKCREATENEWACCOUNT></TARNOBYDOTNET>\r\n"
    "  <SHOPPING><LINK>http://shop/</LINK><ACTIVE>True</ACTIVE><OPENTVLINKSINBROWSER>1</OPENTVLINKSINBROWSER>"
    "<LINKFORBROWSERTVGUIDE>a</LINKFORBROWSERTVGUIDE><LINKFORBROWSERDIGTV>b</LINKFORBROWSERDIGTV>"
    "<LINKFORBROWSERTVGUIDEAMAZON>c</LINKFORBROWSERTVGUIDEAMAZON><LINKFORBROWSERDIGTVAMAZON>d"
    "</LINKFORBROWSERDIGTVAMAZON></SHOPPING>\r\n"
    "  <TVGUIDE><LINKCHANNELLIST>http://g/list.xml</LINKCHANNELLIST><LINKPROGRAMS>http://g/p/</LINKPROGRAMS>"
    "<LINKPROGRAMIMAGES>http://g/i/</LINKPROGRAMIMAGES><PASSPHRASE>geheim</PASSPHRASE></TVGUIDE>\r\n"
    "  <EMAILRECOMMENDATION><ENABLED>True</ENABLED><USERNAME>u</USERNAME><PASSWORD>pw</PASSWORD>"
    "<MAILSERVER>mail</MAILSERVER></EMAILRECOMMENDATION>\r\n"
    "  <UNKNOWN>ignored</UNKNOWN>\r\n"
    "</CONFIG>\r\n";

// One folder per process under the gtest temp directory; the trailing slash lets callers append
// file names directly.
std::string TempFolder() {
  const std::string dir = testing::TempDir() + "quovix-orvanodat-" + std::to_string(getpid()) + "/";
  std::filesystem::create_directories(dir);
  return dir;
}

// Packs XML into the compressed and encrypted form the loader reads, using the given pass phrase.
std::string Pack(const std::string& xml, std::string_view passPhrase) {
  std::string s = xml;
  TKryptCompressionUtils::CompressAndEncrypt(s, passPhrase, 1);
  return s;
}

}  // namespace

TEST(OrvanoDat, FullDocument) {
  TOrvanoDat d;
  d.LoadFromStream(kFull, "");
  // Three entries, because every child element of WWWs becomes an entry while the comment is
  // skipped; NAME and LINK values are trimmed.
  ASSERT_EQ(d.WWWs().Count(), 3);
  EXPECT_EQ(d.WWWs().Items(0).Name, "Startseite");
  EXPECT_EQ(d.WWWs().Items(0).Link, "http://127.0.0.1/");
  EXPECT_TRUE(d.WWWs().Items(1).IsSeparator());
  EXPECT_EQ(d.WWWs().Items(2).Name, "Forum");  // any following element counts
  EXPECT_EQ(d.EmailNotification().SenderTVGuideNotification, "tv@a");
  EXPECT_EQ(d.SMS().URLRegister, "http://a/reg");
  EXPECT_EQ(d.Common().FileNameLicenceAgreement, "l.txt");
  ASSERT_EQ(d.InternetResearches().Count(), 1);
  // The byte from the windows-1252 document comes back as its UTF-8 encoding.
  EXPECT_EQ(d.InternetResearches().Items(0).Name, "Suche M\xC3\xBCnchen");
  EXPECT_EQ(d.TarnobyDotNET().LinkCreateNewAccount, "http://n/");
  // Boolean fields take the exact text True after trimming (the table below shows that true and ja
  // stay false); OpenTVLinksInBrowser is set here from 1.
  EXPECT_TRUE(d.Shopping().Active);
  EXPECT_TRUE(d.Shopping().OpenTVLinksInBrowser);
  EXPECT_EQ(d.Shopping().LinkForBrowserDigTVAmazon, "d");
  EXPECT_EQ(d.TVGuide().PassPhrase, "geheim");
  EXPECT_EQ(d.TVGuide().LinkProgramImages, "http://g/i/");
  EXPECT_TRUE(d.EMailRecommendation().Enabled);
  EXPECT_EQ(d.EMailRecommendation().MailServer, "mail");
  // Items checks its index and throws out_of_range past the last entry.
  EXPECT_THROW(d.WWWs().Items(3), std::out_of_range);
}

// Each row loads over a full document, so a new load must reset every field. Counts and texts
// return to empty and booleans to false, and the PassPhrase check shows that even fields absent
// from every row are cleared.
TEST(OrvanoDat, DocumentTable) {
  // Taken together, the rows show these rules. Empty sections give nothing. Any element under WWWs
  // counts, while text, comments and processing instructions are skipped. Element names are
  // case-sensitive. Only sections directly under the root are read, so the nested COMMON is
  // ignored.
  struct Case {
    const char* xml;
    int www;
    const char* firstWWW;
    int researches;
    bool enabled;
    bool active;
    const char* update;
  } cases[] = {
      {"<X/>", 0, "", 0, false, false, ""},
      {"<X><COMMON/><WWWs/><INTERNETRESEARCHES/></X>", 0, "", 0, false, false, ""},
      {"<X><WWWs><A/><WWW><NAME>n</NAME></WWW><B/></WWWs></X>", 2, "n", 0, false, false, ""},
      {"<X><WWWs>text<WWW><NAME>n</NAME></WWW> <!--c--> more<?pi x?><WWW/></WWWs></X>", 2, "n", 0, false, false, ""},
      {"<X><WWWs><www><NAME>n</NAME></www></WWWs></X>", 0, "", 0, false, false, ""},
      {"<X><EMAILRECOMMENDATION><ENABLED>true</ENABLED></EMAILRECOMMENDATION></X>", 0, "", 0, false, false, ""},
      {"<X><EMAILRECOMMENDATION><ENABLED> True </ENABLED></EMAILRECOMMENDATION></X>", 0, "", 0, true, false, ""},
      {"<X><SHOPPING><ACTIVE>ja</ACTIVE></SHOPPING><COMMON><UPDATESERVER>u</UPDATESERVER></COMMON></X>",
       0, "", 0, false, false, "u"},
      {"<X><INTERNETRESEARCHES><INTERNETRESEARCH/><INTERNETRESEARCH/></INTERNETRESEARCHES></X>",
       0, "", 2, false, false, ""},
      {"<X><Y><COMMON><UPDATESERVER>deep</UPDATESERVER></COMMON></Y></X>", 0, "", 0, false, false, ""},
  };
  for (const auto& c : cases) {
    TOrvanoDat d;
    d.LoadFromStream(kFull, "");  // values from before must not survive
    d.LoadFromStream(c.xml, "");
    EXPECT_EQ(d.WWWs().Count(), c.www) << c.xml;
    if (c.www > 0) {
      EXPECT_EQ(d.WWWs().Items(0).Name, c.firstWWW) << c.xml;
    }
    EXPECT_EQ(d.InternetResearches().Count(), c.researches) << c.xml;
    EXPECT_EQ(d.EMailRecommendation().Enabled, c.enabled) << c.xml;
    EXPECT_EQ(d.Shopping().Active, c.active) << c.xml;
    EXPECT_EQ(d.Common().UpdateServer, c.update) << c.xml;
    EXPECT_EQ(d.TVGuide().PassPhrase, "") << c.xml;
  }
  TOrvanoDat d;
  // Malformed or empty XML throws EXmlDomError.
  EXPECT_THROW(d.LoadFromStream("<X><COMMON></X>", ""), EXmlDomError);
  EXPECT_THROW(d.LoadFromStream("", ""), EXmlDomError);
}

// Every placeholder occurrence is replaced by the percent-encoded text. Only ASCII letters and
// digits stay as they are; space, '&' and '-' become %XX. UTF-8 input is first turned into single
// bytes, so a two-byte character yields one escape.
TEST(OrvanoDat, SearchAddress) {
  TDatInternetResearch r{"n", "http://s/?q=XX&p=XX", "XX"};
  struct Case { const char* text; const char* address; } cases[] = {
      {"a b&c", "http://s/?q=a%20b%26c&p=a%20b%26c"},
      {"Abc09", "http://s/?q=Abc09&p=Abc09"},
      {"M\xC3\xBCnchen-1", "http://s/?q=M%FCnchen%2D1&p=M%FCnchen%2D1"},
      {"", "http://s/?q=&p="},
      {"XX", "http://s/?q=XX&p=XX"},
  };
  // The XX row shows that replacement text containing the placeholder is not replaced again.
  for (const auto& c : cases) EXPECT_EQ(SearchAddress(r, c.text), c.address) << c.text;
  // No placeholder: the link as it is, and no endless replacing.
  EXPECT_EQ(SearchAddress({"n", "http://s/", ""}, "x"), "http://s/");
}

class OrvanoDatFile : public ::testing::Test {
 protected:
  // Points the program path at a fresh folder so DefaultServiceConfigurationFileName resolves to a
  // .dat file there; the cache and crypt settings are reset so earlier tests cannot answer this
  // test's loads.
  void SetUp() override {
    TOrvanoDat::ClearCache();
    TKryptSettings::ResetToDefaults();
    dir = TempFolder();
    SetProgramFilePath(dir + "Quovix");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Writes the file the loader expects: the XML packed with the pass phrase currently configured,
  // written atomically.
  void Write(const std::string& xml) {
    WriteFileAtomic(DefaultServiceConfigurationFileName(), Pack(xml, TKryptSettings::ServiceConfigPassPhrase()));
  }
  std::string dir;
};

TEST_F(OrvanoDatFile, LoadsTheProgramsDatFile) {
  EXPECT_EQ(DefaultServiceConfigurationFileName(), dir + "Quovix.dat");
  Write(kFull);
  std::unique_ptr<TOrvanoDat> config;
  // A blank file name argument falls back to the default file.
  LoadServiceConfiguration(config, "  ");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->TVGuide().LinkChannelList, "http://g/list.xml");
}

// A missing file raises EOrvanoDatError whose message names the full path, leaves the pointer
// empty and logs exactly one error-level entry with the same text.
TEST_F(OrvanoDatFile, MissingFileIsLoggedAndRaised) {
  const std::string logFile = dir + "test.log";
  TLogging log(lmAll, logFile, loList, true);
  std::unique_ptr<TOrvanoDat> config;
  const std::string expected = "Die Datei \"" + dir + "Quovix.dat\" konnte nicht gefunden werden";
  try {
    LoadServiceConfiguration(config);
    FAIL() << "no exception";
  } catch (const EOrvanoDatError& e) {
    EXPECT_EQ(std::string(e.what()), expected);
  }
  EXPECT_FALSE(config);
  const TLogMessageList list = log.CopyOfList();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_NE(list.Text(0).find(expected), std::string::npos);
  EXPECT_EQ(list.Level(0), llError);
}

TEST_F(OrvanoDatFile, DamagedOrForeignFilesAreClearErrors) {
  const std::string packed = Pack(kFull, TKryptSettings::ServiceConfigPassPhrase());
  std::string flipped = packed;
  // Flips one bit in the middle of the encrypted bytes.
  flipped[flipped.size() / 2] ^= 0x40;
  // Damaged, truncated, empty, wrongly keyed, validly packed but broken XML, and unpacked plain
  // XML must all throw.
  struct Case { std::string bytes; } cases[] = {
      {flipped}, {packed.substr(0, packed.size() - 16)}, {packed.substr(0, 7)}, {""},
      {Pack(kFull, "another pass phrase")}, {Pack("<X><COMMON></X>", TKryptSettings::ServiceConfigPassPhrase())},
      {kFull},
  };
  for (const auto& c : cases) {
    WriteFileAtomic(DefaultServiceConfigurationFileName(), c.bytes);
    // The pointer starts filled, so the check below shows that a failed load frees and clears it.
    auto config = std::make_unique<TOrvanoDat>();
    EXPECT_ANY_THROW(LoadServiceConfiguration(config));
    EXPECT_FALSE(config);  // the object is freed
  }
  // A wrong pass phrase is reported as EKryptHashError in particular.
  WriteFileAtomic(DefaultServiceConfigurationFileName(), Pack(kFull, "another pass phrase"));
  std::unique_ptr<TOrvanoDat> config;
  EXPECT_THROW(LoadServiceConfiguration(config), EKryptHashError);
}

// A load is served from the cache while the file and the pass phrase are unchanged, even into
// another pointer. A new modification time, new contents or a new pass phrase each force a real
// read, counted by FileLoadCount.
TEST_F(OrvanoDatFile, UnchangedFileIsNotDecryptedAgain) {
  Write("<X><COMMON><UPDATESERVER>one</UPDATESERVER></COMMON></X>");
  const std::string file = DefaultServiceConfigurationFileName();
  std::unique_ptr<TOrvanoDat> config;
  const uint64_t start = TOrvanoDat::FileLoadCount();
  LoadServiceConfiguration(config);
  LoadServiceConfiguration(config);
  std::unique_ptr<TOrvanoDat> other;
  LoadServiceConfiguration(other);
  EXPECT_EQ(TOrvanoDat::FileLoadCount(), start + 1);
  EXPECT_EQ(other->Common().UpdateServer, "one");

  // Touched (same bytes, new time): read again.
  struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
  // UTIME_OMIT keeps the access time; only the modification time changes, to a fixed past value,
  // and the bytes stay the same.
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  LoadServiceConfiguration(config);
  EXPECT_EQ(TOrvanoDat::FileLoadCount(), start + 2);

  // Replaced by an update: the new values.
  Write("<X><COMMON><UPDATESERVER>two</UPDATESERVER></COMMON></X>");
  LoadServiceConfiguration(config);
  EXPECT_EQ(config->Common().UpdateServer, "two");
  EXPECT_EQ(TOrvanoDat::FileLoadCount(), start + 3);

  // Another pass phrase does not get the cached result.
  TKryptSettings::SetServiceConfigPassPhrase("changed");
  // The changed phrase cannot unpack the file, so the throw shows that the cached object was not
  // handed back.
  EXPECT_THROW(LoadServiceConfiguration(config), EKryptHashError);
  // Reset here too, so code outside this fixture does not see the changed phrase.
  TKryptSettings::ResetToDefaults();
}
