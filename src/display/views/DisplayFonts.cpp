/*
 * Picks the views' font family once per process, first registering any Tahoma files found in the
 * two wine font folders, then builds the three view fonts in that family at fixed pixel sizes.
 */
#include "display/views/DisplayFonts.h"

#include <QDir>
#include <QFontDatabase>

namespace {

// Holds the chosen family; it stays empty until RegisterDisplayFonts has run.
QString& Family() {
  static QString family;
  return family;
}

}  // namespace

QString RegisterDisplayFonts() {
  if (!Family().isEmpty()) return Family();
  bool tahoma = false;
  for (const char* folder : {"/usr/share/wine/fonts", "/usr/share/fonts/truetype/wine"}) {
    const QDir dir(QString::fromUtf8(folder));
    for (const QString& name : dir.entryList({"tahoma*.ttf", "Tahoma*.ttf"}, QDir::Files)) {
      const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
      // Tahoma counts only when a file actually registers under that family name.
      if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(QStringLiteral("Tahoma"))) tahoma = true;
    }
  }
  // Later calls return this choice without searching the folders again.
  Family() = tahoma ? QStringLiteral("Tahoma") : QStringLiteral("DejaVu Sans");
  return Family();
}

QString DisplayFontFamily() { return RegisterDisplayFonts(); }

QFont DisplayFont(TDisplayFont font) {
  QFont f(DisplayFontFamily());
  f.setStyleStrategy(QFont::PreferDefault);
  switch (font) {
    case TDisplayFont::EntryBold:
      // Sizes are set in pixels rather than points.
      f.setPixelSize(11);
      f.setBold(true);
      break;
    case TDisplayFont::EntryNormal:
      f.setPixelSize(11);
      break;
    case TDisplayFont::Header:
      f.setPixelSize(13);
      break;
  }
  return f;
}
