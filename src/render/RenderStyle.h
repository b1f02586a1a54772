#pragma once

#include <QColor>
#include <QMetaType>

#include <cstdint>

namespace quilvaron {

// How one surface draws a frame: the bar layout in points, the colours, the
// shadow, the opacity at rest and one parameter group per look. A plain value;
// the looks only read it, and the controller rebuilds it whole on any change.
// The groups are also the units the settings store saves and the tuning panel
// edits, which is why each is a meta type.
struct RenderStyle {
    struct Ridge {
        std::int32_t rows = 64;
        std::int32_t rowStride = 1;
        bool antialias = true;
        std::int32_t columnStride = 1;
        double columnOpacity = 0.35;
        std::int32_t subdivision = 2;
        double depth = 4.0;
        double spread = 0.92;
        double amplitude = 0.93;
        double baseline = 0.88;
        double horizon = 0.3;
        double skew = 0.1;
        double fadeExponent = 1.5;
        double lineWidthPt = 0.58;

        friend bool operator==(const Ridge&, const Ridge&) = default;
    };

    struct Strands {
        std::int32_t count = 64;
        std::int32_t points = 200;
        double radius = 0.12;
        double thicknessPt = 0.8;
        double fill = 3.55;
        double tiltDegrees = 60.4;
        double twists = 1.38;
        double opacity = 1.0;
        double audioGain = 0.87;
        double spinRate = 1.16;

        friend bool operator==(const Strands&, const Strands&) = default;
    };

    struct Lines {
        std::int32_t count = 48;
        double widthPt = 0.6;
        double verticalInset = 0.1;
        double heightResponse = 0.25;
        double floorLevel = 0.08;
        double gamma = 1.5;
        double attack = 0.85;
        double release = 0.3;

        friend bool operator==(const Lines&, const Lines&) = default;
    };

    struct Mirror {
        std::int32_t count = 48;
        double widthPt = 0.6;
        double verticalInset = 0.12;
        double minHalfPt = 0.0;
        double stiffness = 0.16;
        double damping = 0.88;

        friend bool operator==(const Mirror&, const Mirror&) = default;
    };

    struct Ring {
        std::int32_t segments = 180;
        double baseRadius = 0.74;
        double reach = 0.15;
        double lineWidthPt = 0.8;
        double layerOpacity = 0.9;
        double fillOpacity = 0.55;
        double separation = 0.22;
        double constantOffset = 0.035;
        double margin = 0.14;
        double stiffness = 0.18;
        double damping = 0.88;

        friend bool operator==(const Ring&, const Ring&) = default;
    };

    struct Bloom {
        bool enabled = false;
        double threshold = 0.14;
        double knee = 0.25;
        double intensity = 2.4;
        double radius = 3.0;
        double dispersion = 0.035;
        double radialBlur = 0.1;
        double rayLength = 0.45;
        double rayDecay = 0.93;

        friend bool operator==(const Bloom&, const Bloom&) = default;
    };

    std::int32_t barCount = 28;
    double barWidthPt = 2.0;
    double barGapPt = 1.0;
    double padLeftPt = 4.0;
    double padRightPt = 4.0;
    double padTopPt = 3.0;
    double padBottomPt = 3.5;
    double peakRadiusPt = 1.0;
    double peakGapPt = 1.5;
    double minBarHeightPt = 2.0;
    // Invalid until a colour preset is applied.
    QColor topColor;
    QColor bottomColor;
    QColor peakColor;
    bool rainbow = false;
    bool dropShadow = true;
    QColor shadowColor;
    // 0.35 as a float, widened (0.3499999940395355).
    double idleOpacity = double(0.35f);
    Ridge ridge;
    Strands strands;
    Lines lines;
    Mirror mirror;
    Ring ring;
    Bloom bloom;
};

} // namespace quilvaron

Q_DECLARE_METATYPE(quilvaron::RenderStyle::Ridge)
Q_DECLARE_METATYPE(quilvaron::RenderStyle::Strands)
Q_DECLARE_METATYPE(quilvaron::RenderStyle::Lines)
Q_DECLARE_METATYPE(quilvaron::RenderStyle::Mirror)
Q_DECLARE_METATYPE(quilvaron::RenderStyle::Ring)
Q_DECLARE_METATYPE(quilvaron::RenderStyle::Bloom)
