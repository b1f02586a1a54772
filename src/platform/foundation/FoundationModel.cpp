#include "foundation/FoundationModel.h"

#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/RunLoopClock.h"

#include <QElapsedTimer>

#include <algorithm>

namespace quilvaron::foundation {
namespace {

struct Clock {
    QElapsedTimer real;
    NSTimeInterval offset = 0; // keeps real time from running back behind manual time
    NSTimeInterval manualNow = 0;
    bool manual = false;

    Clock() { real.start(); }
    NSTimeInterval realNow() const { return double(real.nsecsElapsed()) / 1e9 + offset; }
};

Clock& clock()
{
    static Clock c;
    return c;
}

} // namespace

void FoundationModel::reset()
{
    NSRunLoop::mainRunLoop()->invalidateAllSources();
    NSNotificationCenter::defaultCenter()->removeAllObservers();
    setManualTime(false);
}

void FoundationModel::setManualTime(bool manual)
{
    Clock& c = clock();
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
    return clock().manual;
}

void FoundationModel::advance(NSTimeInterval seconds)
{
    Clock& c = clock();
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
    const Clock& c = clock();
    return c.manual ? c.manualNow : c.realNow();
}

} // namespace quilvaron::foundation
