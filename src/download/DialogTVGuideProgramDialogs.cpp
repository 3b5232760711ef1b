/*
 * Adapts the guide handler's dialog interface to the program's message box, the period dialog and
 * the channel chooser. Message kinds map to box types through DialogType, and the channel chooser
 * is parented to owner_, which may be set after construction.
 */
#include "download/DialogTVGuideProgramDialogs.h"

#include "download/DialogTVGuideChannels.h"
#include "download/FormOrvanoTVGuideUpdateDates.h"
#include "shell/FormMessage.h"

namespace {

TMsgDlgType DialogType(TTVGuideMessageKind kind) {
  switch (kind) {
    case TTVGuideMessageKind::Warning:
      return TMsgDlgType::mtWarning;
    case TTVGuideMessageKind::Error:
      return TMsgDlgType::mtError;
    case TTVGuideMessageKind::Information:
      break;
  }
  // Information, and any value the switch does not name, is shown as an information box.
  return TMsgDlgType::mtInformation;
}

}  // namespace

void TTVGuideProgramDialogs::Message(TTVGuideMessageKind kind, const std::string& text) {
  TMessageParams p;
  p.text = text;
  p.type = DialogType(kind);
  MessageDlg(p);
}

bool TTVGuideProgramDialogs::Confirm(TTVGuideMessageKind kind, const std::string& text) {
  TMessageParams p;
  p.text = text;
  // A confirmation of kind Information is shown as a question; warnings and errors keep their own
  // type.
  p.type = kind == TTVGuideMessageKind::Information ? TMsgDlgType::mtConfirmation : DialogType(kind);
  p.buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
  // Only Yes answers true; No or closing the box answers false.
  return MessageDlg(p).result == mrYes;
}

bool TTVGuideProgramDialogs::AskYesNoWithCheck(const std::string& text, bool& checked) {
  TMessageParams p;
  p.text = text;
  p.type = TMsgDlgType::mtConfirmation;
  p.captions = {"&Ja", "&Nein"};
  p.cancelIndex = 1;
  p.checkCaption = "Dieses Fenster nicht mehr anzeigen";
  const TMessageResult r = MessageDlg(p);
  // The checkbox state is reported whatever the answer; a true result needs the first caption,
  // "&Ja".
  checked = r.checked;
  return r.result == 0;
}

bool TTVGuideProgramDialogs::AskPeriod(int mode, bool& missingOnly, TDateTime& first, TDateTime& last,
                                       std::vector<std::string>& channels, const TTVGuideChannelData& data) {
  return ::AskPeriod(mode, missingOnly, first, data, channels, last);
}

bool TTVGuideProgramDialogs::ChooseChannels(TTVGuideChannelData& available) {
  TfrmTVGuideAvailableChannels dialog(available, owner_);
  // On OK the dialog has already written the ticks into available.
  return dialog.Execute();
}
