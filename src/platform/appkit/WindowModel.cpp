/*
 * Passes control requests on to single windows and reads or clears the shared list of recorded
 * frame animations.
 */
#include "appkit/WindowModel.h"

#include "appkit/NSWindow.h"

namespace quilvaron::appkit {

void WindowModel::setOccluded(const std::shared_ptr<NSWindow>& window, bool occluded)
{
    if (window)
        window->setOccludedByModel(occluded);
}

QList<FrameAnimation> WindowModel::frameAnimations()
{
    // Returns a copy, so clearing the record later leaves the caller's list intact.
    return recordedFrameAnimations();
}

void WindowModel::clearFrameAnimations()
{
    recordedFrameAnimations().clear();
}

QWidget* WindowModel::widgetOf(const std::shared_ptr<NSWindow>& window)
{
    return window ? window->widget() : nullptr;
}

bool WindowModel::animatingFrame(const std::shared_ptr<NSWindow>& window)
{
    return window && window->isAnimatingFrame();
}

// Clears the record and the occlusion set by the model, but running animations go on.
void WindowModel::reset()
{
    recordedFrameAnimations().clear();
    for (const auto& window : NSWindow::windows())
        window->setOccludedByModel(false);
}

} // namespace quilvaron::appkit
