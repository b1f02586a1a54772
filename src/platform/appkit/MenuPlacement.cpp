/*
 * Keeps menus inside the visible area of the screen they open on. keepInVisibleArea attaches an
 * event filter to a menu; on each show the filter looks up the area for the menu's top left corner
 * and moves the menu by the least amount that fits.
 */
#include "appkit/MenuPlacement.h"

#include "appkit/NSScreen.h"
#include "appkit/ScreenSpace.h"

#include <QEvent>
#include <QMenu>

#include <algorithm>

namespace quilvaron::appkit {
namespace {

int keptStart(int start, int length, int areaStart, int areaLength)
{
    // Also keeps clamp valid, as its upper bound would otherwise fall below the lower one. When it
    // fits, a start of 950 with length 100 in an area from 0 to 1000 becomes 900.
    if (length >= areaLength)
        return areaStart;
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

// Moves the watched widget into its screen's visible area just before it is shown.
class VisibleAreaKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            const QRect frame = widget->geometry();
            const QRect area = visibleAreaAt(frame.topLeft());
            if (!area.isEmpty()) {
                const QRect placed = keptInside(frame, area);
                if (placed.topLeft() != frame.topLeft())
                    widget->move(placed.topLeft());
            }
        }
        // The base filter returns false, so the show event still reaches the menu.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QRect keptInside(const QRect& frame, const QRect& area)
{
    return QRect(QPoint(keptStart(frame.x(), frame.width(), area.x(), area.width()),
                        keptStart(frame.y(), frame.height(), area.y(), area.height())),
                 frame.size());
}

QRect visibleAreaAt(const QPoint& point)
{
    const auto screens = NSScreen::screens();
    if (screens.empty())
        return {};
    // The first screen is the fallback for a point that lies on none of them.
    auto holder = screens.front();
    for (const auto& screen : screens) {
        if (ScreenSpace::toQt(screen->frame()).contains(QPointF(point))) {
            holder = screen;
            break;
        }
    }
    return ScreenSpace::toQt(holder->visibleFrame()).toAlignedRect();
}

void keepInVisibleArea(QMenu& menu)
{
    // The menu is the filter's parent and deletes it along with itself.
    menu.installEventFilter(new VisibleAreaKeeper(&menu));
}

} // namespace quilvaron::appkit
