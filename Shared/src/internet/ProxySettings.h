#pragma once
// Proxy settings as a plain value. Every worker that transfers keeps its own copy.
#include <functional>
#include <string>
#include <string_view>

#include "internet/ProgressHandler.h"

class TProxySettings {
 public:
  TProxySettings() = default;
  // From the values of the settings file; user name and password come from the
  // credential file named by proxyDatPath (missing or damaged: both empty).
  TProxySettings(bool usesProxy, std::string server, int port, bool needsAuthentication, const std::string& proxyDatPath,
                 const TInternetLog& log = {});
  virtual ~TProxySettings() = default;
  TProxySettings(const TProxySettings&) = default;
  TProxySettings& operator=(const TProxySettings&) = default;

  void Clear();
  // A null source leaves this unchanged.
  void Assign(const TProxySettings* source);

  // "host:port" as handed to the transfer; Server alone when it already holds a port.
  std::string ProxyAddress() const;

  bool UsesProxy = false;
  bool NeedsAuthentication = false;
  int Port = 80;
  std::string Server;
  std::string UserName;
  std::string Password;
  // Hosts reached without the proxy (the no_proxy list); empty for settings-file proxies.
  std::string NoProxy;
};

// The system's proxy: on Linux the http_proxy/https_proxy/no_proxy variables.
// Authentication and credentials are never taken from there.
class TProxySettingsRegistry : public TProxySettings {
 public:
  using TLookup = std::function<const char*(const char* name)>;
  TProxySettingsRegistry();
  explicit TProxySettingsRegistry(const TLookup& lookup);
  // True unless a proxy variable is set but cannot be read; then the settings stay cleared.
  bool LoadFromRegistry();
  bool LoadFromEnvironment(const TLookup& lookup);
};

// Reads a proxy variable such as "http://user:pw@host:3128/" into host and port
// (80 when none is given). False for other schemes and malformed values.
bool ParseProxyVariable(std::string_view value, std::string& server, int& port);
