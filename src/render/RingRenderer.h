#pragma once

#include "PolylineStroker.h"
#include "Visualiser.h"

#include <QPointF>
#include <QRgb>
#include <QSize>

#include <vector>

namespace quilvaron {

// The "ring" look, on a square surface: a closed curve around the centre
// whose radius follows the bands through one damped spring per segment (the
// lowest band at the top, the highest at the bottom, mirrored left and
// right), filled with a dark tint of the preset and stroked four times in
// fixed colours at slightly different scales and offsets, then once in white.
class RingRenderer : public Visualiser {
public:
    // Where the ring lies in an image, in pixels.
    struct Geometry {
        QPointF centre;
        double radius = 0;       // R: half the smaller side
        double penWidth = 0;     // w
        double offset = 0;       // o: how far the coloured strokes are shifted
        double available = 0;    // A: the radius the curve may use
        double baseRadius = 0;   // B: the curve at rest
        double reach = 0;        // D: how far a full level moves the curve out
    };

    RingRenderer() = default;

    // The ring is as wide as it is high.
    double widthPt(const RenderStyle& style, double heightPt) const override;
    void render(const FrameState& frame, const RenderStyle& style, double heightPt, double dpr,
                QImage& target) override;
    // Every spring back to rest; the segment count stays.
    void reset() override;

    // The geometry for an image of that size; the base radius and the reach
    // shrink together when the largest overshoot would not fit.
    static Geometry geometryFor(const RenderStyle& style, QSize pixels, double dpr);
    // The number of segments used: the style's clamped to 12..1024.
    static int segmentCount(const RenderStyle& style);

private:
    void placePoints(const Geometry& geometry, double scale, QPointF shift);
    // Fills the inside of the unshifted curve.
    void fillInside(QImage& target, const Geometry& geometry, QRgb colour) const;

    std::vector<float> positions;
    std::vector<float> velocities;
    // The closed curve: one point per segment and the first once more.
    std::vector<QPointF> points;
    // The direction of each segment from the centre.
    std::vector<QPointF> directions;
    PolylineStroker stroker;
};

} // namespace quilvaron
