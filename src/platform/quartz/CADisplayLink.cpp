#include "quartz/CADisplayLink.h"

#include "QuartzCounters.h"

#include <algorithm>

namespace quilvaron::quartz {

CADisplayLink::CADisplayLink(foundation::id target, foundation::SEL selector, double displayRate)
    : target_(std::move(target))
    , selector_(selector)
    , displayRate_(displayRate > 0 ? displayRate : 60.0)
{
}

std::shared_ptr<CADisplayLink> CADisplayLink::displayLinkWithTarget(const foundation::id& target, foundation::SEL selector,
                                                                    double displayRate)
{
    if (counters().failDisplayLinks)
        return nullptr;
    return std::make_shared<CADisplayLink>(target, selector, displayRate);
}

void CADisplayLink::addToRunLoop(const std::shared_ptr<foundation::NSRunLoop>& runLoop, const foundation::NSRunLoopMode& mode)
{
    if (!valid_ || !runLoop)
        return;
    if (!modes_.contains(mode))
        modes_.append(mode);
    runLoop->retainSource(self<CADisplayLink>());
    if (!ticker_.isRunning())
        ticker_.start(duration());
}

void CADisplayLink::invalidate()
{
    if (!valid_)
        return;
    valid_ = false;
    ticker_.stop();
    modes_.clear();
    const auto keep = self<CADisplayLink>();
    target_.reset();
    foundation::NSRunLoop::mainRunLoop()->releaseSource(this);
}

void CADisplayLink::setPreferredFrameRateRange(const CAFrameRateRange& range)
{
    if (range == range_)
        return;
    range_ = range;
    if (ticker_.isRunning())
        ticker_.start(duration());
}

double CADisplayLink::rateInUse() const
{
    const double wanted = range_.preferred > 0 ? range_.preferred : (range_.maximum > 0 ? range_.maximum : displayRate_);
    return std::clamp(wanted, 1.0, 240.0);
}

bool CADisplayLink::tick()
{
    if (valid_ && foundation::NSRunLoop::mainRunLoop()->runsSourcesInModes(modes_)) {
        // Locals: the target may release this link (the sender keeps it to the end).
        const foundation::id target = target_;
        const auto sender = self<CADisplayLink>();
        selector_.performOn(target.get(), sender);
    }
    return true;
}

} // namespace quilvaron::quartz
