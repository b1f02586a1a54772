#pragma once

// The frame animations that windows ran, as NSWindow records them: read and
// cleared only by the control interface (WindowModel). GUI thread.

#include "appkit/NSGeometry.h"

#include <QList>

#include <array>
#include <memory>

namespace quilvaron::appkit {

class NSWindow;

struct FrameAnimation {
    std::weak_ptr<NSWindow> window;
    NSRect from;
    NSRect to;
    double duration = 0;                 // seconds
    std::array<float, 4> controlPoints{}; // the timing function's two control points
};

inline QList<FrameAnimation>& recordedFrameAnimations()
{
    static QList<FrameAnimation> list;
    return list;
}

} // namespace quilvaron::appkit
