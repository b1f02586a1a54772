#pragma once

// The control interface of the Foundation stand-in, for tests and development
// runs: a fresh world, and the run loop's clock. On real time (the default)
// timers and display links tick on the wall clock; on manual time the clock
// stands still until advance moves it, and every tick that falls due on the
// way runs inside advance, in the order of the times it was due (posted events
// and dispatched blocks still wait for the event loop). GUI thread.

#include "foundation/NSObject.h"

namespace quilvaron::foundation {

class FoundationModel {
public:
    // No timers or display links, no notification observers, the run loop in
    // its default mode, real time.
    static void reset();

    // Switching restarts every running timer and display link a period from now.
    static void setManualTime(bool manual);
    static bool isManualTime();
    // Moves manual time on by seconds; does nothing on real time.
    static void advance(NSTimeInterval seconds);
    // The run loop's time in seconds (monotonic, also across switches).
    static NSTimeInterval now();
};

} // namespace quilvaron::foundation
