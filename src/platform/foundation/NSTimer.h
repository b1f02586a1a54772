#pragma once

#include "foundation/NSRunLoop.h"
#include "foundation/RunLoopClock.h"

namespace quilvaron::foundation {

// A timer that sends its selector to its target (with itself as the sender)
// once or repeatedly while the run loop runs in one of the modes it was added
// for; a tick due in another mode waits for one of them.
// The run loop holds it and it holds its target until it is invalidated (a
// one-shot timer invalidates itself after firing).
class NSTimer : public NSObject, public NSRunLoopSource {
public:
    NSTimer(NSTimeInterval interval, id target, SEL selector, id userInfo, bool repeats);

    // Not yet on a run loop: add it with NSRunLoop::addTimer.
    static std::shared_ptr<NSTimer> timerWithTimeInterval(NSTimeInterval interval, const id& target, SEL selector,
                                                          const id& userInfo, bool repeats);

    void invalidate() override;
    bool isValid() const { return valid_; }
    id userInfo() const { return userInfo_; }

    // Called by NSRunLoop::addTimer.
    void scheduleInMode(const NSRunLoopMode& mode);

private:
    bool onTimeout();

    NSTimeInterval interval_;
    id target_;
    SEL selector_;
    id userInfo_;
    bool repeats_;
    bool valid_ = true;
    QStringList modes_;
    RunLoopTicker ticker_{[this] { return onTimeout(); }};
};

} // namespace quilvaron::foundation
