#pragma once

#include "PolylineStroker.h"
#include "Visualiser.h"

#include <QColor>
#include <QLinearGradient>
#include <QPointF>
#include <QSize>

#include <cstdint>
#include <vector>

namespace quilvaron {

// The "ridge" look: a scrolling landscape of the recent spectra. The newest
// is the front row near the bottom; older rows lie further back, smaller and
// higher towards a horizon, each a smooth curve through the bands, joined by
// column lines, coloured by the preset's horizontal gradient or a rainbow
// from front to back.
class RidgeRenderer : public Visualiser {
public:
    static constexpr int historyRows = 96;

    // Where one drawn row lies, in pixels.
    struct Row {
        double depth = 0;     // d: 0 front, 1 back
        double scale = 1;     // k: the perspective factor
        double halfWidth = 0; // half the row's width
        double shift = 0;     // sideways shift
        double fade = 1;      // opacity before the presence factor
        double penWidth = 0;
    };

    RidgeRenderer() = default;

    // Adds the frame to the history as the newest row (every rowStride-th
    // call); a change of the band count first empties the history.
    void pushRow(const FrameState& frame, const RenderStyle& style);
    // Empties the history; the band count and the caches stay.
    void reset() override;
    void render(const FrameState& frame, const RenderStyle& style, double heightPt, double dpr,
                QImage& target) override;

    // Rows drawn with `filled` rows in the history: at least one, at most
    // the style's rows clamped to 1..96.
    static int rowsDrawn(const RenderStyle& style, int filled);
    // Points of one row for a band count: subdivision x (bands - 1) + 1.
    static int pointsPerRow(const RenderStyle& style, int bandCount);
    // Column lines drawn through `rows` rows.
    static int columnLines(const RenderStyle& style, int bandCount, int rows);
    // Display row i (0 the front) of `rows` in an image of that size.
    static Row rowAt(const RenderStyle& style, int i, int rows, QSize pixels, double dpr);

private:
    const float* displayRow(int i) const;
    QPointF pointOf(const float* levels, int bands, double t, const Row& row, double centreX, double baseY,
                    double horizonY, double amplitude) const;

    float history[historyRows][32] = {};
    std::int32_t head = 0;
    std::int32_t filled = 0;
    std::int32_t framesSincePush = 0;
    std::uint32_t lastFrameIndex = 0;
    std::int32_t lastBandCount = 0;
    std::vector<QPointF> points;
    std::vector<Row> rows;

    void recolour(QImage& target) const;

    QLinearGradient gradient;
    QColor cachedTop;
    QColor cachedBottom;
    std::int32_t cachedWidth = -1;
    // The gradient as drawn: one premultiplied colour per image column.
    std::vector<QRgb> gradientTable;
    // The rainbow along a column line, front to back.
    std::vector<QRgb> rainbowRamp;
    PolylineStroker stroker;
};

} // namespace quilvaron
