#include "foundation/FoundationModel.h"

#include "ClockState.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/RunLoopClock.h"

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
    if (manual)
        c.manualNow = c.realNow();
    else
        c.offset = std::max(c.offset, c.manualNow - (c.realNow() - c.offset));
    c.manual = manual;
    const auto tickers = RunLoopTicker::all(); // starting one changes none of the list
    for (RunLoopTicker* ticker : tickers)
        if (ticker->isRunning())
            ticker->start(ticker->period());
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
    // One tick at a time: a tick may start, stop or destroy tickers.
    for (;;) {
        RunLoopTicker* next = nullptr;
        for (RunLoopTicker* ticker : RunLoopTicker::all())
            if (ticker->isRunning() && ticker->dueTime() <= end && (!next || ticker->dueTime() < next->dueTime()))
                next = ticker;
        if (!next)
            break;
        c.manualNow = std::max(c.manualNow, next->dueTime());
        next->tick();
    }
    c.manualNow = end;
}

NSTimeInterval FoundationModel::now()
{
    return clockState().now();
}

} // namespace quilvaron::foundation
