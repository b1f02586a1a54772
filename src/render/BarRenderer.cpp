#include "BarRenderer.h"

#include "FrameState.h"
#include "Palette.h"
#include "RenderStyle.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quilvaron {
namespace {

constexpr double shadowOffsetPt = 0.35;
constexpr int peakLightening = 155;
constexpr int maxBands = 32;

int ceilPixels(double value)
{
    return std::max(1, int(std::ceil(value)));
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

bool BarRenderer::cacheIsStale(const RenderStyle& style, double heightPt) const
{
    return heightPt != cachedHeightPt || style.topColor != cachedTop || style.bottomColor != cachedBottom
        || style.rainbow != cachedRainbow;
}

void BarRenderer::rebuildCache(const RenderStyle& style, double heightPt)
{
    if (style.rainbow) {
        gradient = QLinearGradient(QPointF(0.0, 0.0), QPointF(barLayoutWidthPt(style), 0.0));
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
}

void BarRenderer::render(const FrameState& frame, const RenderStyle& style, double heightPt, double dpr,
                         QImage& target)
{
    if (target.isNull())
        return;
    if (cacheIsStale(style, heightPt))
        rebuildCache(style, heightPt);

    target.setDevicePixelRatio(1.0);
    target.fill(Qt::transparent);

    const int n = std::min({style.barCount, frame.bandCount, maxBands});
    if (n < 1)
        return;

    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(dpr, dpr);
    painter.setPen(Qt::NoPen);

    const double presence = std::clamp(double(frame.presence), 0.0, 1.0);
    painter.setOpacity(std::clamp(style.idleOpacity + (1.0 - style.idleOpacity) * presence, 0.0, 1.0));

    const double baseY = heightPt - style.padBottomPt;
    const double usable = baseY - style.padTopPt;
    const double pitch = style.barWidthPt + style.barGapPt;
    const double radius = style.barWidthPt / 2.0;

    bars.clear();
    for (int i = 0; i < n; ++i) {
        const double h = std::max(style.minBarHeightPt, frame.levels[i] * usable);
        bars.append(QRectF(pitch * i + style.padLeftPt, baseY - h, style.barWidthPt, h));
    }

    if (style.dropShadow) {
        painter.setBrush(style.shadowColor);
        painter.translate(0.0, shadowOffsetPt);
        for (const QRectF& bar : std::as_const(bars))
            painter.drawRoundedRect(bar, radius, radius, Qt::AbsoluteSize);
        painter.translate(0.0, -shadowOffsetPt);
    }

    painter.setBrush(gradient);
    for (const QRectF& bar : std::as_const(bars))
        painter.drawRoundedRect(bar, radius, radius, Qt::AbsoluteSize);

    painter.setBrush(style.peakColor);
    for (int i = 0; i < n; ++i) {
        const QRectF& bar = bars.at(i);
        const double peak = frame.peaks[i] * usable;
        if (!(bar.height() + style.peakGapPt < peak))
            continue;
        if (style.rainbow)
            painter.setBrush(Palette::rainbowAt(n == 1 ? 0.0 : double(i) / (n - 1)).lighter(peakLightening));
        painter.drawEllipse(QPointF(bar.center().x(), baseY - peak - style.peakRadiusPt), style.peakRadiusPt,
                            style.peakRadiusPt);
    }
}

} // namespace quilvaron
