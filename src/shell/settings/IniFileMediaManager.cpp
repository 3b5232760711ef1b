/*
 * Builds the key table from the key list and implements typed reads and writes of one
 * settings-file section on a shared TIniProfile. It also handles the list-valued keys of the
 * shopping and TV guide sections. Setters delete a key whose value equals its default, so the file
 * holds only changed values. Integer reads fall back to the default for missing, unparsable or
 * out-of-range text. TIniFileMediaManager owns the profile and one object per section, and a
 * single process-wide manager is created, fetched and freed under one mutex.
 */
#include "shell/settings/IniFileMediaManager.h"

#include <mutex>
#include <stdexcept>

#include "core/FileUtils.h"
#include "core/StrUtils.h"

namespace {
// Overload resolution on the type of the row's default decides the fields: a string literal
// becomes defaultText, while an integer or bool gets "" here and its number from IniDefaultNumber.
constexpr const char* IniDefaultText(const char* text) { return text; }
constexpr const char* IniDefaultText(int) { return ""; }
constexpr const char* IniDefaultText(bool) { return ""; }
constexpr int32_t IniDefaultNumber(const char*) { return 0; }
constexpr int32_t IniDefaultNumber(int value) { return value; }
constexpr int32_t IniDefaultNumber(bool value) { return value ? 1 : 0; }
}  // namespace

// Pasted with the row's last column. A token other than RW or RO names no macro and breaks the
// build.
#define QUOVIX_INI_WRITTEN_RW true
#define QUOVIX_INI_WRITTEN_RO false
#define QUOVIX_INI_TABLE_ROW(S, K, T, D, MIN, MAX, RW) \
  {#S, #K, TIniKeyType::T, IniDefaultText(D), IniDefaultNumber(D), MIN, MAX, QUOVIX_INI_WRITTEN_##RW},
// Same list and same order as the TIniKey enum, so kIniKeyTable[i] describes key i.
const TIniKeyDef kIniKeyTable[static_cast<int>(TIniKey::Count)] = {QUOVIX_INI_KEYS(QUOVIX_INI_TABLE_ROW)};
#undef QUOVIX_INI_TABLE_ROW

TIniFileSectionBase::TIniFileSectionBase(std::string section, TIniProfile& ini)
    : section_(std::move(section)), ini_(ini) {}

// A value equal to the default deletes the key instead of writing it; AutoUpdate IntervalInHours
// set to 48, for example, leaves no line in the file.
void TIniFileSectionBase::WriteIntegerUnless(std::string_view key, int32_t value, int32_t def) {
  if (value == def)
    ini_.DeleteKey(section_, key);
  else
    ini_.WriteValue(section_, key, std::to_string(value));
}

// maximum comes before minimum in this signature, and GetInteger passes them in that order.
int32_t TIniFileSectionBase::ReadIntegerIn(std::string_view key, int32_t def, int32_t maximum,
                                           int32_t minimum) const {
  const auto text = ini_.ReadValue(section_, key);
  if (!text) return def;
  const auto value = TryStrToInt(*text);
  // Unparsable or out-of-range text also gives the default: with bounds 0..60 and default 2, a
  // stored "75" returns 2.
  if (!value || *value < minimum || *value > maximum) return def;
  return *value;
}

void TIniFileSectionBase::WriteBoolUnless(std::string_view key, bool value, bool def) {
  if (value == def)
    ini_.DeleteKey(section_, key);
  else
    ini_.WriteValue(section_, key, BoolToStr01(value));
}

bool TIniFileSectionBase::ReadBool(std::string_view key, bool def) const {
  const auto text = ini_.ReadValue(section_, key);
  return text ? StrToBoolDef(*text, def) : def;
}

// A value that SameText finds equal to the default is removed. A blank value is written as the
// default itself, so "  " with default "proxy.dat" stores "proxy.dat".
void TIniFileSectionBase::WriteTextUnless(std::string_view key, const std::string& value, const std::string& def) {
  if (SameText(value, def))
    ini_.DeleteKey(section_, key);
  else if (TrimView(value).empty())
    ini_.WriteValue(section_, key, def);
  else
    ini_.WriteValue(section_, key, value);
}

std::string TIniFileSectionBase::ReadText(std::string_view key, const std::string& def) const {
  return ini_.ReadValue(section_, key).value_or(def);
}

void TIniFileSectionBase::WriteList(std::string_view key, const std::vector<std::string>& items) {
  if (items.empty()) {
    ini_.DeleteKey(section_, key);
    return;
  }
  std::string text;
  // Each item is followed by ';', so {"a","b"} is stored as "a;b;".
  for (const auto& item : items) text += item + ";";
  ini_.WriteValue(section_, key, text);
}

std::vector<std::string> TIniFileSectionBase::ReadList(std::string_view key) const {
  const auto text = ini_.ReadValue(section_, key);
  if (!text) return {};
  // A stored "a;b;" becomes "a\nb\n" before it is trimmed and split into lines.
  return SplitLines(TrimView(ReplaceAll(*text, ";", "\n")));
}

TIniRect TIniFileSectionBase::ReadRect(std::string_view key) const {
  const auto items = ReadList(key);
  int32_t v[4] = {0, 0, 0, 0};
  // Missing or unparsable items stay 0, and items past the fourth are ignored: "10;20;300" gives
  // Left 10, Top 20, Right 300, Bottom 0.
  for (size_t i = 0; i < items.size() && i < 4; ++i) v[i] = StrToIntDef(TrimView(items[i]), 0);
  return {v[0], v[1], v[2], v[3]};
}

void TIniFileSectionBase::WriteRect(std::string_view key, const TIniRect& r) {
  WriteList(key, {std::to_string(r.Left), std::to_string(r.Top), std::to_string(r.Right), std::to_string(r.Bottom)});
}

// Backslashes become slashes, and only a leading '/' counts as absolute, returned as is. Any run
// of leading "./" is dropped and the rest is appended to ProgramFolder(), so
// ".\\tvdata\\ImageCache" yields ProgramFolder() + "tvdata/ImageCache".
std::string TIniFileSectionBase::ExpandPath(std::string_view text) {
  std::string path = ReplaceAll(text, "\\", "/");
  if (!path.empty() && path.front() == '/') return path;
  std::string_view rest = path;
  while (rest.substr(0, 2) == "./") {
    rest.remove_prefix(2);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  }
  return ProgramFolder() + std::string(rest);
}

int32_t TIniFileSectionBase::GetInteger(const TIniKeyDef& d) const {
  return ReadIntegerIn(d.key, d.defaultNumber, d.maximum, d.minimum);
}
void TIniFileSectionBase::SetInteger(const TIniKeyDef& d, int32_t value) {
  WriteIntegerUnless(d.key, value, d.defaultNumber);
}
bool TIniFileSectionBase::GetBool(const TIniKeyDef& d) const { return ReadBool(d.key, d.defaultNumber != 0); }
void TIniFileSectionBase::SetBool(const TIniKeyDef& d, bool value) {
  WriteBoolUnless(d.key, value, d.defaultNumber != 0);
}
std::string TIniFileSectionBase::DefaultText(const TIniKeyDef& d) const {
  // FolderText defaults lie in the program folder: Reminder SoundFile defaults to ProgramFolder()
  // + "reminder.wav". SetText also compares against this expanded text.
  return d.type == TIniKeyType::FolderText ? ProgramFolder() + d.defaultText : std::string(d.defaultText);
}
std::string TIniFileSectionBase::GetText(const TIniKeyDef& d) const { return ReadText(d.key, DefaultText(d)); }
void TIniFileSectionBase::SetText(const TIniKeyDef& d, const std::string& value) {
  WriteTextUnless(d.key, value, DefaultText(d));
}
std::string TIniFileSectionBase::GetPath(const TIniKeyDef& d) const { return ExpandPath(GetText(d)); }
TIniRect TIniFileSectionBase::GetRect(const TIniKeyDef& d) const { return ReadRect(d.key); }
void TIniFileSectionBase::SetRect(const TIniKeyDef& d, const TIniRect& rect) { WriteRect(d.key, rect); }

namespace {
// Matches keys made of "MRU" followed by a digit, e.g. "MRU0" or "MRU12". "MRU" alone and "MRUx"
// do not match.
bool IsMRUKey(std::string_view key) {
  return key.size() > 3 && StartsText("MRU", key) && key[3] >= '0' && key[3] <= '9';
}
}  // namespace

// Values come in the order ReadEntries returns them; the number after MRU plays no part in the
// order.
std::vector<std::string> TIniFileSectionShopping::MRUList() const {
  std::vector<std::string> out;
  std::vector<std::string> seen;
  for (const auto& [key, value] : IniFile().ReadEntries(Section())) {
    if (!IsMRUKey(key)) continue;
    bool dup = false;
    for (const auto& s : seen) dup = dup || SameText(s, key);
    // The first of two equal keys is the one every other reader sees.
    if (dup) continue;
    seen.push_back(key);
    out.push_back(value);
  }
  return out;
}

void TIniFileSectionShopping::SetMRUList(const std::vector<std::string>& entries) {
  std::vector<std::string> values;
  values.reserve(entries.size());
  for (const auto& e : entries) values.push_back(TIniProfile::FileValue(e));
  // Deleting the old MRU keys and writing the new ones happen inside one Modify call on the
  // document.
  IniFile().Modify([&](TIniDocument& doc) {
    doc.DeleteKeys(Section(), IsMRUKey);
    for (size_t i = 0; i < values.size(); ++i)
      if (!TrimView(values[i]).empty()) doc.SetValue(Section(), "MRU" + std::to_string(i), values[i]);
  });
}

namespace {
// An empty delimiter would leave nothing to split at.
std::string ChannelListDelimiter(const TIniFileSectionTVGuide& section) {
  std::string delimiter = section.ChannelDelimiter();
  // Falls back to the table default of the ChannelDelimiter row, ";".
  if (delimiter.empty()) delimiter = section.DefaultText(IniKeyDef(TIniKey::TVGuide_ChannelDelimiter));
  return delimiter;
}

// "KAKA" is the older ID of "KABEL1".
void RenameOldChannelIDs(std::vector<std::string>& ids) {
  for (auto& id : ids)
    if (id == "KAKA") id = "KABEL1";
}
}  // namespace

std::vector<std::string> TIniFileSectionTVGuide::ChannelList() const {
  const std::string delimiter = ChannelListDelimiter(*this);
  const auto text = IniFile().ReadValue(Section(), "ChannelList");
  if (!text) return {};
  // Splits at the configured delimiter: with ";", the text "A;KAKA;B" gives A, KAKA, B, and the
  // next step renames KAKA.
  auto lines = SplitLines(TrimView(ReplaceAll(*text, delimiter, "\n")));
  RenameOldChannelIDs(lines);
  return lines;
}

void TIniFileSectionTVGuide::SetChannelList(const std::vector<std::string>& channels) {
  std::vector<std::string> ids = channels;
  RenameOldChannelIDs(ids);
  // The default "" makes an empty list delete the key. IDs are renamed before joining, so the
  // older ID is never written back.
  WriteTextUnless("ChannelList", Trim(JoinStrings(ids, ChannelListDelimiter(*this))), "");
}

std::string TIniFileSectionTVGuide::ChannelListPassPhrase() { return "{7C2B9E14-3A0D-4B6C-9E27-B84D1C60A9F3}"; }

template <class T>
T* TIniFileMediaManager::Add() {
  // Each section keeps a reference to the profile owned by ini_. The manager owns the section, and
  // the returned pointer stays valid as long as the manager exists.
  auto section = std::make_unique<T>(*ini_);
  T* p = section.get();
  sections_.push_back(std::move(section));
  return p;
}

TIniFileMediaManager::TIniFileMediaManager(const std::string& fileName)
    : ini_(std::make_unique<TIniProfile>(TrimView(fileName).empty() ? DefaultFileName() : fileName)) {
  global_ = Add<TIniFileSectionGlobal>();
  user_ = Add<TIniFileSectionUser>();
  proxy_ = Add<TIniFileSectionProxySettings>();
  autoUpdate_ = Add<TIniFileSectionAutoUpdate>();
  messageDialogs_ = Add<TIniFileSectionMessageDialogs>();
  tarnobyDotNET_ = Add<TIniFileSectionTarnobyDotNET>();
  shopping_ = Add<TIniFileSectionShopping>();
  tvGuide_ = Add<TIniFileSectionTVGuide>();
  reminder_ = Add<TIniFileSectionReminder>();
}

std::string TIniFileMediaManager::DefaultFileName() { return ChangeFileExt(ProgramFilePath(), ".ini"); }

TIniFileSectionBase* TIniFileMediaManager::SectionByName(std::string_view name) {
  for (auto& s : sections_)
    if (SameText(s->Section(), name)) return s.get();
  return nullptr;
}

namespace {
std::mutex gManagerLock;
std::unique_ptr<TIniFileMediaManager> gManager;
}  // namespace

TIniFileMediaManager& CreateIniFileMediaManager(const std::string& fileName) {
  std::lock_guard<std::mutex> guard(gManagerLock);
  // When a manager already exists, its file name stays in use and fileName is ignored.
  if (!gManager) gManager = std::make_unique<TIniFileMediaManager>(fileName);
  return *gManager;
}

TIniFileMediaManager& IniFileMediaManager() {
  std::lock_guard<std::mutex> guard(gManagerLock);
  // The returned reference outlives the lock, so it is valid only until FreeIniFileMediaManager
  // runs.
  if (!gManager) throw std::logic_error("IniFileMediaManager: the settings object does not exist");
  return *gManager;
}

bool IniFileMediaManagerExists() {
  std::lock_guard<std::mutex> guard(gManagerLock);
  return gManager != nullptr;
}

void FreeIniFileMediaManager() {
  // Declared before the guard, so the guard is destroyed first and the old manager is destroyed
  // after the mutex is unlocked.
  std::unique_ptr<TIniFileMediaManager> old;
  std::lock_guard<std::mutex> guard(gManagerLock);
  old = std::move(gManager);
}
