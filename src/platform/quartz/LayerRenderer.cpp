#include "quartz/LayerRenderer.h"

#include <QPainterPath>

#include <algorithm>

namespace quilvaron::quartz {
namespace {

constexpr double kKappa = 0.5522847498;

// A rectangle whose masked corners are rounded; corner positions are in the
// layer's own coordinates, so the shape does not depend on the y direction.
QPainterPath cornerPath(const CGRect& r, CGFloat radius, CACornerMask corners)
{
    const double x0 = CGRectGetMinX(r), x1 = CGRectGetMaxX(r), y0 = CGRectGetMinY(r), y1 = CGRectGetMaxY(r);
    const double limit = std::min(x1 - x0, y1 - y0) / 2;
    const double rr = std::clamp(radius, 0.0, std::max(0.0, limit));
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

void drawImage(QPainter& painter, const CGRect& target, const CGImageRef& image, bool yUp, double opacity)
{
    if (!image || opacity <= 0)
        return;
    const QImage pixels = image->qImage();
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    if (image->shouldInterpolate())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (yUp) {
        // Image rows run from the top down: undo the flip for the picture.
        painter.translate(target.origin.x, target.origin.y + target.size.height);
        painter.scale(1, -1);
        painter.drawImage(QRectF(0, 0, target.size.width, target.size.height), pixels);
    } else {
        painter.drawImage(toQRectF(target), pixels);
    }
    painter.restore();
}

void drawContents(const CALayer& layer, const CALayer::Presentation& p, QPainter& painter, bool yUp)
{
    const double scale = layer.contentsScale();
    auto draw = [&](const CGImageRef& image, double opacity) {
        if (!image)
            return;
        const CGSize size = CGSizeMake(double(CGImageGetWidth(image)) / scale, double(CGImageGetHeight(image)) / scale);
        drawImage(painter, contentsRect(p.bounds, size, layer.contentsGravity(), yUp), image, yUp, opacity);
    };
    if (p.fadingContents) {
        draw(p.fadingContents, 1.0 - p.contentsProgress);
        draw(p.contents, p.contentsProgress);
    } else {
        draw(p.contents, 1.0);
    }
}

} // namespace

CGRect contentsRect(const CGRect& bounds, const CGSize& size, const CALayerContentsGravity& gravity, bool yUp)
{
    const CGRect b = CGRectStandardize(bounds);
    double w = size.width, h = size.height;
    if (gravity == kCAGravityResize)
        return b;
    if (gravity == kCAGravityResizeAspect || gravity == kCAGravityResizeAspectFill) {
        if (w <= 0 || h <= 0)
            return b;
        const double sx = b.size.width / w, sy = b.size.height / h;
        const double s = gravity == kCAGravityResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
        w *= s;
        h *= s;
    }
    const bool left = gravity == kCAGravityLeft || gravity == kCAGravityTopLeft || gravity == kCAGravityBottomLeft;
    const bool right = gravity == kCAGravityRight || gravity == kCAGravityTopRight || gravity == kCAGravityBottomRight;
    const bool top = gravity == kCAGravityTop || gravity == kCAGravityTopLeft || gravity == kCAGravityTopRight;
    const bool bottom = gravity == kCAGravityBottom || gravity == kCAGravityBottomLeft || gravity == kCAGravityBottomRight;
    const double x = left ? b.origin.x : right ? CGRectGetMaxX(b) - w : CGRectGetMidX(b) - w / 2;
    // "Top" is the maximum y edge when y points up, the minimum edge otherwise.
    const double minEdge = b.origin.y, maxEdge = CGRectGetMaxY(b) - h;
    double y = CGRectGetMidY(b) - h / 2;
    if (top)
        y = yUp ? maxEdge : minEdge;
    else if (bottom)
        y = yUp ? minEdge : maxEdge;
    return CGRectMake(x, y, w, h);
}

void renderLayer(const CALayer& layer, QPainter& painter, const LayerRenderContext& context)
{
    if (layer.isHidden())
        return;
    const CALayer::Presentation p = layer.presentation();
    if (p.opacity <= 0)
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * p.opacity);
    const CGRect frame = p.frame();
    painter.translate(frame.origin.x - p.bounds.origin.x, frame.origin.y - p.bounds.origin.y);
    const QPainterPath shape = cornerPath(p.bounds, p.cornerRadius, layer.maskedCorners());
    if (p.backgroundColor && p.backgroundColor->qColor().alpha() > 0)
        painter.fillPath(shape, p.backgroundColor->qColor());
    if (layer.masksToBounds())
        painter.setClipPath(shape, Qt::IntersectClip);
    if (context.drawnLayer == &layer && context.drawContents)
        context.drawContents(painter, p.bounds);
    else
        drawContents(layer, p, painter, context.yUp);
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
    c.yUp = !flipped;
    if (!flipped) {
        painter.translate(0, heightPt);
        painter.scale(1, -1);
    }
    renderLayer(root, painter, c);
    painter.restore();
}

QImage renderLayerToImage(const CALayer& layer, double scale)
{
    const CGRect frame = layer.frame();
    const QSize size(std::max(1, int(std::lround(frame.size.width * scale))),
                     std::max(1, int(std::lround(frame.size.height * scale))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, frame.size.height);
    painter.scale(1, -1);
    painter.translate(-frame.origin.x, -frame.origin.y);
    renderLayer(layer, painter);
    painter.end();
    return image;
}

bool layerTreeIsAnimating(const CALayer& layer)
{
    if (!layer.animationKeys().isEmpty())
        return true;
    const auto sublayers = layer.sublayers();
    return std::any_of(sublayers.begin(), sublayers.end(), [](const auto& l) { return layerTreeIsAnimating(*l); });
}

} // namespace quilvaron::quartz
