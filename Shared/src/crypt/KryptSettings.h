#pragma once
// The built-in secrets of the shipped files. Each is a setting whose default is
// the shipped value, so the settings layer can replace it. None is ever logged.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using TKryptKey = std::array<uint8_t, 32>;

inline constexpr std::string_view kServiceConfigPassPhraseDefault = "{9B3F27D0-C815-4E2A-A6D1-5F0E92B7C834}";
inline constexpr std::string_view kChannelListPassPhraseDefault = "{7C2B9E14-3A0D-4B6C-9E27-B84D1C60A9F3}";
// The stored table of the credential files' key; the key is each byte minus 3.
extern const TKryptKey kRecordStreamKeyTableDefault;

// Current values, safe to read and set from any thread.
class TKryptSettings {
 public:
  static std::string ServiceConfigPassPhrase();
  static void SetServiceConfigPassPhrase(std::string_view passPhrase);
  static std::string ChannelListPassPhrase();
  static void SetChannelListPassPhrase(std::string_view passPhrase);
  static TKryptKey RecordStreamKeyTable();
  static void SetRecordStreamKeyTable(const TKryptKey& table);
  static void ResetToDefaults();
};
