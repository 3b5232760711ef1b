/*
 * Tests the settings object that reads and writes typed values in an INI file beside the program,
 * one section object per INI section, driven by the shared key table. The SettingsTestDir base
 * supplies the program folder dir, the ini path and the Put and File helpers that write and read
 * the raw file text. Each test gets a fresh manager. The tests pin down defaults, range checks,
 * number and boolean parsing, relative paths, list and rectangle formats, keeping the untouched
 * bytes of a hand-edited file, and the global instance that is created only once.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include "shell/settings/IniFileMediaManager.h"
#include "shell/settings/SettingsTestDir.h"

class IniFileMediaManagerTest : public SettingsTestDir {
 protected:
  void SetUp() override {
    SettingsTestDir::SetUp();
    m = std::make_unique<TIniFileMediaManager>();
  }
  std::unique_ptr<TIniFileMediaManager> m;
};

// A blank name falls back to the default file in the program folder; any other name is used as
// given.
TEST_F(IniFileMediaManagerTest, DefaultFileBesideTheProgram) {
  EXPECT_EQ(m->FileName(), dir + "Quovix.ini");
  EXPECT_EQ(TIniFileMediaManager(" ").FileName(), dir + "Quovix.ini");
  EXPECT_EQ(TIniFileMediaManager("/tmp/other.ini").FileName(), "/tmp/other.ini");
}

// With no file present, each table row must read its default. FolderText defaults are relative to
// the program folder, and Path defaults only need to lie inside it.
TEST_F(IniFileMediaManagerTest, EveryKeyReadsItsDefaultAndRejectsOutOfRange) {
  const auto& table = kIniKeyTable;
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.section) + "." + row.key);
    TIniFileSectionBase* s = m->SectionByName(row.section);
    ASSERT_NE(s, nullptr);
    switch (row.type) {
      case TIniKeyType::Integer:
      case TIniKeyType::Colour:
        EXPECT_EQ(s->GetInteger(row), row.defaultNumber);
        break;
      case TIniKeyType::Boolean:
        EXPECT_EQ(s->GetBool(row), row.defaultNumber != 0);
        break;
      case TIniKeyType::Text:
        EXPECT_EQ(s->GetText(row), row.defaultText);
        break;
      case TIniKeyType::FolderText:
        EXPECT_EQ(s->GetText(row), dir + row.defaultText);
        break;
      case TIniKeyType::Path:
        EXPECT_EQ(s->GetPath(row).rfind(dir, 0), 0u);
        break;
      case TIniKeyType::List:
        EXPECT_TRUE(s->ReadList(row.key).empty());
        break;
      case TIniKeyType::Rect:
        EXPECT_EQ(s->GetRect(row), TIniRect{});
        break;
    }
  }
  // Reading alone never creates the file.
  EXPECT_FALSE(FileExists(ini));
  // One file per probe: every ranged integer key stored with its probe value.
  struct TProbe {
    std::function<std::optional<int64_t>(const TIniKeyDef&)> stored;
    bool accepted;
  };
  // One value below the minimum, one above the maximum and one past kIniMax are rejected and read
  // back as the default, while both bounds are accepted. Keys whose bound already is kIniMin or
  // kIniMax skip the matching out-of-range probe.
  const std::vector<TProbe> probes = {
      {[](const TIniKeyDef& r) { return r.minimum == kIniMin ? std::nullopt : std::optional<int64_t>(r.minimum - int64_t{1}); }, false},
      {[](const TIniKeyDef& r) { return r.maximum == kIniMax ? std::nullopt : std::optional<int64_t>(r.maximum + int64_t{1}); }, false},
      {[](const TIniKeyDef&) { return std::optional<int64_t>(int64_t{kIniMax} + 1); }, false},
      {[](const TIniKeyDef& r) { return std::optional<int64_t>(r.minimum); }, true},
      {[](const TIniKeyDef& r) { return std::optional<int64_t>(r.maximum); }, true},
  };
  for (const auto& probe : probes) {
    // Lines are collected per section so each header is written once.
    std::map<std::string, std::string> sections;
    for (const auto& row : table) {
      // Only Integer keys are probed; every other type gets nullopt and is left out of the file.
      const auto v = row.type == TIniKeyType::Integer ? probe.stored(row) : std::nullopt;
      if (v) sections[row.section] += std::string(row.key) + "=" + std::to_string(*v) + "\n";
    }
    std::string file;
    for (const auto& [name, lines] : sections) file += "[" + name + "]\n" + lines;
    Put(file);
    for (const auto& row : table) {
      const auto v = row.type == TIniKeyType::Integer ? probe.stored(row) : std::nullopt;
      if (v) {
        EXPECT_EQ(m->SectionByName(row.section)->GetInteger(row), probe.accepted ? *v : row.defaultNumber)
            << row.section << "." << row.key << "=" << *v;
      }
    }
  }
}

// Out-of-range or non-numeric values give the key default; hex with '$' or '0x' is accepted, so $A
// reads as 10. Booleans take true and false in any case or a number, where -1 counts as true, and
// unknown text such as yes gives the key default.
TEST_F(IniFileMediaManagerTest, StoredValuesRead) {
  struct TCase {
    const char* section;
    const char* key;
    const char* stored;
    std::function<int64_t(TIniFileMediaManager&)> get;
    int64_t expected;
  };
  auto threads = [](TIniFileMediaManager& x) { return x.TVGuide().CacheThreadCount(); };
  auto timeout = [](TIniFileMediaManager& x) { return x.TVGuide().DownloadManagerTimeout(); };
  auto navigator = [](TIniFileMediaManager& x) { return int64_t{x.TVGuide().ShowProgramNavigator()}; };
  auto confirm = [](TIniFileMediaManager& x) { return int64_t{x.MessageDialogs().ShowConfirmAppClose()}; };
  const std::vector<TCase> cases = {
      {"TVGuide", "CacheThreadCount", "0", threads, 3},
      {"TVGuide", "CacheThreadCount", "11", threads, 3},
      {"TVGuide", "CacheThreadCount", "10", threads, 10},
      {"TVGuide", "CacheThreadCount", "$A", threads, 10},
      {"TVGuide", "CacheThreadCount", "0x2", threads, 2},
      {"TVGuide", "CacheThreadCount", "zwei", threads, 3},
      {"TVGuide", "CacheThreadCount", "", threads, 3},
      {"TVGuide", "DownloadManagerTimeout", "499", timeout, 15000},
      {"TVGuide", "DownloadManagerTimeout", "500", timeout, 500},
      {"TVGuide", "ShowProgramNavigator", "True", navigator, 1},
      {"TVGuide", "ShowProgramNavigator", "true", navigator, 1},
      {"TVGuide", "ShowProgramNavigator", "-1", navigator, 1},
      {"TVGuide", "ShowProgramNavigator", "yes", navigator, 0},
      {"MessageDialogs", "ShowConfirmAppClose", "yes", confirm, 1},
      {"MessageDialogs", "ShowConfirmAppClose", "FALSE", confirm, 0},
      {"MessageDialogs", "ShowConfirmAppClose", "0", confirm, 0},
  };
  for (const auto& c : cases) {
    // Written through the raw INI layer, so the typed getter has to parse the stored text itself.
    m->IniFile().WriteValue(c.section, c.key, c.stored);
    EXPECT_EQ(c.get(*m), c.expected) << c.key << "=" << c.stored;
  }
}

// Storing a key's default removes the key instead of writing it; the section header stays behind.
TEST_F(IniFileMediaManagerTest, WritingTheDefaultRemovesTheKey) {
  auto& au = m->AutoUpdate();
  au.SetIntervalInHours(24);
  EXPECT_EQ(File(), "[AutoUpdate]\r\nIntervalInHours=24\r\n");
  au.SetIntervalInHours(48);
  EXPECT_EQ(File(), "[AutoUpdate]\r\n");

  auto& md = m->MessageDialogs();
  md.SetShowConfirmAppClose(false);
  EXPECT_EQ(m->IniFile().ReadValue("MessageDialogs", "ShowConfirmAppClose"), "0");
  md.SetShowConfirmAppClose(true);
  EXPECT_EQ(m->IniFile().ReadValue("MessageDialogs", "ShowConfirmAppClose"), std::nullopt);

  auto& g = m->Global();
  // WriteTextUnless turns blank text into the given default and writes it. Text that equals the
  // default apart from letter case removes the key.
  g.WriteTextUnless("HelpFileName", "   ", "quovix_hilfe.chm");
  EXPECT_EQ(m->IniFile().ReadValue("Global", "HelpFileName"), "quovix_hilfe.chm");
  g.WriteTextUnless("HelpFileName", "QUOVIX_Hilfe.CHM", "quovix_hilfe.chm");
  EXPECT_EQ(m->IniFile().ReadValue("Global", "HelpFileName"), std::nullopt);

  auto& r = m->Reminder();
  EXPECT_EQ(r.SoundFile(), dir + "reminder.wav");
  // An absolute path elsewhere is kept, while the default path with different case removes the
  // key.
  r.SetSoundFile("/usr/share/sounds/bell.wav");
  EXPECT_EQ(r.SoundFile(), "/usr/share/sounds/bell.wav");
  r.SetSoundFile(dir + "Reminder.WAV");
  EXPECT_EQ(m->IniFile().ReadValue("Reminder", "SoundFile"), std::nullopt);
}

// Relative values are joined to the program folder, and backslashes become slashes. Absolute
// values are kept, and '..' segments are left unresolved.
TEST_F(IniFileMediaManagerTest, PathsAreInTheProgramFolderUnlessAbsolute) {
  auto& tv = m->TVGuide();
  EXPECT_EQ(tv.Directory(), dir + "tvdata");
  EXPECT_EQ(tv.ImageCacheDirectory(), dir + "tvdata/ImageCache");
  EXPECT_EQ(tv.SearchMacrosCategoryFileName(), dir + "data/seachcategories.txt");
  EXPECT_EQ(m->Global().HelpFileName(), dir + "quovix_hilfe.chm");
  Put("[Global]\nHelpFileName=hilfe.chm\n[TVGuide]\nDirectory=/srv/tv\\daten\nFavoritesFileName=..\\fav.dat\n");
  EXPECT_EQ(m->Global().HelpFileName(), dir + "hilfe.chm");
  EXPECT_EQ(tv.Directory(), "/srv/tv/daten");
  EXPECT_EQ(tv.FavoritesFileName(), dir + "../fav.dat");
}

// Fields are separated by semicolons. Missing or non-numeric fields become 0 and fields past the
// fourth are ignored. Writing always gives four fields and a trailing semicolon, and the existing
// line keeps its LF ending.
TEST_F(IniFileMediaManagerTest, WindowRect) {
  auto& tv = m->TVGuide();
  Put("[TVGuide]\nWindowRect=10;20\n");
  EXPECT_EQ(tv.WindowRect(), (TIniRect{10, 20, 0, 0}));
  Put("[TVGuide]\nWindowRect=x;-5;7;8;9;\n");
  EXPECT_EQ(tv.WindowRect(), (TIniRect{0, -5, 7, 8}));
  tv.SetWindowRect({1, 2, 3, 4});
  EXPECT_EQ(File(), "[TVGuide]\nWindowRect=1;2;3;4;\n");
}

// Entries are split on ChannelDelimiter, or on ';' when it is absent. The entry KAKA, matched
// case-sensitively, is read and written as KABEL1. An empty list removes ChannelList but keeps the
// delimiter key.
TEST_F(IniFileMediaManagerTest, LegacyChannelList) {
  auto& tv = m->TVGuide();
  Put("[TVGuide]\nChannelList=ARD;KAKA;kaka;ZDF;\n");
  EXPECT_EQ(tv.ChannelList(), (std::vector<std::string>{"ARD", "KABEL1", "kaka", "ZDF"}));
  Put("[TVGuide]\nChannelDelimiter=|\nChannelList=ARD|KAKA\n");
  EXPECT_EQ(tv.ChannelList(), (std::vector<std::string>{"ARD", "KABEL1"}));
  tv.SetChannelList({"KAKA", "ARD"});
  EXPECT_EQ(m->IniFile().ReadValue("TVGuide", "ChannelList"), "KABEL1|ARD");
  tv.SetChannelList({});
  EXPECT_EQ(File(), "[TVGuide]\nChannelDelimiter=|\n");
  EXPECT_EQ(TIniFileSectionTVGuide::ChannelListPassPhrase(), "{7C2B9E14-3A0D-4B6C-9E27-B84D1C60A9F3}");
}

// MRU keys are matched without regard to case, the first occurrence wins and other keys are
// ignored. Setting the list drops empty entries but keeps their index, so Herd is MRU2, removes
// every old MRU key and appends lines with CRLF. Text is stored in a single-byte encoding and read
// back as UTF-8.
TEST_F(IniFileMediaManagerTest, ShoppingHistory) {
  auto& s = m->Shopping();
  Put("[Shopping]\nMRU0=Fernseher\nMRUx=kein Eintrag\nHow=1\nmru1=Radio\nMRU0=doppelt\n");
  EXPECT_EQ(s.MRUList(), (std::vector<std::string>{"Fernseher", "Radio"}));
  s.SetMRUList({"Kühlschrank", "", "Herd"});
  EXPECT_EQ(File(), "[Shopping]\nMRUx=kein Eintrag\nHow=1\nMRU0=K\xFChlschrank\r\nMRU2=Herd\r\n");
  EXPECT_EQ(s.MRUList(), (std::vector<std::string>{"Kühlschrank", "Herd"}));
}

// Sections and keys match without regard to case, and the first matching line wins even when its
// value is invalid. Changed keys are rewritten in place with their own spelling and line ending.
// New keys go after the last key line of their section, and a missing section is appended at the
// end. Setting the original or default values afterwards restores every byte except the added User
// header.
TEST_F(IniFileMediaManagerTest, HandEditedFileKeepsEveryOtherByte) {
  const std::string before =
      "; Einstellungen von Hand\n"
      "[tvguide]\n"
      "cachethreadcount = 0   ; kaputt\n"
      "Directory = D:\\Fernsehen\n"
      "CacheThreadCount=5\n"
      "\n"
      "[Eigenes]\n"
      "IntervalInHours=1\n"
      "[AUTOUPDATE]\n"
      "intervalinhours=12\n"
      "   \n";
  Put(before);
  EXPECT_EQ(m->TVGuide().CacheThreadCount(), 3);  // first match "0   ; kaputt" is not a number
  EXPECT_EQ(m->AutoUpdate().IntervalInHours(), 12);
  m->AutoUpdate().SetIntervalInHours(6);
  m->TVGuide().SetDownloadBlock(2);
  m->AutoUpdate().SetCheckAtStartup(false);
  m->User().SetOwnEmailAddress("ich@example.org");
  EXPECT_EQ(File(),
            "; Einstellungen von Hand\n"
            "[tvguide]\n"
            "cachethreadcount = 0   ; kaputt\n"
            "Directory = D:\\Fernsehen\n"
            "CacheThreadCount=5\n"
            "DownloadBlock=2\r\n"
            "\n"
            "[Eigenes]\n"
            "IntervalInHours=1\n"
            "[AUTOUPDATE]\n"
            "intervalinhours=6\n"
            "CheckAtStartup=0\r\n"
            "   \n"
            "[User]\r\n"
            "OwnEmailAddress=ich@example.org\r\n");
  m->TVGuide().SetDownloadBlock(4);
  m->AutoUpdate().SetCheckAtStartup(true);
  m->AutoUpdate().SetIntervalInHours(12);
  m->User().SetOwnEmailAddress("");
  EXPECT_EQ(File(), before + "[User]\r\n");
}

// The first CreateIniFileMediaManager call creates the global object; later calls return it and
// ignore their file name. Reading it while it is absent throws logic_error, and the test frees any
// global left over from earlier tests first.
TEST_F(IniFileMediaManagerTest, GlobalObjectIsCreatedOnce) {
  FreeIniFileMediaManager();
  EXPECT_THROW(IniFileMediaManager(), std::logic_error);
  TIniFileMediaManager& first = CreateIniFileMediaManager(dir + "eins.ini");
  TIniFileMediaManager& second = CreateIniFileMediaManager(dir + "zwei.ini");
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(IniFileMediaManager().FileName(), dir + "eins.ini");
  FreeIniFileMediaManager();
  EXPECT_FALSE(IniFileMediaManagerExists());
}
