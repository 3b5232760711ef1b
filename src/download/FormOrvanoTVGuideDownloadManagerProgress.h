#pragma once
// The download manager's window: gauge, label and (enlarged) the log, at the
// top right of the available screen area. It shows what the manager tells it
// and hands the button to it; it never takes the focus when shown.
#include <QSize>
#include <QTimer>
#include <functional>

#include "download/TVGuideDownloadManager.h"
#include "shell/FormOrvanoCustomBase.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

class TfrmOrvanoTVGuideDownloadManagerProgress : public TfrmOrvanoCustomBase, public ITVGuideDownloadManagerView {
  Q_OBJECT

 public:
  static constexpr QSize kCompactClient{244, 112};
  static constexpr QSize kEnlargedClient{244, 359};

  explicit TfrmOrvanoTVGuideDownloadManagerProgress(QWidget* parent = nullptr);
  // The manager the button and the hide timer report to (may be set after creation).
  void SetManager(TTVGuideDownloadManager* manager) { manager_ = manager; }
  // The queue ran empty: what was downloaded is on disk now.
  std::function<void()> OnFinished;

  void ShowProgress() override;
  void HideProgress() override;
  void HideWhenInactive() override;
  bool IsActiveWindow() const override;
  void SetGauge(int maximum, int position) override;
  void SetCaption(const std::string& caption) override;
  void SetButtonCaption(const std::string& caption) override;
  void SetLabel(const std::string& text) override;
  void LogAppended(const std::string& line) override;
  void LogLineChanged(int index, const std::string& line) override;
  void LogCleared() override;

  bool Enlarged() const { return enlarged_; }
  void SetEnlarged(bool enlarged);
  QPushButton* Button() const { return btnCancel_; }
  QPushButton* SizeButton() const { return btnSize_; }
  QListWidget* Log() const { return lstLog_; }
  QLabel* Label() const { return lblStatus_; }
  QProgressBar* Gauge() const { return pbProgress_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QSize FrameExtra() const;
  void PlaceTopRight();

  TTVGuideDownloadManager* manager_ = nullptr;
  QLabel* lblStatus_;
  QProgressBar* pbProgress_;
  QPushButton* btnCancel_;
  QPushButton* btnSize_;
  QListWidget* lstLog_;
  QTimer tmrHide_;
  bool enlarged_ = false;
  bool applying_ = false;
  // The last enlarged client size the user chose; empty until then.
  QSize userEnlarged_;
};
