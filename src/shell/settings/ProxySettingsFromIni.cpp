/*
 * Builds a transfer's proxy settings from the getters of the "Proxy" section, with a log callback
 * that forwards to the current log. User name and password go to the file that ProxyDat names.
 */
#include "shell/settings/ProxySettingsFromIni.h"

#include "internet/ProxyDat.h"
#include "logging/Logging.h"
#include "shell/settings/IniFileMediaManager.h"

TProxySettings ProxySettingsFromIni(const TIniFileSectionProxySettings& section) {
  return TProxySettings(section.UsesProxy(), section.Server(), section.Port(), section.NeedsAuthentication(),
                        section.ProxyDat(),
                        [](const std::string& text, int level) {
                          TLogging::LogCurrent(text, static_cast<TLogLevel>(level));
                        });
}

void SaveProxyCredentials(const TIniFileSectionProxySettings& section, const std::string& userName,
                          const std::string& password) {
  WriteCredentialFile(section.ProxyDat(), TCredentials{userName, password});
}
