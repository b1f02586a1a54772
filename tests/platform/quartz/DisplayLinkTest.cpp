#include "foundation/NSRunLoop.h"
#include "quartz/CADisplayLink.h"
#include "quartz/QuartzModel.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace quilvaron;
using namespace quilvaron::quartz;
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
    std::shared_ptr<CADisplayLink> sender;
};

// Stops and lets go of its link at the first tick.
class SelfStopping : public foundation::NSObject {
public:
    void step(const std::shared_ptr<CADisplayLink>& link)
    {
        ++ticks;
        link->invalidate();
        held.reset();
    }
    int ticks = 0;
    std::shared_ptr<CADisplayLink> held;
};

class DisplayLinkTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        NSRunLoop::mainRunLoop()->invalidateAllSources();
        QuartzModel::reset();
    }

    std::shared_ptr<CADisplayLink> running(const std::shared_ptr<Clock>& clock, float fps,
                                           const foundation::NSRunLoopMode& mode = foundation::NSRunLoopCommonModes)
    {
        auto link = CADisplayLink::displayLinkWithTarget(clock, foundation::SEL(&Clock::step));
        link->setPreferredFrameRateRange(CAFrameRateRangeMake(fps, fps, fps));
        link->addToRunLoop(NSRunLoop::mainRunLoop(), mode);
        return link;
    }
};

} // namespace

TEST_F(DisplayLinkTest, TicksAtAboutThePreferredRate)
{
    auto slow = std::make_shared<Clock>();
    auto fast = std::make_shared<Clock>();
    auto slowLink = running(slow, 20);
    auto fastLink = running(fast, 100);
    QTest::qWait(500);
    // About 10 and 50 ticks; generous bounds for a loaded machine.
    EXPECT_GE(slow->ticks, 5);
    EXPECT_LE(slow->ticks, 13);
    EXPECT_GE(fast->ticks, 25);
    EXPECT_LE(fast->ticks, 60);
    EXPECT_GT(fast->ticks, 2 * slow->ticks);
    EXPECT_EQ(fast->sender, fastLink);
    EXPECT_DOUBLE_EQ(fastLink->rateInUse(), 100.0);
}

TEST_F(DisplayLinkTest, TicksOnlyOnceAddedToARunLoopAndNeverAfterInvalidate)
{
    auto clock = std::make_shared<Clock>();
    auto link = CADisplayLink::displayLinkWithTarget(clock, foundation::SEL(&Clock::step));
    QTest::qWait(60);
    EXPECT_EQ(clock->ticks, 0);
    link->addToRunLoop(NSRunLoop::mainRunLoop(), foundation::NSRunLoopCommonModes);
    EXPECT_TRUE(NSRunLoop::mainRunLoop()->holdsSource(link.get()));
    QTest::qWait(100);
    EXPECT_GT(clock->ticks, 0);
    link->invalidate();
    EXPECT_FALSE(NSRunLoop::mainRunLoop()->holdsSource(link.get()));
    const int ticks = clock->ticks;
    QTest::qWait(60);
    EXPECT_EQ(clock->ticks, ticks);
}

TEST_F(DisplayLinkTest, HoldsItsTargetUntilInvalidated)
{
    auto clock = std::make_shared<Clock>();
    std::weak_ptr<Clock> watch = clock;
    auto link = running(clock, 60);
    clock.reset();
    EXPECT_FALSE(watch.expired());
    link->invalidate();
    EXPECT_TRUE(watch.expired());
}

TEST_F(DisplayLinkTest, ALinkOfTheDefaultModeWaitsWhileTheRunLoopTracksAMenu)
{
    auto defaultOnly = std::make_shared<Clock>();
    auto common = std::make_shared<Clock>();
    auto a = running(defaultOnly, 60, foundation::NSDefaultRunLoopMode);
    auto b = running(common, 60, foundation::NSRunLoopCommonModes);
    {
        NSRunLoop::ModeScope tracking(foundation::NSEventTrackingRunLoopMode);
        QTest::qWait(120);
    }
    EXPECT_EQ(defaultOnly->ticks, 0);
    EXPECT_GT(common->ticks, 0);
    QTest::qWait(120);
    EXPECT_GT(defaultOnly->ticks, 0);
}

TEST_F(DisplayLinkTest, APausedLinkDoesNotTick)
{
    auto clock = std::make_shared<Clock>();
    auto link = running(clock, 60);
    link->setPaused(true);
    QTest::qWait(80);
    EXPECT_EQ(clock->ticks, 0);
    link->setPaused(false);
    QTest::qWait(80);
    EXPECT_GT(clock->ticks, 0);
}

TEST_F(DisplayLinkTest, ATargetMayInvalidateAndReleaseTheLinkInItsTick)
{
    auto clock = std::make_shared<SelfStopping>();
    auto link = CADisplayLink::displayLinkWithTarget(clock, foundation::SEL(&SelfStopping::step));
    clock->held = link;
    link->addToRunLoop(NSRunLoop::mainRunLoop(), foundation::NSRunLoopCommonModes);
    std::weak_ptr<CADisplayLink> watch = link;
    link.reset();
    QTest::qWait(100);
    EXPECT_EQ(clock->ticks, 1);
    EXPECT_TRUE(watch.expired());
}

TEST_F(DisplayLinkTest, WithoutDisplayLinksNoneIsMade)
{
    QuartzModel::setDisplayLinksAvailable(false);
    auto clock = std::make_shared<Clock>();
    EXPECT_FALSE(CADisplayLink::displayLinkWithTarget(clock, foundation::SEL(&Clock::step)));
}

TEST_F(DisplayLinkTest, ARateChangeTakesEffectWhileRunning)
{
    auto clock = std::make_shared<Clock>();
    auto link = running(clock, 15);
    EXPECT_DOUBLE_EQ(link->duration(), 1.0 / 15);
    link->setPreferredFrameRateRange(CAFrameRateRangeMake(120, 120, 120));
    EXPECT_DOUBLE_EQ(link->rateInUse(), 120.0);
    QTest::qWait(200);
    EXPECT_GT(clock->ticks, 10);
}
