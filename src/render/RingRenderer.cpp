/*
 * Draws a closed curve whose radius at each segment is a resting radius plus a spring position
 * times the reach. A render call sizes the arrays if the segment count changed, steps the springs
 * towards the band levels, derives the geometry from the image size, fills the inside and then
 * strokes the layers over it. The springs carry over between calls, while the point buffer is
 * overwritten for each layer and must be stroked before the next one is placed.
 */
#include "RingRenderer.h"

#include "FrameState.h"
#include "LookBasics.h"
#include "PixelBlend.h"
#include "RenderStyle.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quilvaron {
namespace {

constexpr int minSegments = 12;
constexpr int maxSegments = 1024;
// A spring may carry the curve this far beyond a full level.
constexpr double maxOvershoot = 1.4;
// QColor::darker takes a percentage, so 320 divides the brightness by 3.2.
constexpr int fillDarkening = 320;

// The stroked layers, drawn in this order: radial scale as a multiple of the
// separation, shift as multiples of the offset, colour.
struct Layer {
    double separationFactor;
    double dx;
    double dy;
    QRgb colour;
};
// With separation 0.22 the movement is scaled by 1.22, 0.78, 1.11, 0.89 and 1. The white layer
// comes last and has no offset, so it covers the others and traces the edge of the fill.
constexpr Layer layers[] = {
    {1.0, -1.0, -0.6, qRgb(0, 200, 255)},
    {-1.0, 1.0, -0.6, qRgb(255, 0, 190)},
    {0.5, 0.0, 1.0, qRgb(255, 220, 0)},
    {-0.5, 0.0, -0.4, qRgb(150, 120, 255)},
    {0.0, 0.0, 0.0, qRgb(255, 255, 255)},
};

} // namespace

double RingRenderer::widthPt(const RenderStyle&, double heightPt) const
{
    return heightPt;
}

int RingRenderer::segmentCount(const RenderStyle& style)
{
    return std::clamp(style.ring.segments, minSegments, maxSegments);
}

RingRenderer::Geometry RingRenderer::geometryFor(const RenderStyle& style, QSize pixels, double dpr)
{
    const RenderStyle::Ring& group = style.ring;
    Geometry g;
    g.centre = QPointF(pixels.width() / 2.0, pixels.height() / 2.0);
    g.radius = std::min(pixels.width(), pixels.height()) / 2.0;
    g.penWidth = std::max(group.lineWidthPt * dpr, 1.0);
    g.offset = group.constantOffset * g.radius;
    // Half the pen, the layer offset and the margin are taken off so that strokes keep clear of
    // the image edge. A 200 pixel square at ratio 1 with the default style leaves 100 - 0.5 - 3.5
    // - 14 = 82; the floor of 1 keeps tiny images from going negative.
    g.available = std::max(g.radius - g.penWidth / 2 - g.offset - group.margin * g.radius, 1.0);
    g.baseRadius = group.baseRadius * g.available;
    g.reach = group.reach * g.available;
    const double outermost = g.baseRadius + maxOvershoot * g.reach;
    if (outermost > g.available) {
        // One factor for both keeps their proportion: baseRadius 0.9 and reach 0.25 would extend
        // to 1.25 of the available radius, so both are multiplied by 0.8.
        const double shrink = g.available / outermost;
        g.baseRadius *= shrink;
        g.reach *= shrink;
    }
    return g;
}

void RingRenderer::reset()
{
    std::fill(positions.begin(), positions.end(), 0.0f);
    std::fill(velocities.begin(), velocities.end(), 0.0f);
}

void RingRenderer::placePoints(const Geometry& g, double scale, QPointF shift)
{
    const int n = int(positions.size());
    for (int j = 0; j <= n; ++j) {
        // The extra step wraps to segment 0 and closes the curve. The springs must have been sized
        // first, since n is the divisor.
        const int k = j % n;
        // The scale acts on the spring's part alone, so at rest the layers differ only by their
        // shift.
        const double r = positions[size_t(k)] * scale * g.reach + g.baseRadius;
        points[size_t(j)] = g.centre + r * directions[size_t(k)] + shift;
    }
}

void RingRenderer::fillInside(QImage& target, const Geometry& g, QRgb colour) const
{
    // Every ray from the centre crosses the curve once, so a pixel's
    // coverage follows from how far inside the curve's radius at its angle
    // it lies; only pixels near the curve need that angle.
    const int n = int(positions.size());
    auto radiusOf = [&](int k) { return positions[size_t(k)] * g.reach + g.baseRadius; };
    double smallest = radiusOf(0);
    double largest = smallest;
    for (int k = 1; k < n; ++k) {
        smallest = std::min(smallest, radiusOf(k));
        largest = std::max(largest, radiusOf(k));
    }
    // Coverage changes within half a pixel of the curve, so a margin of one pixel on both sides
    // encloses the whole soft edge.
    const double inner = std::max(smallest - 1.0, 0.0);
    const double outer = largest + 1.0;
    const double segmentsPerRadian = n / (2.0 * std::numbers::pi);
    const int firstRow = std::max(int(std::floor(g.centre.y() - outer)), 0);
    const int lastRow = std::min(int(std::ceil(g.centre.y() + outer)), target.height() - 1);
    for (int y = firstRow; y <= lastRow; ++y) {
        const double fy = y + 0.5 - g.centre.y();
        // Skipping these rows keeps the square root below from getting a negative argument.
        if (std::abs(fy) >= outer)
            continue;
        const double half = std::sqrt(outer * outer - fy * fy);
        const int firstColumn = std::max(int(std::floor(g.centre.x() - half)), 0);
        const int lastColumn = std::min(int(std::ceil(g.centre.x() + half)), target.width() - 1);
        auto* pixels = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = firstColumn; x <= lastColumn; ++x) {
            const double fx = x + 0.5 - g.centre.x();
            const double distanceSquared = fx * fx + fy * fy;
            double coverage = 1.0;
            // Comparing squares spares the interior pixels both the root and the arctangent.
            if (distanceSquared > inner * inner) {
                // Segment 0 is at the top and the angle grows clockwise.
                double along = (std::atan2(fy, fx) + std::numbers::pi / 2) * segmentsPerRadian;
                // The upper left quarter comes out negative. With 180 segments, straight right is
                // 45 and straight left 135, while halfway between left and top gives -22.5, which
                // wraps to 157.5.
                if (along < 0)
                    along += n;
                // Adding n to a tiny negative value can round to n itself, which would index past
                // the last segment.
                const int k = std::min(int(along), n - 1);
                const double f = along - k;
                const double radius = (1 - f) * radiusOf(k) + f * radiusOf((k + 1) % n);
                // The edge is half covered where the curve meets the pixel centre: a radius of 60
                // and a distance of 60.2 give 0.3.
                coverage = std::clamp(radius - std::sqrt(distanceSquared) + 0.5, 0.0, 1.0);
            }
            if (coverage > 0.0)
                pixels[x] = blendOver(pixels[x], colour, float(coverage));
        }
    }
}

void RingRenderer::render(const FrameState& frame, const RenderStyle& style, double heightPt, double dpr,
                          QImage& target)
{
    if (target.isNull())
        return;
    if (!clearForDrawing(target))
        return;

    const RenderStyle::Ring& group = style.ring;
    const int n = segmentCount(style);
    // Also true on the first call. A new count restarts the springs at rest, since old positions
    // belong to other angles.
    if (positions.size() != size_t(n)) {
        positions.assign(size_t(n), 0.0f);
        velocities.assign(size_t(n), 0.0f);
        points.resize(size_t(n) + 1);
        // Segment 0 at the top, the angle growing clockwise on screen.
        directions.resize(size_t(n));
        for (int k = 0; k < n; ++k) {
            const double angle = 2.0 * std::numbers::pi * k / n - std::numbers::pi / 2.0;
            directions[size_t(k)] = QPointF(std::cos(angle), std::sin(angle));
        }
    }
    const auto stiffness = float(group.stiffness);
    const auto damping = float(group.damping);
    for (int k = 0; k < n; ++k) {
        const float u = float(k) / float(n);
        // Mirrored about the vertical axis: the top follows the lowest band.
        const float across = 2.0f * std::min(u, 1.0f - u);
        // Every render call that gets here takes one step, whether or not the frame is new. With
        // 180 segments, 45 and 135 both read the level at 0.5.
        stepSpring(positions[size_t(k)], velocities[size_t(k)], bandLevelAt(frame, across), stiffness, damping);
    }

    const Geometry g = geometryFor(style, target.size(), dpr);
    const double opacity = presenceOpacity(style, frame);

    QColor fill = style.bottomColor.darker(fillDarkening);
    fill.setAlphaF(float(std::clamp(group.fillOpacity * opacity, 0.0, 1.0)));
    // The colour is premultiplied after its alpha is set, so the opacity is already in it when
    // coverage is blended in.
    fillInside(target, g, qPremultiply(fill.rgba()));

    const double strokeOpacity = std::clamp(group.layerOpacity * opacity, 0.0, 1.0);
    for (const Layer& layer : layers) {
        placePoints(g, 1.0 + layer.separationFactor * group.separation,
                    QPointF(layer.dx * g.offset, layer.dy * g.offset));
        PolylineStroker::Paint paint;
        paint.solid = layer.colour;
        stroker.stroke(target, points.data(), int(points.size()), g.penWidth, paint, strokeOpacity);
    }
}

} // namespace quilvaron
