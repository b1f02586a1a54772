#pragma once

// Where menus may lie on this desktop: as on macOS, a menu is kept inside the
// visible area of the screen it opens on, which leaves out the menu bar. So a
// menu opened from the menu bar drops below it, and a submenu (placed beside
// its row by Qt) is only moved when it would leave that area. GUI thread.

#include <QRect>

class QMenu;

namespace quilvaron::appkit {

// frame moved (never resized) by as little as possible to lie inside area; a
// frame larger than area keeps area's top or left edge.
QRect keptInside(const QRect& frame, const QRect& area);

// The visible area, in Qt's global coordinates, of the screen that holds the
// point (the main screen when none does); empty without screens.
QRect visibleAreaAt(const QPoint& point);

// Moves menu into the visible area of its screen every time it shows.
void keepInVisibleArea(QMenu& menu);

} // namespace quilvaron::appkit
