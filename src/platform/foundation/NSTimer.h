#pragma once

#include "foundation/NSObject.h"
#include "foundation/NSRunLoop.h"
#include "foundation/RunLoopTicker.h"

#include <QStringList>

#include <functional>

namespace quilvaron::foundation {

// A timer that sends its selector to its target (with itself as the sender)
// once or repeatedly, while the run loop runs in one of the modes it was added
// for. Like a display link it holds its target, and the run loop holds it,
// until it is invalidated (a one-shot timer invalidates itself after firing).
class NSTimer : public NSObject, public NSRunLoopSource {
public:
    using Block = std::function<void(const std::shared_ptr<NSTimer>& timer)>;

    NSTimer(NSTimeInterval interval, id target, SEL selector, id userInfo, bool repeats, Block block);
    ~NSTimer() override;

    // Not yet on a run loop: add it with NSRunLoop::addTimer.
    static std::shared_ptr<NSTimer> timerWithTimeInterval(NSTimeInterval interval, const id& target, SEL selector,
                                                          const id& userInfo, bool repeats);
    static std::shared_ptr<NSTimer> timerWithTimeInterval(NSTimeInterval interval, bool repeats, Block block);
    // Already added to the main run loop in the default mode.
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(NSTimeInterval interval, const id& target,
                                                                   SEL selector, const id& userInfo, bool repeats);
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(NSTimeInterval interval, bool repeats, Block block);

    void fire();
    void invalidate() override;
    bool isValid() const { return valid_; }
    NSTimeInterval timeInterval() const { return interval_; }
    id userInfo() const { return userInfo_; }
    QStringList runLoopModes() const { return modes_; }

    // Called by NSRunLoop::addTimer.
    void scheduleInMode(const NSRunLoopMode& mode);

private:
    bool onTimeout();

    NSTimeInterval interval_;
    id target_;
    SEL selector_;
    id userInfo_;
    bool repeats_;
    Block block_;
    bool valid_ = true;
    QStringList modes_;
    std::unique_ptr<RunLoopTicker> ticker_;
};

} // namespace quilvaron::foundation
