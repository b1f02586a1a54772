/*
 * Draws a row of rounded bars, each as tall as its spring's position. A call clears the image,
 * brings the spring arrays and the colour table up to date, then steps each spring towards its
 * band level and fills the bar at once. Springs advance once per call, so their motion depends on
 * how often frames are drawn.
 */
#include "MirrorRenderer.h"

#include "FrameState.h"
#include "GradientTable.h"
#include "LookBasics.h"
#include "Palette.h"
#include "RenderStyle.h"

#include <QImage>
#include <QLinearGradient>

#include <algorithm>

namespace quilvaron {
namespace {

constexpr int maxBars = 512;

} // namespace

void MirrorRenderer::reset()
{
    // The arrays keep their size, so the next render continues with the same bars from rest.
    std::fill(positions.begin(), positions.end(), 0.0f);
    std::fill(velocities.begin(), velocities.end(), 0.0f);
}

void MirrorRenderer::rebuildGradient(const RenderStyle& style, int width)
{
    QLinearGradient gradient(QPointF(0.0, 0.0), QPointF(width, 0.0));
    if (style.rainbow) {
        Palette::addRainbowStops(gradient);
    } else {
        gradient.setColorAt(0.0, style.bottomColor);
        gradient.setColorAt(1.0, style.topColor);
    }
    sampleGradient(gradient, width, Qt::Horizontal, 1.0, gradientTable);
    // These record what the table was made from; render compares them with the style to decide
    // whether it is still usable.
    cachedTop = style.topColor;
    cachedBottom = style.bottomColor;
    cachedRainbow = style.rainbow;
}

void MirrorRenderer::render(const FrameState& frame, const RenderStyle& style, double heightPt, double dpr,
                            QImage& target)
{
    if (target.isNull())
        return;
    if (!clearForDrawing(target))
        return;
    const int width = target.width();
    const int height = target.height();

    const RenderStyle::Mirror& group = style.mirror;
    const int n = std::clamp(group.count, 1, maxBars);
    if (positions.size() != size_t(n)) {
        positions.assign(size_t(n), 0.0f);
        velocities.assign(size_t(n), 0.0f);
    }
    // The table's own size stands for the width it was sampled at. This check has to come before
    // its data pointer is taken below, since a rebuild may move the storage.
    if (gradientTable.size() != size_t(width) || style.topColor != cachedTop || style.bottomColor != cachedBottom
        || style.rainbow != cachedRainbow)
        rebuildGradient(style, width);

    const double opacity = presenceOpacity(style, frame);
    const double centreY = height / 2.0;
    // The inset is a share of the whole height: 0.2 on 100 pixels leaves 40 each way at position
    // 1, and an overshoot to 1.4 asks for 56.
    const double maxHalf = (1.0 - group.verticalInset) * height / 2.0;
    const double spacing = double(width) / n;
    const double barWidth = std::max(group.widthPt * dpr, 1.0);
    const double radius = barWidth / 2;
    const double minHalf = group.minHalfPt * dpr;
    const auto stiffness = float(group.stiffness);
    const auto damping = float(group.damping);

    CoverageFiller::Paint paint;
    paint.byColumn = gradientTable.data();
    for (int i = 0; i < n; ++i) {
        const float u = group.count >= 2 ? float(i) / float(n - 1) : 0.0f;
        stepSpring(positions[size_t(i)], velocities[size_t(i)], bandLevelAt(frame, u), stiffness, damping);
        // The minimum keeps a bar at rest from shrinking to nothing when minHalfPt is positive.
        const double half = std::max(positions[size_t(i)] * maxHalf, minHalf);
        // Each bar sits in the middle of its own equal cell: 4 bars on 400 pixels are centred at
        // 50, 150, 250 and 350.
        const QRectF bar((i + 0.5) * spacing - barWidth / 2, centreY - half, barWidth, 2 * half);
        filler.fillRoundedRect(target, bar, radius, radius, paint, opacity);
    }
}

} // namespace quilvaron
