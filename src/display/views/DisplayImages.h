#pragma once
// The views' pictures, drawn by the program itself: the twelve clocks of the
// time column ("imglstStartTimes"), the category icons, the format icons and
// the daily-tip picture, each with a grey variant made by GreyImage. Magenta
// (RGB(255,0,255)) is the transparent colour of every picture.
#include <QImage>
#include <QPixmap>
#include <array>
#include <string>

#include "display/views/TVGuideDayLayout.h"

inline constexpr QRgb kTransparentMagenta = 0xFFFF00FF;

// Twice over every pixel but magenta: darkness d = 765 - R - G - B, v = 60 d / 300,
// grey 255 - v when v > 14, else 240.
QImage GreyImage(const QImage& image);

class TDisplayImages {
 public:
  // Drawn once per process, on first use (needs a GUI application).
  static const TDisplayImages& Standard();

  // By the names the window hands them over with: "CLOCK0".."CLOCK11",
  // "LIVE", "SERIES", "MOVIE", "FORMAT0".."FORMAT5", "DAILYTIP"; an unknown
  // name gives a null image. Grey variants under the same name plus "_GREY".
  const QImage& Image(const std::string& name) const;

  const QPixmap& Clock(int index) const { return FClocks.at(static_cast<size_t>(index)); }
  const QPixmap& Category(TCategoryIcon icon, bool grey) const;
  const QPixmap& Format(int index, bool grey) const;
  const QPixmap& DailyTip() const { return FDailyTip; }
  // The sizes layout needs.
  TTVGuideLayoutMetrics Metrics(int headerHeight) const;

 private:
  TDisplayImages();
  void Put(const std::string& name, QImage image);
  std::array<QPixmap, 12> FClocks;
  std::array<QPixmap, 3> FCategory, FCategoryGrey;
  std::array<QPixmap, kFormatIconCount> FFormat, FFormatGrey;
  QPixmap FDailyTip;
  std::vector<std::pair<std::string, QImage>> FImages;
};

// Magenta made transparent.
QPixmap TransparentPixmap(const QImage& image);
