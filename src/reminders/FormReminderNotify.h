#pragma once
// The notification window: slides in at the bottom right of the available
// screen area and fades in; reminders due while it is shown wait their turn.
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>

#include "reminders/OrvanoReminderNote.h"
#include "shell/FormOrvanoCustomBase.h"

class QLabel;
class QPushButton;
class QPropertyAnimation;

class TfrmReminderNotify : public TfrmOrvanoCustomBase {
  Q_OBJECT

 public:
  // `openGuide` runs for the title link and "&Zum TV-Programm".
  explicit TfrmReminderNotify(std::function<void(const TOrvanoReminderNote&)> openGuide);
  ~TfrmReminderNotify() override;
  // Shows it now, or after the ones before it are closed.
  void ShowReminder(const TOrvanoReminderNote& note);
  const TOrvanoReminderNote* Current() const { return current_.get(); }
  size_t Queued() const { return queue_.size(); }
  // Where the window ends up on the available area.
  QRect TargetGeometry() const;
  QPushButton* CloseButton() const { return btnClose_; }
  QPushButton* GuideButton() const { return btnGuide_; }
  QLabel* TextLabel() const { return lblText_; }
  // The link and the guide button.
  void GoToGuide();
  void CloseCurrent();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Present();

  std::function<void(const TOrvanoReminderNote&)> openGuide_;
  std::unique_ptr<TOrvanoReminderNote> current_;
  std::deque<std::unique_ptr<TOrvanoReminderNote>> queue_;
  QLabel* lblText_;
  QPushButton* btnClose_;
  QPushButton* btnGuide_;
  QPointer<QPropertyAnimation> slide_;
  QPointer<QPropertyAnimation> fade_;
};
