#pragma once

// Control and inspection of windows: occlusion, the frame animations that ran,
// and the widget that shows a window. GUI thread.

#include "appkit/WindowState.h"

class QWidget;

namespace quilvaron::appkit {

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
};

} // namespace quilvaron::appkit
