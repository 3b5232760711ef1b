#pragma once
// A printable day, a channel tree over it and a progress that records its labels.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "display/DisplayTestData.h"
#include "printing/PrintRun.h"
#include "support/TestHelpers.h"

// The page's "now": a fixed moment, so pages are the same on every run.
inline TDateTime PrintTestNow() { return EncodeDateTime(2026, 12, 13, 21, 5); }

struct TRecordingProgress : IPrintProgress {
  std::vector<std::string> lines;  // "status: ...", "page: ...", ...
  int cancelAfterPages = -1;
  int pagesAsked = 0;
  void ShowStatus(const std::string& t) override { lines.push_back("status: " + t); }
  void ShowPageProgress(const std::string& t) override { lines.push_back("page: " + t); }
  void ShowChannelProgress(const std::string& t) override { lines.push_back("channel: " + t); }
  void ShowError(const std::string& t) override { lines.push_back("error: " + t); }
  bool CancelRequested() override { return ++pagesAsked == cancelAfterPages; }
  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
    return out;
  }
};

// Channels "c1".."cN" with two telecasts each (morning and evening); odd
// channels have a daily tip in the evening.
inline std::shared_ptr<TDaysChannels> PrintTestDay(int channels) {
  auto days = std::make_shared<TDaysChannels>();
  for (int i = 1; i <= channels; ++i) {
    const std::string id = "c" + std::to_string(i);
    TChannel* c = AddChannel(*days, id);
    auto* morning = AddTelecast(*c, 0, 6 + i % 3, 15, "Morgen " + std::to_string(i));
    morning->SetUt("  Folge " + std::to_string(i) + "  ");
    auto* evening = AddTelecast(*c, 0, 20, 15, "Abend " + std::to_string(i));
    if (i % 2 == 1) evening->SetTipp("1");
  }
  return days;
}

// One category holding the given IDs, all active.
inline std::shared_ptr<TTVGuideChannelData> PrintTestTree(const std::vector<std::string>& ids) {
  auto data = std::make_shared<TTVGuideChannelData>();
  auto cat = std::make_unique<TRecTVGuideChannelCategory>();
  cat->ID = 1;
  cat->NAME = "Alle";
  for (const auto& id : ids) {
    auto ch = std::make_unique<TRecTVGuideChannel>();
    ch->ID = id;
    ch->NAME = id;
    cat->channels.Add(std::move(ch));
  }
  data->Root().Add(std::move(cat));
  return data;
}

inline std::vector<std::string> ChannelIDs(int n) {
  std::vector<std::string> ids;
  for (int i = 1; i <= n; ++i) ids.push_back("c" + std::to_string(i));
  return ids;
}

// A program folder of its own for each test.
struct TPrintTestFolder {
  std::filesystem::path dir;
  TPrintTestFolder() { MakeTestFolder("quovix-print-", dir); }
  ~TPrintTestFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string Folder() const { return dir.string() + "/"; }
  TPrinterEnvironment Environment(std::string home = "http://www.quovix.example/") const {
    return {Folder(), std::move(home), PrintTestNow()};
  }
};
