/*
 * Tests an HTTP file server started on a free port over a temporary root folder. Requests must
 * stay inside that root. Fault rules, matched by path pattern, must change status, cut or damage
 * bodies, or add delay. Parallel downloads must each leave one access-log line, and binding a port
 * already in use must fail with the address. SetUp builds the tree, each test calls Start before
 * Client, and log and server are shared fixture state.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "core/FileUtils.h"
#include "dataserver/DataServer.h"
#include "dataserver/TestSupport.h"

namespace {

class ServerTest : public ::testing::Test {
 protected:
  // Builds a 5003-byte programme file, a dot file and two links: one pointing to a file in the
  // separate outside folder and one staying inside the root.
  void SetUp() override {
    std::filesystem::create_directories(root / "programme");
    WriteFileAtomic(root / "senderliste.xml", "<SENDERLIST/>");
    WriteFileAtomic(root / "programme/10.03.2025.A.dat", std::string(5000, 'x') + "end");
    WriteFileAtomic(root / ".hidden", "no");
    WriteFileAtomic(outside / "secret.txt", "secret");
    std::filesystem::create_symlink(outside / "secret.txt", root / "programme/link.dat");
    std::filesystem::create_symlink(root / "senderliste.xml", root / "inside-link.xml");
  }
  // Port 0 leaves the choice of a free port to the system, and Client reads it back through
  // Port(). Access lines go into the log stream so tests can inspect them. This must run before
  // Client, which dereferences server.
  void Start(std::vector<TFaultRule> faults = {}) {
    server = std::make_unique<TDataServer>(
        TDataServerOptions{.root = root.Path(), .port = 0, .faults = std::move(faults), .accessLog = &log, .threads = 8, .services = nullptr});
    server->Start();
  }
  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", server->Port());
    c.set_url_encode(false);  // paths go out exactly as written
    return c;
  }
  // secret.txt lives only in outside, so any leak shows up as "secret" in a response body.
  TTempFolder root, outside;
  std::ostringstream log;
  std::unique_ptr<TDataServer> server;
};

// Missing files and directories give 404. Climbing out, hidden names, links leaving the root and
// backslash paths give 403. "%252e" decodes once to the literal name "%2e", which does not exist.
TEST_F(ServerTest, ServesFilesBelowTheRootAndNothingElse) {
  Start();
  const struct {
    const char* path;
    int status;
  } cases[] = {
      {"/senderliste.xml", 200},
      {"/programme/10.03.2025.A.dat", 200},
      {"/inside-link.xml", 200},
      {"/programme/11.03.2025.A.dat", 404},
      {"/programme", 404},
      {"/", 404},
      {"/../etc/passwd", 403},
      {"/programme/../../etc/passwd", 403},
      {"/%2e%2e/%2e%2e/etc/passwd", 403},
      {"/%252e%252e/etc/passwd", 404},  // decoded once: a literal name
      {"/programme/..%2f..%2fetc/passwd", 403},
      {"/programme/link.dat", 403},
      {"/.hidden", 403},
      {"/programme\\..\\x", 403},
  };
  auto client = Client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto res = client.Get(c.path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    // Checked on every case, error responses included.
    EXPECT_EQ(res->body.find("secret"), std::string::npos);
  }
  // 5000 'x' plus "end" is 5003 bytes, so the whole file must arrive.
  EXPECT_EQ(client.Get("/programme/10.03.2025.A.dat")->body, std::string(5000, 'x') + "end");
  EXPECT_EQ(client.Get("/senderliste.xml")->get_header_value("Content-Type"), "text/xml; charset=utf-8");
}

// The first rule answers 500 once for any .dat below /programme, then lets requests through. The
// others cut, damage or delay single files.
TEST_F(ServerTest, InjectsFaultsByPathPattern) {
  Start({ParseFaultRule("/programme/*.dat status=500,times=1", "t"), ParseFaultRule("/cut.xml cut=10", "t"),
         ParseFaultRule("/damaged.xml damage", "t"), ParseFaultRule("/slow.xml delay=1", "t")});
  // These files are written after Start, so the server must find files created while it runs.
  WriteFileAtomic(root / "cut.xml", std::string(1000, 'c'));
  WriteFileAtomic(root / "damaged.xml", "0123456789");
  WriteFileAtomic(root / "slow.xml", "slow");
  auto client = Client();
  EXPECT_EQ(client.Get("/programme/10.03.2025.A.dat")->status, 500);
  EXPECT_EQ(client.Get("/programme/10.03.2025.A.dat")->status, 200);  // times=1 used up
  auto cut = client.Get("/cut.xml");
  // A cut may end in no response at all or in a short body; either one passes.
  EXPECT_FALSE(cut && cut->body.size() == 1000);
  const auto damaged = client.Get("/damaged.xml");
  ASSERT_TRUE(damaged);
  EXPECT_EQ(damaged->body.size(), 10u);
  EXPECT_EQ(damaged->body.substr(0, 5), "01234");
  // The damaged body keeps its length of 10 and differs only at index 5.
  EXPECT_NE(damaged->body[5], '5');
  EXPECT_EQ(damaged->body.substr(6), "6789");
  EXPECT_EQ(client.Get("/slow.xml")->body, "slow");
  // The faulted request is logged with status 500, 0 bytes and a fault= field.
  EXPECT_NE(log.str().find("\"GET /programme/10.03.2025.A.dat HTTP/1.1\" 500 0 fault=\""), std::string::npos);
}

// 4 clients each making 40 requests give 160 downloads. Each thread has its own client.
TEST_F(ServerTest, ManyDownloadsAtOnceEachLogged) {
  Start();
  constexpr int kClients = 4, kEach = 40;
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < kClients; ++c)
    threads.emplace_back([&] {
      auto client = Client();
      for (int i = 0; i < kEach; ++i) {
        auto res = client.Get("/programme/10.03.2025.A.dat");
        if (res && res->status == 200 && res->body.size() == 5003) ++good;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(good, kClients * kEach);
  server->Stop();
  const std::string text = log.str();
  // One newline per request: 160 lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kClients * kEach);
  EXPECT_EQ(server->RequestCount(), static_cast<uint64_t>(kClients * kEach));
}

TEST_F(ServerTest, PortInUseIsAnErrorWithTheAddress) {
  Start();
  TDataServerOptions options;
  options.root = root.Path();
  options.port = server->Port();
  TDataServer second(options);
  try {
    second.Bind();
    FAIL() << "bound twice";
  } catch (const EDataServerError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("127.0.0.1:" + std::to_string(server->Port()) + ": ", 0), 0u);
  }
}

}  // namespace
