#pragma once

#include "RenderStyle.h"

#include <QColor>
#include <QString>

namespace quilvaron {

// The tuned parameters of every look, and the bloom of the look drawn.
struct LookTuning {
    RenderStyle::Strands strands;
    RenderStyle::Ridge ridge;
    RenderStyle::Lines lines;
    RenderStyle::Mirror mirror;
    RenderStyle::Ring ring;
    RenderStyle::Bloom bloom;

    friend bool operator==(const LookTuning&, const LookTuning&) = default;
};

// Where a surface draws: the menu-bar item, compact when the setting or the
// item asks, or the notch panel, which spreads its bars over the width it has.
struct SurfaceShape {
    bool isPanel = false;
    bool compact = false;
    double availableWidthPt = 0.0;
    bool expanded = false;
};

// How a surface draws: the tuning, its bars (28, or 14 when compact; the
// panel's always 28, laid out over its width), the gradient preset's colours
// on the system's text colour, the idle opacity, and no drop shadow in the
// panel.
RenderStyle surfaceStyle(const LookTuning& tuning, const SurfaceShape& shape, const QString& gradientId,
                         const QColor& text);

} // namespace quilvaron
