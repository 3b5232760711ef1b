#pragma once
// Number and date formats of stored files. They start from fixed German user
// settings (never the process locale) and override what the files depend on.
#include <optional>
#include <string>
#include <string_view>

#include "core/DateTime.h"

struct TFormatSettings {
  char decimalSeparator = ',';
  char thousandSeparator = '.';
  char dateSeparator = '.';
  char timeSeparator = ':';
  // Patterns: d dd ddd dddd, m mm mmm mmmm (M alike; m right after an hour means
  // minutes), yy yyyy, h hh, n nn, s ss, z zzz; "/" is the date separator, ":" the
  // time separator, quoted text is literal.
  std::string shortDateFormat = "dd.MM.yyyy";
  std::string longDateFormat = "dddd, d. MMMM yyyy";
  std::string shortTimeFormat = "hh:mm";
  std::string longTimeFormat = "hh:mm:ss";
};

// The user's settings as the program assumes them: German.
TFormatSettings UserFormatSettings();
// The formats of both XML families: "." decimal, "dd.mm.yyyy", "hh:mm", "hh:mm:ss".
TFormatSettings XmlFormatSettings();

class TAlternateFormatSettings : public TFormatSettings {
 public:
  // '.' gives "." with thousands ","; ',' gives "," with thousands "."; any other
  // choice (a blank) keeps the user's separators.
  explicit TAlternateFormatSettings(char decimalChoice = ' ');
};

std::string FormatDateTimeFS(std::string_view pattern, TDateTime dt, const TFormatSettings& fs);
// Short date, and when the time of day is not midnight a blank and the long time.
std::string DateTimeToStrFS(TDateTime dt, const TFormatSettings& fs);
// Up to 15 significant digits, no exponent for ordinary magnitudes.
std::string FloatToStrFS(double value, const TFormatSettings& fs);

// A decimal number with the settings' decimal separator (no thousands separators).
std::optional<double> TryStrToFloatFS(std::string_view text, const TFormatSettings& fs);
// A date in the order of the short date format with the date separator (a missing
// year is the current one, two-digit years fall into 1950..2049), optionally
// followed by a time h:n[:s[.z]]; or a time alone (day 0).
std::optional<TDateTime> TryStrToDateTimeFS(std::string_view text, const TFormatSettings& fs);
