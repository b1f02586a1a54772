#pragma once

#include <QPointF>
#include <QRgb>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class QImage;
class QRectF;

namespace quilvaron {

// Fills antialiased, axis-aligned rounded rectangles (a circle is one whose
// radii are half its size) into a 32-bit premultiplied ARGB image with
// source-over blending.
//
// Each pixel's coverage is the exact area of the shape inside it, with the
// corners flattened to chords that stay within 0.02 px of the arc and enclose
// the same area: every edge adds the signed area it leaves to its right into
// a cell buffer, and a running sum along each row turns that into coverage.
// Shapes are placed on a 1/32 px grid, so the rows around the corners repeat
// from frame to frame and are computed once and kept; the rows between the
// corners share one coverage. Shapes whose corner rows would hold more than
// 65536 pixels, or that reach further than 10^7 px, are not drawn.
//
// The bar look draws dozens of small rounded shapes at the display's rate;
// this costs a small fraction of a general painter path fill.
class CoverageFiller {
public:
    // Where a pixel's colour comes from (premultiplied): one colour, or a
    // table with one entry per image row or per image column.
    struct Paint {
        QRgb solid = 0;
        const QRgb* byRow = nullptr;
        const QRgb* byColumn = nullptr;
    };

    // rect and radii in pixels; the radii are clamped to half the rectangle's
    // width and height. opacity scales every pixel's coverage. An image in
    // any other format is left alone.
    void fillRoundedRect(QImage& target, const QRectF& rect, double radiusX, double radiusY, const Paint& paint,
                         double opacity);

private:
    // Which rows of a shape a mask holds: those through the top corners, or
    // those through the bottom corners.
    enum class Part { Top, Bottom };

    // A shape's corner rows, placed by the sub-pixel phase of the left edge
    // and of the top (Top) or bottom (Bottom) edge.
    struct MaskKey {
        double width;
        double rx;
        double ry;
        Part part;
        int phaseX;
        int phaseY;
        bool operator==(const MaskKey&) const = default;
    };
    struct MaskKeyHash {
        std::size_t operator()(const MaskKey& key) const;
    };
    // Signed coverage of rows firstRow.. (relative to the row holding the
    // anchor edge) and columns 0.. (relative to the column holding the left
    // edge), of the shape going on straight beyond those rows.
    struct Mask {
        int firstRow = 0;
        int rows = 0;
        int columns = 0;
        std::vector<std::int16_t> coverage;
    };

    const Mask& mask(const MaskKey& key);
    void buildMask(const MaskKey& key, Mask& mask);
    void addCorner(QPointF centre, double rx, double ry, int which);
    void addEdge(QPointF from, QPointF to);
    void addRowCrossing(int row, double xFrom, double xTo, double signedHeight);
    const std::vector<QPointF>& unitQuarter(double radius);

    static void blendStraightRows(QImage& target, double left, double right, int rowBegin, int rowEnd,
                                  const Paint& paint, double opacity);

    std::unordered_map<MaskKey, Mask, MaskKeyHash> masks;
    // Coverage of the rows both corner masks reach, added up.
    std::vector<int> combined;

    // Accumulation buffer of the mask being built: rows [firstRow, firstRow +
    // rows), columns [0, columns) and one spare column.
    std::vector<float> cells;
    int columns = 0;
    int firstRow = 0;
    int rows = 0;

    // Chord end points of a unit quarter circle, for the last radius asked.
    std::vector<QPointF> quarter;
    double quarterRadius = -1.0;
};

} // namespace quilvaron
