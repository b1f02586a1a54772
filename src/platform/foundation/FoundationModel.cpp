/*
 * Drives the shared ClockState and the run loop's sources by hand. Switching between real and
 * manual time rebases the clock and restarts the ticking sources, while advance walks manual time
 * from one due tick to the next. Sources and the clock meet in runTick, which moves a source's due
 * time on so that advance can pick the next one.
 */
#include "foundation/FoundationModel.h"

#include "ClockState.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"

#include <algorithm>

namespace quilvaron::foundation {

void FoundationModel::reset()
{
    NSRunLoop::mainRunLoop()->invalidateAllSources();
    NSNotificationCenter::defaultCenter()->removeAllObservers();
    setManualTime(false);
}

void FoundationModel::setManualTime(bool manual)
{
    ClockState& c = clockState();
    if (manual == c.manual)
        return;
    // Neither switch lets now() run back: with 10 s elapsed, no offset and manual time at 25, the
    // offset becomes 15 and real time resumes at 25.
    if (manual)
        c.manualNow = c.realNow();
    else
        c.offset = std::max(c.offset, c.manualNow - (c.realNow() - c.offset));
    // Set before the restart below, since arming a source reads it to decide whether a QTimer may
    // run.
    c.manual = manual;
    const auto sources = NSRunLoopSource::all(); // restarting one changes none of the list
    for (NSRunLoopSource* source : sources)
        if (source->isTicking())
            source->restartTicks();
}

bool FoundationModel::isManualTime()
{
    return clockState().manual;
}

void FoundationModel::advance(NSTimeInterval seconds)
{
    ClockState& c = clockState();
    if (!c.manual || !(seconds > 0))
        return;
    const NSTimeInterval end = c.manualNow + seconds;
    // One tick at a time: a tick may start, stop or destroy sources.
    for (;;) {
        NSRunLoopSource* next = nullptr;
        // The comparison is strict, so of two sources due at the same time the one made first
        // ticks first.
        for (NSRunLoopSource* source : NSRunLoopSource::all())
            if (source->isTicking() && source->dueTime() <= end && (!next || source->dueTime() < next->dueTime()))
                next = source;
        if (!next)
            break;
        c.manualNow = std::max(c.manualNow, next->dueTime());
        next->runTick();
    }
    c.manualNow = end;
}

NSTimeInterval FoundationModel::now()
{
    return clockState().now();
}

} // namespace quilvaron::foundation
