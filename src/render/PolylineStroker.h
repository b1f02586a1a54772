#pragma once

#include <QPointF>
#include <QRgb>

#include <cstdint>
#include <vector>

class QImage;

namespace quilvaron {

// Strokes antialiased polylines into a 32-bit premultiplied ARGB image with
// source-over blending, as a pen with round joins and round caps draws them.
//
// A pixel's coverage comes from the distance between its centre and the
// nearest segment, ramped over one pixel across the pen's edge; pens thinner
// than a pixel are drawn one pixel wide at their share of the opacity. Each
// pixel is blended once per polyline, however many segments reach it, so
// joins are not drawn twice. Closed curves (the last point repeating the
// first) come out joined all round.
//
// The ring and ridge looks stroke hundreds of short segments per frame; a
// general painter's stroker costs many times more.
class PolylineStroker {
public:
    // Where a pixel's colour comes from (premultiplied): one colour, or a ramp
    // of 256 colours laid along the line from `from` (entry 0) to `to`
    // (entry 255), constant across it.
    struct Paint {
        QRgb solid = 0;
        const QRgb* ramp = nullptr;
        QPointF from;
        QPointF to;
    };

    // points and width in pixels; opacity scales every pixel's coverage.
    // Without antialiasing a pixel is either covered (its centre within half
    // the pen, at least half a pixel, of the line) or not. An image in any
    // other format, fewer than two points or a width that is not positive
    // draw nothing.
    void stroke(QImage& target, const QPointF* points, int count, double width, const Paint& paint, double opacity,
                bool antialiased = true);

private:
    void cover(const QPointF& a, const QPointF& b, double reach, double share, bool antialiased);

    // Coverage per pixel of the polyline being drawn; a pixel's entry counts
    // only while its stamp is the current one.
    std::vector<float> coverage;
    std::vector<std::uint32_t> stamps;
    std::uint32_t current = 0;
    // The pixels the polyline reaches, in the order first reached.
    std::vector<int> touched;
    std::size_t touchedCount = 0;
    int width = 0;
    int height = 0;
};

} // namespace quilvaron
