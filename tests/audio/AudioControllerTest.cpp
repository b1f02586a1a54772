// The capture permission as the audio controller keeps it, over a capture
// source on the modelled hardware.
#include "AudioController.h"
#include "CaptureFixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace quilvaron;
using namespace quilvaron::coreaudio;
using quilvaron::test::CaptureTest;
using quilvaron::test::LogCapture;

namespace {

// Gives each test an output device before it creates its controller. Tests then drive the
// permission through noteSilenceRun() and evaluate() instead of waiting for the timer, and read
// the emitted changes back with states().
class ControllerTest : public CaptureTest {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        addOutput(QStringLiteral("SpeakersUID"), QStringLiteral("Speakers"));
    }

    // What the evaluation timer does on each of its ticks.
    static void evaluate(AudioController& controller)
    {
        // The slot is called by name, so the result has to be checked: invokeMethod() returns
        // false when no such method can be invoked. The direct connection runs it before
        // returning, so the caller can check the state on its next line. A failure leaves only
        // this helper, not the test that called it.
        ASSERT_TRUE(QMetaObject::invokeMethod(&controller, "evaluatePermission", Qt::DirectConnection));
    }

    // Turns the recorded permissionChanged signals into their PermissionState numbers, in the
    // order of emission: 1 is probing, 2 granted, 3 likely denied and 4 unsupported.
    static QList<int> states(const QSignalSpy& spy)
    {
        QList<int> values;
        for (const QList<QVariant>& arguments : spy)
            values << arguments.front().toInt();
        return values;
    }
};

TEST_F(ControllerTest, AStartedCaptureIsProbingAndEvaluatedEverySecond)
{
    AudioController controller;
    EXPECT_EQ(controller.permissionState(), PermissionState::Unknown);
    EXPECT_NE(controller.source(), nullptr);
    QSignalSpy changed(&controller, &AudioController::permissionChanged);

    EXPECT_TRUE(controller.start());
    EXPECT_EQ(controller.permissionState(), PermissionState::Probing);
    EXPECT_TRUE(controller.isEvaluating());
    EXPECT_EQ(states(changed), QList<int>{1});
    EXPECT_TRUE(controller.source()->isRunning());
}

TEST_F(ControllerTest, OnlyAWindowWithSignalTurnsProbingIntoGranted)
{
    AudioController controller;
    ASSERT_TRUE(controller.start());
    QSignalSpy changed(&controller, &AudioController::permissionChanged);

    // A silence run above zero is no signal, so any number of ticks leaves the state and the timer
    // as they are.
    controller.noteSilenceRun(5);
    for (int tick = 0; tick < 3; ++tick)
        evaluate(controller);
    EXPECT_EQ(controller.permissionState(), PermissionState::Probing);
    EXPECT_TRUE(controller.isEvaluating());

    controller.noteSilenceRun(0);
    EXPECT_EQ(controller.permissionState(), PermissionState::Probing) << "judged only at the next tick";
    evaluate(controller);
    EXPECT_EQ(controller.permissionState(), PermissionState::Granted);
    EXPECT_FALSE(controller.isEvaluating());
    // One more evaluation after the grant must not emit again; the list below therefore holds a
    // single 2.
    evaluate(controller);
    EXPECT_EQ(states(changed), QList<int>{2});
}

TEST_F(ControllerTest, TheEvaluationTimerJudgesWithinASecond)
{
    AudioController controller;
    ASSERT_TRUE(controller.start());
    QSignalSpy changed(&controller, &AudioController::permissionChanged);
    controller.noteSilenceRun(0);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(changed.wait(3000));
    // The timer has been running since start(), a little longer than this clock, so the first tick
    // can come slightly less than a second after clock.start(). The bound of 900 ms leaves room
    // for that.
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(states(changed), QList<int>{2});
}

TEST_F(ControllerTest, EveryStartWaitsForNewSignal)
{
    AudioController controller;
    // Noted before start(), which has to forget it; otherwise the first evaluation would grant at
    // once.
    controller.noteSilenceRun(0);
    ASSERT_TRUE(controller.start());
    evaluate(controller);
    EXPECT_EQ(controller.permissionState(), PermissionState::Probing) << "signal before the start does not count";

    controller.noteSilenceRun(0);
    evaluate(controller);
    ASSERT_EQ(controller.permissionState(), PermissionState::Granted);

    controller.stop();
    // The second start has to drop both the granted state and the signal that led to it, so the
    // next evaluation finds nothing and stays at probing.
    ASSERT_TRUE(controller.start());
    EXPECT_EQ(controller.permissionState(), PermissionState::Probing);
    evaluate(controller);
    EXPECT_EQ(controller.permissionState(), PermissionState::Probing);
    controller.noteSilenceRun(0);
    evaluate(controller);
    EXPECT_EQ(controller.permissionState(), PermissionState::Granted);
}

TEST_F(ControllerTest, AStartWithoutATapIsLikelyDeniedAndNotEvaluated)
{
    // Has to be set before start(), since the tap is created there.
    model().setTapAccess(TapAccess::Refused);
    LogCapture log;
    AudioController controller;
    QSignalSpy changed(&controller, &AudioController::permissionChanged);
    EXPECT_FALSE(controller.start());
    EXPECT_EQ(controller.permissionState(), PermissionState::LikelyDenied);
    EXPECT_FALSE(controller.isEvaluating());
    // A single 3: the failed start never passes through probing on its way to the denial.
    EXPECT_EQ(states(changed), QList<int>{3});
}

TEST_F(ControllerTest, StopEndsTheEvaluationAndCaptureButKeepsTheState)
{
    AudioController controller;
    ASSERT_TRUE(controller.start());
    controller.stop();
    EXPECT_FALSE(controller.isEvaluating());
    EXPECT_FALSE(controller.source()->isRunning());
    // The state tells what was last known about the permission, not whether capture runs, so
    // stopping does not reset it.
    EXPECT_EQ(controller.permissionState(), PermissionState::Probing);
    EXPECT_TRUE(model().taps().isEmpty());
}

TEST_F(ControllerTest, DestroyingTheControllerEndsCapture)
{
    {
        AudioController controller;
        ASSERT_TRUE(controller.start());
        // Without an aggregate device at this point, the empty lists after the scope would prove
        // nothing about the destructor.
        ASSERT_FALSE(model().aggregateDevices().isEmpty());
    }
    EXPECT_TRUE(model().taps().isEmpty());
    EXPECT_TRUE(model().aggregateDevices().isEmpty());
}

TEST_F(ControllerTest, TheSourcesFormatIsPassedOn)
{
    AudioController controller;
    // The format is emitted during start(), so the spy has to be attached before it.
    QSignalSpy format(&controller, &AudioController::formatChanged);
    ASSERT_TRUE(controller.start());
    ASSERT_EQ(format.count(), 1);
    EXPECT_EQ(format.front().at(0).toDouble(), 48000.0);
    EXPECT_EQ(format.front().at(1).toUInt(), 1u);
}

TEST_F(ControllerTest, OnlyDenialAndUnsupportedAreAdoptedFromTheSource)
{
    AudioController controller;
    ASSERT_TRUE(controller.start());
    QSignalSpy changed(&controller, &AudioController::permissionChanged);
    AudioSource* source = controller.source();

    // Unknown, probing and granted, and 5, which is past the last state. A source therefore cannot
    // grant the permission by its own report; only the evaluation does that.
    for (const int ignored : {0, 1, 2, 5})
        emit source->permissionStateChanged(ignored);
    EXPECT_EQ(controller.permissionState(), PermissionState::Probing);
    emit source->permissionStateChanged(4);
    EXPECT_EQ(controller.permissionState(), PermissionState::Unsupported);
    emit source->permissionStateChanged(3);
    // The repeated report changes nothing and emits nothing, so the list below is 4, 3 and not 4,
    // 3, 3.
    emit source->permissionStateChanged(3);
    EXPECT_EQ(controller.permissionState(), PermissionState::LikelyDenied);
    EXPECT_EQ(states(changed), (QList<int>{4, 3}));
    EXPECT_TRUE(controller.isEvaluating()) << "adoption leaves the timer alone";
}

TEST_F(ControllerTest, TwoRetriesRestartCaptureAndLaterOnesOnlyAskForARestart)
{
    AudioController controller;
    ASSERT_TRUE(controller.start());
    LogCapture log;
    QSignalSpy format(&controller, &AudioController::formatChanged);
    // Starts with the tap of the first start. The loop adds each identifier not seen before, so
    // the final size is one plus the number of restarts that made a new tap.
    QStringList tapUids{model().taps().front().uid};

    for (int retry = 0; retry < 3; ++retry) {
        controller.retryAfterGrant();
        EXPECT_EQ(controller.permissionState(), PermissionState::Probing);
        EXPECT_TRUE(controller.isEvaluating());
        // Holds after each retry: a restart replaces the tap and does not leave the old one next
        // to the new one.
        ASSERT_EQ(model().taps().size(), 1);
        if (!tapUids.contains(model().taps().front().uid))
            tapUids << model().taps().front().uid;
    }
    EXPECT_EQ(controller.retryCount(), 3);
    EXPECT_EQ(tapUids.size(), 3) << "two restarts, each with a new tap";
    // The spy was attached after the first start, so it counts only the restarts of the first two
    // retries. The third retry emits no format.
    EXPECT_EQ(format.count(), 2);
    EXPECT_EQ(log.texts(QtInfoMsg),
              (QStringList{"quilvaron: re-probing after a possible grant (rebuilding the aggregate)",
                           "quilvaron: still silent; recreating the tap",
                           "quilvaron: still silent after recreating the tap; a restart is needed"}));
}

TEST_F(ControllerTest, ARetryWhoseRestartFailsIsLikelyDenied)
{
    AudioController controller;
    ASSERT_TRUE(controller.start());
    QSignalSpy changed(&controller, &AudioController::permissionChanged);
    // Access is withdrawn only after a successful start, so that the failure comes from the
    // restart inside the retry.
    model().setTapAccess(TapAccess::Refused);
    LogCapture log;

    controller.retryAfterGrant();
    EXPECT_EQ(controller.permissionState(), PermissionState::LikelyDenied);
    EXPECT_FALSE(controller.isEvaluating());
    EXPECT_EQ(states(changed), QList<int>{3});
    // A retry counts even when its restart fails, so the next one continues with the second stage.
    EXPECT_EQ(controller.retryCount(), 1);

    // The next retry that can restart returns to probing.
    model().grantTapAccess();
    controller.retryAfterGrant();
    EXPECT_EQ(controller.permissionState(), PermissionState::Probing);
    EXPECT_TRUE(controller.isEvaluating());
}

TEST_F(ControllerTest, SignalSeenBeforeARetryGrantsAtTheNextTick)
{
    AudioController controller;
    ASSERT_TRUE(controller.start());
    controller.noteSilenceRun(0);
    evaluate(controller);
    ASSERT_EQ(controller.permissionState(), PermissionState::Granted);

    LogCapture log;
    controller.retryAfterGrant();
    EXPECT_EQ(controller.permissionState(), PermissionState::Probing);
    // No new signal is noted between the retry and this tick. Unlike stop() followed by start(), a
    // retry keeps the signal seen before it, so this evaluation grants again.
    evaluate(controller);
    EXPECT_EQ(controller.permissionState(), PermissionState::Granted);
}

} // namespace
