#pragma once

#include "foundation/FoundationModel.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSTimer.h"

#include <gtest/gtest.h>

#include <functional>

namespace quilvaron::foundation::test {

// Every test starts from a fresh world on manual time.
class FoundationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FoundationModel::reset();
        FoundationModel::setManualTime(true);
    }
    void TearDown() override { FoundationModel::reset(); }
};

// Records what it is sent.
class Recorder : public NSObject {
public:
    void act(const id& sender)
    {
        ++calls;
        lastSender = sender;
    }
    void noted(const std::shared_ptr<NSNotification>& notification)
    {
        ++calls;
        lastObject = notification->object();
    }
    void fired(const std::shared_ptr<NSTimer>& timer)
    {
        ++calls;
        lastSender = timer;
    }

    int calls = 0;
    id lastSender;
    id lastObject;
};

// A timer target that runs a function at every firing.
class Action : public NSObject {
public:
    using Run = std::function<void(const std::shared_ptr<NSTimer>& timer)>;
    explicit Action(Run run) : run_(std::move(run)) {}
    void fired(const std::shared_ptr<NSTimer>& timer) { run_(timer); }

    // A timer that runs the function, on the main run loop in the default mode or not yet on one.
    static std::shared_ptr<NSTimer> scheduled(NSTimeInterval interval, bool repeats, Run run)
    {
        auto timer = unscheduled(interval, repeats, std::move(run));
        NSRunLoop::mainRunLoop()->addTimer(timer, NSDefaultRunLoopMode);
        return timer;
    }
    static std::shared_ptr<NSTimer> unscheduled(NSTimeInterval interval, bool repeats, Run run)
    {
        return NSTimer::timerWithTimeInterval(interval, std::make_shared<Action>(std::move(run)), SEL(&Action::fired),
                                              nullptr, repeats);
    }

private:
    Run run_;
};

} // namespace quilvaron::foundation::test
