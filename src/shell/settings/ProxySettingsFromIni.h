#pragma once
// The proxy settings a transfer uses, from the "Proxy" section and the credential
// file it names. Workers get a copy made on the user-interface thread.
#include "internet/ProxySettings.h"

class TIniFileSectionProxySettings;

TProxySettings ProxySettingsFromIni(const TIniFileSectionProxySettings& section);
// Stores user name and password in the credential file (never in the settings file).
void SaveProxyCredentials(const TIniFileSectionProxySettings& section, const std::string& userName,
                          const std::string& password);
