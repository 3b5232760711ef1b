#pragma once
// The views' fonts: "Tahoma" from fonts-wine, registered at start because its
// files lie outside the font path, else "DejaVu Sans". Sizes are pixels as at
// 96 DPI, so geometry does not follow the DPI a screen reports.
#include <QFont>
#include <QString>

#include "display/views/TextMeasurer.h"

// Registers the Tahoma files once; answers the family the views use.
QString RegisterDisplayFonts();
QString DisplayFontFamily();
QFont DisplayFont(TDisplayFont font);
