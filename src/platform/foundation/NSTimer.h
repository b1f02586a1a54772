#pragma once

#include "foundation/NSRunLoop.h"

namespace quilvaron::foundation {

// A timer that fires once or repeatedly (an NSRunLoopSource); a tick due while
// the run loop runs in another mode waits for one of its own. A one-shot timer
// invalidates itself after firing.
class NSTimer : public NSRunLoopSource {
public:
    NSTimer(NSTimeInterval interval, id target, SEL selector, id userInfo, bool repeats);

    // Not yet on a run loop: add it with NSRunLoop::addTimer.
    static std::shared_ptr<NSTimer> timerWithTimeInterval(NSTimeInterval interval, const id& target, SEL selector,
                                                          const id& userInfo, bool repeats);

    void invalidate() override;
    id userInfo() const { return userInfo_; }

    // Called by NSRunLoop::addTimer.
    void scheduleInMode(const NSRunLoopMode& mode) { schedule(mode, interval_); }

private:
    bool tick() override;

    NSTimeInterval interval_;
    id userInfo_;
    bool repeats_;
};

} // namespace quilvaron::foundation
