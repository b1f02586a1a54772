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

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(NSTimeInterval interval, const id& target,
                                                                 SEL selector, const id& userInfo, bool repeats)
{
    auto timer = timerWithTimeInterval(interval, target, selector, userInfo, repeats);
    NSRunLoop::mainRunLoop()->addTimer(timer, NSDefaultRunLoopMode);
    return timer;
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
    fire();
    if (!repeats_)
        invalidate();
    return true;
}

void NSTimer::fire()
{
    if (!valid_)
        return;
    const id target = target_; // the target may invalidate this timer
    selector_.performOn(target.get(), self<NSTimer>());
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
