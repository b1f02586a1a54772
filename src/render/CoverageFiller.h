#pragma once

#include <QPointF>
#include <QRgb>

#include <cstddef>
#include <cstdint>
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
    // Which rows of a shape a mask holds: those through the top corners, those
    // through the bottom corners, or, for a shape so low that the two meet,
    // all of them.
    enum class Part { Top, Bottom, Whole };

    // A shape's corner rows, placed by the sub-pixel phase of the left edge
    // and of the top (Top, Whole) or bottom (Bottom) edge; a Whole shape's
    // height in grid steps is its span.
    struct MaskKey {
        double width;
        double rx;
        double ry;
        Part part;
        int phaseX;
        int phaseY;
        int span = 0;
        bool operator==(const MaskKey&) const = default;
    };
    // Signed coverage of rows firstRow.. (relative to the row holding the
    // anchor edge) and columns 0.. (relative to the column holding the left
    // edge), of the shape going on straight beyond those rows; its values lie
    // in the coverage store from offset on, row by row.
    struct Mask {
        int firstRow = 0;
        int rows = 0;
        int columns = 0;
        std::size_t offset = 0;
    };
    // One place of the open-addressed table of masks.
    struct Slot {
        MaskKey key;
        Mask mask;
        bool used = false;
    };

    Mask mask(const MaskKey& key);
    // The place holding key, or the free place it would go in.
    Slot& place(const MaskKey& key);
    void keep(const MaskKey& key, const Mask& built);
    Mask buildMask(const MaskKey& key);
    Mask buildWholeMask(const MaskKey& top, const MaskKey& bottom, int rowsApart, double left, double right);
    void forgetMasks();
    const std::int16_t* rowOf(const Mask& mask, int row) const
    {
        return store.data() + mask.offset + std::size_t(row) * std::size_t(mask.columns);
    }
    void addCorner(QPointF centre, double rx, double ry, int which);
    void addEdge(QPointF from, QPointF to);
    void addRowCrossing(int row, double xFrom, double xTo, double signedHeight);
    const std::vector<QPointF>& unitQuarter(double radius);

    static void blendStraightRows(QImage& target, double left, double right, int rowBegin, int rowEnd,
                                  const Paint& paint, double opacity);

    // The kept masks: a table with at least twice as many places as masks,
    // and the coverage of all of them.
    std::vector<Slot> table;
    std::size_t maskCount = 0;
    std::vector<std::int16_t> store;
    // The coverage of a Whole mask being put together.
    std::vector<std::int16_t> joined;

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
