#pragma once
// The reference of the download benchmarks: libcurl alone on kept-alive
// handles, each body then decrypted, checked and inflated in memory.
#include <curl/curl.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "KryptUtils.h"

inline size_t CollectCurlBody(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

// Fetches `urls` spread over `threads` handles; returns how many arrived and decoded.
inline size_t CurlFetchAndDecrypt(const std::vector<std::string>& urls, int threads, std::string_view passPhrase) {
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
        TKryptCompressionUtils::DecryptAndDecompress(body, passPhrase);
        ++ok;
      }
      curl_easy_cleanup(h);
    });
  for (auto& w : workers) w.join();
  return ok;
}
