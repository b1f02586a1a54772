/*
 * Works out default surface sizes from the bar layout; pixelSize calls widthPt virtually, so a
 * look that overrides the width changes its image size too.
 */
#include "Visualiser.h"

#include "RenderStyle.h"

#include <algorithm>
#include <cmath>

namespace quilvaron {
namespace {

int roundedPixels(double value)
{
    return std::max(1, int(std::lround(value)));
}

} // namespace

double Visualiser::barLayoutWidthPt(const RenderStyle& style)
{
    // Five bars of 3 with gaps of 2 and paddings of 4 give 15 + 8 + 8 = 31.
    return style.barCount * style.barWidthPt + (style.barCount - 1) * style.barGapPt + style.padLeftPt
        + style.padRightPt;
}

double Visualiser::widthPt(const RenderStyle& style, double heightPt) const
{
    return barLayoutWidthPt(style);
}

QSize Visualiser::pixelSize(const RenderStyle& style, double heightPt, double dpr) const
{
    return QSize(roundedPixels(widthPt(style, heightPt) * dpr), roundedPixels(heightPt * dpr));
}

} // namespace quilvaron
