/*
 * Plays reminder sounds through libcanberra. Play first checks that the path is a regular file,
 * then, under a mutex, opens a context on first use and queues the sound. Any failure while
 * opening or playing destroys the context and sets a flag, so every later call returns silently.
 */
#include "platform/SoundPlayer.h"

#include <canberra.h>
#include <mutex>
#include <sys/stat.h>

namespace {
class TCanberraSoundPlayer : public ISoundPlayer {
 public:
  explicit TCanberraSoundPlayer(std::function<void(const std::string&)> log) : log_(std::move(log)) {}
  ~TCanberraSoundPlayer() override {
    if (context_) ca_context_destroy(context_);
  }

  void Play(const std::string& file) override {
    struct stat st {};
    // Checked before the lock and outside the failure flag, so a missing file is reported on every
    // call and never stops the player.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      Report("Klangdatei nicht abspielbar: " + file);
      return;
    }
    std::lock_guard<std::mutex> g(lock_);
    if (failed_) return;
    if (!context_ && !Open()) return;
    // ca_context_play returns once the sound is queued; it plays on canberra's thread.
    const int r = ca_context_play(context_, ++playId_, CA_PROP_MEDIA_FILENAME, file.c_str(), CA_PROP_EVENT_DESCRIPTION,
                                  "Erinnerung", nullptr);
    if (r < 0) Fail(std::string("ca_context_play: ") + ca_strerror(r));
  }

 private:
  bool Open() {
    // Each step runs only while the previous one succeeded, so the first negative code reaches
    // Fail, which also frees a half-made context.
    int r = ca_context_create(&context_);
    if (r >= 0) r = ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Quovix", nullptr);
    if (r >= 0) r = ca_context_open(context_);
    if (r < 0) {
      Fail(std::string("ca_context_open: ") + ca_strerror(r));
      return false;
    }
    return true;
  }
  void Fail(const std::string& text) {
    failed_ = true;
    if (context_) ca_context_destroy(context_);
    context_ = nullptr;
    if (log_) log_("Kein Klang möglich (" + text + ")");
  }
  void Report(const std::string& text) {
    if (log_) log_(text);
  }

  std::function<void(const std::string&)> log_;
  std::mutex lock_;
  ca_context* context_ = nullptr;
  uint32_t playId_ = 0;
  bool failed_ = false;
};
}  // namespace

std::unique_ptr<ISoundPlayer> CreateSoundPlayer(std::function<void(const std::string&)> log) {
  return std::make_unique<TCanberraSoundPlayer>(std::move(log));
}
