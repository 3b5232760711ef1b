#pragma once
// Painting helpers of the list windows and grids: DrawCellText over the shared
// placement rules, with the hot style (underline, hand cursor) when the mouse
// is over a hot-tracked text.
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>

#include "display/views/NodeDataText.h"

// Draws one line without prefix processing, with an ellipsis when it does not
// fit; answers whether it was hot (the caller then asks for the hand cursor).
bool DrawCellText(QPainter& painter, const QRect& cell, bool hotTrack, const QPoint& mouse, TCellAlignment alignment,
                  const QString& text);
