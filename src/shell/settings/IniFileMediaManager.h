#pragma once
// The settings object: one class per section of the settings file, each key a
// getter (and, where the program writes it, a setter) generated from the rows of
// IniFileKeys.h. Values are read from the file on every request; a value equal
// to the key's default is not stored.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/settings/IniFileKeys.h"
#include "shell/settings/IniProfile.h"

struct TIniRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TIniRect&) const = default;
};

class TIniFileSectionBase {
 public:
  TIniFileSectionBase(std::string section, TIniProfile& ini);
  virtual ~TIniFileSectionBase() = default;
  TIniFileSectionBase(const TIniFileSectionBase&) = delete;
  TIniFileSectionBase& operator=(const TIniFileSectionBase&) = delete;

  const std::string& Section() const { return section_; }
  TIniProfile& IniFile() const { return ini_; }

  // Writers throw EFileError when the file cannot be written.
  void WriteIntegerUnless(std::string_view key, int32_t value, int32_t def);
  int32_t ReadIntegerIn(std::string_view key, int32_t def, int32_t maximum, int32_t minimum) const;
  void WriteBoolUnless(std::string_view key, bool value, bool def);
  bool ReadBool(std::string_view key, bool def) const;
  void WriteTextUnless(std::string_view key, const std::string& value, const std::string& def);
  std::string ReadText(std::string_view key, const std::string& def) const;
  void WriteList(std::string_view key, const std::vector<std::string>& items);
  std::vector<std::string> ReadList(std::string_view key) const;
  TIniRect ReadRect(std::string_view key) const;
  void WriteRect(std::string_view key, const TIniRect& rect);
  // "\" becomes "/"; a path that does not start with "/" is taken as relative to
  // the program folder, a leading "./" dropped: ".\tvdata" -> "<folder>tvdata".
  static std::string ExpandPath(std::string_view text);

  // Access by key table row (the row's section must be this one).
  int32_t GetInteger(const TIniKeyDef& def) const;
  void SetInteger(const TIniKeyDef& def, int32_t value);
  bool GetBool(const TIniKeyDef& def) const;
  void SetBool(const TIniKeyDef& def, bool value);
  std::string DefaultText(const TIniKeyDef& def) const;
  std::string GetText(const TIniKeyDef& def) const;
  void SetText(const TIniKeyDef& def, const std::string& value);
  std::string GetPath(const TIniKeyDef& def) const;
  TIniRect GetRect(const TIniKeyDef& def) const;
  void SetRect(const TIniKeyDef& def, const TIniRect& rect);

 private:
  const std::string section_;
  TIniProfile& ini_;
};

// clang-format off
#define QUOVIX_INI_GET_Integer(S, K)    int32_t K() const { return GetInteger(IniKeyDef(TIniKey::S##_##K)); }
#define QUOVIX_INI_GET_Colour(S, K)     int32_t K() const { return GetInteger(IniKeyDef(TIniKey::S##_##K)); }
#define QUOVIX_INI_GET_Boolean(S, K)    bool K() const { return GetBool(IniKeyDef(TIniKey::S##_##K)); }
#define QUOVIX_INI_GET_Text(S, K)       std::string K() const { return GetText(IniKeyDef(TIniKey::S##_##K)); }
#define QUOVIX_INI_GET_FolderText(S, K) std::string K() const { return GetText(IniKeyDef(TIniKey::S##_##K)); }
#define QUOVIX_INI_GET_Path(S, K)       std::string K() const { return GetPath(IniKeyDef(TIniKey::S##_##K)); }
#define QUOVIX_INI_GET_Rect(S, K)       TIniRect K() const { return GetRect(IniKeyDef(TIniKey::S##_##K)); }
#define QUOVIX_INI_GET_List(S, K)       // list keys have rules of their own, written by hand

#define QUOVIX_INI_SET_Integer(S, K)    void Set##K(int32_t v) { SetInteger(IniKeyDef(TIniKey::S##_##K), v); }
#define QUOVIX_INI_SET_Colour(S, K)     void Set##K(int32_t v) { SetInteger(IniKeyDef(TIniKey::S##_##K), v); }
#define QUOVIX_INI_SET_Boolean(S, K)    void Set##K(bool v) { SetBool(IniKeyDef(TIniKey::S##_##K), v); }
#define QUOVIX_INI_SET_Text(S, K)       void Set##K(const std::string& v) { SetText(IniKeyDef(TIniKey::S##_##K), v); }
#define QUOVIX_INI_SET_FolderText(S, K) void Set##K(const std::string& v) { SetText(IniKeyDef(TIniKey::S##_##K), v); }
#define QUOVIX_INI_SET_Path(S, K)       void Set##K(const std::string& v) { SetText(IniKeyDef(TIniKey::S##_##K), v); }
#define QUOVIX_INI_SET_Rect(S, K)       void Set##K(const TIniRect& v) { SetRect(IniKeyDef(TIniKey::S##_##K), v); }
#define QUOVIX_INI_SET_List(S, K)

#define QUOVIX_INI_SETTER_RW(T, S, K) QUOVIX_INI_SET_##T(S, K)
#define QUOVIX_INI_SETTER_RO(T, S, K)
#define QUOVIX_INI_ACCESSORS(S, K, T, D, MIN, MAX, RW) QUOVIX_INI_GET_##T(S, K) QUOVIX_INI_SETTER_##RW(T, S, K)
// clang-format on

class TIniFileSectionGlobal : public TIniFileSectionBase {
 public:
  explicit TIniFileSectionGlobal(TIniProfile& ini) : TIniFileSectionBase("Global", ini) {}
  QUOVIX_INI_KEYS_Global(QUOVIX_INI_ACCESSORS)
};

class TIniFileSectionUser : public TIniFileSectionBase {
 public:
  explicit TIniFileSectionUser(TIniProfile& ini) : TIniFileSectionBase("User", ini) {}
  QUOVIX_INI_KEYS_User(QUOVIX_INI_ACCESSORS)
};

// "ProxyDat" only names the credential file; the internet layer reads and
// writes the file itself.
class TIniFileSectionProxySettings : public TIniFileSectionBase {
 public:
  explicit TIniFileSectionProxySettings(TIniProfile& ini) : TIniFileSectionBase("Proxy", ini) {}
  QUOVIX_INI_KEYS_Proxy(QUOVIX_INI_ACCESSORS)
};

class TIniFileSectionAutoUpdate : public TIniFileSectionBase {
 public:
  explicit TIniFileSectionAutoUpdate(TIniProfile& ini) : TIniFileSectionBase("AutoUpdate", ini) {}
  QUOVIX_INI_KEYS_AutoUpdate(QUOVIX_INI_ACCESSORS)
};

class TIniFileSectionMessageDialogs : public TIniFileSectionBase {
 public:
  explicit TIniFileSectionMessageDialogs(TIniProfile& ini) : TIniFileSectionBase("MessageDialogs", ini) {}
  QUOVIX_INI_KEYS_MessageDialogs(QUOVIX_INI_ACCESSORS)
};

class TIniFileSectionTarnobyDotNET : public TIniFileSectionBase {
 public:
  explicit TIniFileSectionTarnobyDotNET(TIniProfile& ini) : TIniFileSectionBase("TarnobyDotNET", ini) {}
  QUOVIX_INI_KEYS_TarnobyDotNET(QUOVIX_INI_ACCESSORS)
};

class TIniFileSectionShopping : public TIniFileSectionBase {
 public:
  explicit TIniFileSectionShopping(TIniProfile& ini) : TIniFileSectionBase("Shopping", ini) {}
  QUOVIX_INI_KEYS_Shopping(QUOVIX_INI_ACCESSORS)

  // The search history: the values of the keys "MRU" + digit..., in file order.
  std::vector<std::string> MRUList() const;
  // Replaces every "MRU<digit>..." key by "MRU0", "MRU1", ... in one rewrite;
  // an empty entry leaves its key out.
  void SetMRUList(const std::vector<std::string>& entries);
};

class TIniFileSectionTVGuide : public TIniFileSectionBase {
 public:
  explicit TIniFileSectionTVGuide(TIniProfile& ini) : TIniFileSectionBase("TVGuide", ini) {}
  QUOVIX_INI_KEYS_TVGuide(QUOVIX_INI_ACCESSORS)

  // Channel IDs of older versions, split at "ChannelDelimiter"; "KAKA" is "KABEL1".
  std::vector<std::string> ChannelList() const;
  void SetChannelList(const std::vector<std::string>& channels);
  // Pass phrase of the channel list file; not a key of the file (yet).
  static std::string ChannelListPassPhrase();
};

class TIniFileSectionReminder : public TIniFileSectionBase {
 public:
  explicit TIniFileSectionReminder(TIniProfile& ini) : TIniFileSectionBase("Reminder", ini) {}
  QUOVIX_INI_KEYS_Reminder(QUOVIX_INI_ACCESSORS)
};

class TIniFileMediaManager {
 public:
  // An empty name means the program's path with the extension ".ini".
  explicit TIniFileMediaManager(const std::string& fileName = {});
  TIniFileMediaManager(const TIniFileMediaManager&) = delete;
  TIniFileMediaManager& operator=(const TIniFileMediaManager&) = delete;

  static std::string DefaultFileName();
  const std::string& FileName() const { return ini_->FileName(); }
  TIniProfile& IniFile() { return *ini_; }

  TIniFileSectionGlobal& Global() { return *global_; }
  TIniFileSectionUser& User() { return *user_; }
  TIniFileSectionProxySettings& Proxy() { return *proxy_; }
  TIniFileSectionAutoUpdate& AutoUpdate() { return *autoUpdate_; }
  TIniFileSectionMessageDialogs& MessageDialogs() { return *messageDialogs_; }
  TIniFileSectionTarnobyDotNET& TarnobyDotNET() { return *tarnobyDotNET_; }
  TIniFileSectionShopping& Shopping() { return *shopping_; }
  TIniFileSectionTVGuide& TVGuide() { return *tvGuide_; }
  TIniFileSectionReminder& Reminder() { return *reminder_; }
  // Null for an unknown name; compared ASCII case-insensitively.
  TIniFileSectionBase* SectionByName(std::string_view name);

 private:
  template <class T>
  T* Add();

  std::unique_ptr<TIniProfile> ini_;
  std::vector<std::unique_ptr<TIniFileSectionBase>> sections_;  // in creation order
  TIniFileSectionGlobal* global_ = nullptr;
  TIniFileSectionUser* user_ = nullptr;
  TIniFileSectionProxySettings* proxy_ = nullptr;
  TIniFileSectionAutoUpdate* autoUpdate_ = nullptr;
  TIniFileSectionMessageDialogs* messageDialogs_ = nullptr;
  TIniFileSectionTarnobyDotNET* tarnobyDotNET_ = nullptr;
  TIniFileSectionShopping* shopping_ = nullptr;
  TIniFileSectionTVGuide* tvGuide_ = nullptr;
  TIniFileSectionReminder* reminder_ = nullptr;
};

// The one settings object. Creating it a second time leaves the first in place
// (and its file name). IniFileMediaManager() throws std::logic_error before the
// creation and after the release.
TIniFileMediaManager& CreateIniFileMediaManager(const std::string& fileName = {});
TIniFileMediaManager& IniFileMediaManager();
bool IniFileMediaManagerExists();
void FreeIniFileMediaManager();
