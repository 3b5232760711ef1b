/*
 * Tests the HTTP client TInternetIndy against a loopback server whose routes cover every status
 * code, redirect chains, cookies, chunked and stalled bodies, and header recording. GetText and
 * GetStream fetch into a string. DownloadFile writes to a temporary file beside the target and
 * replaces the target only on complete success, and TInternetIndyPost sends PostData. Each call
 * sets LastStatus and LastErrorMessage, and results are TInternetResult values checked with
 * IsInternetSuccess. A second suite feeds broken responses through TRawServer, which answers with
 * fixed bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/FileUtils.h"
#include "internet/InternetIndy.h"
#include "internet/TestServers.h"

namespace {
// Builds deterministic binary content where byte i is (7i + i/256) & 0xff. For example, i=300
// gives 2101 & 0xff = 53, and i=0 gives a zero byte, so any handling that stops at a NUL would
// fail.
std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
  return s;
}

class InternetIndyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = peer.Server;
    // /status/N answers with status N. Responses 204 and 304 get no body, because HTTP allows none
    // for them.
    s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      if (res.status != 204 && res.status != 304) res.set_content("body", "application/octet-stream");
    });
    // /hop/N redirects to /hop/N-1 and answers "end" at 0, so /hop/5 takes exactly five redirects.
    s.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const int left = std::stoi(req.matches[1]);
      if (left == 0) return res.set_content("end", "application/octet-stream");
      res.set_redirect("/hop/" + std::to_string(left - 1));
    });
    // /loop redirects to itself forever, and /tofile redirects away from http to a file URL.
    s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    s.Get("/tofile", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
    // Sets the cookie on the redirect response itself. /needcookie answers 403 unless the request
    // carries exactly that cookie.
    s.Get("/setcookie", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "sid=abc123; Path=/");
      res.set_redirect("/needcookie");
    });
    s.Get("/needcookie", [](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("Cookie") == "sid=abc123")
        res.set_content("welcome", "application/octet-stream");
      else
        res.status = 403;
    });
    s.Get("/file.exe", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(payload, "application/octet-stream");
    });
    // Sends the payload in 1000-byte chunks with no Content-Length: offsets 0 to 9000 each write a
    // chunk, and offset 10000 ends the stream.
    s.Get("/chunked", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
        if (offset >= payload.size()) {
          sink.done();
          return true;
        }
        sink.write(payload.data() + offset, std::min<size_t>(1000, payload.size() - offset));
        return true;
      });
    });
    // Records the request headers and client port under seenLock, because handlers run on server
    // threads while the test reads these fields.
    s.Get("/headers", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(seenLock);
      seenContentType = req.has_header("Content-Type") ? req.get_header_value("Content-Type") : "<none>";
      seenAcceptEncoding = req.has_header("Accept-Encoding") ? req.get_header_value("Accept-Encoding") : "<none>";
      seenPorts.push_back(req.remote_port);
      res.set_content("h", "application/octet-stream");
    });
    s.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(seenLock);
        seenContentType = req.has_header("Content-Type") ? req.get_header_value("Content-Type") : "<none>";
        seenBody = req.body;
      }
      res.set_content(req.body, "application/octet-stream");
    });
    // Sends five bytes, then blocks in gate.Wait until the test releases it, so the client
    // receives no further data meanwhile.
    s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
        sink.write("start", 5);
        gate.Wait();
        sink.done();
        return true;
      });
    });
    s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        // Steady trickle: each gap is far below the client's read time-out, the whole well above it.
        if (offset >= 20) {
          sink.done();
          return true;
        }
        // Twenty one-byte chunks 50 ms apart take about 1 s in total, while each gap stays far
        // below a 600 ms read timeout.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sink.write("x", 1);
        return true;
      });
    });
    peer.Start();
  }

  TLoopbackServer peer;
  TGate gate;
  std::string payload = Bytes(10000);
  std::mutex seenLock;
  std::string seenContentType;
  std::string seenAcceptEncoding;
  std::string seenBody;
  std::vector<int> seenPorts;
};

TEST_F(InternetIndyTest, StatusMapsToResult) {
  const struct {
    int status;
    TInternetResult result;
  } cases[] = {
      {200, iyOK},           {201, iyCreated},          {202, iyAccepted},
      {203, iyNon},          {204, iyNoContent},        {205, iyResetContent},
      {206, iyPartialContent}, {301, iyMovedPermanently}, {302, iyMovedTemporarily},
      {303, iySeeOther},     {304, iyNotModified},      {305, iyUseProxy},
      {400, iyBadRequest},   {401, iyUnauthorized},     {402, iyUnknown},
      {403, iyForbidden},    {404, iyNotFound},         {405, iyMethodNotAllowed},
      {406, iyNotAcceptable}, {407, iyProxyAuthenticationRequired}, {408, iyRequestTimeout},
      {409, iyConflict},     {410, iyGone},             {411, iyLengthRequired},
      {412, iyPreconditionFailed}, {413, iyRequestEntityToLong}, {414, iyURITooLong},
      {415, iyUnsupportedMediaType}, {418, iyUnknown},  {500, iyInternalServerError},
      {501, iyNotImplemented}, {502, iyBadGateway},     {503, iyServiceUnavailable},
      {504, iyGatewayTimeout}, {505, iyHTTPNotSupported}, {599, iyUnknown},
  };
  // Codes with no enum value of their own (402, 418, 599) map to iyUnknown. On any failure the
  // text is cleared, and any status of 300 or more also sets a message containing the code.
  TInternetIndy http;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Filled with a value first, so the test shows that a failed request clears it instead of
    // leaving old content.
    std::string text = "stale";
    EXPECT_EQ(http.GetText(nullptr, peer.Url("/status/" + std::to_string(c.status)), text), c.result);
    EXPECT_EQ(http.LastStatus(), c.status);
    if (IsInternetSuccess(c.result)) {
      EXPECT_EQ(text, "body");
      EXPECT_EQ(http.LastErrorMessage, "");
    } else {
      EXPECT_EQ(text, "");
    }
    if (c.status >= 300) {
      EXPECT_EQ(http.LastErrorMessage, "Der Server antwortete mit dem Status " + std::to_string(c.status) + ".");
    }
  }
}

TEST_F(InternetIndyTest, RedirectsFollowedUpToFive) {
  TInternetIndy http;
  std::string text;
  // /hop/5 is followed to the end. /hop/6 needs a sixth redirect, so the client stops and reports
  // the last status, a 302, as iyMovedTemporarily.
  EXPECT_EQ(http.GetText(nullptr, peer.Url("/hop/5"), text), iyOK);
  EXPECT_EQ(text, "end");
  EXPECT_EQ(http.GetText(nullptr, peer.Url("/hop/6"), text), iyMovedTemporarily);
  EXPECT_EQ(text, "");
  EXPECT_NE(http.LastErrorMessage, "");
  EXPECT_EQ(http.GetText(nullptr, peer.Url("/loop"), text), iyMovedTemporarily);
  EXPECT_NE(http.LastErrorMessage, "");
  // Redirects leave http(s) never.
  EXPECT_FALSE(IsInternetSuccess(http.GetText(nullptr, peer.Url("/tofile"), text)));
  EXPECT_EQ(text, "");
}

TEST_F(InternetIndyTest, CookiesLastForTheRedirectsOfOneRequest) {
  TInternetIndy http;
  std::string text;
  // In each round the cookie set on /setcookie's redirect reaches /needcookie within that one
  // request. The following direct request on the same object is refused, so cookies are not kept
  // between requests.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(http.GetText(nullptr, peer.Url("/setcookie"), text), iyOK);
    EXPECT_EQ(text, "welcome");
    EXPECT_EQ(http.GetText(nullptr, peer.Url("/needcookie"), text), iyForbidden);
  }
}

TEST_F(InternetIndyTest, StalledTransferEndsByReadTimeout) {
  TInternetIndy http;
  // No bytes arrive for 200 ms after "start", so the request ends as iyUnknown.
  http.ReadTimeout = 200;
  std::string text;
  EXPECT_EQ(http.GetText(nullptr, peer.Url("/stall"), text), iyUnknown);
  // The server is still holding the transfer: the client gave up on its own.
  EXPECT_FALSE(gate.Released());
  gate.Release();
  EXPECT_EQ(text, "");
  EXPECT_EQ(http.LastErrorMessage, "Zeitüberschreitung: 200 ms lang keine Daten vom Server");
}

TEST_F(InternetIndyTest, SlowButSteadyTransferIsNotCut) {
  TInternetIndy http;
  // The whole transfer takes longer than 600 ms but no single gap does, which shows the timeout
  // measures idle time between reads, not the whole transfer.
  http.ReadTimeout = 600;
  std::string text;
  EXPECT_EQ(http.GetText(nullptr, peer.Url("/slow"), text), iyOK) << http.LastErrorMessage;
  EXPECT_EQ(text, std::string(20, 'x'));
}

TEST_F(InternetIndyTest, PostBodyArrivesByteForByte) {
  TInternetIndyPost http;
  // Sends 100000 binary bytes with a Content-Type padded by spaces; the server must see the bytes
  // unchanged and the type trimmed.
  http.PostData = Bytes(100000);
  http.ContentType = "  application/x-test  ";
  std::string answer;
  EXPECT_EQ(http.GetStream(nullptr, peer.Url("/echo"), answer), iyOK);
  std::lock_guard lock(seenLock);
  EXPECT_EQ(seenBody, http.PostData);
  EXPECT_EQ(answer, http.PostData);
  EXPECT_EQ(seenContentType, "application/x-test");
}

TEST_F(InternetIndyTest, RequestHeadersAsWritten) {
  // Empty values send no header at all, and surrounding spaces are trimmed. With GetText the
  // application/xml type goes out as text/xml, and CR and LF are removed from a value so it cannot
  // start a new header line.
  const struct {
    std::string contentType, acceptEncoding;
    bool text;
    std::string wantType, wantEncoding;
  } cases[] = {
      {"", "", false, "<none>", "<none>"},
      {"application/xml", " gzip ", false, "application/xml", "gzip"},
      {"application/xml", "", true, "text/xml", "<none>"},
      {"a\r\nX-Injected: 1", "", false, "aX-Injected: 1", "<none>"},
  };
  for (const auto& c : cases) {
    TInternetIndy http;
    http.ContentType = c.contentType;
    http.AcceptEncoding = c.acceptEncoding;
    std::string out;
    ASSERT_EQ(c.text ? http.GetText(nullptr, peer.Url("/headers"), out) : http.GetStream(nullptr, peer.Url("/headers"), out),
              iyOK);
    std::lock_guard lock(seenLock);
    EXPECT_EQ(seenContentType, c.wantType);
    EXPECT_EQ(seenAcceptEncoding, c.wantEncoding);
  }
}

TEST_F(InternetIndyTest, ConnectionReusedBetweenRequestsOfOneObject) {
  TInternetIndy http;
  std::string out;
  // Three requests from one object arrive from the same client port, so they shared one kept-alive
  // connection.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(http.GetStream(nullptr, peer.Url("/headers"), out), iyOK);
  std::lock_guard lock(seenLock);
  ASSERT_EQ(seenPorts.size(), 3u);
  EXPECT_EQ(seenPorts[0], seenPorts[1]);
  EXPECT_EQ(seenPorts[1], seenPorts[2]);
}

TEST_F(InternetIndyTest, DownloadFileReplacesOnlyOnCompleteSuccess) {
  const struct {
    std::string path;
    int64_t maxSize;
    TInternetResult want;
  } cases[] = {
      {"/file.exe", 1 << 20, iyOK},
      {"/status/304", 1 << 20, iyNotModified},
      {"/status/404", 1 << 20, iyNotFound},
      {"/status/500", 1 << 20, iyInternalServerError},
      {"/chunked", 1 << 20, iyOK},
      {"/file.exe", 1000, iyUnknown},  // above the size cap
      {"/chunked", 1000, iyUnknown},   // above the size cap, no length given
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TTempDir dir;
    const std::string target = dir.Path() + "target.dat";
    WriteFileAtomic(target, "old");
    TInternetIndy http;
    http.MaxSize = c.maxSize;
    EXPECT_EQ(http.DownloadFile(nullptr, peer.Url(c.path), target), c.want);
    EXPECT_EQ(ReadWholeFile(target), c.want == iyOK ? payload : "old");
    EXPECT_EQ(dir.Names(), std::set<std::string>{"target.dat"});
  }
}

TEST_F(InternetIndyTest, DownloadFileWritesNothingBesideTheTarget) {
  TTempDir dir;
  TInternetIndy http;
  std::set<std::string> during;
  // OnWork runs during the transfer and records every file name in the folder at that moment.
  http.OnWork = [&](int64_t, int64_t) {
    for (const auto& n : dir.Names()) during.insert(n);
    return true;
  };
  // A missing target folder is a write failure; nothing appears.
  EXPECT_EQ(http.DownloadFile(nullptr, peer.Url("/file.exe"), dir.Path() + "no/such/target.dat"), iyFailedTargetFileWrite);
  EXPECT_NE(http.LastErrorMessage, "");
  EXPECT_TRUE(during.empty());
  ASSERT_EQ(http.DownloadFile(nullptr, peer.Url("/file.exe"), dir.Path() + "target.dat"), iyOK);
  ASSERT_FALSE(during.empty());
  // Names seen during the transfer start with "target.dat." and never carry ".exe" from the URL,
  // so the temporary file is named only after the target.
  for (const auto& n : during) {
    EXPECT_EQ(n.rfind("target.dat.", 0), 0u) << n;
    EXPECT_EQ(n.find(".exe"), std::string::npos) << n;
  }
  EXPECT_EQ(dir.Names(), std::set<std::string>{"target.dat"});
}

// A progress handler that records the sub-positions and the message, and can throw from
// SetSubPosition to act like a dialog that has gone.
class TRecordingProgress : public TProgressHandlerBase {
 public:
  void AttachDialog(TProgressDialogBase*) override {}
  bool ShouldContinue() override { return true; }
  void SetMainPosition(int) override {}
  void SetMainMessage(const std::string&) override {}
  void SetSubPosition(int position) override {
    if (throwOnPosition) throw std::runtime_error("dialog gone");
    positions.push_back(position);
  }
  void SetSubMessage(const std::string& text) override { message = text; }
  // Runs the callback directly on the calling thread, with no dialog.
  void RunWithDialog(std::function<void()> callback) override { callback(); }
  std::vector<int> positions;
  std::string message;
  bool throwOnPosition = false;
};

TEST_F(InternetIndyTest, ProgressReportedToHandler) {
  TRecordingProgress progress;
  TInternetIndy http(&progress);
  std::string out;
  ASSERT_EQ(http.GetStream(nullptr, peer.Url("/file.exe"), out), iyOK);
  // SubMax is the payload size, 10000, and the message is the file name from the URL. Positions
  // rise to 10000, and a final position of 100 follows.
  EXPECT_EQ(progress.SubMax, 10000);
  EXPECT_EQ(progress.message, "file.exe");
  ASSERT_GE(progress.positions.size(), 2u);
  EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end() - 1));
  EXPECT_EQ(progress.positions[progress.positions.size() - 2], 10000);
  EXPECT_EQ(progress.positions.back(), 100);
}

TEST_F(InternetIndyTest, HandlerThatThrowsEndsTheTransferWithoutException) {
  TRecordingProgress progress;
  progress.throwOnPosition = true;
  TInternetIndy http(&progress);
  TTempDir dir;
  // The handler's exception becomes iyUnknown with its text in LastErrorMessage, and the partial
  // download leaves no file behind.
  EXPECT_EQ(http.DownloadFile(nullptr, peer.Url("/file.exe"), dir.Path() + "t.dat"), iyUnknown);
  EXPECT_NE(http.LastErrorMessage.find("dialog gone"), std::string::npos);
  EXPECT_TRUE(dir.Names().empty());
}

TEST(InternetIndyBrokenPeer, FailuresGiveResultAndMessageNeverAPartialFile) {
  // Promises 1000 bytes in Content-Length but sends only 100.
  const std::string cut = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nContent-Type: application/octet-stream\r\n\r\n" +
                          std::string(100, 'a');
  const struct {
    const char* name;
    std::string response;
  } cases[] = {
      {"cut body", cut},
      {"garbage", "GARBAGE\x01\x02\r\n\r\n"},
      {"bad status line", "HTTP/1.1 abc\r\n\r\nbody"},
      {"bad length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nbody"},
      {"binary header", std::string("HTTP/1.1 200 OK\r\nX-") + '\0' + "\xff: \x01\r\nContent-Length: 4\r\n\r\nbo"},
      {"closed at once", ""},
  };
  // For every broken response both GetText and DownloadFile fail, the text is cleared and a
  // message is set. The existing target keeps "old", and no other file appears.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRawServer peer(c.response);
    TTempDir dir;
    const std::string target = dir.Path() + "channel.dat";
    WriteFileAtomic(target, "old");
    TInternetIndy http;
    std::string text = "stale";
    const TInternetResult r = http.GetText(nullptr, peer.Url("/x"), text);
    EXPECT_FALSE(IsInternetSuccess(r)) << InternetResultText(r);
    EXPECT_EQ(text, "");
    EXPECT_NE(http.LastErrorMessage, "");
    EXPECT_FALSE(IsInternetSuccess(http.DownloadFile(nullptr, peer.Url("/x"), target)));
    EXPECT_EQ(ReadWholeFile(target), "old");
    EXPECT_EQ(dir.Names(), std::set<std::string>{"channel.dat"});
  }
}

TEST(InternetIndyBrokenPeer, ClosedPortIsUnknownWithMessage) {
  TInternetIndy http;
  std::string text;
  const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x";
  EXPECT_EQ(http.GetText(nullptr, url, text), iyUnknown);
  // The user reads German; the library's own words stay for the log.
  EXPECT_EQ(http.LastErrorMessage, "Die Verbindung zum Server konnte nicht hergestellt werden.");
  // LastErrorDetail holds the library's own text, LastErrorClass names the exception type, and URL
  // keeps the requested address even after failure.
  EXPECT_NE(http.LastErrorDetail, "");
  EXPECT_EQ(http.LastErrorClass, "EInternetTransferError");
  EXPECT_EQ(http.URL, url);
  // Empty or malformed input, non-http schemes and a URL without a host all fail as iyUnknown.
  // Each gets a user message starting with "Die " or "Der ".
  for (const char* bad : {"", "not a url", "ftp://127.0.0.1/x", "file:///etc/hostname", "http://"}) {
    EXPECT_EQ(http.GetText(nullptr, bad, text), iyUnknown) << bad;
    EXPECT_TRUE(http.LastErrorMessage.rfind("Die ", 0) == 0 || http.LastErrorMessage.rfind("Der ", 0) == 0)
        << bad << ": " << http.LastErrorMessage;
  }
}
}  // namespace
