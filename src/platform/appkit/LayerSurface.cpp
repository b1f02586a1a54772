/*
 * Puts a view's new contents on its window without a full Qt repaint. Paint events feed
 * keepBackdrop, which copies what the window had painted beneath the view; later present or
 * presentImage composes that backdrop with the new contents in a separate frame and hands it to
 * WindowSurface. The backdrop itself is never drawn on, so it can serve many frames. A false
 * result means the caller has to repaint the ordinary way.
 */
#include "appkit/LayerSurface.h"

#include "appkit/WindowSurface.h"
#include "quartz/LayerRenderer.h"

#include <QBackingStore>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quilvaron::appkit {
namespace {

QSize deviceSize(const QWidget* widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    // Rounds up so that a fractional ratio loses no edge pixels: 101 wide at 1.5 is 151.5, stored
    // as 152.
    return QSize(int(std::ceil(widget->width() * ratio)), int(std::ceil(widget->height() * ratio)));
}

bool holdsArgb32(const QImage& image)
{
    // Both formats take four bytes per pixel, which the row copy in keepBackdrop relies on.
    return image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32;
}

} // namespace

void LayerSurface::keepBackdrop(const QWidget* widget, const QPaintDevice* device, const QRegion& region)
{
    const QWidget* top = widget->window();
    QBackingStore* store = top->backingStore();
    if (!device || !store || device != store->paintDevice() || device->devType() != QInternal::Image)
        return;
    const auto* painted = static_cast<const QImage*>(device);
    if (!holdsArgb32(*painted))
        return;
    const qreal ratio = widget->devicePixelRatioF();
    // A new size makes the old pixels useless, so known_ starts empty and presenting is refused
    // until paint events have covered the widget again.
    if (backdrop_.size() != deviceSize(widget)) {
        backdrop_ = QImage(deviceSize(widget), QImage::Format_ARGB32_Premultiplied);
        known_ = QRegion();
    }
    const QPoint origin = widget->mapTo(top, QPoint(0, 0));
    const QRect inStore = painted->rect();
    for (const QRect& r : region.intersected(widget->rect())) {
        const QRect mine = WindowSurface::toDevice(r, ratio).intersected(backdrop_.rect());
        // Distance from the widget's pixels to the store's. A widget at (10, 20) in its window at
        // ratio 2 gives (20, 40), so backdrop pixel (0, 0) is read from store pixel (20, 40).
        const QPoint offset(int(std::lround(origin.x() * ratio)), int(std::lround(origin.y() * ratio)));
        const QRect theirs = mine.translated(offset).intersected(inStore);
        if (theirs.isEmpty())
            continue;
        // theirs is already clipped to both images, and subtracting offset leads back to backdrop
        // pixels, so neither side of the copy leaves its image.
        for (int y = 0; y < theirs.height(); ++y)
            std::memcpy(backdrop_.scanLine(theirs.top() - offset.y() + y) + (theirs.left() - offset.x()) * 4,
                        painted->constScanLine(theirs.top() + y) + theirs.left() * 4, std::size_t(theirs.width()) * 4);
        known_ += r;
    }
}

std::optional<QRegion> LayerSurface::presentable(QWidget* widget, const QRegion& changed) const
{
    if (!widget->isVisible() || !WindowSurface::available())
        return std::nullopt;
    const QWindow* window = widget->window()->windowHandle();
    if (!window || !window->isExposed())
        return std::nullopt;
    // One unknown spot is enough to refuse, because the frame would show undefined pixels there.
    if (backdrop_.size() != deviceSize(widget) || !(QRegion(widget->rect()) - known_).isEmpty())
        return std::nullopt;
    // Visible child widgets are not part of the composed frame, so putting it out would paint over
    // them.
    const QObjectList& children = widget->children();
    if (std::any_of(children.begin(), children.end(),
                    [](const QObject* o) { return o->isWidgetType() && static_cast<const QWidget*>(o)->isVisible(); }))
        return std::nullopt;
    return widget->visibleRegion() & changed;
}

void LayerSurface::prepareFrame(qreal ratio)
{
    if (frame_.size() != backdrop_.size())
        frame_ = QImage(backdrop_.size(), QImage::Format_ARGB32_Premultiplied);
    frame_.setDevicePixelRatio(ratio);
}

bool LayerSurface::present(QWidget* widget, const std::function<void(QPainter&)>& paint, const QRegion& changed)
{
    const std::optional<QRegion> visible = presentable(widget, changed);
    if (!visible)
        return false;
    // Nothing that changed can be seen, so this counts as done and the caller need not repaint.
    if (visible->isEmpty())
        return true;
    prepareFrame(widget->devicePixelRatioF());
    // A single copy works because prepareFrame gave both images the same size and format, and
    // therefore the same row length.
    std::memcpy(frame_.bits(), backdrop_.constBits(), std::size_t(backdrop_.sizeInBytes()));
    {
        // The inner scope ends the painter before the frame is read.
        QPainter painter(&frame_);
        paint(painter);
    }
    return WindowSurface::put(widget, frame_, *visible);
}

bool LayerSurface::presentImage(QWidget* widget, const QImage& image, const QRegion& changed)
{
    const std::optional<QRegion> visible = presentable(widget, changed);
    if (!visible)
        return false;
    if (visible->isEmpty())
        return true;
    // The blend works pixel for pixel, so an image of another size or format is turned down rather
    // than scaled or converted.
    if (image.size() != backdrop_.size() || image.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const qreal ratio = widget->devicePixelRatioF();
    prepareFrame(ratio);
    // Only the part that goes out is composed; the rest of the frame is stale.
    quartz::blendSourceOver(backdrop_, image, WindowSurface::toDevice(visible->boundingRect(), ratio), frame_);
    return WindowSurface::put(widget, frame_, *visible);
}

} // namespace quilvaron::appkit
