#pragma once

// Control of the displays: by default the desktop's screens (QScreen), with
// camera housings added on demand; or a list of displays of the model's own.
// Every change posts NSApplicationDidChangeScreenParametersNotification, as
// macOS does when displays change. GUI thread.

#include "appkit/NSScreen.h"

#include <QList>
#include <QPointF>
#include <QRectF>

namespace quilvaron::appkit {

class ScreenModel {
public:
    // Displays of the model's own; the first is the primary one at origin (0, 0).
    static void setScreens(const QList<ScreenSpec>& screens);
    // One more display of the model's own; returns its index.
    static int addScreen(const ScreenSpec& screen);

    // A housing widthPt x heightPt centred at the top of screen index.
    static void setCameraHousing(int index, CGFloat widthPt, CGFloat heightPt);
    static void setCameraHousing(int index, const CameraHousing& housing);
    static void removeCameraHousing(int index);
    static void setBackingScale(int index, CGFloat scale);

    // Posts the notification without changing anything.
    static void postScreenParametersChanged();

    // Stand-in plumbing: the screen objects (ScreenSpace maps their coordinates to Qt's).
    static NSArray<NSScreen> nsScreens();
    // Follows the desktop's screens again, without housings.
    static void reset();
};

} // namespace quilvaron::appkit
