/*
 * Drives display links by the manual clock and counts the calls their targets get. A link is made
 * for a target and a selector, given a rate, and ticks only once it is on the main run loop, until
 * invalidate(). The expected counts are the whole periods that fit into the time advanced since
 * the link was added or restarted. Unlike a timer, a link does not make up for a tick that falls
 * in a mode it was not added for.
 */
#include "foundation/FoundationModel.h"
#include "foundation/NSRunLoop.h"
#include "quartz/CADisplayLink.h"
#include "quartz/QuartzModel.h"

#include "Eventually.h"

#include <gtest/gtest.h>

using namespace quilvaron;
using namespace quilvaron::quartz;
using foundation::FoundationModel;
using foundation::NSRunLoop;

namespace {

class Clock : public foundation::NSObject {
public:
    void step(const std::shared_ptr<CADisplayLink>& link)
    {
        ++ticks;
        sender = link;
    }
    int ticks = 0;
    // After a tick the clock owns the link while the link owns its target, a cycle that lasts
    // until the link is invalidated.
    std::shared_ptr<CADisplayLink> sender;
};

// Stops and lets go of its link at the first tick.
class SelfStopping : public foundation::NSObject {
public:
    void step(const std::shared_ptr<CADisplayLink>& link)
    {
        ++ticks;
        // invalidate() makes the link drop its target, and the next line may drop the last outside
        // owner of the link. The caller therefore has to hold the link until step() returns.
        link->invalidate();
        held.reset();
    }
    int ticks = 0;
    std::shared_ptr<CADisplayLink> held;
};

// The links run on manual time unless a test says otherwise; times advanced
// fall between two beats, so that no tick sits on the edge.
class DisplayLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FoundationModel::reset();
        QuartzModel::reset();
        // Has to follow the reset, which returns the model to real time.
        FoundationModel::setManualTime(true);
    }
    void TearDown() override
    {
        FoundationModel::reset();
        QuartzModel::reset();
    }

    std::shared_ptr<CADisplayLink> running(const std::shared_ptr<Clock>& clock, float fps,
                                           const foundation::NSRunLoopMode& mode = foundation::NSRunLoopCommonModes)
    {
        auto link = CADisplayLink::displayLinkWithTarget(clock, foundation::SEL(&Clock::step));
        // Minimum, maximum and preferred rate are all the same, which leaves one possible rate. It
        // is set before the link joins the run loop, so the first period already has the right
        // length.
        link->setPreferredFrameRateRange(CAFrameRateRangeMake(fps, fps, fps));
        link->addToRunLoop(NSRunLoop::mainRunLoop(), mode);
        return link;
    }
};

} // namespace

TEST_F(DisplayLinkTest, TicksAtThePreferredRate)
{
    auto slow = std::make_shared<Clock>();
    auto fast = std::make_shared<Clock>();
    auto slowLink = running(slow, 20);
    auto fastLink = running(fast, 100);
    // The periods are 0.05 and 0.01, so both links tick last at 0.50, as their 10th and 50th tick.
    FoundationModel::advance(0.505);
    EXPECT_EQ(slow->ticks, 10);
    EXPECT_EQ(fast->ticks, 50);
    EXPECT_EQ(fast->sender, fastLink);
    EXPECT_DOUBLE_EQ(fastLink->rateInUse(), 100.0);
    EXPECT_DOUBLE_EQ(slowLink->duration(), 0.05);
}

TEST_F(DisplayLinkTest, WithoutAPreferredRateItTicksAtTheDisplaysRate)
{
    auto clock = std::make_shared<Clock>();
    // The last argument is the display's own rate, used because no preferred range is set. The
    // 31st tick would come at about 1.033, after the advance ends.
    auto link = CADisplayLink::displayLinkWithTarget(clock, foundation::SEL(&Clock::step), 30.0);
    link->addToRunLoop(NSRunLoop::mainRunLoop(), foundation::NSRunLoopCommonModes);
    FoundationModel::advance(1.01);
    EXPECT_EQ(clock->ticks, 30);
}

TEST_F(DisplayLinkTest, TicksOnlyOnceAddedToARunLoopAndNeverAfterInvalidate)
{
    auto clock = std::make_shared<Clock>();
    auto link = CADisplayLink::displayLinkWithTarget(clock, foundation::SEL(&Clock::step));
    FoundationModel::advance(0.1);
    EXPECT_EQ(clock->ticks, 0);
    link->addToRunLoop(NSRunLoop::mainRunLoop(), foundation::NSRunLoopCommonModes);
    EXPECT_TRUE(NSRunLoop::mainRunLoop()->holdsSource(link.get()));
    // The 0.1 spent off the run loop is not made up for: 0.11 at 60 per second is 6.6 periods, so
    // 6 ticks.
    FoundationModel::advance(0.11); // 60 per second
    EXPECT_EQ(clock->ticks, 6);
    link->invalidate();
    EXPECT_FALSE(NSRunLoop::mainRunLoop()->holdsSource(link.get()));
    FoundationModel::advance(0.1);
    EXPECT_EQ(clock->ticks, 6);
}

TEST_F(DisplayLinkTest, HoldsItsTargetUntilInvalidated)
{
    auto clock = std::make_shared<Clock>();
    std::weak_ptr<Clock> watch = clock;
    auto link = running(clock, 60);
    // Leaves the link as the only owner. No tick has run, so the clock does not own the link in
    // return.
    clock.reset();
    EXPECT_FALSE(watch.expired());
    link->invalidate();
    EXPECT_TRUE(watch.expired());
}

TEST_F(DisplayLinkTest, ALinkOfTheDefaultModeDropsItsTicksWhileTheRunLoopTracksAMenu)
{
    auto defaultOnly = std::make_shared<Clock>();
    auto common = std::make_shared<Clock>();
    auto a = running(defaultOnly, 50, foundation::NSDefaultRunLoopMode);
    auto b = running(common, 50, foundation::NSRunLoopCommonModes);
    {
        NSRunLoop::ModeScope tracking(foundation::NSEventTrackingRunLoopMode);
        // At 50 per second this covers the beats from 0.02 to 0.10, 5 ticks for the common-mode
        // link. The next advance ends at 0.21 and adds the beats from 0.12 to 0.20 for both.
        FoundationModel::advance(0.11);
    }
    EXPECT_EQ(defaultOnly->ticks, 0);
    EXPECT_EQ(common->ticks, 5);
    FoundationModel::advance(0.1); // the dropped ticks do not come late
    EXPECT_EQ(defaultOnly->ticks, 5);
    EXPECT_EQ(common->ticks, 10);
}

TEST_F(DisplayLinkTest, ATargetMayInvalidateAndReleaseTheLinkInItsTick)
{
    auto clock = std::make_shared<SelfStopping>();
    auto link = CADisplayLink::displayLinkWithTarget(clock, foundation::SEL(&SelfStopping::step));
    // Target and link now own each other, and only the tick breaks the cycle. The local reference
    // is dropped below so that watch can expire.
    clock->held = link;
    link->addToRunLoop(NSRunLoop::mainRunLoop(), foundation::NSRunLoopCommonModes);
    std::weak_ptr<CADisplayLink> watch = link;
    link.reset();
    FoundationModel::advance(0.1);
    EXPECT_EQ(clock->ticks, 1);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(NSRunLoop::mainRunLoop()->sourceCount(), 0u);
}

TEST_F(DisplayLinkTest, WithoutDisplayLinksNoneIsMade)
{
    QuartzModel::setDisplayLinksAvailable(false);
    auto clock = std::make_shared<Clock>();
    // The factory returns null here, so a caller has to test the link before using it.
    EXPECT_FALSE(CADisplayLink::displayLinkWithTarget(clock, foundation::SEL(&Clock::step)));
}

TEST_F(DisplayLinkTest, ARateChangeTakesEffectAtOnceWhileRunning)
{
    auto clock = std::make_shared<Clock>();
    auto link = running(clock, 15);
    FoundationModel::advance(0.05); // before the first tick at 15 per second
    link->setPreferredFrameRateRange(CAFrameRateRangeMake(120, 120, 120));
    EXPECT_DOUBLE_EQ(link->rateInUse(), 120.0);
    // The period restarts at the change: 0.104 at 120 per second is 12.48 periods, so 12 ticks.
    // Had the old wait run on, the first tick would come about 0.0167 after the change and only 11
    // would fit.
    FoundationModel::advance(0.104);
    EXPECT_EQ(clock->ticks, 12);
}

TEST_F(DisplayLinkTest, SwitchingToManualTimeRestartsARunningLinkAPeriodFromNow)
{
    FoundationModel::setManualTime(false);
    auto clock = std::make_shared<Clock>();
    auto link = running(clock, 50);
    FoundationModel::setManualTime(true);
    const int before = clock->ticks;
    // The period is 0.02 and starts at the switch, so 0.019 falls just short and 0.021 just past
    // the first tick.
    FoundationModel::advance(0.019);
    EXPECT_EQ(clock->ticks, before);
    FoundationModel::advance(0.002);
    EXPECT_EQ(clock->ticks, before + 1);
}

TEST_F(DisplayLinkTest, OnRealTimeALinkTicksByItself)
{
    FoundationModel::setManualTime(false);
    auto clock = std::make_shared<Clock>();
    auto link = running(clock, 120);
    // Real ticks come with the event loop at times the test does not control, so it waits for at
    // least three and not for an exact count.
    ASSERT_EVENTUALLY(clock->ticks >= 3, 10000);
    EXPECT_EQ(clock->sender, link);
}
