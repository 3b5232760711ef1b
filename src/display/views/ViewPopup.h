#pragma once
// The telecast pop-up a view keeps: made once, emptied before each use, its
// open state mirrored into `open` (the view closes it before a new day).
#include <QMenu>
#include <QPointer>

inline QMenu* ReusedPopup(QWidget* owner, QPointer<QMenu>& popup, bool& open) {
  if (!popup) {
    popup = new QMenu(owner);
    QObject::connect(popup, &QMenu::aboutToShow, owner, [&open] { open = true; });
    QObject::connect(popup, &QMenu::aboutToHide, owner, [&open] { open = false; });
  }
  popup->close();
  for (QMenu* sub : popup->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) sub->deleteLater();
  popup->clear();
  return popup;
}
