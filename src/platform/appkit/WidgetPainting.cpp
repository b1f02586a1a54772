/*
 * Decides whether a paint event can draw at all and remembers the latest answer for
 * widgetPaintingFails().
 */
#include "WidgetPainting.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QScreen>
#include <QWidget>

namespace quilvaron::appkit {

namespace {
bool failing = false;
} // namespace

bool widgetCanPaint(const QWidget* widget, const QPaintDevice* redirectedTo)
{
    // A device without a paint engine cannot carry a painter. Success clears the flag, so painting
    // resumes by itself once a usable device is back.
    if (redirectedTo && redirectedTo->paintEngine()) {
        failing = false;
        return true;
    }
    failing = true;
    static bool told = false;
    if (!told) {
        told = true;
        const QScreen* screen = widget->screen();
        qWarning("quilvaron: the windows cannot be painted on this screen (%d-bit colour); nothing is drawn there",
                 screen ? screen->depth() : 0);
    }
    return false;
}

bool widgetPaintingFails()
{
    return failing;
}

} // namespace quilvaron::appkit
