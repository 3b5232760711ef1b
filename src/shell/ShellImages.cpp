/*
 * Supplies the application icon and splash images from the Qt resources, and draws the frame's
 * button symbols at run time as 16 by 16 white strokes on a transparent ground.
 */
#include "shell/ShellImages.h"

#include <QPainter>

QIcon AppIcon() {
  QIcon icon;
  // One file per size, so Qt picks the closest image for each use.
  for (int size : {16, 32, 48, 64, 128}) icon.addFile(QString(":/icons/quovix_%1.png").arg(size), QSize(size, size));
  return icon;
}

QPixmap SplashBackground() { return QPixmap(":/SPLASHSCREEN_BKGND"); }

QPixmap SplashBar() { return QPixmap(":/SPLASHSCREEN_PRGRS"); }

QIcon FrameButtonIcon(TFrameButton kind) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 2));
  switch (kind) {
    case TFrameButton::Minimize:
      p.drawLine(4, 12, 12, 12);
      break;
    case TFrameButton::Maximize:
      // The half-pixel offsets keep the outline on whole pixels; the thick top line is the
      // window's title bar.
      p.drawRect(QRectF(3.5, 3.5, 9, 9));
      p.drawLine(4, 5, 12, 5);
      break;
    case TFrameButton::Restore:
      // A thinner pen leaves the two overlapping squares visible at this size.
      p.setPen(QPen(Qt::white, 1.5));
      p.drawRect(QRectF(6, 3, 7, 7));
      p.drawRect(QRectF(3, 6, 7, 7));
      break;
    case TFrameButton::Close:
      p.drawLine(4, 4, 12, 12);
      p.drawLine(12, 4, 4, 12);
      break;
  }
  return QIcon(pm);
}
