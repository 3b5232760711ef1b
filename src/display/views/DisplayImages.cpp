/*
 * Draws every picture the views use on first use, stores each next to its grey variant in a name
 * list, and keeps transparent pixmaps ready for the painters. Put is the only way into the list
 * and always adds the grey copy beside the original; the constructor then reads the pictures back
 * through Image to build the pixmaps. Magenta marks transparency on each drawn canvas, and
 * TransparentPixmap clears it to alpha 0 when a pixmap is made.
 */
#include "display/views/DisplayImages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "display/views/DisplayFonts.h"

QImage GreyImage(const QImage& source) {
  QImage image = source.convertToFormat(QImage::Format_RGB32);
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        // Alpha is forced to opaque, so a pixel matches magenta by its colour alone.
        const QRgb p = line[x] | 0xFF000000u;
        if (p == kTransparentMagenta) continue;
        const int d = 765 - qRed(p) - qGreen(p) - qBlue(p);
        const int v = 60 * d / 300;
        // Traced through both passes: white goes to 240 and stays 240 (d 45, v 9); black goes to
        // 102, then d 459 and v 91 make it 164.
        const int grey = v > 14 ? 255 - v : 240;
        line[x] = qRgb(grey, grey, grey);
      }
    }
  }
  return image;
}

QPixmap TransparentPixmap(const QImage& image) {
  QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if ((line[x] | 0xFF000000u) == kTransparentMagenta) line[x] = 0;
  }
  return QPixmap::fromImage(argb);
}

namespace {

QImage Canvas(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(kTransparentMagenta);
  return image;
}

QImage DrawClock(int index) {
  QImage image = Canvas(20, 20);
  QPainter p(&image);
  // Drawn without antialiasing, so no edge pixel is blended with the magenta background.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(70, 72, 78));
  p.setBrush(Qt::white);
  p.drawEllipse(QRect(1, 1, 17, 17));
  // Dots mark the 12, 3, 6 and 9 positions at radius 7 around the centre (10, 10).
  for (int h = 0; h < 12; h += 3) {
    const double a = h * M_PI / 6;
    p.drawPoint(QPointF(10 + 7 * std::sin(a), 10 - 7 * std::cos(a)));
  }
  // Hour hand at the line's start (0, 2, ... 22 o'clock), minute hand at 12.
  const double a = (index * 2 % 12) * M_PI / 6;
  p.setPen(QPen(QColor(30, 30, 30), 2));
  p.drawLine(QPointF(10, 10), QPointF(10 + 4.5 * std::sin(a), 10 - 4.5 * std::cos(a)));
  p.setPen(QPen(QColor(229, 65, 90), 1));
  p.drawLine(QPointF(10, 10), QPointF(10, 3.5));
  return image;
}

QImage DrawCategory(TCategoryIcon icon) {
  QImage image = Canvas(16, 16);
  QPainter p(&image);
  switch (icon) {
    case TCategoryIcon::Live:
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(220, 20, 40));
      p.drawEllipse(QRect(5, 5, 6, 6));
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(220, 20, 40), 1));
      // Qt arc angles are in sixteenths of a degree: two 90-degree arcs, centred on the top and on
      // the bottom, frame the red dot.
      p.drawArc(QRect(2, 2, 12, 12), 45 * 16, 90 * 16);
      p.drawArc(QRect(2, 2, 12, 12), 225 * 16, 90 * 16);
      break;
    case TCategoryIcon::Series:
      p.setPen(QColor(40, 60, 120));
      p.setBrush(QColor(120, 150, 210));
      p.drawRect(QRect(4, 1, 10, 8));
      p.setBrush(QColor(70, 100, 170));
      p.drawRect(QRect(1, 5, 10, 8));
      break;
    case TCategoryIcon::Movie:
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(40, 40, 40));
      p.drawRect(QRect(1, 2, 14, 12));
      p.setBrush(Qt::white);
      // White holes are punched along the top and bottom edges every 3 pixels.
      for (int x = 2; x < 15; x += 3) {
        p.drawRect(QRect(x, 3, 1, 1));
        p.drawRect(QRect(x, 12, 1, 1));
      }
      p.setBrush(QColor(250, 200, 60));
      p.drawRect(QRect(3, 5, 10, 6));
      break;
    case TCategoryIcon::None:
      break;
  }
  return image;
}

QImage DrawFormat(int index) {
  static const char* labels[kFormatIconCount] = {"SW", "16:9", "DS", "DD", "HD", "ST"};
  QImage image = Canvas(22, 11);
  QPainter p(&image);
  p.setPen(QColor(60, 62, 68));
  // Index 4 gets a blue face and all the others a grey one.
  p.setBrush(index == 4 ? QColor(40, 90, 170) : QColor(90, 92, 98));
  p.drawRect(QRect(0, 0, 21, 10));
  QFont f(DisplayFontFamily());
  f.setPixelSize(8);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  // The index must be below kFormatIconCount, since labels holds one entry per format icon.
  p.drawText(QRect(0, 0, 22, 11), Qt::AlignCenter, QString::fromLatin1(labels[index]));
  return image;
}

QImage DrawDailyTip() {
  // Runs from the header (24 pixels) into the tip row.
  QImage image = Canvas(25, 90);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, 90);
  g.setColorAt(0, QColor(229, 65, 90));
  g.setColorAt(1, QColor(170, 30, 50));
  p.fillRect(QRect(0, 0, 25, 90), g);
  p.setPen(Qt::white);
  QFont f(DisplayFontFamily());
  f.setPixelSize(11);
  f.setBold(true);
  p.setFont(f);
  p.save();
  // The origin is moved to the lower part of the picture and rotated, so "TIPP" reads from bottom
  // to top.
  p.translate(17, 84);
  p.rotate(-90);
  p.drawText(QRect(0, -12, 58, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TIPP"));
  p.restore();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(255, 220, 80));
  p.setPen(Qt::NoPen);
  QPainterPath star;
  // Ten points alternating between radius 7 and radius 3, 36 degrees apart, form a five-pointed
  // star centred at (12.5, 14).
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 == 0 ? 7 : 3, a = i * M_PI / 5;
    const QPointF pt(12.5 + r * std::sin(a), 14 - r * std::cos(a));
    i == 0 ? star.moveTo(pt) : star.lineTo(pt);
  }
  star.closeSubpath();
  p.drawPath(star);
  return image;
}

}  // namespace

const TDisplayImages& TDisplayImages::Standard() {
  // Built on the first call, so a GUI application must exist by then.
  static const TDisplayImages images;
  return images;
}

void TDisplayImages::Put(const std::string& name, QImage image) {
  // The grey copy is pushed first; Image finds either one by its exact name.
  FImages.emplace_back(name + "_GREY", GreyImage(image));
  FImages.emplace_back(name, std::move(image));
}

TDisplayImages::TDisplayImages() {
  for (int i = 0; i < 12; ++i) {
    Put("CLOCK" + std::to_string(i), DrawClock(i));
    // Image must come after Put here, because the pixmap is read back from the list just filled.
    FClocks[static_cast<size_t>(i)] = TransparentPixmap(Image("CLOCK" + std::to_string(i)));
  }
  const std::pair<TCategoryIcon, const char*> categories[] = {
      {TCategoryIcon::Live, "LIVE"}, {TCategoryIcon::Series, "SERIES"}, {TCategoryIcon::Movie, "MOVIE"}};
  for (size_t i = 0; i < 3; ++i) {
    Put(categories[i].second, DrawCategory(categories[i].first));
    FCategory[i] = TransparentPixmap(Image(categories[i].second));
    FCategoryGrey[i] = TransparentPixmap(Image(std::string(categories[i].second) + "_GREY"));
  }
  for (int i = 0; i < kFormatIconCount; ++i) {
    const std::string name = "FORMAT" + std::to_string(i);
    Put(name, DrawFormat(i));
    FFormat[static_cast<size_t>(i)] = TransparentPixmap(Image(name));
    FFormatGrey[static_cast<size_t>(i)] = TransparentPixmap(Image(name + "_GREY"));
  }
  Put("DAILYTIP", DrawDailyTip());
  FDailyTip = TransparentPixmap(Image("DAILYTIP"));
}

const QImage& TDisplayImages::Image(const std::string& name) const {
  static const QImage none;
  // A linear search over the stored name and image pairs.
  for (const auto& [key, image] : FImages)
    if (key == name) return image;
  // Unknown names get one shared null image.
  return none;
}

const QPixmap& TDisplayImages::Category(TCategoryIcon icon, bool grey) const {
  static const QPixmap none;
  if (icon == TCategoryIcon::None) return none;
  // Fixed order Live, Series, Movie, matching the constructor's table.
  const size_t i = icon == TCategoryIcon::Live ? 0 : icon == TCategoryIcon::Series ? 1 : 2;
  return grey ? FCategoryGrey[i] : FCategory[i];
}

const QPixmap& TDisplayImages::Format(int index, bool grey) const {
  // at() throws std::out_of_range for an index outside the format icons.
  return grey ? FFormatGrey.at(static_cast<size_t>(index)) : FFormat.at(static_cast<size_t>(index));
}

TTVGuideLayoutMetrics TDisplayImages::Metrics(int headerHeight) const {
  TTVGuideLayoutMetrics m;
  // Sizes come from the first icon of each kind, since every icon of a kind is drawn on the same
  // canvas size.
  m.CategoryIcon = {FCategory[0].width(), FCategory[0].height()};
  m.FormatIcon = {FFormat[0].width(), FFormat[0].height()};
  m.ClockImageHeight = FClocks[0].height();
  m.TipImageHeight = FDailyTip.height();
  m.HeaderHeight = headerHeight;
  return m;
}
