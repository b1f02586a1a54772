#include "foundation/FoundationModel.h"

#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/RunLoopClock.h"

namespace quilvaron::foundation {

void FoundationModel::reset()
{
    NSRunLoop::mainRunLoop()->invalidateAllSources();
    NSNotificationCenter::defaultCenter()->removeAllObservers();
    runLoopClock::setManual(false);
}

void FoundationModel::setManualTime(bool manual)
{
    runLoopClock::setManual(manual);
}

bool FoundationModel::isManualTime()
{
    return runLoopClock::isManual();
}

void FoundationModel::advance(NSTimeInterval seconds)
{
    runLoopClock::advance(seconds);
}

NSTimeInterval FoundationModel::now()
{
    return runLoopClock::now();
}

} // namespace quilvaron::foundation
