#pragma once

#include "appkit/Foundation.h"
#include "foundation/NSObject.h"
#include "quartz/CAMediaTimingFunction.h"

#include <functional>

namespace quilvaron::appkit {

// The parameters of the animations started through animators (a window's
// animator()) while a group runs: duration (0.25 s unless set) and timing
// function (ease in and out unless set).
class NSAnimationContext : public NSObject {
public:
    using Changes = std::function<void(NSAnimationContext* context)>;

    static void runAnimationGroup(const Changes& changes);
    // The running group, or the context outside any group.
    static std::shared_ptr<NSAnimationContext> currentContext();

    NSTimeInterval duration() const { return duration_; }
    void setDuration(NSTimeInterval duration) { duration_ = duration; }
    std::shared_ptr<quartz::CAMediaTimingFunction> timingFunction() const { return timing_; }
    void setTimingFunction(const std::shared_ptr<quartz::CAMediaTimingFunction>& timing) { timing_ = timing; }

private:
    NSTimeInterval duration_ = 0.25;
    std::shared_ptr<quartz::CAMediaTimingFunction> timing_;
};

} // namespace quilvaron::appkit
