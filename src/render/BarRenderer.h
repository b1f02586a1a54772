#pragma once

#include "Visualiser.h"

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QRectF>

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
    void rebuildCache(const RenderStyle& style, double heightPt);
    bool cacheIsStale(const RenderStyle& style, double heightPt) const;

    QLinearGradient gradient;
    QColor cachedTop;
    QColor cachedBottom;
    double cachedHeightPt = -1.0;
    bool cachedRainbow = false;
    QList<QRectF> bars;
};

} // namespace quilvaron
