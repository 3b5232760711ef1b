/*
 * Tests TInternet::Download against a local HTTP server, and TThreadDownload, which fetches into
 * memory on a worker thread. Each download ends in a TDownloadState, which is also kept per thread
 * as LastThreadState, and a target file exists only after success.
 */
#include <gtest/gtest.h>

#include "core/FileUtils.h"
#include "internet/Internet.h"
#include "internet/TestServers.h"

namespace {
class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server has two routes: a 5000-byte body and a 404.
    peer.Server.Get("/pic.gif", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(5000, 'g'), "image/gif");
    });
    peer.Server.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    peer.Start();
  }
  TLoopbackServer peer;
  TTempDir dir;
};

TEST_F(DownloadTest, DownloadStates) {
  // A closed port counts as URL-not-found, just like a 404. A missing target folder is a write
  // failure, and a progress callback that returns false cancels the download.
  const struct {
    const char* name;
    std::string url, target;
    bool cancel;
    TDownloadState want;
  } cases[] = {
      {"ok", peer.Url("/pic.gif"), dir.Path() + "a.gif", false, dsSuccessful},
      {"not found", peer.Url("/missing"), dir.Path() + "b.gif", false, dsFailedURLNotFound},
      {"closed port", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", dir.Path() + "c.gif", false,
       dsFailedURLNotFound},
      {"no folder", peer.Url("/pic.gif"), dir.Path() + "none/d.gif", false, dsFailedTargetFileWrite},
      {"cancelled", peer.Url("/pic.gif"), dir.Path() + "e.gif", true, dsFailedCanceled},
  };
  TInternet internet(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TInternet::TProgress progress;
    if (c.cancel) progress = [](int64_t, int64_t) { return false; };
    EXPECT_EQ(internet.Download(c.url, c.target, progress), c.want);
    EXPECT_EQ(TInternet::LastThreadState(), c.want);
    EXPECT_EQ(FileExists(c.target), c.want == dsSuccessful);
  }
  // Only the successful download leaves a file; failed and cancelled ones leave nothing in the
  // folder.
  EXPECT_EQ(dir.Names(), std::set<std::string>{"a.gif"});
  EXPECT_EQ(DownloadStateText(dsFailedTargetFileWrite), "dsFailedTargetFileWrite");
}

TEST_F(DownloadTest, ThreadDownloadIntoMemory) {
  std::atomic<int> terminated{0};
  // Each thread runs its callback once when it ends, so after both WaitFor calls the counter is 2.
  TThreadDownload ok(peer.Url("/pic.gif"), nullptr, [&](TThreadDownload&) { ++terminated; });
  TThreadDownload bad(peer.Url("/missing"), nullptr, [&](TThreadDownload&) { ++terminated; });
  ok.Start();
  bad.Start();
  ok.WaitFor();
  bad.WaitFor();
  EXPECT_EQ(terminated, 2);
  EXPECT_TRUE(ok.Finished());
  EXPECT_FALSE(ok.Failed());
  EXPECT_EQ(ok.Data(), std::string(5000, 'g'));
  EXPECT_TRUE(bad.Failed());
  EXPECT_EQ(bad.Data(), "");
  // The failed thread's error text contains the HTTP status code.
  EXPECT_NE(bad.ErrorMessage().find("404"), std::string::npos);
}
}  // namespace
