#pragma once
// The guide's service configuration ("<program>.dat") pointing at a data
// server: every section, so every menu that reads it has entries. TVGUIDE names
// the channel list, the channel files, the pictures and their pass phrase; the
// web links, searches and account pages are the served folder's pages; the
// licence and privacy files lie in the program folder. Services the data
// server does not offer (updates) stay empty; the SMS gateway and the e-mail
// job end points are the data server's own.
#include <string>
#include <string_view>

struct TServiceConfigOptions {
  std::string baseUrl;          // http(s) address of the served folder
  std::string passPhrase;       // of the channel files
  std::string configPassPhrase; // of the file itself; empty: the setting
  bool recommendation = true;   // shows the recommendation command
  std::string mailServer;       // of the recommendation; empty: none
  std::string smsKey;           // the SMS gateway's hash key
};

// Stands for the search text in the research and shopping links.
inline constexpr std::string_view kSearchPlaceholder = "{SUCHTEXT}";
// Stands for the results per page in a shopping link.
inline constexpr std::string_view kShopCountPlaceholder = "{ANZAHL}";
// Opened from the program folder; WriteProgramPages puts them there.
inline constexpr std::string_view kLicenceFileName = "lizenz.html";
inline constexpr std::string_view kPrivacyFileName = "datenschutz.html";

// The plain XML text (UTF-8, escaped, CR LF, no declaration).
std::string BuildServiceConfigXml(const TServiceConfigOptions& options);
// Compressed and encrypted, written atomically. EDataServerError for a base
// address that is not http(s) or an empty pass phrase; file errors name the file.
void WriteServiceConfig(const std::string& fileName, const TServiceConfigOptions& options);
// The licence and privacy pages into the program's folder (replaced).
void WriteProgramPages(const std::string& programPath);
// "<program path>.dat": the extension of the program path replaced.
std::string ServiceConfigFileOf(const std::string& programPath);
