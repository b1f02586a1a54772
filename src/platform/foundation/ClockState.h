#pragma once

// The run loop's clock as plain data: the run loop's sources read it, and
// only the control interface (FoundationModel) changes it. Private to this
// layer. GUI thread.

#include "foundation/NSObject.h"

#include <QElapsedTimer>

namespace quilvaron::foundation {

struct ClockState {
    QElapsedTimer real;
    NSTimeInterval offset = 0; // keeps real time from running back behind manual time
    NSTimeInterval manualNow = 0;
    bool manual = false;

    ClockState() { real.start(); }
    NSTimeInterval realNow() const { return double(real.nsecsElapsed()) / 1e9 + offset; }
    NSTimeInterval now() const { return manual ? manualNow : realNow(); }
};

inline ClockState& clockState()
{
    static ClockState state;
    return state;
}

} // namespace quilvaron::foundation
