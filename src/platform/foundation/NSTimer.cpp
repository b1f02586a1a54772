/*
 * Fires a selector once or repeatedly as a run loop source. addTimer schedules the timer under a
 * mode, and its ticks then go through perform.
 */
#include "foundation/NSTimer.h"

#include <algorithm>

namespace quilvaron::foundation {

void NSRunLoop::addTimer(const std::shared_ptr<NSTimer>& timer, const NSRunLoopMode& mode)
{
    if (timer)
        timer->scheduleInMode(mode);
}

NSTimer::NSTimer(NSTimeInterval interval, id target, SEL selector, id userInfo, bool repeats)
    : NSRunLoopSource(std::move(target), selector)
    , interval_(std::max(interval, 0.0001))
    , userInfo_(std::move(userInfo))
    , repeats_(repeats)
{
}

std::shared_ptr<NSTimer> NSTimer::timerWithTimeInterval(NSTimeInterval interval, const id& target, SEL selector,
                                                        const id& userInfo, bool repeats)
{
    return std::make_shared<NSTimer>(interval, target, selector, userInfo, repeats);
}

bool NSTimer::tick()
{
    const auto keep = self<NSTimer>(); // the target may release this timer
    if (!perform())
        return false;
    // Reached once the selector was sent, so a one-shot timer held back by the loop's mode stays
    // valid and is asked again.
    if (!repeats_)
        invalidate();
    return true;
}

void NSTimer::invalidate()
{
    if (!isValid())
        return;
    // The user info may refer back to the timer, and dropping it here breaks that cycle.
    userInfo_.reset();
    NSRunLoopSource::invalidate();
}

} // namespace quilvaron::foundation
