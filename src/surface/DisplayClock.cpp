/*
 * Runs a display link that ticks a target at a chosen rate. attach only stores weak references and
 * the selector; start turns them into a link on the main run loop, and stop invalidates it.
 */
#include "DisplayClock.h"

#include "foundation/NSRunLoop.h"
#include "appkit/NSView.h"
#include "quartz/CADisplayLink.h"

#include <algorithm>

namespace quilvaron {

DisplayClock::DisplayClock(std::function<void()> noDisplayLink) : noDisplayLink_(std::move(noDisplayLink))
{
}

DisplayClock::~DisplayClock()
{
    stop();
}

void DisplayClock::attach(const std::shared_ptr<appkit::NSView>& view, const foundation::id& target, foundation::SEL selector)
{
    view_ = view;
    target_ = target;
    selector_ = selector;
}

void DisplayClock::detach()
{
    stop();
    view_.reset();
    target_.reset();
    selector_ = foundation::SEL();
}

void DisplayClock::setPreferredFps(int fps)
{
    const int clamped = std::clamp(fps, MinimumFps, MaximumFps);
    if (clamped == fps_)
        return;
    fps_ = clamped;
    if (running_) {
        // The rate is applied only when start makes a link, so a running one is replaced.
        stop();
        start();
    }
}

void DisplayClock::start()
{
    if (running_)
        return;
    const auto view = view_.lock();
    const auto target = target_.lock();
    // Both locks are held as shared pointers until start returns, so neither object can vanish
    // while the link is made.
    if (!view || !target)
        return;
    link_ = view->displayLinkWithTarget(target, selector_);
    if (!link_) {
        if (noDisplayLink_)
            noDisplayLink_();
        // running_ stays false, so a later start tries again.
        return;
    }
    const float rate = float(fps_);
    link_->setPreferredFrameRateRange(quartz::CAFrameRateRangeMake(rate, rate, rate));
    // Common modes: ticks keep coming while a menu is open or the mouse is tracked.
    link_->addToRunLoop(foundation::NSRunLoop::mainRunLoop(), foundation::NSRunLoopCommonModes);
    running_ = true;
}

void DisplayClock::stop()
{
    if (link_) {
        link_->invalidate();
        link_.reset();
    }
    running_ = false;
}

} // namespace quilvaron
