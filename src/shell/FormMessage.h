#pragma once
// The program's message dialog: every confirmation, warning and error goes
// through it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/FormOrvanoCustomBase.h"

class QCheckBox;
class QPushButton;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };

inline constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                     mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;
// A button of a caption list answers with this plus its index.
inline constexpr int kCaptionResultBase = 1000000;

struct TMessageParams {
  std::string text;
  TMsgDlgType type = TMsgDlgType::mtInformation;
  // Used when `captions` is empty.
  std::vector<TMsgDlgBtn> buttons = {TMsgDlgBtn::mbOK};
  std::vector<std::string> captions;
  int defaultIndex = 0;
  // The answer when the dialog is closed without a button; -1: none.
  int cancelIndex = -1;
  int helpContext = 0;
  // Both negative: centred on the screen.
  int left = -1, top = -1;
  std::optional<std::string> checkCaption;
  bool checked = false;
};

struct TMessageResult {
  // With captions the chosen index, else the modal result (mrYes ...); closing
  // without a button gives what the cancel button would (-1 / mrCancel without one).
  int result = mrNone;
  bool checked = false;
};

std::string MessageDialogCaption(TMsgDlgType type);
std::string MessageButtonCaption(TMsgDlgBtn button);
int MessageButtonResult(TMsgDlgBtn button);

class TMessageForm : public TfrmOrvanoCustomBase {
  Q_OBJECT

 public:
  explicit TMessageForm(const TMessageParams& params, QWidget* parent = nullptr);
  // Shows the dialog modally until a button or a close ends it.
  TMessageResult Execute();
  // Shows it and returns; Finished tells when Answer holds.
  void Open();
  TMessageResult Answer() const;
  // The Ctrl+C text.
  std::string AsText() const;
  QCheckBox* CheckBox() const { return check_; }
  const std::vector<QPushButton*>& Buttons() const { return buttons_; }
  // Ends the dialog as a press of button `index` would.
  void Choose(int index);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 signals:
  void Finished();

 private:
  int ResultOf(int index) const;

  TMessageParams params_;
  std::vector<QPushButton*> buttons_;
  std::vector<std::string> captions_;
  QCheckBox* check_ = nullptr;
  std::optional<int> result_;
};

// Shows the dialog. The check-box state and the answer come back together.
TMessageResult MessageDlg(const TMessageParams& params);
// Shows the dialog and returns at once; `then` runs with the answer once it is
// closed (no event loop of its own: for questions raised from handlers).
void MessageDlgThen(const TMessageParams& params, std::function<void(const TMessageResult&)> then);
// The next dialog is brought to the front once it is shown (a one-shot).
void SetMessageDialogBringToFront();
// Tests: runs on every dialog once it is shown; it may answer with Choose.
void SetMessageDialogShownHook(std::function<void(TMessageForm&)> hook);
