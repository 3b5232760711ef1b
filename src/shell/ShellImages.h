#pragma once
// The program's own drawings: the icon and splash images from the resources, the
// frame's button symbols drawn here.
#include <QIcon>
#include <QPixmap>

QIcon AppIcon();
QPixmap SplashBackground();
QPixmap SplashBar();
enum class TFrameButton { Minimize, Maximize, Restore, Close };
QIcon FrameButtonIcon(TFrameButton kind);
