#pragma once

#include "CoverageFiller.h"
#include "Visualiser.h"

#include <QColor>

#include <vector>

namespace quilvaron {

// The "mirror" look: rounded bars mirrored about the horizontal centre line,
// spread evenly whatever the number of bands, each driven by a damped spring
// that may overshoot. A bar takes the colour of the horizontal gradient (or
// rainbow) under it.
class MirrorRenderer : public Visualiser {
public:
    MirrorRenderer() = default;

    void render(const FrameState& frame, const RenderStyle& style, double heightPt, double dpr,
                QImage& target) override;
    // Every spring back to rest; the count stays.
    void reset() override;

private:
    void rebuildGradient(const RenderStyle& style, int width);

    // One spring per bar; both restart from 0 when the count changes.
    std::vector<float> positions;
    std::vector<float> velocities;

    // The gradient across the image, one premultiplied colour per column,
    // and what it was sampled for.
    std::vector<QRgb> gradientTable;
    QColor cachedTop;
    QColor cachedBottom;
    bool cachedRainbow = false;
    CoverageFiller filler;
};

} // namespace quilvaron
