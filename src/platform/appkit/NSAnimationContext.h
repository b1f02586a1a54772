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

    // Runs changes in a new group; completionHandler runs on the GUI thread
    // once every animation the group started has ended (soon, when none was).
    static void runAnimationGroup(const Changes& changes, std::function<void()> completionHandler = {});
    static void beginGrouping();
    static void endGrouping();
    // The innermost group, or the context outside any group.
    static std::shared_ptr<NSAnimationContext> currentContext();

    NSTimeInterval duration() const { return duration_; }
    void setDuration(NSTimeInterval duration) { duration_ = duration; }
    std::shared_ptr<quartz::CAMediaTimingFunction> timingFunction() const { return timing_; }
    void setTimingFunction(const std::shared_ptr<quartz::CAMediaTimingFunction>& timing) { timing_ = timing; }
    void setCompletionHandler(std::function<void()> handler);

    // Stand-in plumbing: an animation starts in this context; call the result when it ends.
    std::function<void()> animationStarted();

private:
    struct Group;
    void close();

    NSTimeInterval duration_ = 0.25;
    std::shared_ptr<quartz::CAMediaTimingFunction> timing_;
    std::shared_ptr<Group> group_;
};

} // namespace quilvaron::appkit
