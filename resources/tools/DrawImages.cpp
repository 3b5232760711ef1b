// Draws the program's own images (icon, splash background and bar) into the
// folder given as the only argument. Run by hand when a drawing changes; the PNG
// files are kept in resources/images.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {
const QColor kBlue(0x1d, 0x4e, 0x89);
const QColor kLightBlue(0x4a, 0x90, 0xd9);
const QColor kRed(0xe0, 0x23, 0x40);

// Draws in a 64 by 64 design space scaled to the requested size, so every icon file shows the same
// drawing; the transparent ARGB fill keeps everything outside the shapes see-through.
QImage Icon(int size) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The factor is size / 64: for 16 it is 0.25, so the 56-unit-wide screen comes out 14 pixels
  // wide.
  p.scale(size / 64.0, size / 64.0);
  // A screen on a small stand, with a play mark for "programme".
  QLinearGradient g(0, 6, 0, 50);
  g.setColorAt(0, kLightBlue);
  g.setColorAt(1, kBlue);
  p.setPen(QPen(QColor(0x10, 0x2a, 0x4c), 2.5));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(4, 7, 56, 40), 7, 7);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x10, 0x2a, 0x4c));
  p.drawRect(QRectF(27, 47, 10, 6));
  p.drawRoundedRect(QRectF(17, 52, 30, 6), 3, 3);
  p.setBrush(Qt::white);
  QPainterPath play;
  play.moveTo(26, 17);
  play.lineTo(44, 27);
  play.lineTo(26, 37);
  play.closeSubpath();
  p.drawPath(play);
  p.setBrush(kRed);
  p.drawEllipse(QPointF(51, 15), 4.5, 4.5);
  return img;
}

QImage SplashBackground() {
  const int w = 300, h = 134;
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(255, 0, 255));  // the top-left colour is the transparent one
  QPainter p(&img);
  // Off while the rounded body is filled, so its edge pixels are either body colour or the exact
  // fill colour and never a blend of both; it is turned on again for the icon and the text.
  p.setRenderHint(QPainter::Antialiasing, false);
  QPainterPath body;
  body.addRoundedRect(QRectF(0, 0, w, h), 10, 10);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, kLightBlue);
  g.setColorAt(0.55, kBlue);
  g.setColorAt(1, QColor(0x10, 0x2a, 0x4c));
  p.fillPath(body, g);
  p.setRenderHint(QPainter::Antialiasing);
  // The icon is drawn at 64 into a 64 by 64 rectangle, so it is not rescaled.
  p.drawImage(QRectF(18, 22, 64, 64), Icon(64));
  QFont title("DejaVu Sans", 26, QFont::Bold);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRectF(94, 26, 200, 40), Qt::AlignLeft | Qt::AlignVCenter, "Quovix");
  QFont sub("DejaVu Sans", 10);
  p.setFont(sub);
  p.setPen(QColor(0xdd, 0xe8, 0xf6));
  p.drawText(QRectF(96, 64, 200, 20), Qt::AlignLeft | Qt::AlignVCenter, "Ihr TV Programm");
  p.setPen(QColor(255, 255, 255, 60));
  p.drawLine(12, 100, w - 12, 100);
  return img;
}

QImage SplashBar() {
  QImage img(296, 8, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, 0, 8);
  g.setColorAt(0, QColor(0xff, 0x8a, 0x9a));
  g.setColorAt(0.5, kRed);
  g.setColorAt(1, QColor(0x9a, 0x12, 0x28));
  p.fillRect(img.rect(), g);
  return img;
}
}  // namespace

// The application object comes first, as Qt needs it for fonts and text drawing. The &= chain
// still saves every remaining file after a failed one; exit code 2 is for wrong arguments, 1 for
// any failed save.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]) + "/";
  bool ok = true;
  for (int size : {16, 32, 48, 64, 128}) ok &= Icon(size).save(dir + QString("quovix_%1.png").arg(size));
  ok &= SplashBackground().save(dir + "splash_bkgnd.png");
  ok &= SplashBar().save(dir + "splash_prgrs.png");
  return ok ? 0 : 1;
}
