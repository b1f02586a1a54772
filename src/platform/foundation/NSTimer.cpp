#include "foundation/NSTimer.h"

#include <algorithm>

namespace quilvaron::foundation {

void NSRunLoop::addTimer(const std::shared_ptr<NSTimer>& timer, const NSRunLoopMode& mode)
{
    if (!timer || !timer->isValid())
        return;
    retainSource(timer);
    timer->scheduleInMode(mode);
}

NSTimer::NSTimer(NSTimeInterval interval, id target, SEL selector, id userInfo, bool repeats)
    : interval_(std::max(interval, 0.0001))
    , target_(std::move(target))
    , selector_(selector)
    , userInfo_(std::move(userInfo))
    , repeats_(repeats)
{
}

std::shared_ptr<NSTimer> NSTimer::timerWithTimeInterval(NSTimeInterval interval, const id& target, SEL selector,
                                                        const id& userInfo, bool repeats)
{
    return std::make_shared<NSTimer>(interval, target, selector, userInfo, repeats);
}

void NSTimer::scheduleInMode(const NSRunLoopMode& mode)
{
    if (!modes_.contains(mode))
        modes_.append(mode);
    if (!ticker_.isRunning())
        ticker_.start(interval_);
}

bool NSTimer::onTimeout()
{
    if (!NSRunLoop::mainRunLoop()->runsSourcesInModes(modes_))
        return false;
    const auto keep = self<NSTimer>(); // the target may release this timer
    const id target = target_;         // ... and invalidate it
    selector_.performOn(target.get(), keep);
    if (!repeats_)
        invalidate();
    return true;
}

void NSTimer::invalidate()
{
    if (!valid_)
        return;
    valid_ = false;
    ticker_.stop();
    const auto keep = self<NSTimer>();
    target_.reset();
    userInfo_.reset();
    NSRunLoop::mainRunLoop()->releaseSource(this);
}

} // namespace quilvaron::foundation
