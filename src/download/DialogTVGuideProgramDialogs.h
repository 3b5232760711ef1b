#pragma once
// The guide handler's questions as the program asks them: the message dialog,
// the period dialog, "Verfügbare Sender" and the two progress windows.
#include "download/FormTVGuideUpdateProgress.h"
#include "download/TVGuideHandler.h"

class QWidget;

class TTVGuideProgramDialogs : public ITVGuideHandlerDialogs {
 public:
  explicit TTVGuideProgramDialogs(QWidget* owner = nullptr) : owner_(owner) {}
  // The window the dialogs belong to; it may be created after the handler.
  void SetOwner(QWidget* owner) { owner_ = owner; }

  void Message(TTVGuideMessageKind kind, const std::string& text) override;
  bool Confirm(TTVGuideMessageKind kind, const std::string& text) override;
  bool AskYesNoWithCheck(const std::string& text, bool& checked) override;
  bool AskPeriod(int mode, bool& missingOnly, TDateTime& first, TDateTime& last, std::vector<std::string>& channels,
                 const TTVGuideChannelData& data) override;
  bool ChooseChannels(TTVGuideChannelData& available) override;
  TProgressHandlerBase* UpdateProgress() override { return &updateProgress_; }
  ITVGuideUpdateUI& UpdateUI() override { return updateUI_; }
  TProgressHandlerBase* ChannelListProgress() override { return &channelListProgress_; }

  // Tests and screenshots reach the windows through these.
  TTVGuideUpdateProgressHandler& UpdateProgressHandler() { return updateProgress_; }
  TOrvanoTVGuideProgressHandler& ChannelListProgressHandler() { return channelListProgress_; }

 private:
  QWidget* owner_;
  TTVGuideUpdateProgressHandler updateProgress_;
  TTVGuideUpdateUI updateUI_;
  TOrvanoTVGuideProgressHandler channelListProgress_;
};
