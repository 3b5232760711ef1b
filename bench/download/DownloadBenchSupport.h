#pragma once
// What the download benchmarks share: generated data served on loopback, and
// their reference, libcurl alone on kept-alive handles with each body then
// decrypted, checked and inflated in memory.
#include <curl/curl.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "crypt/KryptUtils.h"
#include "dataserver/DataFolder.h"
#include "dataserver/DataServer.h"
#include "dataserver/Generator.h"
#include "download/TVGuideDownloadManager.h"
#include "guidedata/ChannelDayPath.h"
#include "guidedata/TVGuideChannelData.h"

// The generated listing served from a temporary folder; `channels` are those
// with a file on at least one of the `days` days from `first`, `urls` those
// files day by day.
struct TServedListing {
  std::string base;
  std::unique_ptr<TDataServer> server;
  std::vector<std::string> channels, urls;
  TServedListing(const std::string& prefix, const TGeneratorOptions& g, TDateTime first, int days) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    base = pattern;
    const TListing listing = GenerateListing(g);
    WriteDataFolder(listing, base + "/data", {});
    TDataServerOptions o;
    o.root = base + "/data";
    server = std::make_unique<TDataServer>(o);
    server->Start();
    for (const auto& ch : listing.channels)
      for (int d = 0; d < days; ++d)
        if (listing.FindDay(ch.id, first + d)) {
          channels.push_back(ch.id);
          break;
        }
    for (int d = 0; d < days; ++d)
      for (const auto& ch : channels)
        if (listing.FindDay(ch, first + d)) urls.push_back(ChannelDayURL(Programs(), first + d, ch, ".dat"));
  }
  ~TServedListing() {
    server->Stop();
    std::filesystem::remove_all(base);
  }
  std::string Programs() const { return server->Url() + "programme/"; }
};

// The served channels, all active, in one category (ID 1) of `channels`; the
// settings point the manager at the served listing with a data folder beside it.
inline void ServedChannelsAndSettings(const TServedListing& s, TTVGuideChannelData& channels,
                                      TTVGuideDownloadSettings& settings) {
  TRecTVGuideChannelCategory* c = channels.Root().Add();
  c->ID = 1;
  for (const auto& id : s.channels) c->channels.Add()->ID = id;
  settings.DataFolder = s.base + "/tvdata";
  settings.BaseAddress = s.Programs();
  settings.PassPhrase = std::string(kDefaultChannelPassPhrase);
}

inline size_t CollectCurlBody(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

// Fetches `urls` spread over `threads` kept-alive handles and hands each body to
// `decode(thread, body)`; returns how many arrived and decoded.
template <class TDecode>
size_t CurlFetchEach(const std::vector<std::string>& urls, int threads, TDecode decode) {
  std::atomic<size_t> ok{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      CURL* h = curl_easy_init();
      std::string body;
      curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CollectCurlBody);
      curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
      curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
      for (size_t i = static_cast<size_t>(t); i < urls.size(); i += static_cast<size_t>(threads)) {
        body.clear();
        curl_easy_setopt(h, CURLOPT_URL, urls[i].c_str());
        if (curl_easy_perform(h) != CURLE_OK) continue;
        if (decode(t, body)) ++ok;
      }
      curl_easy_cleanup(h);
    });
  for (auto& w : workers) w.join();
  return ok;
}

// The bytes alone: decrypted, checked and inflated.
inline size_t CurlFetchAndDecrypt(const std::vector<std::string>& urls, int threads, std::string_view passPhrase) {
  return CurlFetchEach(urls, threads, [passPhrase](int, std::string& body) {
    TKryptCompressionUtils::DecryptAndDecompress(body, passPhrase);
    return true;
  });
}

// CPU time of the whole process (every thread, the served side too) in milliseconds.
inline double ProcessCpuMs() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}
