#pragma once

// How a layer-backed view's new contents reach the screen without a repaint
// of its window: the view keeps what its window painted beneath it (the
// backdrop, refreshed wherever Qt repaints the view), draws its layers over a
// copy of that, and puts the result onto the window where the view is not
// covered.

#include <QImage>
#include <QRegion>

#include <functional>
#include <optional>

class QPaintDevice;
class QPainter;
class QWidget;

namespace quilvaron::appkit {

class LayerSurface {
public:
    // From a paint event of widget, before it paints: device is where the
    // painting goes (QWidget::redirected); only the window's backing store
    // counts, not a grab. region is the event's, in the widget's coordinates.
    void keepBackdrop(const QWidget* widget, const QPaintDevice* device, const QRegion& region);

    // Draws with paint (a widget-style painter, origin top left) over the
    // backdrop and puts the part in changed onto the window. False when it cannot (no
    // backdrop of the whole widget yet, another window system, children on
    // top): the caller repaints the widget instead.
    bool present(QWidget* widget, const std::function<void(QPainter&)>& paint, const QRegion& changed);
    // The same for a view that shows just an image at 1:1 (premultiplied
    // ARGB32 of the widget's device size): blends it over the backdrop
    // where changed says, without a painter.
    bool presentImage(QWidget* widget, const QImage& image, const QRegion& changed);

private:
    // Where the widget can take new pixels now (empty when it cannot be
    // seen), or nothing when it must be repainted the ordinary way.
    std::optional<QRegion> presentable(QWidget* widget, const QRegion& changed) const;
    void prepareFrame(qreal ratio);

    QImage backdrop_;
    QRegion known_;
    QImage frame_;
};

} // namespace quilvaron::appkit
