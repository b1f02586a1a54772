/*
 * Exercises timers on the main run loop under a clock the tests move by hand.
 * FoundationModel::advance() fires whatever falls due inside the call, so counts are exact as soon
 * as it returns. Tests that switch to real time have to wait for the event loop instead, and check
 * lower bounds or final states. Many blocks refer to locals of their test; the fixture's reset
 * then invalidates timers that are still running.
 */
#include "FoundationFixture.h"

#include "Eventually.h"

#include <QStringList>

namespace quilvaron::foundation::test {
namespace {

// Times advanced fall between two beats, so that no tick sits on the edge.
using Timer = FoundationTest;
using ManualTime = FoundationTest;

TEST_F(Timer, ARepeatingTimerFiresOnEveryBeatUntilInvalidatedAndHoldsItsTargetMeanwhile)
{
    auto recorder = std::make_shared<Recorder>();
    std::weak_ptr<Recorder> watch = recorder;
    auto timer = NSTimer::timerWithTimeInterval(0.02, recorder, SEL(&Recorder::fired), nullptr, true);
    FoundationModel::advance(0.05);
    EXPECT_EQ(recorder->calls, 0); // not on a run loop yet
    // Beats count from this call, not from the timer's creation: nothing has fired 0.019 later,
    // and 0.069 later the beats at 0.02, 0.04 and 0.06 make three.
    NSRunLoop::mainRunLoop()->addTimer(timer, NSRunLoopCommonModes);
    // From here the timer is what keeps the recorder alive, so watch shows when the target is let
    // go.
    recorder.reset();
    FoundationModel::advance(0.019);
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(watch.lock()->calls, 0);
    FoundationModel::advance(0.05);
    EXPECT_EQ(watch.lock()->calls, 3);
    EXPECT_EQ(watch.lock()->lastSender, timer);
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(NSRunLoop::mainRunLoop()->holdsSource(timer.get()));
}

TEST_F(Timer, AOneShotTimerFiresOnceAndInvalidatesItself)
{
    int fired = 0;
    auto timer = Action::scheduled(0.01, false, [&](const auto&) { ++fired; });
    EXPECT_TRUE(NSRunLoop::mainRunLoop()->holdsSource(timer.get()));
    FoundationModel::advance(0.5);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(NSRunLoop::mainRunLoop()->holdsSource(timer.get()));
}

TEST_F(Timer, ATimerOfTheDefaultModeWaitsOutMenuTrackingAndThenFiresOnce)
{
    int defaultFired = 0, commonFired = 0;
    auto a = Action::unscheduled(0.01, true, [&](const auto&) { ++defaultFired; });
    auto b = Action::unscheduled(0.01, true, [&](const auto&) { ++commonFired; });
    NSRunLoop::mainRunLoop()->addTimer(a, NSDefaultRunLoopMode);
    NSRunLoop::mainRunLoop()->addTimer(b, NSRunLoopCommonModes);
    {
        // The scope sets the mode and puts the former one back at the closing brace, so the extent
        // of this block is the time the menu is open.
        const NSRunLoop::ModeScope tracking(NSEventTrackingRunLoopMode);
        EXPECT_EQ(NSRunLoop::mainRunLoop()->currentMode(), NSEventTrackingRunLoopMode);
        // Covers the beats from 0.01 to 0.08, which are the 8 calls of the common-mode timer.
        FoundationModel::advance(0.0875);
    }
    EXPECT_EQ(NSRunLoop::mainRunLoop()->currentMode(), NSDefaultRunLoopMode);
    EXPECT_EQ(defaultFired, 0);
    EXPECT_EQ(commonFired, 8);
    // The waiting tick comes a few milliseconds after the menu closed, not once per beat missed.
    FoundationModel::advance(0.006);
    // Time now stands at 0.0935, past the beat at 0.09 as well, and the count is still one.
    EXPECT_EQ(defaultFired, 1);
}

TEST_F(Timer, ATimerSendsItsSelectorWithItselfAndHoldsItsUserInfoUntilInvalidated)
{
    auto recorder = std::make_shared<Recorder>();
    auto info = std::make_shared<NSObject>();
    auto timer = NSTimer::timerWithTimeInterval(0.25, recorder, SEL(&Recorder::fired), info, false);
    NSRunLoop::mainRunLoop()->addTimer(timer, NSDefaultRunLoopMode);
    EXPECT_EQ(timer->userInfo(), info);
    FoundationModel::advance(0.3);
    EXPECT_EQ(recorder->calls, 1);
    EXPECT_EQ(recorder->lastSender, timer);
    EXPECT_FALSE(timer->userInfo()); // let go when it invalidated itself
}

TEST_F(Timer, ATargetMayInvalidateAndReleaseItsOwnTimer)
{
    int fired = 0;
    std::shared_ptr<NSTimer> held;
    // The firing has to keep both timer and target alive until the block returns. invalidate()
    // lets go of the target that owns this block, and held.reset() still uses the block's capture
    // afterwards.
    held = Action::scheduled(0.01, true, [&](const std::shared_ptr<NSTimer>& timer) {
        ++fired;
        timer->invalidate();
        held.reset();
    });
    std::weak_ptr<NSTimer> watch = held;
    FoundationModel::advance(0.1);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(watch.expired());
}

// The timer is still held here, so isValid() shows that the reset really invalidates it instead of
// merely dropping it from the run loop.
TEST_F(Timer, TheResetInvalidatesTimersAndReturnsToRealTime)
{
    auto timer = Action::scheduled(0.01, true, [](const auto&) {});
    FoundationModel::reset();
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(NSRunLoop::mainRunLoop()->sourceCount(), 0u);
    EXPECT_FALSE(FoundationModel::isManualTime());
}

TEST_F(Timer, OnRealTimeATimerFiresByItself)
{
    FoundationModel::setManualTime(false);
    int fired = 0;
    auto timer = Action::scheduled(0.005, true, [&](const auto&) { ++fired; });
    ASSERT_EVENTUALLY(fired >= 3, 10000);
}

TEST_F(Timer, OnRealTimeATargetMayReleaseItsOwnTimerInsideTheTick)
{
    FoundationModel::setManualTime(false);
    int fired = 0;
    // Capturing held inside its own initializer works because it is taken by reference and the
    // block first runs at a later turn of the event loop.
    std::shared_ptr<NSTimer> held = Action::scheduled(0.005, true, [&](const std::shared_ptr<NSTimer>& timer) {
        ++fired;
        timer->invalidate();
        held.reset();
    });
    std::weak_ptr<NSTimer> watch = held;
    ASSERT_EVENTUALLY(watch.expired(), 10000);
    // A later timer still runs: the released one's clock is gone cleanly.
    int later = 0;
    auto next = Action::scheduled(0.005, false, [&](const auto&) { ++later; });
    ASSERT_EVENTUALLY(later == 1, 10000);
    // Checked last, after another timer has had time to run, so a second tick of the released one
    // would show.
    EXPECT_EQ(fired, 1);
}

TEST_F(ManualTime, TicksDueInOneAdvanceRunInTheOrderOfTheirTimesAndSeeTheirOwnTime)
{
    QStringList order;
    QList<double> seen;
    const double start = FoundationModel::now();
    // Builds a block for one timer. The name is copied because the parameter is gone by the time a
    // tick runs; the lists and start are shared by reference.
    auto record = [&](const char* name) {
        return [&, name](const auto&) {
            order << QString::fromLatin1(name);
            seen << FoundationModel::now() - start;
        };
    };
    auto slow = Action::scheduled(0.35, true, record("slow"));
    auto fast = Action::scheduled(0.2, true, record("fast"));
    // Due times decide the order, not the order of adding: fast at 0.2, slow at 0.35, fast at 0.4
    // and 0.6. The next slow beat, at 0.7, is out of reach.
    FoundationModel::advance(0.65);
    EXPECT_EQ(order, (QStringList{"fast", "slow", "fast", "fast"}));
    const QList<double> expected{0.2, 0.35, 0.4, 0.6};
    // Stops the test on a wrong size, since the loop below indexes both lists.
    ASSERT_EQ(seen.size(), expected.size());
    for (qsizetype i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i], expected[i], 1e-9) << i;
    EXPECT_NEAR(FoundationModel::now() - start, 0.65, 1e-9);
}

TEST_F(ManualTime, StandsStillUntilAdvancedAndNeverRunsBackwards)
{
    const double start = FoundationModel::now();
    FoundationModel::advance(0);
    FoundationModel::advance(-1);
    EXPECT_EQ(FoundationModel::now(), start);
    FoundationModel::advance(3600);
    FoundationModel::setManualTime(false);
    // Real time carries on from where manual time stood, so now() does not fall back when the mode
    // changes.
    EXPECT_GE(FoundationModel::now(), start + 3600);
    FoundationModel::advance(1); // nothing on real time
    EXPECT_LT(FoundationModel::now(), start + 3600 + 1);
}

TEST_F(ManualTime, ATimerAddedDuringAnAdvanceFiresInTheSameAdvanceWhenDue)
{
    int inner = 0;
    std::shared_ptr<NSTimer> later;
    auto first = Action::scheduled(0.1, false, [&](const auto&) {
        later = Action::scheduled(0.1, false, [&](const auto&) { ++inner; });
    });
    // The inner timer is added at 0.1 and counts from that tick's own time, so it is due at 0.2.
    // Counted from the end of the advance, it would be due at 0.35 and not fire.
    FoundationModel::advance(0.25);
    EXPECT_EQ(inner, 1);
    EXPECT_FALSE(later->isValid());
}

} // namespace
} // namespace quilvaron::foundation::test
