#include "RingRenderer.h"

#include "FrameState.h"
#include "LookBasics.h"
#include "RenderStyle.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quilvaron {
namespace {

constexpr int minSegments = 12;
constexpr int maxSegments = 1024;
// A spring may carry the curve this far beyond a full level.
constexpr double maxOvershoot = 1.4;
constexpr int fillDarkening = 320;

// The stroked layers, drawn in this order: radial scale as a multiple of the
// separation, shift as multiples of the offset, colour.
struct Layer {
    double separationFactor;
    double dx;
    double dy;
    QRgb colour;
};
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
    g.available = std::max(g.radius - g.penWidth / 2 - g.offset - group.margin * g.radius, 1.0);
    g.baseRadius = group.baseRadius * g.available;
    g.reach = group.reach * g.available;
    const double outermost = g.baseRadius + maxOvershoot * g.reach;
    if (outermost > g.available) {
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
        const int k = j % n;
        const double angle = 2.0 * std::numbers::pi * k / n - std::numbers::pi / 2.0;
        const double r = positions[size_t(k)] * scale * g.reach + g.baseRadius;
        points[size_t(j)] = QPointF(g.centre.x() + r * std::cos(angle), g.centre.y() + r * std::sin(angle)) + shift;
    }
}

void RingRenderer::render(const FrameState& frame, const RenderStyle& style, double heightPt, double dpr,
                          QImage& target)
{
    if (target.isNull())
        return;
    target.setDevicePixelRatio(1.0);
    target.fill(Qt::transparent);
    if (target.width() < 1 || target.height() < 1)
        return;

    const RenderStyle::Ring& group = style.ring;
    const int n = segmentCount(style);
    if (positions.size() != size_t(n)) {
        positions.assign(size_t(n), 0.0f);
        velocities.assign(size_t(n), 0.0f);
        points.resize(size_t(n) + 1);
    }
    const auto stiffness = float(group.stiffness);
    const auto damping = float(group.damping);
    for (int k = 0; k < n; ++k) {
        const float u = float(k) / float(n);
        // Mirrored about the vertical axis: the top follows the lowest band.
        const float across = 2.0f * std::min(u, 1.0f - u);
        stepSpring(positions[size_t(k)], velocities[size_t(k)], bandLevelAt(frame, across), stiffness, damping);
    }

    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    const Geometry g = geometryFor(style, target.size(), dpr);
    const double opacity = presenceOpacity(style, frame);

    placePoints(g, 1.0, QPointF());
    QColor fill = style.bottomColor.darker(fillDarkening);
    fill.setAlphaF(float(std::clamp(group.fillOpacity * opacity, 0.0, 1.0)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPolygon(points.data(), int(points.size()));

    painter.setBrush(Qt::NoBrush);
    const auto strokeAlpha = float(std::clamp(group.layerOpacity * opacity, 0.0, 1.0));
    for (const Layer& layer : layers) {
        placePoints(g, 1.0 + layer.separationFactor * group.separation,
                    QPointF(layer.dx * g.offset, layer.dy * g.offset));
        QColor colour = QColor::fromRgb(layer.colour);
        colour.setAlphaF(strokeAlpha);
        painter.setPen(QPen(colour, g.penWidth, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        painter.drawPolyline(points.data(), int(points.size()));
    }
}

} // namespace quilvaron
