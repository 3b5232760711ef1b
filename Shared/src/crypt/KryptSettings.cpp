/*
 * Holds the process-wide current pass phrases and record-stream key table behind one mutex,
 * starting from the shipped defaults; each getter returns a copy, so a caller's value never
 * changes under it.
 */
#include "crypt/KryptSettings.h"

#include <mutex>

const TKryptKey kRecordStreamKeyTableDefault = {
    0x05, 0x6E, 0x6B, 0xA3, 0x88, 0x23, 0xE1, 0x14, 0x22, 0x89, 0x56, 0xC2, 0x4A, 0xD3, 0x25, 0x20,
    0x78, 0xBD, 0xDA, 0x26, 0xAB, 0x28, 0x37, 0x65, 0x42, 0x5A, 0x8C, 0x7D, 0x43, 0x35, 0x19, 0xCA};

namespace {

struct TValues {
  std::mutex lock;
  std::string serviceConfig{kServiceConfigPassPhraseDefault};
  std::string channelList{kChannelListPassPhraseDefault};
  TKryptKey keyTable = kRecordStreamKeyTableDefault;
};

// Function-local static with thread-safe initialisation on first use, so it is ready even for
// calls made during other static initialisation.
TValues& Values() {
  static TValues values;
  return values;
}

}  // namespace

std::string TKryptSettings::ServiceConfigPassPhrase() {
  std::lock_guard g(Values().lock);
  return Values().serviceConfig;
}

void TKryptSettings::SetServiceConfigPassPhrase(std::string_view passPhrase) {
  std::lock_guard g(Values().lock);
  Values().serviceConfig = passPhrase;
}

std::string TKryptSettings::ChannelListPassPhrase() {
  std::lock_guard g(Values().lock);
  return Values().channelList;
}

void TKryptSettings::SetChannelListPassPhrase(std::string_view passPhrase) {
  std::lock_guard g(Values().lock);
  Values().channelList = passPhrase;
}

TKryptKey TKryptSettings::RecordStreamKeyTable() {
  std::lock_guard g(Values().lock);
  return Values().keyTable;
}

void TKryptSettings::SetRecordStreamKeyTable(const TKryptKey& table) {
  std::lock_guard g(Values().lock);
  Values().keyTable = table;
}

// All three values are restored under one lock, so no reader sees a mix of old and default values.
void TKryptSettings::ResetToDefaults() {
  std::lock_guard g(Values().lock);
  Values().serviceConfig = kServiceConfigPassPhraseDefault;
  Values().channelList = kChannelListPassPhraseDefault;
  Values().keyTable = kRecordStreamKeyTableDefault;
}
