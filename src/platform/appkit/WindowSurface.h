#pragma once

// Puts pixels straight onto a top-level window on the X server, as a layer's
// new contents reach the screen: one request per rectangle, no reply awaited,
// nothing else of the window repainted. Qt's own backing store is left as it
// is; it is painted again from the layers whenever Qt repaints the widget.

#include <QImage>
#include <QRegion>

class QWidget;

namespace quilvaron::appkit {

class WindowSurface {
public:
    // Whether images can be put onto windows here (the xcb platform).
    static bool available();

    // Puts image (premultiplied ARGB32, at the window's device pixel ratio)
    // with its top left at the widget's origin, only where region (the
    // widget's coordinates) says. False when it cannot, and the caller must
    // repaint the widget the ordinary way.
    static bool put(QWidget* widget, const QImage& image, const QRegion& region);

    // The device pixels that cover a rectangle of points.
    static QRect toDevice(const QRect& rect, qreal ratio);
};

} // namespace quilvaron::appkit
