/*
 * Converts points and rectangles between the two coordinate systems using one stored origin and
 * height of the primary screen. ScreenModel stores them through setPrimary(); a conversion asked
 * for earlier makes primary() read the screens, which leads to that same call.
 */
#include "appkit/ScreenSpace.h"

#include "appkit/NSScreen.h"

#include <cmath>

namespace quilvaron::appkit {
namespace {

struct Primary {
    bool known = false;
    QPointF qtOrigin;
    CGFloat height = 0;
};

Primary& stored()
{
    static Primary p;
    return p;
}

const Primary& primary()
{
    if (!stored().known)
        NSScreen::screens(); // the first look at the displays places the primary one
    return stored();
}

} // namespace

void ScreenSpace::setPrimary(const QPointF& qtOrigin, CGFloat height)
{
    Primary& p = stored();
    p.known = true;
    p.qtOrigin = qtOrigin;
    p.height = height;
}

QPointF ScreenSpace::toQt(const NSPoint& point)
{
    const Primary& p = primary();
    // With the primary at (0, 0) and 1080 high, y 100 becomes Qt y 980.
    return QPointF(p.qtOrigin.x() + point.x, p.qtOrigin.y() + p.height - point.y);
}

NSPoint ScreenSpace::fromQt(const QPointF& point)
{
    const Primary& p = primary();
    return NSMakePoint(point.x() - p.qtOrigin.x(), p.qtOrigin.y() + p.height - point.y());
}

QRectF ScreenSpace::toQt(const NSRect& rect)
{
    // Negative sizes are normalised first, so that NSMaxY is the upper edge, which is the one Qt
    // calls top.
    const NSRect r = quartz::CGRectStandardize(rect);
    const QPointF topLeft = toQt(NSMakePoint(r.origin.x, NSMaxY(r)));
    return QRectF(topLeft, QSizeF(r.size.width, r.size.height));
}

QRect ScreenSpace::rounded(const QRectF& r)
{
    // Position and size round separately, so a move by a fraction never changes the size.
    return QRect(int(std::lround(r.x())), int(std::lround(r.y())), int(std::lround(r.width())),
                 int(std::lround(r.height())));
}

NSRect ScreenSpace::fromQt(const QRectF& rect)
{
    // QRectF's bottom is the true edge, y plus height, without QRect's offset of one.
    const NSPoint bottomLeft = fromQt(rect.bottomLeft());
    return NSMakeRect(bottomLeft.x, bottomLeft.y, rect.width(), rect.height());
}

} // namespace quilvaron::appkit
