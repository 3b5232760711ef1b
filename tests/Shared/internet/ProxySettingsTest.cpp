#include <gtest/gtest.h>

#include <map>

#include "internet/ProxySettings.h"

namespace {
TEST(ProxySettings, DefaultsClearAndAssign) {
  TProxySettings a;
  EXPECT_FALSE(a.UsesProxy);
  EXPECT_FALSE(a.NeedsAuthentication);
  EXPECT_EQ(a.Port, 80);
  EXPECT_EQ(a.Server, "");
  TProxySettings b;
  b.UsesProxy = b.NeedsAuthentication = true;
  b.Port = 3128;
  b.Server = "proxy";
  b.UserName = "u";
  b.Password = "p";
  b.NoProxy = "localhost";
  a.Assign(&b);
  EXPECT_TRUE(a.UsesProxy && a.NeedsAuthentication);
  EXPECT_EQ(a.Port, 3128);
  EXPECT_EQ(a.Server + a.UserName + a.Password + a.NoProxy, "proxyuplocalhost");
  a.Assign(nullptr);
  EXPECT_EQ(a.Server, "proxy");
  a.Clear();
  EXPECT_FALSE(a.UsesProxy);
  EXPECT_EQ(a.Port, 80);
  EXPECT_EQ(a.Server + a.UserName + a.Password + a.NoProxy, "");
}

TEST(ProxySettings, ProxyAddress) {
  const struct {
    const char* server;
    int port;
    const char* want;
  } cases[] = {
      {"proxy.lan", 8080, "proxy.lan:8080"},
      {" proxy.lan:3128 ", 8080, "proxy.lan:3128"},
      {"10.0.0.1", 80, "10.0.0.1:80"},
      {"[::1]", 3128, "[::1]:3128"},
      {"[::1]:8080", 3128, "[::1]:8080"},
  };
  for (const auto& c : cases) {
    TProxySettings p;
    p.Server = c.server;
    p.Port = c.port;
    EXPECT_EQ(p.ProxyAddress(), c.want) << c.server;
  }
}

TEST(ProxySettings, ParseProxyVariable) {
  const struct {
    const char* value;
    bool ok;
    const char* server;
    int port;
  } cases[] = {
      {"http://proxy.lan:3128/", true, "proxy.lan", 3128},
      {"proxy.lan:8080", true, "proxy.lan", 8080},
      {"HTTP://user:secret@proxy.lan:3128", true, "proxy.lan", 3128},
      {"proxy.lan", true, "proxy.lan", 80},
      {"  http://10.1.2.3:1/  ", true, "10.1.2.3", 1},
      {"http://[::1]:3128", true, "[::1]", 3128},
      {"[fe80::1]", true, "[fe80::1]", 80},
      {"", false, "", 0},
      {"socks5://proxy.lan:1080", false, "", 0},
      {"https://proxy.lan:443", false, "", 0},
      {"proxy.lan:", false, "", 0},
      {"proxy.lan:0", false, "", 0},
      {"proxy.lan:65536", false, "", 0},
      {"proxy.lan:80x", false, "", 0},
      {"proxy.lan:-1", false, "", 0},
      {":8080", false, "", 0},
      {"a b:80", false, "", 0},
      {"[::1", false, "", 0},
      {"::1:80", false, "", 0},
  };
  for (const auto& c : cases) {
    std::string server = "untouched";
    int port = -1;
    EXPECT_EQ(ParseProxyVariable(c.value, server, port), c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(server, c.server) << c.value;
      EXPECT_EQ(port, c.port) << c.value;
    } else {
      EXPECT_EQ(server, "untouched") << c.value;
    }
  }
}

TEST(ProxySettingsRegistry, FromEnvironmentVariables) {
  using TEnv = std::map<std::string, std::string>;
  const struct {
    TEnv env;
    bool ok, uses;
    const char* server;
    int port;
    const char* noProxy;
  } cases[] = {
      {{}, true, false, "", 80, ""},
      {{{"http_proxy", "http://p1:3128"}, {"no_proxy", "localhost,.lan"}}, true, true, "p1", 3128, "localhost,.lan"},
      {{{"HTTP_PROXY", "p2:8080"}, {"NO_PROXY", "x"}}, true, true, "p2", 8080, "x"},
      {{{"http_proxy", "p1:1"}, {"HTTP_PROXY", "p2:2"}}, true, true, "p1", 1, ""},
      {{{"https_proxy", "p3:3"}}, true, true, "p3", 3, ""},
      {{{"HTTPS_PROXY", "p4:4"}}, true, true, "p4", 4, ""},
      {{{"http_proxy", ""}, {"https_proxy", "p5:5"}}, true, true, "p5", 5, ""},
      {{{"http_proxy", "socks5://p:1080"}}, false, false, "", 80, ""},
      {{{"no_proxy", "*"}}, true, false, "", 80, ""},
  };
  for (const auto& c : cases) {
    const auto lookup = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    TProxySettingsRegistry p(lookup);
    EXPECT_EQ(p.LoadFromEnvironment(lookup), c.ok);
    EXPECT_EQ(p.UsesProxy, c.uses);
    EXPECT_EQ(p.Server, c.server);
    EXPECT_EQ(p.Port, c.port);
    EXPECT_EQ(p.NoProxy, c.noProxy);
    EXPECT_FALSE(p.NeedsAuthentication);
    EXPECT_EQ(p.UserName + p.Password, "");
  }
}
}  // namespace
