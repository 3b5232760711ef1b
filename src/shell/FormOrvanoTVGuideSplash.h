#pragma once
// The splash window: the start-up work runs while it is shown modally.
#include <QWidget>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "core/StartupProgress.h"

class QEventLoop;
class QLabel;
class QTimer;

class TfrmSplash : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 134;

  // `startWork` runs once the splash is first shown.
  explicit TfrmSplash(std::function<void(TfrmSplash&)> startWork, const std::string& versionText);
  ~TfrmSplash() override;

  void SetStatus(const std::string& text);
  void Progress(const std::string& text, int32_t percent, bool close, TProgressPoll poll, void* context);
  void UpdateBar();
  // Shows the splash modally; rethrows what the start-up work raised.
  void Execute();
  void CloseSplash();

  int32_t Percent() const { return percent_; }
  // 0 while the bar is hidden.
  int BarWidth() const;
  QString StatusText() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void RunStartWork();

  std::function<void(TfrmSplash&)> startWork_;
  bool started_ = false;
  std::exception_ptr error_;
  int32_t percent_ = 0;
  TProgressPoll poll_;
  void* pollContext_ = nullptr;
  QString status_;
  QLabel* lblStatus_;
  QLabel* lblVersion_;
  QLabel* imgProgress_;
  QTimer* tmrUpdateProgressBar_;
  QPixmap background_;
  QEventLoop* loop_ = nullptr;
};
