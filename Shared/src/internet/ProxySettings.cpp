/*
 * Builds proxy settings either from settings-file values plus a credential file, or from the
 * http_proxy, https_proxy and no_proxy environment variables parsed by ParseProxyVariable. The
 * registry subclass clears itself first and fills Server, Port and NoProxy only when a variable
 * parses. ProxyAddress joins server and port into the address handed to the transfer.
 */
#include "internet/ProxySettings.h"

#include <cstdlib>

#include "core/StrUtils.h"
#include "internet/ProxyDat.h"

TProxySettings::TProxySettings(bool usesProxy, std::string server, int port, bool needsAuthentication,
                               const std::string& proxyDatPath, const TInternetLog& log)
    : UsesProxy(usesProxy), NeedsAuthentication(needsAuthentication), Port(port), Server(std::move(server)) {
  // Credentials are read whether or not NeedsAuthentication is set.
  const TCredentials c = ReadCredentialFile(proxyDatPath, log);
  UserName = c.UserName;
  Password = c.Password;
}

// Assigning a default-constructed value resets every field, including the credentials and NoProxy.
void TProxySettings::Clear() { *this = TProxySettings(); }

void TProxySettings::Assign(const TProxySettings* source) {
  if (source && source != this) *this = *source;
}

std::string TProxySettings::ProxyAddress() const {
  const std::string server = Trim(Server);
  // "[::1]" is a bare address; "[::1]:3128" and "host:3128" already carry their port.
  const size_t close = server.rfind(']');
  const size_t colon = server.rfind(':');
  // A colon counts as a port separator only when it comes after the last ']'. So "[::1]" with Port
  // 3128 gives "[::1]:3128", while "host:8080" is returned unchanged.
  const bool hasPort = colon != std::string::npos && (close == std::string::npos || colon > close);
  return hasPort ? server : server + ":" + std::to_string(Port);
}

bool ParseProxyVariable(std::string_view value, std::string& server, int& port) {
  std::string_view v = TrimView(value);
  const size_t scheme = v.find("://");
  if (scheme != std::string_view::npos) {
    if (!SameText(v.substr(0, scheme), "http")) return false;
    v.remove_prefix(scheme + 3);
  }
  v = v.substr(0, v.find('/'));
  const size_t at = v.rfind('@');
  if (at != std::string_view::npos) v.remove_prefix(at + 1);
  std::string_view host = v;
  std::string_view portText;
  // The brackets stay part of the host. After ']' only nothing or ":port" is accepted.
  if (!v.empty() && v.front() == '[') {
    const size_t close = v.find(']');
    if (close == std::string_view::npos) return false;
    host = v.substr(0, close + 1);
    std::string_view rest = v.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      portText = rest.substr(1);
      if (portText.empty()) return false;
    }
  } else {
    const size_t colon = v.find(':');
    if (colon != std::string_view::npos) {
      // A second colon outside brackets rejects the value, so an unbracketed IPv6 address fails.
      if (v.find(':', colon + 1) != std::string_view::npos) return false;
      host = v.substr(0, colon);
      portText = v.substr(colon + 1);
      if (portText.empty()) return false;
    }
  }
  if (host.empty() || host == "[]") return false;
  for (char c : host)
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return false;
  int p = 80;
  if (!portText.empty()) {
    // Digits only, so "+80" is refused before TryStrToInt. The range check then keeps the port
    // within 1..65535.
    for (char c : portText)
      if (c < '0' || c > '9') return false;
    const auto n = TryStrToInt(portText);
    if (!n || *n < 1 || *n > 65535) return false;
    p = *n;
  }
  // The outputs are written only on success and stay untouched on every false return.
  server = std::string(host);
  port = p;
  return true;
}

TProxySettingsRegistry::TProxySettingsRegistry() { LoadFromRegistry(); }

TProxySettingsRegistry::TProxySettingsRegistry(const TLookup& lookup) { LoadFromEnvironment(lookup); }

bool TProxySettingsRegistry::LoadFromRegistry() {
  return LoadFromEnvironment([](const char* name) { return std::getenv(name); });
}

bool TProxySettingsRegistry::LoadFromEnvironment(const TLookup& lookup) {
  // Clearing first means that a rejected variable or a thrown exception leaves the settings
  // cleared.
  Clear();
  try {
    auto get = [&](const char* lower, const char* upper) -> std::string {
      const char* v = lookup(lower);
      // The lowercase name wins. The uppercase one is asked only when the lowercase one is unset
      // or empty.
      if (!v || !*v) v = lookup(upper);
      return v ? Trim(v) : std::string();
    };
    std::string value = get("http_proxy", "HTTP_PROXY");
    // https_proxy is consulted only when neither http_proxy spelling gives a value.
    if (value.empty()) value = get("https_proxy", "HTTPS_PROXY");
    if (value.empty()) return true;
    std::string server;
    int port = 0;
    if (!ParseProxyVariable(value, server, port)) return false;
    UsesProxy = true;
    Server = server;
    Port = port;
    // NoProxy is read only after a proxy was parsed, so it stays empty when no proxy is in use.
    NoProxy = get("no_proxy", "NO_PROXY");
    return true;
  } catch (...) {
    Clear();
    return false;
  }
}
