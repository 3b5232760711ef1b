#pragma once
// The guide's service configuration ("<program>.dat") pointing at a data
// server: the TVGUIDE section with the channel list, the channel files' base
// address, the pictures' base address and the channel files' pass phrase.
#include <string>
#include <string_view>

struct TServiceConfigOptions {
  std::string baseUrl;          // http(s) address of the served folder
  std::string passPhrase;       // of the channel files
  std::string configPassPhrase; // of the file itself; empty: the setting
};

// The plain XML text (UTF-8, escaped, CR LF, no declaration).
std::string BuildServiceConfigXml(const TServiceConfigOptions& options);
// Compressed and encrypted, written atomically. EDataServerError for a base
// address that is not http(s) or an empty pass phrase; file errors name the file.
void WriteServiceConfig(const std::string& fileName, const TServiceConfigOptions& options);
// "<program path>.dat": the extension of the program path replaced.
std::string ServiceConfigFileOf(const std::string& programPath);
