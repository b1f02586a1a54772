#include "appkit/WindowModel.h"

#include "appkit/NSWindow.h"

namespace quilvaron::appkit {
namespace {

QList<FrameAnimation>& animations()
{
    static QList<FrameAnimation> list;
    return list;
}

} // namespace

void WindowModel::setOccluded(const std::shared_ptr<NSWindow>& window, bool occluded)
{
    if (window)
        window->setOccludedByModel(occluded);
}

QList<FrameAnimation> WindowModel::frameAnimations()
{
    return animations();
}

void WindowModel::clearFrameAnimations()
{
    animations().clear();
}

QWidget* WindowModel::widgetOf(const std::shared_ptr<NSWindow>& window)
{
    return window ? window->widget() : nullptr;
}

bool WindowModel::animatingFrame(const std::shared_ptr<NSWindow>& window)
{
    return window && window->isAnimatingFrame();
}

void WindowModel::reset()
{
    animations().clear();
    for (const auto& window : NSWindow::windows())
        window->setOccludedByModel(false);
}

void WindowModel::recordFrameAnimation(const std::shared_ptr<NSWindow>& window, const NSRect& from, const NSRect& to,
                                       double duration, const float controlPoints[4])
{
    FrameAnimation a;
    a.window = window;
    a.from = from;
    a.to = to;
    a.duration = duration;
    for (int i = 0; i < 4; ++i)
        a.controlPoints[std::size_t(i)] = controlPoints[i];
    animations().append(a);
}

} // namespace quilvaron::appkit
