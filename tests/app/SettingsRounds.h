#pragma once

// What the settings writer child stores in each round: every value tells the
// round it belongs to.
#include "RenderStyle.h"

#include <QString>

namespace quilvaron::test {

inline RenderStyle::Ring ringOfRound(int round)
{
    RenderStyle::Ring ring;
    ring.segments = round;
    ring.baseRadius = round + 0.1;
    ring.reach = round + 0.2;
    ring.lineWidthPt = round + 0.3;
    ring.layerOpacity = round + 0.4;
    ring.fillOpacity = round + 0.5;
    ring.separation = round + 0.6;
    ring.constantOffset = round + 0.7;
    ring.margin = round + 0.8;
    ring.stiffness = round + 0.9;
    ring.damping = round + 0.95;
    return ring;
}

inline QString vizOfRound(int round)
{
    return round % 2 ? QStringLiteral("ring") : QStringLiteral("lines");
}

inline QString gradientOfRound(int round)
{
    return QStringLiteral("round-%1").arg(round);
}

inline bool welcomeOfRound(int round)
{
    return round % 2 == 0;
}

} // namespace quilvaron::test
