/*
 * Draws one frame of bars straight into the pixels of a premultiplied image. render lays the bars
 * out in points, scales them by dpr and has the CoverageFiller blend shadows, then bars, then peak
 * dots. The bar colours come from a table with one entry per image row, or per column for the
 * rainbow, rebuilt only when cacheIsStale finds a changed input. That table and the bar list are
 * members, so calls on one renderer must not overlap.
 */
#include "BarRenderer.h"

#include "FrameState.h"
#include "GradientTable.h"
#include "Palette.h"
#include "RenderStyle.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace quilvaron {
namespace {

constexpr double shadowOffsetPt = 0.35;
constexpr int peakLightening = 155;
constexpr int maxBands = 32;

// Rounds up so that a partly used pixel is kept, and gives an empty size one pixel: 12.2 becomes
// 13, 0 becomes 1.
int ceilPixels(double value)
{
    return std::max(1, int(std::ceil(value)));
}

QRgb premultiplied(const QColor& colour)
{
    return qPremultiply(colour.rgba());
}

} // namespace

QSize BarRenderer::sizeFor(const RenderStyle& style, double heightPt, double dpr)
{
    return QSize(ceilPixels(barLayoutWidthPt(style) * dpr), ceilPixels(heightPt * dpr));
}

QSize BarRenderer::pixelSize(const RenderStyle& style, double heightPt, double dpr) const
{
    return sizeFor(style, heightPt, dpr);
}

bool BarRenderer::cacheIsStale(const RenderStyle& style, double heightPt, double dpr, const QSize& pixels) const
{
    // The starting height of -1 matches no real height, so the first call builds the table.
    if (heightPt != cachedHeightPt || style.topColor != cachedTop || style.bottomColor != cachedBottom
        || style.rainbow != cachedRainbow || dpr != cachedDpr)
        return true;
    // The vertical gradient runs between the paddings.
    if (!style.rainbow && (style.padTopPt != cachedPadTopPt || style.padBottomPt != cachedPadBottomPt))
        return true;
    // The rainbow spans the content width, which changes with the bar count.
    if (style.rainbow)
        return barLayoutWidthPt(style) != cachedContentWidthPt || gradientTable.size() != size_t(pixels.width());
    return gradientTable.size() != size_t(pixels.height());
}

void BarRenderer::rebuildCache(const RenderStyle& style, double heightPt, double dpr, const QSize& pixels)
{
    cachedContentWidthPt = barLayoutWidthPt(style);
    if (style.rainbow) {
        gradient = QLinearGradient(QPointF(0.0, 0.0), QPointF(cachedContentWidthPt, 0.0));
        Palette::addRainbowStops(gradient);
    } else {
        gradient = QLinearGradient(QPointF(0.0, style.padTopPt), QPointF(0.0, heightPt - style.padBottomPt));
        gradient.setColorAt(0.0, style.topColor);
        gradient.setColorAt(1.0, style.bottomColor);
    }
    cachedRainbow = style.rainbow;
    cachedTop = style.topColor;
    cachedBottom = style.bottomColor;
    cachedHeightPt = heightPt;
    cachedDpr = dpr;
    cachedPadTopPt = style.padTopPt;
    cachedPadBottomPt = style.padBottomPt;

    // Sample the gradient exactly as a painter fills pixel centres.
    sampleGradient(gradient, style.rainbow ? pixels.width() : pixels.height(),
                   style.rainbow ? Qt::Horizontal : Qt::Vertical, dpr, gradientTable);
}

void BarRenderer::render(const FrameState& frame, const RenderStyle& style, double heightPt, double dpr,
                         QImage& target)
{
    if (target.isNull())
        return;
    // Drawn pixel by pixel in this one format.
    if (target.format() != QImage::Format_ARGB32_Premultiplied)
        target.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (dpr > 0.0 && cacheIsStale(style, heightPt, dpr, target.size()))
        rebuildCache(style, heightPt, dpr, target.size());

    // All coordinates below are device pixels, and the ratio is still 1 when the caller gets the
    // image back.
    target.setDevicePixelRatio(1.0);
    target.fill(Qt::transparent);

    const int n = std::min({style.barCount, frame.bandCount, maxBands});
    // No bars, or a dpr that is zero, negative or not a number, leaves the image cleared.
    if (n < 1 || !(dpr > 0.0))
        return;

    const double presence = std::clamp(double(frame.presence), 0.0, 1.0);
    // Fades from idleOpacity at presence 0 to 1 at presence 1: an idle value of 0.4 with presence
    // 0.5 gives 0.7.
    const double opacity = std::clamp(style.idleOpacity + (1.0 - style.idleOpacity) * presence, 0.0, 1.0);

    const double baseY = heightPt - style.padBottomPt;
    const double usable = baseY - style.padTopPt;
    const double pitch = style.barWidthPt + style.barGapPt;
    const double radius = style.barWidthPt / 2.0;

    bars.clear();
    for (int i = 0; i < n; ++i) {
        const double h = std::max(style.minBarHeightPt, frame.levels[i] * usable);
        bars.append(QRectF(pitch * i + style.padLeftPt, baseY - h, style.barWidthPt, h));
    }

    // Everything below is in pixels.
    auto toPixels = [dpr](const QRectF& r) {
        return QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr);
    };
    const double radiusPx = radius * dpr;

    if (style.dropShadow) {
        CoverageFiller::Paint shadow;
        shadow.solid = premultiplied(style.shadowColor);
        // All shadows come before the first bar, so none darkens a neighbouring bar.
        for (const QRectF& bar : std::as_const(bars))
            filler.fillRoundedRect(target, toPixels(bar.translated(0.0, shadowOffsetPt)), radiusPx, radiusPx, shadow,
                                   opacity);
    }

    // The filler looks colours up by image row or column, so the table must be as long as that
    // side; cacheIsStale compares the two.
    CoverageFiller::Paint fill;
    (style.rainbow ? fill.byColumn : fill.byRow) = gradientTable.data();
    for (const QRectF& bar : std::as_const(bars))
        filler.fillRoundedRect(target, toPixels(bar), radiusPx, radiusPx, fill, opacity);

    CoverageFiller::Paint dot;
    dot.solid = premultiplied(style.peakColor);
    const double dotRadiusPx = style.peakRadiusPt * dpr;
    for (int i = 0; i < n; ++i) {
        const QRectF& bar = bars.at(i);
        const double peak = frame.peaks[i] * usable;
        // The peak must clear the bar as drawn by more than the gap: height 10 and gap 1 give no
        // dot at 11, but one at 12.
        if (!(bar.height() + style.peakGapPt < peak))
            continue;
        // Rainbow dots take their colour by bar index, 0.5 for the middle one of five; a lone bar
        // uses 0 to avoid dividing by zero.
        if (style.rainbow)
            dot.solid = premultiplied(Palette::rainbowAt(n == 1 ? 0.0 : double(i) / (n - 1)).lighter(peakLightening));
        // One radius above the peak, so the dot's lower edge rests on it.
        const QPointF centre(bar.center().x() * dpr, (baseY - peak - style.peakRadiusPt) * dpr);
        filler.fillRoundedRect(target,
                               QRectF(centre.x() - dotRadiusPx, centre.y() - dotRadiusPx, 2 * dotRadiusPx,
                                      2 * dotRadiusPx),
                               dotRadiusPx, dotRadiusPx, dot, opacity);
    }
}

} // namespace quilvaron
