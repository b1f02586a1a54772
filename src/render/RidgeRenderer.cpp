/*
 * Keeps the recent spectra in a circular history and draws them as a receding stack of smooth
 * lines. A render call first pushes the frame, if its index is new, then lays out the rows,
 * strokes them back to front and lays the column lines on top. Without rainbow the strokes are
 * plain white and act as a mask that the last step colours by image column; with rainbow they are
 * stroked in their final colours and that step is skipped. The size helpers are shared, so point
 * counts and loops agree.
 */
#include "RidgeRenderer.h"

#include "FrameState.h"
#include "GradientTable.h"
#include "LookBasics.h"
#include "Palette.h"
#include "RenderStyle.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quilvaron {
namespace {

constexpr double minRowOpacity = 0.06;
constexpr double minRowPen = 0.5;
constexpr double columnPenShare = 0.7;
constexpr double minColumnPen = 0.4;

int subdivisionOf(const RenderStyle& style)
{
    return std::max(style.ridge.subdivision, 1);
}

// Uniform Catmull-Rom through the levels at t in 0..1 across the bands.
float splineAt(const float* levels, int bands, double t)
{
    const float s = float(t) * float(bands - 1);
    const int b = int(std::floor(s));
    const float f = s - float(b);
    // Repeating the end levels gives the outer segments their missing neighbours, and a single
    // band yields a flat line.
    auto at = [&](int i) { return levels[std::clamp(i, 0, bands - 1)]; };
    const float p0 = at(b - 1);
    const float p1 = at(b);
    const float p2 = at(b + 1);
    const float p3 = at(b + 2);
    // The curve passes through the levels but can overshoot between them: levels 0, 1, 1, 0 give
    // 1.125 halfway between the two ones.
    return 0.5f
        * (2.0f * p1 + (p2 - p0) * f + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * f * f
           + (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * f * f * f);
}

} // namespace

int RidgeRenderer::rowsDrawn(const RenderStyle& style, int filled)
{
    return std::min(std::clamp(style.ridge.rows, 1, historyRows), std::max(filled, 1));
}

int RidgeRenderer::pointsPerRow(const RenderStyle& style, int bandCount)
{
    // With 28 bands and subdivision 2 this is 2 x 27 + 1 = 55, so each band falls exactly on a
    // point.
    return subdivisionOf(style) * (std::clamp(bandCount, 1, FrameState::MaxBands) - 1) + 1;
}

int RidgeRenderer::columnLines(const RenderStyle& style, int bandCount, int rows)
{
    const int stride = style.ridge.columnStride;
    if (stride < 1 || rows < 2)
        return 0;
    // Must match the column loop in render: 55 points at stride 4 give 54 / 4 + 1 = 14 lines, at
    // points 0, 4 and so on to 52.
    return (pointsPerRow(style, bandCount) - 1) / stride + 1;
}

RidgeRenderer::Row RidgeRenderer::rowAt(const RenderStyle& style, int i, int rows, QSize pixels, double dpr)
{
    const RenderStyle::Ridge& group = style.ridge;
    Row row;
    // Depth is spread over the rows drawn, so a partly filled history still reaches the back; a
    // lone row stays in front and avoids dividing by zero.
    row.depth = rows > 1 ? double(i) / (rows - 1) : 0.0;
    // With depth 4 the front row has scale 1, the middle one 1/3 and the back one 1/5.
    row.scale = 1.0 / (1.0 + group.depth * row.depth);
    row.halfWidth = group.spread * pixels.width() / 2.0 * row.scale;
    row.shift = group.skew * (row.depth - 0.5) * pixels.width();
    // The power reaches 0 at the back row for a positive exponent; the floor keeps that row
    // faintly visible.
    row.fade = rows > 1 ? std::max(std::pow(1.0 - row.depth, group.fadeExponent), minRowOpacity) : 1.0;
    row.penWidth = std::max(group.lineWidthPt * dpr * row.scale, minRowPen);
    return row;
}

void RidgeRenderer::reset()
{
    std::memset(history, 0, sizeof history);
    head = 0;
    filled = 0;
    framesSincePush = 0;
    lastFrameIndex = 0;
}

void RidgeRenderer::pushRow(const FrameState& frame, const RenderStyle& style)
{
    if (frame.bandCount != lastBandCount) {
        // The landscape restarts flat.
        reset();
        lastBandCount = frame.bandCount;
    }
    // With rowStride 3, two calls are only counted and the third stores its frame.
    if (++framesSincePush < std::max(style.ridge.rowStride, 1))
        return;
    framesSincePush = 0;
    // The head moves before the copy, so it indexes the newest row.
    head = (head + 1) % historyRows;
    std::copy_n(frame.levels, usedBandCount(frame), history[head]);
    // Counts up to 96 and stays there once old rows are being overwritten.
    filled = std::min(filled, historyRows - 1) + 1;
}

const float* RidgeRenderer::displayRow(int i) const
{
    // The remainder of a negative number is negative in C++, hence the second step: head 2 and i 5
    // give -3, then slot 93.
    return history[((head - i) % historyRows + historyRows) % historyRows];
}

QPointF RidgeRenderer::pointOf(const float* levels, int bands, double t, const Row& row, double centreX,
                               double baseY, double horizonY, double amplitude) const
{
    const float v = splineAt(levels, bands, t);
    // Scaling the distance from the horizon pulls far rows towards it. At height 100 with the
    // default style, a flat front row lies at y 88 and a flat back row at 41.6.
    return QPointF((2.0 * t - 1.0) * row.halfWidth + centreX + row.shift,
                   ((baseY - horizonY) - v * amplitude) * row.scale + horizonY);
}

void RidgeRenderer::render(const FrameState& frame, const RenderStyle& style, double heightPt, double dpr,
                           QImage& target)
{
    if (target.isNull())
        return;
    if (frame.frameIndex != lastFrameIndex) {
        pushRow(frame, style);
        // Set after the push, because a changed band count makes pushRow call reset, which zeroes
        // this index; the other order would push the same frame again on a repeated render.
        lastFrameIndex = frame.frameIndex;
    }
    if (!clearForDrawing(target))
        return;
    const int width = target.width();
    const int height = target.height();

    const RenderStyle::Ridge& group = style.ridge;
    const int bands = usedBandCount(frame);
    const int segments = pointsPerRow(style, bands) - 1;
    const int drawn = rowsDrawn(style, filled);

    // The table holds one entry per column, so a new width must rebuild it just as new colours do.
    if (width != cachedWidth || style.topColor != cachedTop || style.bottomColor != cachedBottom) {
        gradient = QLinearGradient(QPointF(0.0, 0.0), QPointF(width, 0.0));
        gradient.setColorAt(0.0, style.bottomColor);
        gradient.setColorAt(1.0, style.topColor);
        sampleGradient(gradient, width, Qt::Horizontal, 1.0, gradientTable);
        cachedWidth = width;
        cachedTop = style.topColor;
        cachedBottom = style.bottomColor;
    }

    const bool antialiased = group.antialias;
    const double opacity = presenceOpacity(style, frame);
    const double baseY = group.baseline * height;
    const double horizonY = group.horizon * height;
    const double amplitude = group.amplitude * height;

    // Centre the whole figure, whatever the skew.
    rows.resize(size_t(drawn));
    double leftmost = 0;
    double rightmost = 0;
    for (int i = 0; i < drawn; ++i) {
        const Row& row = rows[size_t(i)] = rowAt(style, i, drawn, target.size(), dpr);
        const double left = width / 2.0 + row.shift - row.halfWidth;
        const double right = width / 2.0 + row.shift + row.halfWidth;
        leftmost = i == 0 ? left : std::min(leftmost, left);
        rightmost = i == 0 ? right : std::max(rightmost, right);
    }
    // Mirrors the middle of the span about the image centre. At width 200 with the default style
    // the span is -2 to 182, its middle 90, so centreX is 110 and the figure ends up centred on
    // 100.
    const double centreX = width - (leftmost + rightmost) / 2;
    auto positionOf = [segments](int j) { return segments > 0 ? double(j) / segments : 0.0; };

    // Nearer rows over farther ones.
    points.resize(size_t(std::max(segments + 1, drawn)));
    for (int i = drawn - 1; i >= 0; --i) {
        const Row& row = rows[size_t(i)];
        const float* levels = displayRow(i);
        for (int j = 0; j <= segments; ++j)
            points[size_t(j)] = pointOf(levels, bands, positionOf(j), row, centreX, baseY, horizonY, amplitude);
        PolylineStroker::Paint paint;
        paint.solid = style.rainbow ? qPremultiply(Palette::rainbowAt(row.depth).rgba()) : qRgb(255, 255, 255);
        stroker.stroke(target, points.data(), segments + 1, row.penWidth, paint, row.fade * opacity, antialiased);
    }

    if (const int stride = group.columnStride; stride >= 1 && drawn >= 2) {
        const double penWidth = std::max(dpr * group.lineWidthPt * columnPenShare, minColumnPen);
        // The ramp depends on no style value, so it is sampled once and kept.
        if (style.rainbow && rainbowRamp.empty()) {
            QLinearGradient rainbow(QPointF(0.0, 0.0), QPointF(256.0, 0.0));
            Palette::addRainbowStops(rainbow);
            sampleGradient(rainbow, 256, Qt::Horizontal, 1.0, rainbowRamp);
        }
        for (int c = 0; c <= segments; c += stride) {
            for (int i = 0; i < drawn; ++i)
                points[size_t(i)] = pointOf(displayRow(i), bands, positionOf(c), rows[size_t(i)], centreX, baseY,
                                            horizonY, amplitude);
            PolylineStroker::Paint paint;
            paint.solid = qRgb(255, 255, 255);
            if (style.rainbow) {
                paint.ramp = rainbowRamp.data();
                // The ends are the front and back points of this column, so the ramp follows the
                // line whatever its slant.
                paint.from = points[0];
                paint.to = points[size_t(drawn - 1)];
            }
            stroker.stroke(target, points.data(), drawn, penWidth, paint, opacity * group.columnOpacity,
                           antialiased);
        }
    }

    if (!style.rainbow)
        recolour(target);
}

void RidgeRenderer::recolour(QImage& target) const
{
    // Source-in: every drawn pixel keeps its alpha and takes the gradient's
    // colour at its column.
    const int width = target.width();
    const int height = target.height();
    for (int y = 0; y < height; ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const unsigned alpha = qAlpha(pixels[x]);
            if (alpha == 0)
                continue;
            const QRgb colour = gradientTable[size_t(x)];
            // Adding 127 rounds to nearest. The alpha byte is scaled too, so an opaque gradient
            // colour leaves the pixel's alpha unchanged and the result stays premultiplied.
            auto channel = [&](int shift) { return ((((colour >> shift) & 0xff) * alpha + 127) / 255) << shift; };
            pixels[x] = channel(24) | channel(16) | channel(8) | channel(0);
        }
    }
}

} // namespace quilvaron
