#pragma once

#include "CoverageFiller.h"
#include "Visualiser.h"

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QRectF>

#include <vector>

namespace quilvaron {

// The default look ("bars", and every unknown look id): rounded vertical bars
// in a vertical gradient or a rainbow, an optional drop shadow, peak dots.
class BarRenderer : public Visualiser {
public:
    BarRenderer() = default;

    // The bar layout's size, each dimension rounded up and at least 1.
    static QSize sizeFor(const RenderStyle& style, double heightPt, double dpr);

    QSize pixelSize(const RenderStyle& style, double heightPt, double dpr) const override;
    void render(const FrameState& frame, const RenderStyle& style, double heightPt, double dpr,
                QImage& target) override;

private:
    bool cacheIsStale(const RenderStyle& style, double heightPt, double dpr, const QSize& pixels) const;
    void rebuildCache(const RenderStyle& style, double heightPt, double dpr, const QSize& pixels);

    QLinearGradient gradient;
    QColor cachedTop;
    QColor cachedBottom;
    double cachedHeightPt = -1.0;
    bool cachedRainbow = false;
    QList<QRectF> bars;

    // The gradient as drawn on the pixel grid: one premultiplied colour per
    // image row, or per image column for the horizontal rainbow, and what it
    // was sampled for.
    std::vector<QRgb> gradientTable;
    double cachedDpr = 0.0;
    double cachedContentWidthPt = 0.0;
    double cachedPadTopPt = 0.0;
    double cachedPadBottomPt = 0.0;
    CoverageFiller filler;
};

} // namespace quilvaron
