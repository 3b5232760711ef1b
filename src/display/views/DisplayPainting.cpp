/*
 * Draws one cell's text where the shared placement rules put it, and reports whether the text is
 * hot.
 */
#include "display/views/DisplayPainting.h"

#include <QFontMetrics>

bool DrawCellText(QPainter& painter, const QRect& cell, bool hotTrack, const QPoint& mouse, TCellAlignment alignment,
                  const QString& text) {
  // The QRect's width and height become exclusive right and bottom edges.
  const TDisplayRect r =
      CellTextRect({cell.left(), cell.top(), cell.left() + cell.width(), cell.top() + cell.height()}, alignment);
  const QRect textRect(r.Left, r.Top, r.Width(), r.Height());
  bool hot = false;
  QFont font = painter.font();
  if (hotTrack) {
    const QFontMetrics m(font);
    const TDisplayRect placed = PlaceCellText(r, {m.horizontalAdvance(text), m.height()}, alignment);
    // The text is hot only when the mouse is strictly inside the text's own extent, not anywhere
    // in the cell.
    hot = placed.ContainsStrictly({mouse.x(), mouse.y()});
    if (hot) {
      font.setUnderline(true);
      painter.setFont(font);
    }
  }
  const int flags = Qt::TextSingleLine | Qt::AlignTop |
                    (alignment == TCellAlignment::Right    ? Qt::AlignRight
                     : alignment == TCellAlignment::Centre ? Qt::AlignHCenter
                                                           : Qt::AlignLeft);
  painter.drawText(textRect, flags, painter.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
  // The underline is taken off again, so the painter's font is unchanged for the next cell.
  if (hot) {
    font.setUnderline(false);
    painter.setFont(font);
  }
  return hot;
}
