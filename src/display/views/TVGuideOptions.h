#pragma once
// What a display is told besides the callbacks: three flags, seven colours and a
// string list (colours as stored, $00BBGGRR).
#include <cstdint>
#include <string>
#include <vector>

class TTVGuideOptions {
 public:
  bool Flag1 = true;
  // The programme view draws channel logos in its header.
  bool ShowLogosInHeader = true;
  // A double click, not a single one, raises OnWatchTeleCasting.
  bool WatchOnDoubleClick = true;
  int32_t EvenRowColor = 0xFFFFFF;
  int32_t OddRowColor = 0xEBE7E6;  // RGB(230,231,235)
  int32_t TitleColor = 0;
  int32_t TimeColor = 0;
  int32_t InfoColor = 0;
  int32_t Color6 = 0x585858;
  int32_t Color7 = 0;
  std::vector<std::string> Strings;

  void Assign(const TTVGuideOptions& other) { *this = other; }
};
