#pragma once
// Playing a short sound file without waiting for it.
#include <functional>
#include <memory>
#include <string>

class ISoundPlayer {
 public:
  virtual ~ISoundPlayer() = default;
  // Returns at once; only a regular file is played. Failures are logged, never thrown.
  virtual void Play(const std::string& file) = 0;
};

// Over libcanberra. Without a sound server the first failure is logged once
// through `log`, and later calls stay quiet.
std::unique_ptr<ISoundPlayer> CreateSoundPlayer(std::function<void(const std::string&)> log = {});
