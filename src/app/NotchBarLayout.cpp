/*
 * Computes bar width, gap and paddings for the notch strip from the width available.
 */
#include "NotchBarLayout.h"

#include "RenderStyle.h"

#include <algorithm>

namespace quilvaron {

void layOutNotchBars(RenderStyle& style, double availableWidthPt, bool expanded)
{
    constexpr int bars = 28;
    style.barCount = bars;
    style.padTopPt = 2.0;
    style.padBottomPt = 3.0;

    // Bars and gaps share one width: 28 bars and 27 gaps make 55 units.
    const double unit = availableWidthPt / (2 * bars - 1);
    // 220 pt gives 4 pt bars that fill the strip; 500 pt is capped at 7 pt, spans 385 and leaves
    // 57.5 on each side.
    const double barWidth = unit < 2.0 ? 2.0 : std::min(unit, 7.0);
    style.barWidthPt = barWidth;
    style.barGapPt = barWidth;
    style.peakRadiusPt = std::max(0.45 * barWidth, 1.0);
    if (expanded) {
        // When collapsed, the caller's minimum height stays.
        style.minBarHeightPt = barWidth;
        style.padTopPt = 4.0;
        style.padBottomPt = 5.0;
    }
    const double span = bars * barWidth + (bars - 1) * style.barGapPt;
    style.padLeftPt = style.padRightPt = std::max((availableWidthPt - span) / 2.0, 4.0);
}

} // namespace quilvaron
