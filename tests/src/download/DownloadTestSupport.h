#pragma once
// A recording progress window and a channel list for the download tests.
#include <string>
#include <vector>

#include "download/TVGuideDownloadManager.h"
#include "guidedata/TVGuideChannelData.h"

class TRecordingView : public ITVGuideDownloadManagerView {
 public:
  void ShowProgress() override {
    visible = true;
    ++shown;
  }
  void HideProgress() override {
    visible = false;
    ++hidden;
  }
  void HideWhenInactive() override { ++hideWhenInactive; }
  bool IsActiveWindow() const override { return active; }
  void SetGauge(int max, int pos) override {
    maximum = max;
    position = pos;
  }
  void SetCaption(const std::string& c) override { caption = c; }
  void SetButtonCaption(const std::string& c) override { button = c; }
  void SetLabel(const std::string& t) override { label = t; }
  void LogAppended(const std::string& line) override { log.push_back(line); }
  void LogLineChanged(int index, const std::string& line) override {
    log.at(static_cast<size_t>(index)) = line;
    finished.push_back(line);
  }
  void LogCleared() override { log.clear(); }

  bool visible = false;
  bool active = false;
  int shown = 0, hidden = 0, hideWhenInactive = 0;
  int maximum = 0, position = 0;
  std::string caption, button, label;
  std::vector<std::string> log;
  // Every line as it was completed, kept when the log is cleared.
  std::vector<std::string> finished;
};

// One category per entry; a channel "id:name" gets that display name, "-id" is inactive.
inline void FillChannels(TTVGuideChannelData& data, const std::vector<std::vector<std::string>>& categories) {
  int32_t id = 1;
  for (const auto& names : categories) {
    TRecTVGuideChannelCategory* c = data.Root().Add();
    c->ID = id++;
    c->NAME = "Kategorie " + std::to_string(c->ID);
    for (std::string n : names) {
      TRecTVGuideChannel* ch = c->channels.Add();
      if (!n.empty() && n[0] == '-') {
        ch->ACTIVE = false;
        n.erase(0, 1);
      }
      const size_t colon = n.find(':');
      ch->ID = n.substr(0, colon);
      if (colon != std::string::npos) ch->NAME = n.substr(colon + 1);
    }
  }
}
