/*
 * Works out the reduced image size and the shader values for each bloom pass as plain arithmetic.
 */
#include "BloomLayout.h"

#include <algorithm>

namespace quilvaron::bloom {

int reductionFactor(QSize full)
{
    const int shorter = std::min(full.width(), full.height());
    // Shorter sides of 100, 200 and 500 give 1, 3 and 4; the result is never 0, so smallSize can
    // divide by it.
    return shorter < 64 ? 1 : std::min(shorter / 64, 4);
}

QSize smallSize(QSize full)
{
    const int factor = reductionFactor(full);
    return {full.width() / factor, full.height() / factor};
}

std::array<Uniforms, PassCount> passUniforms(QSize full, QSize small, const RenderStyle::Bloom& bloom)
{
    Uniforms shared{};
    shared.threshold = float(bloom.threshold);
    shared.knee = float(bloom.knee);
    shared.intensity = float(bloom.intensity);
    shared.dispersion = float(bloom.dispersion);
    shared.radialBlur = float(bloom.radialBlur);
    shared.rayLength = float(bloom.rayLength);
    shared.rayDecay = float(bloom.rayDecay);

    const double step = std::max(0.1, bloom.radius);
    const auto slot = [&](double texelX, double texelY, float direction) {
        Uniforms u = shared;
        u.texelSize[0] = float(texelX);
        u.texelSize[1] = float(texelY);
        u.direction = direction;
        return u;
    };
    // No side of either size may be 0, as each is a divisor here.
    const double fullX = 1.0 / full.width();
    const double fullY = 1.0 / full.height();
    const double smallX = step / small.width();
    const double smallY = step / small.height();
    // In the order of Pass: the first and last get the size of one full-size texel, the three
    // between that of a small texel scaled by the radius.
    return {
        slot(fullX, fullY, 0.0f),
        slot(smallX, smallY, 0.0f),
        slot(smallX, smallY, 1.0f),
        slot(smallX, smallY, 1.0f),
        slot(fullX, fullY, 1.0f),
    };
}

} // namespace quilvaron::bloom
