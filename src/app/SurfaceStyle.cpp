/*
 * Builds one surface's drawing parameters by copying the tuning groups, then setting bars, colours
 * and opacity on top.
 */
#include "SurfaceStyle.h"

#include "NotchBarLayout.h"
#include "Palette.h"

namespace quilvaron {

RenderStyle surfaceStyle(const LookTuning& tuning, const SurfaceShape& shape, const QString& gradientId,
                         const QColor& text)
{
    RenderStyle style;
    style.ridge = tuning.ridge;
    style.strands = tuning.strands;
    style.lines = tuning.lines;
    style.mirror = tuning.mirror;
    style.ring = tuning.ring;
    style.bloom = tuning.bloom;

    if (shape.isPanel)
        layOutNotchBars(style, shape.availableWidthPt, shape.expanded);
    else
        style.barCount = shape.compact ? 14 : 28;

    Palette::applyTo(style, gradientId, text);
    // The constant is rounded to float before it is widened, so the stored double is about
    // 0.34999999, not exactly 0.35.
    style.idleOpacity = double(0.35f);
    if (shape.isPanel)
        style.dropShadow = false;
    return style;
}

} // namespace quilvaron
