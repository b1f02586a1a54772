/*
 * Draws a layer tree with QPainter, in points. renderRootLayer() sets the y direction and
 * renderLayer() then walks the tree, parents before their sublayers, each painted in its own
 * coordinates; renderLayerToImage() does the same into a fresh image. Two helpers work on pixels
 * instead: soleContents() hands out the picture when the tree amounts to nothing more, and
 * blendSourceOver() lays one premultiplied image over another.
 */
#include "quartz/LayerRenderer.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quilvaron::quartz {
namespace {

// Share of the radius between a corner's end points and their control points that makes a cubic
// Bézier follow a quarter circle closely: about 5.52 for a radius of 10.
constexpr double kKappa = 0.5522847498;

// A rectangle whose masked corners are rounded; corner positions are in the
// layer's own coordinates, so the shape does not depend on the y direction.
QPainterPath cornerPath(const CGRect& r, CGFloat radius, CACornerMask corners)
{
    const double x0 = CGRectGetMinX(r), x1 = CGRectGetMaxX(r), y0 = CGRectGetMinY(r), y1 = CGRectGetMaxY(r);
    // Two corners must fit on one side, so the radius stops at half the shorter one: 30 on a 100
    // by 40 rectangle becomes 20. A negative radius becomes 0.
    const double rr = std::clamp(radius, 0.0, std::max(0.0, std::min(x1 - x0, y1 - y0) / 2));
    // An unmasked corner gets radius 0; its curve is skipped below and the straight edges meet
    // there.
    auto at = [&](CACornerMask corner) { return (corners & corner) ? rr : 0.0; };
    const double a = at(kCALayerMinXMinYCorner), b = at(kCALayerMaxXMinYCorner), c = at(kCALayerMaxXMaxYCorner),
                 d = at(kCALayerMinXMaxYCorner);
    QPainterPath path;
    path.moveTo(x0 + a, y0);
    path.lineTo(x1 - b, y0);
    if (b > 0)
        path.cubicTo(x1 - b + b * kKappa, y0, x1, y0 + b - b * kKappa, x1, y0 + b);
    path.lineTo(x1, y1 - c);
    if (c > 0)
        path.cubicTo(x1, y1 - c + c * kKappa, x1 - c + c * kKappa, y1, x1 - c, y1);
    path.lineTo(x0 + d, y1);
    if (d > 0)
        path.cubicTo(x0 + d - d * kKappa, y1, x0, y1 - d + d * kKappa, x0, y1 - d);
    path.lineTo(x0, y0 + a);
    if (a > 0)
        path.cubicTo(x0, y0 + a - a * kKappa, x0 + a - a * kKappa, y0, x0 + a, y0);
    path.closeSubpath();
    return path;
}

// The layer's image over its bounds (resize gravity) or at its size in points
// in the middle of them (centre gravity).
void drawContents(const CALayer& layer, QPainter& painter, bool yUp)
{
    // contents() returns by value; binding the result to a reference keeps the image alive until
    // the function ends.
    const CGImageRef& image = layer.contents();
    if (!image)
        return;
    const CGRect b = layer.bounds();
    QRectF target(0, 0, b.size.width, b.size.height);
    if (layer.contentsGravity() == kCAGravityCenter) {
        const QSizeF size(double(CGImageGetWidth(image)), double(CGImageGetHeight(image)));
        // An image of 200 by 100 pixels at scale 2 measures 100 by 50 points; in bounds of 300 by
        // 100 it lands at x 100, y 25.
        target.setSize(size / layer.contentsScale());
        target.moveCenter(QPointF(b.size.width / 2, b.size.height / 2));
    }
    // Keeps the smoothing hint and the flip from reaching the sublayers, which are drawn with the
    // same painter.
    painter.save();
    if (image->layout().shouldInterpolate)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (yUp) {
        // Image rows run from the top down: undo the flip for the picture.
        painter.translate(0, target.top() + target.bottom());
        // Together with the shift this maps y to top + bottom - y: for a target from 25 to 75, 25
        // becomes 75 and 75 becomes 25. The target stays in place and only its rows change order.
        painter.scale(1, -1);
    }
    painter.drawImage(target, image->qImage());
    painter.restore();
}

} // namespace

void renderLayer(const CALayer& layer, QPainter& painter, const LayerRenderContext& context)
{
    // Hides the sublayers too, since they are reached only from here.
    if (layer.isHidden())
        return;
    painter.save();
    // Moves the origin to the frame's corner, so that the bounds and the sublayers' frames count
    // from there.
    painter.translate(layer.frame().origin.x, layer.frame().origin.y);
    const QPainterPath shape = cornerPath(layer.bounds(), layer.cornerRadius(), layer.maskedCorners());
    if (const CGColorRef& background = layer.backgroundColor(); background && background->qColor().alpha() > 0)
        painter.fillPath(shape, background->qColor());
    // Set after the background, which already has this shape, and before contents and sublayers,
    // which it cuts. Intersecting keeps the clips of the layers above in force.
    if (layer.masksToBounds())
        painter.setClipPath(shape, Qt::IntersectClip);
    // One chosen layer can be painted by the callback in place of its image; its background, clip
    // and sublayers are still handled here.
    if (context.drawnLayer == &layer && context.drawContents)
        context.drawContents(painter, layer.bounds());
    else
        drawContents(layer, painter, context.yUp);
    for (const auto& sublayer : layer.sublayers())
        renderLayer(*sublayer, painter, context);
    painter.restore();
}

void renderRootLayer(const CALayer& root, QPainter& painter, double heightPt, bool flipped,
                     const LayerRenderContext& context)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    LayerRenderContext c = context;
    // drawContents() must know of the flip below to turn pictures upright again; the copy leaves
    // the caller's context as it was.
    c.yUp = !flipped;
    if (!flipped) {
        // Maps y to heightPt - y, so with a height of 100 a point at y 10 is painted at 90.
        painter.translate(0, heightPt);
        painter.scale(1, -1);
    }
    renderLayer(root, painter, c);
    painter.restore();
}

QImage soleContents(const CALayer& root, double scale)
{
    // Each test from here on rules out something that would make the drawn tree differ from the
    // bare image: other layers, rounding, a visible background, an offset or scaling. An empty
    // QImage tells the caller to draw the tree instead.
    const CGImageRef& image = root.contents();
    if (!image || root.isHidden() || !root.sublayers().empty() || root.cornerRadius() > 0)
        return {};
    if (const CGColorRef& background = root.backgroundColor(); background && background->qColor().alpha() > 0)
        return {};
    const CGRect frame = root.frame();
    if (frame.origin.x != 0 || frame.origin.y != 0)
        return {};
    const double width = double(CGImageGetWidth(image)), height = double(CGImageGetHeight(image));
    // One image pixel must fall on one device pixel: 100 by 50 points at scale 2 need exactly 200
    // by 100 pixels.
    if (frame.size.width * scale != width || frame.size.height * scale != height)
        return {};
    // Centred contents take their size in points from their own scale.
    if (root.contentsGravity() == kCAGravityCenter && root.contentsScale() != scale)
        return {};
    // Reads the provider's bytes in place, so the result is valid only as long as they are.
    QImage shown = image->qImage();
    return shown.format() == QImage::Format_ARGB32_Premultiplied ? shown : QImage();
}

void blendSourceOver(const QImage& under, const QImage& over, const QRect& rect, QImage& into)
{
    // Cut to all three images, so that no row or column below falls outside one of them; an empty
    // result skips the loop.
    const QRect r = rect & under.rect() & over.rect() & into.rect();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* u = reinterpret_cast<const std::uint32_t*>(under.constScanLine(y)) + r.left();
        const auto* o = reinterpret_cast<const std::uint32_t*>(over.constScanLine(y)) + r.left();
        auto* d = reinterpret_cast<std::uint32_t*>(into.scanLine(y)) + r.left();
        for (int x = 0; x < r.width(); ++x) {
            const std::uint32_t s = o[x];
            // Full alpha replaces the pixel and an all-zero pixel leaves the lower one; both give
            // what the blend would, without the arithmetic.
            if (s >= 0xff000000u) {
                d[x] = s;
            } else if (s == 0) {
                d[x] = u[x];
            } else {
                // Qt's rounded byte multiply, two channels at a time; the sum
                // goes channel by channel as in Qt's vector code, so light
                // added without coverage wraps within its own channel.
                const std::uint32_t a = 255 - (s >> 24), p = u[x];
                // Each channel has 16 bits to itself. The largest sum in the next step is 65025 +
                // 254 + 128 = 65407, so nothing carries into the neighbour.
                std::uint32_t rb = (p & 0xff00ff) * a, ag = ((p >> 8) & 0xff00ff) * a;
                // Divides by 255 with rounding: a channel of 200 under alpha 128 has a = 127, and
                // (25400 + 99 + 128) >> 8 is 100, where 200 * 127 / 255 is 99.6.
                rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
                ag = ((ag + ((ag >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
                rb = ((s & 0xff00ff) + rb) & 0xff00ff;
                ag = (((s >> 8) & 0xff00ff) + ag) & 0xff00ff;
                // Alpha and green were worked on 8 bits lower, so they move back up here.
                d[x] = rb | (ag << 8);
            }
        }
    }
}

QImage renderLayerToImage(const CALayer& layer, double scale)
{
    const CGRect frame = layer.frame();
    // Rounds to whole pixels, 10.3 points at scale 2 giving 21, and takes at least 1 because
    // QPainter cannot paint on an empty image.
    const QSize size(std::max(1, int(std::lround(frame.size.width * scale))),
                     std::max(1, int(std::lround(frame.size.height * scale))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage has undefined pixels, and whatever the layer leaves unpainted must be clear.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, frame.size.height);
    painter.scale(1, -1);
    // Cancels the shift to the frame's origin in renderLayer(), so a layer at (20, 30) still
    // starts at the image's corner. It comes after the flip in order to act in the layer's own y
    // direction.
    painter.translate(-frame.origin.x, -frame.origin.y);
    renderLayer(layer, painter);
    painter.end();
    return image;
}

} // namespace quilvaron::quartz
