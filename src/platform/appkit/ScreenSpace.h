#pragma once

// The one pair of coordinate flips between screen coordinates (origin at the
// primary screen's bottom left, y up) and Qt's global coordinates (origin top
// left, y down). The control interface (ScreenModel) tells it where the
// primary screen lies whenever the displays change. GUI thread.

#include "appkit/NSGeometry.h"

#include <QPointF>
#include <QRectF>

namespace quilvaron::appkit {

class ScreenSpace {
public:
    static QPointF toQt(const NSPoint& point);
    static NSPoint fromQt(const QPointF& point);
    static QRectF toQt(const NSRect& rect);
    static NSRect fromQt(const QRectF& rect);
    // Whole pixels: origin and size each rounded to the nearest.
    static QRect rounded(const QRectF& rect);

    // Stand-in plumbing: the primary screen's top left in Qt's coordinates, and its height.
    static void setPrimary(const QPointF& qtOrigin, CGFloat height);
};

} // namespace quilvaron::appkit
