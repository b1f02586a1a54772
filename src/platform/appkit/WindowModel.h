#pragma once

// Control and inspection of windows: occlusion, the frame animations that ran,
// and the widget that shows a window. GUI thread.

#include "appkit/NSGeometry.h"

#include <QList>

#include <array>
#include <memory>

class QWidget;

namespace quilvaron::appkit {

class NSWindow;

struct FrameAnimation {
    std::weak_ptr<NSWindow> window;
    NSRect from;
    NSRect to;
    double duration = 0;                 // seconds
    std::array<float, 4> controlPoints{}; // the timing function's two control points
};

class WindowModel {
public:
    // Occluded windows report no NSWindowOcclusionStateVisible (and post the
    // change) even while they are ordered in.
    static void setOccluded(const std::shared_ptr<NSWindow>& window, bool occluded);

    static QList<FrameAnimation> frameAnimations();
    static void clearFrameAnimations();

    static QWidget* widgetOf(const std::shared_ptr<NSWindow>& window);
    // Whether an animation of the window's frame is under way.
    static bool animatingFrame(const std::shared_ptr<NSWindow>& window);

    static void reset();

    // Stand-in plumbing.
    static void recordFrameAnimation(const std::shared_ptr<NSWindow>& window, const NSRect& from, const NSRect& to,
                                     double duration, const float controlPoints[4]);
};

} // namespace quilvaron::appkit
