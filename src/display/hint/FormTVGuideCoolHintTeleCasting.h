#pragma once
// The detail hint of a telecast: its texts word-wrapped in a width that
// depends on how much there is to read, its picture (from the disk cache or
// the image server) left of the texts, and a strip of image buttons. It holds
// its own copy of the telecast, so a merge of the day cannot free it.
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/hint/TVGuideCoolHintLayout.h"
#include "display/hint/TVGuidePictureCache.h"

class IMainThreadDispatcher;
class TImageExAsButton;

// A decoded picture for the hint.
class TQtPicture : public IPicture {
 public:
  explicit TQtPicture(QImage image) : FImage(std::move(image)) {}
  int Width() const override { return FImage.width(); }
  int Height() const override { return FImage.height(); }
  const QImage& Image() const { return FImage; }

 private:
  QImage FImage;
};

// Decoding by extension with QImageReader; the size is checked before decoding.
class TQtPictureDecoder : public IPictureDecoder {
 public:
  static constexpr int kMaxSide = 4096;
  std::unique_ptr<IPicture> Decode(const std::string& data, const std::string& address) override;
};

// An image button: pictures 0 normal, 1 disabled, 2 pressed, 3 hovered.
class TImageExAsButton : public QWidget {
  Q_OBJECT

 public:
  TImageExAsButton(std::vector<QPixmap> states, QWidget* parent);
  void SetEnabled(bool enabled);
  bool Enabled() const { return FEnabled; }
  int Shown() const { return FShown; }
  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  std::vector<QPixmap> FStates;
  bool FEnabled = true;
  int FShown = 0;
};

class TfrmTVGuideCoolHintTeleCasting : public QWidget {
  Q_OBJECT

 public:
  // `cacheFolder` empty: no disk cache. The fetcher starts picture downloads.
  TfrmTVGuideCoolHintTeleCasting(IPictureFetcher& fetcher, std::string cacheFolder, int maxFileCount,
                                 bool imagesEnabled, std::string imageBaseAddress, QWidget* parent = nullptr);
  ~TfrmTVGuideCoolHintTeleCasting() override;

  void SetMinTextWidth(int w);
  void SetMaxTextWidth(int w);
  // Opens for a copy of the telecast with the text area's top-left at the point.
  void ShowAt(const TTeleCasting& telecast, TDateTime day, QPoint screenPoint);
  void SetImagesEnabled(bool on);
  bool ImagesFailing() const { return FImages->TooManyFailures(); }
  TAutoDownloadImageList& Images() { return *FImages; }
  const TTeleCasting* Current() const { return FTeleCasting.get(); }
  QRect TextArea() const { return FTextArea; }
  QRect PictureArea() const { return FPictureArea; }
  bool PictureShown() const { return !FPicture.isNull(); }
  TImageExAsButton* Button(THintButtonIndex i) const { return FButtons[i]; }
  std::function<TDateTime()> Now;

  // Button actions; a button without one is disabled.
  std::function<void(const TTeleCasting& copy, TDateTime day)> OnReminder;
  std::function<void(const TTeleCasting& copy)> OnRecommend, OnFavourite, OnResearch, OnEbay, OnAmazon, OnShopping;
  // A press on the title: the telecast's menu opens there.
  std::function<void(const TTeleCasting& copy, QPoint globalPos)> OnTitleMouseDown;

 protected:
  void paintEvent(QPaintEvent*) override;
  void leaveEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  struct TBlock {
    QString Text;
    bool Bold = false, Italic = false;
    QRect Rect;
  };
  void FillTeleCasting();
  void LayoutTextArea(int h);
  void ComputeHeight(int y);
  void PlaceButtons();
  void UpdateButtons();
  void ShowPicture(const QImage& picture);
  void ImageArrived(TAutoDownloadImage& image);
  QFont HintFont(bool bold, bool italic) const;

  TQtPictureDecoder FDecoder;
  std::unique_ptr<TAutoDownloadImageList> FImages;
  std::string FImageBase;
  std::string FRequested;  // the exact address of the current telecast's picture
  std::unique_ptr<TTeleCasting> FTeleCasting;
  TDateTime FDay = 0;
  int FMinTextWidth = 135, FMaxTextWidth = 284;
  int FFontPixels = 11;  // 8 points
  QRect FTextArea, FPictureArea, FTitleRect;
  std::vector<TBlock> FBlocks;
  QImage FPicture;
  bool FTitleHot = false;
  THintButtons FGeometry = DefaultHintButtons();
  TImageExAsButton* FButtons[kHintButtonCount] = {};
};
