#include <gtest/gtest.h>

#include <cstdlib>

#include "internet/InternetIndy.h"
#include "internet/TestServers.h"

namespace {
// A loopback HTTP proxy for plain-http absolute-URI requests that demands Basic
// authentication as quovix/geheim.
class ProxyTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    origin.Server.Get("/data", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("origin-data", "application/octet-stream");
    });
    origin.Start();
    proxy.Server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      ++proxyHits;
      if (req.get_header_value("Proxy-Authorization") != "Basic cXVvdml4OmdlaGVpbQ==") {
        res.status = 407;
        res.set_header("Proxy-Authenticate", "Basic realm=\"test\"");
        return;
      }
      const std::string prefix = origin.Url("");
      if (req.target.rfind(prefix, 0) != 0) {
        res.status = 502;
        return;
      }
      httplib::Client client(prefix);
      auto answer = client.Get(req.target.substr(prefix.size()));
      if (!answer) {
        res.status = 502;
        return;
      }
      res.status = answer->status;
      res.set_content(answer->body, "application/octet-stream");
    });
    proxy.Start();
  }

  TProxySettings Proxy(bool uses, bool auth, const std::string& password) const {
    TProxySettings p;
    p.UsesProxy = uses;
    p.NeedsAuthentication = auth;
    p.Server = "127.0.0.1";
    p.Port = proxy.Port();
    p.UserName = "quovix";
    p.Password = password;
    return p;
  }

  TLoopbackServer origin;
  TLoopbackServer proxy;
  std::atomic<int> proxyHits{0};
};

TEST_F(ProxyTransferTest, BasicAuthenticationAtTheProxy) {
  TProxySettings withPort = Proxy(true, true, "geheim");
  withPort.Server = "127.0.0.1:" + std::to_string(proxy.Port());
  withPort.Port = 1;
  TProxySettings noServer = Proxy(true, true, "geheim");
  noServer.Server = " ";
  TProxySettings bypass = Proxy(true, true, "geheim");
  bypass.NoProxy = "127.0.0.1";
  const struct {
    const char* name;
    TProxySettings settings;
    TInternetResult want;
    int hits;
  } cases[] = {
      {"right credentials", Proxy(true, true, "geheim"), iyOK, 1},
      {"wrong password", Proxy(true, true, "falsch"), iyProxyAuthenticationRequired, 1},
      {"no authentication", Proxy(true, false, "geheim"), iyProxyAuthenticationRequired, 1},
      {"proxy off", Proxy(false, true, "geheim"), iyOK, 0},
      {"server carries the port", withPort, iyOK, 1},
      {"host on the no-proxy list", bypass, iyOK, 0},
      {"no server name", noServer, iyOK, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    proxyHits = 0;
    TInternetIndy http;
    std::string text;
    EXPECT_EQ(http.GetText(&c.settings, origin.Url("/data"), text), c.want) << http.LastErrorMessage;
    EXPECT_EQ(text, c.want == iyOK ? "origin-data" : "");
    EXPECT_EQ(proxyHits, c.hits);
  }
}

TEST_F(ProxyTransferTest, EnvironmentProxyOnlyWhenTakenFromIt) {
  const std::string proxyUrl = proxy.Url("/");
  ::setenv("http_proxy", proxyUrl.c_str(), 1);
  ::setenv("HTTP_PROXY", proxyUrl.c_str(), 1);
  TInternetIndy http;
  std::string text;
  const TProxySettings off = Proxy(false, false, "");
  EXPECT_EQ(http.GetText(nullptr, origin.Url("/data"), text), iyOK);
  EXPECT_EQ(http.GetText(&off, origin.Url("/data"), text), iyOK);
  EXPECT_EQ(proxyHits, 0);
  // The system proxy brings no credentials, so this proxy turns it away.
  const TProxySettingsRegistry system;
  EXPECT_TRUE(system.UsesProxy);
  EXPECT_EQ(http.GetText(&system, origin.Url("/data"), text), iyProxyAuthenticationRequired);
  EXPECT_EQ(proxyHits, 1);
  ::unsetenv("http_proxy");
  ::unsetenv("HTTP_PROXY");
}

TEST(ProxyTransfer, UnreachableProxyIsUnknownWithMessage) {
  TProxySettings p;
  p.UsesProxy = true;
  p.Server = "127.0.0.1";
  p.Port = ClosedPort();
  TInternetIndy http;
  std::string text;
  EXPECT_EQ(http.GetText(&p, "http://127.0.0.1:1/x", text), iyUnknown);
  EXPECT_NE(http.LastErrorMessage, "");
}
}  // namespace
