/*
 * Drives a DisplayClock against modelled run loop and display link classes, with time that the
 * tests advance by hand. The fixture supplies a view, a target that counts its ticks and a clock
 * whose callback counts failed attempts to get a link. Tests call attach() themselves, since some
 * need a clock with nothing attached. The number of run loop sources shows whether a link was left
 * behind or made twice.
 */
#include "DisplayClock.h"

#include "SurfaceFixture.h"

#include "foundation/FoundationModel.h"

namespace quilvaron::test {
namespace {

using foundation::NSRunLoop;
using quartz::CADisplayLink;

class Ticks : public foundation::NSObject {
public:
    void step(const std::shared_ptr<CADisplayLink>& link)
    {
        ++count;
        // Holds the last link strongly, so a link that has ticked outlives the clock's own
        // reference to it.
        sender = link;
    }
    int count = 0;
    std::shared_ptr<CADisplayLink> sender;
};

class DisplayClockTest : public SurfaceTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the screen and manual time build on it.
        SurfaceTest::SetUp();
        useOneScreen(1280, 800);
        // Tick counts then depend on advance() and not on how fast the machine is.
        foundation::FoundationModel::setManualTime(true);
    }

    void attach(DisplayClock& c) { c.attach(view, ticks, foundation::SEL(&Ticks::step)); }

    static std::size_t runLoopSources() { return NSRunLoop::mainRunLoop()->sourceCount(); }

    std::shared_ptr<appkit::NSView> view = std::make_shared<appkit::NSView>(appkit::NSMakeRect(0, 0, 40, 24));
    std::shared_ptr<Ticks> ticks = std::make_shared<Ticks>();
    int missingLinks = 0;
    // Declared last and so destroyed first: its callback uses missingLinks, which must still
    // exist.
    DisplayClock clock{[this] { ++missingLinks; }};
};

TEST_F(DisplayClockTest, ThePreferredRateIsClampedToFifteenToOneHundredTwenty)
{
    // Covers values beyond both bounds, the bounds themselves, a negative rate and one in between
    // that must pass unchanged.
    const struct {
        int asked;
        int stored;
    } cases[] = {{10, 15}, {500, 120}, {15, 15}, {120, 120}, {-3, 15}, {30, 30}};
    for (const auto& c : cases) {
        clock.setPreferredFps(c.asked);
        EXPECT_EQ(clock.preferredFps(), c.stored) << c.asked;
    }
    EXPECT_EQ(DisplayClock().preferredFps(), 60);
}

TEST_F(DisplayClockTest, ARunningClockTicksItsTargetAtTheRateThroughTheViewsDisplayLinkInCommonModes)
{
    attach(clock);
    clock.setPreferredFps(120);
    clock.start();
    ASSERT_TRUE(clock.isRunning());
    auto link = clock.displayLink();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->preferredFrameRateRange(), quartz::CAFrameRateRangeMake(120, 120, 120));
    EXPECT_EQ(link->runLoopModes(), QStringList{foundation::NSRunLoopCommonModes});
    EXPECT_TRUE(NSRunLoop::mainRunLoop()->holdsSource(link.get()));
    // 0.1 s is 12 periods of 1/120 s. The extra half period puts the end at 12.5 periods, so
    // rounding cannot add or lose a tick.
    foundation::FoundationModel::advance(0.1 + 0.5 / 120);
    EXPECT_EQ(ticks->count, 12);
    EXPECT_EQ(ticks->sender, link);
}

TEST_F(DisplayClockTest, StartingARunningClockMakesNoSecondDisplayLink)
{
    attach(clock);
    clock.start();
    const auto first = clock.displayLink();
    clock.start();
    EXPECT_EQ(clock.displayLink(), first);
    // Comparing the links alone would miss a second one that was added to the run loop and
    // forgotten.
    EXPECT_EQ(runLoopSources(), 1u);
}

TEST_F(DisplayClockTest, StoppingInvalidatesAndReleasesTheLinkAndAStoppedClockStaysStopped)
{
    attach(clock);
    clock.start();
    // Weak, so that the test does not keep the link alive itself. No time passes before stop(), so
    // ticks->sender does not hold it either.
    std::weak_ptr<CADisplayLink> link = clock.displayLink();
    clock.stop();
    EXPECT_FALSE(clock.isRunning());
    EXPECT_TRUE(link.expired());
    EXPECT_EQ(runLoopSources(), 0u);
    const int ticksAfterStop = ticks->count;
    clock.stop();
    EXPECT_FALSE(clock.isRunning());
    // At the default rate of 60 a link still running would tick about 30 times here.
    foundation::FoundationModel::advance(0.5);
    EXPECT_EQ(ticks->count, ticksAfterStop);
}

TEST_F(DisplayClockTest, TheSameRateLeavesARunningClockAloneAndAnotherRestartsItOnce)
{
    attach(clock);
    clock.start();
    // Held strongly, so the old link can still be asked whether it is valid, and a new one cannot
    // reuse its address.
    const auto first = clock.displayLink();
    clock.setPreferredFps(60);
    EXPECT_EQ(clock.displayLink(), first);
    EXPECT_TRUE(first->isValid());

    clock.setPreferredFps(30);
    const auto second = clock.displayLink();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->isValid());
    EXPECT_TRUE(clock.isRunning());
    EXPECT_DOUBLE_EQ(second->rateInUse(), 30.0);
    // One source: the old link has left the run loop.
    EXPECT_EQ(runLoopSources(), 1u);
}

TEST_F(DisplayClockTest, ARateSetWhileStoppedTakesEffectAtTheNextStart)
{
    attach(clock);
    clock.setPreferredFps(24);
    EXPECT_FALSE(clock.isRunning());
    EXPECT_FALSE(clock.displayLink());
    clock.start();
    EXPECT_DOUBLE_EQ(clock.displayLink()->rateInUse(), 24.0);
}

TEST_F(DisplayClockTest, WithoutAViewOrTargetTheClockDoesNotStart)
{
    clock.start();
    EXPECT_FALSE(clock.isRunning());

    attach(clock);
    // Drops the fixture's strong reference; the clock must not keep the view alive or start
    // without it.
    view.reset();
    clock.start();
    EXPECT_FALSE(clock.isRunning());

    DisplayClock detached;
    detached.attach(std::make_shared<appkit::NSView>(), ticks, foundation::SEL(&Ticks::step));
    detached.detach();
    detached.start();
    EXPECT_FALSE(detached.isRunning());
    EXPECT_EQ(runLoopSources(), 0u);
    // A missing view or target is not reported through the callback, which is for a display link
    // that cannot be had.
    EXPECT_EQ(missingLinks, 0);
}

TEST_F(DisplayClockTest, DetachingStopsARunningClock)
{
    attach(clock);
    clock.start();
    clock.detach();
    EXPECT_FALSE(clock.isRunning());
    EXPECT_EQ(runLoopSources(), 0u);
}

TEST_F(DisplayClockTest, WithoutDisplayLinksTheClockStaysStoppedAndSaysSoOnEveryTry)
{
    attach(clock);
    quartz::QuartzModel::setDisplayLinksAvailable(false);
    clock.start();
    EXPECT_FALSE(clock.isRunning());
    EXPECT_EQ(missingLinks, 1);

    // Links are available just long enough to get the clock running, so that the next failure
    // happens in a restart.
    quartz::QuartzModel::setDisplayLinksAvailable(true);
    clock.start();
    ASSERT_TRUE(clock.isRunning());
    quartz::QuartzModel::setDisplayLinksAvailable(false);
    clock.setPreferredFps(90); // the restart finds no link
    EXPECT_FALSE(clock.isRunning());
    EXPECT_EQ(missingLinks, 2);
    // The failed restart must not leave the old link in the run loop.
    EXPECT_EQ(runLoopSources(), 0u);
}

} // namespace
} // namespace quilvaron::test
