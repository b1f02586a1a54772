/*
 * Turns a wished frame rate into the period of a run-loop source: rateInUse() picks the rate,
 * duration() inverts it, and adding the link or changing its range passes the result on. Each tick
 * ends in perform().
 */
#include "quartz/CADisplayLink.h"

#include "QuartzCounters.h"

#include <algorithm>

namespace quilvaron::quartz {

CADisplayLink::CADisplayLink(foundation::id target, foundation::SEL selector, double displayRate)
    : NSRunLoopSource(std::move(target), selector)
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
    if (runLoop)
        schedule(mode, duration());
}

void CADisplayLink::setPreferredFrameRateRange(const CAFrameRateRange& range)
{
    // An equal range must not start a running link's ticks afresh.
    if (range == range_)
        return;
    range_ = range;
    if (isTicking())
        startTicks(duration());
}

double CADisplayLink::rateInUse() const
{
    // Preferred wins over maximum, and maximum over the display's rate: {0, 500, 0} picks 500,
    // clamped to 240. The floor of 1 keeps duration() from dividing by zero.
    const double wanted = range_.preferred > 0 ? range_.preferred : (range_.maximum > 0 ? range_.maximum : displayRate_);
    return std::clamp(wanted, 1.0, 240.0);
}

bool CADisplayLink::tick()
{
    perform();
    return true;
}

} // namespace quilvaron::quartz
