// The capture source following the hardware: its listeners, the debounced
// rebuild check, the rebuild itself and switching the source.
#include "CaptureFixture.h"
#include "Eventually.h"
#include "CoreAudioTapSource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace quilvaron;
using namespace quilvaron::coreaudio;
using quilvaron::test::CaptureTest;
using quilvaron::test::LogCapture;

namespace {

// The log line goes on with the old and new rate, as in " (48000 -> 44110 Hz)", so tests can match
// it with or without the rates.
const QString kRebuildPrefix = QStringLiteral("quilvaron: output device changed, rebuilding aggregate");

// Changes the modelled hardware under a capture source and follows the result in two stages: the
// queued listener blocks run first, then a timer starts the check that may rebuild. Tests look at
// the state between the stages through hardwareChangePending.
class HardwareChangeTest : public CaptureTest {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        // Becomes the default output, at 48000 Hz, which is the old rate in the rebuild lines
        // below.
        speakers = addOutput(QStringLiteral("SpeakersUID"), QStringLiteral("Speakers"));
    }

    // Runs the listener blocks queued so far, and nothing else: no timer can
    // fire meanwhile.
    static void deliverListeners() { QCoreApplication::sendPostedEvents(); }

    // Delivers the listeners and then waits until the debounced check has run.
    static void settle(CoreAudioTapSource& source)
    {
        // Has to come first: until the listeners have run nothing is pending, and the wait below
        // would succeed before the check was even scheduled.
        deliverListeners();
        ASSERT_EVENTUALLY(!source.hardwareChangePending(), 3000);
    }

    static QStringList rebuildLines(const LogCapture& log)
    {
        return log.texts(QtInfoMsg).filter(kRebuildPrefix);
    }

    // Uses EXPECT because it returns a value. On an empty list value(0) gives a default entry,
    // where front() would be undefined behaviour.
    AudioObjectID onlyAggregateId()
    {
        const QList<AggregateInfo> aggregates = model().aggregateDevices();
        EXPECT_EQ(aggregates.size(), 1);
        return aggregates.value(0).id;
    }

    AudioObjectID speakers = kUnknownObject;
};

TEST_F(HardwareChangeTest, ListenersExistExactlyWhileRunning)
{
    CoreAudioTapSource source;
    EXPECT_EQ(model().propertyListenerCount(), 0);
    ASSERT_TRUE(source.start());
    // Processes, default output, devices, the output's rate, the aggregate's
    // life and the tap's format.
    EXPECT_EQ(model().propertyListenerCount(), 6);
    source.stop();
    EXPECT_EQ(model().propertyListenerCount(), 0);

    // Without a default output device there is no rate to listen to; a
    // listener that cannot be added is neither recorded nor removed.
    model().removeDevice(speakers);
    model().failNext(HardwareOperation::AddPropertyListener, 1);
    ASSERT_TRUE(source.start());
    // Of the six listeners the output's rate has no device to attach to, and one of the other five
    // is made to fail, which leaves four.
    EXPECT_EQ(model().propertyListenerCount(), 4);
    source.stop();
    EXPECT_EQ(model().propertyListenerCount(), 0);
}

TEST_F(HardwareChangeTest, TenChangesAHundredMillisecondsApartGiveOneRebuildCheckAfterTheLast)
{
    CoreAudioTapSource source;
    ASSERT_TRUE(source.start());
    LogCapture log;
    QSignalSpy format(&source, &AudioSource::formatChanged);

    // Each new device becomes the default output at a rate of its own, so
    // every check that ran would rebuild. The event loop does not run between
    // the changes, so the check can only come from the last one.
    for (int i = 1; i <= 10; ++i) {
        // 100 ms is shorter than the debounce delay, so each change arrives while the check of the
        // one before is still pending.
        if (i > 1)
            QTest::qSleep(100);
        DeviceSpec spec;
        spec.uid = QStringLiteral("Plugged%1").arg(i);
        spec.name = spec.uid;
        spec.outputChannels = 2;
        // Rates 44101 to 44110, all different, so the log line also tells which change led to the
        // rebuild.
        spec.nominalRate = 44100 + i;
        spec.defaultOutput = true;
        ASSERT_NE(model().addDevice(spec), kUnknownObject);
        deliverListeners();
        ASSERT_TRUE(source.hardwareChangePending());
    }
    // Started after the last change was delivered, so it can read slightly less than the delay
    // itself. The limit of 225 below leaves room for that as well as for the timer's 5 %, which
    // alone would give 237.5.
    QElapsedTimer sinceLast;
    sinceLast.start();
    // A timer still running from the first change would be at least 900 ms old here and would fire
    // at once, far below the limit.
    ASSERT_TRUE(format.wait(3000));
    // 250 ms after the last change; a coarse timer may fire up to 5 % early.
    EXPECT_GE(sinceLast.elapsed(), 225);

    settle(source);
    // The old rate is still 48000, which shows that none of the nine changes in between was
    // rebuilt for.
    EXPECT_EQ(rebuildLines(log), QStringList{kRebuildPrefix + QStringLiteral(" (48000 -> 44110 Hz)")});
    EXPECT_EQ(format.count(), 1);
    EXPECT_EQ(source.sampleRate(), 44110.0);
    EXPECT_EQ(source.formatEpoch(), 2u);
    EXPECT_TRUE(source.isRunning());
}

// The capture's own rate is what a new rate is compared with.
TEST_F(HardwareChangeTest, ARateChangeBelowOneHertzIsNoChange)
{
    struct Case {
        double newRate;
        bool rebuilds;
        const char* line;
    };
    // The limit itself counts as a change: 0.99 Hz is ignored and 1.0 Hz rebuilds, upwards and
    // downwards alike.
    const Case cases[] = {
        {48000.5, false, nullptr},
        {48000.99, false, nullptr},
        {48001.0, true, " (48000 -> 48001 Hz)"},
        {47999.0, true, " (48000 -> 47999 Hz)"},
        {96000.0, true, " (48000 -> 96000 Hz)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newRate);
        // The model outlives each case, so the rate left by the last one is put back before the
        // new source starts and can notice.
        model().setNominalSampleRate(speakers, 48000);
        CoreAudioTapSource source;
        ASSERT_TRUE(source.start());
        LogCapture log;
        ASSERT_TRUE(model().setNominalSampleRate(speakers, c.newRate));
        deliverListeners();
        // Even half a hertz schedules a check. The rates are compared when the check runs, not
        // when the listener does.
        EXPECT_TRUE(source.hardwareChangePending());
        settle(source);
        if (c.rebuilds) {
            EXPECT_EQ(rebuildLines(log), QStringList{kRebuildPrefix + QLatin1String(c.line)});
            EXPECT_EQ(source.formatEpoch(), 2u);
            EXPECT_EQ(source.sampleRate(), c.newRate);
        } else {
            EXPECT_TRUE(rebuildLines(log).isEmpty());
            EXPECT_EQ(source.formatEpoch(), 1u);
            // The source keeps reporting the rate it was built with, not the 48000.5 or 48000.99
            // that the device has now.
            EXPECT_EQ(source.sampleRate(), 48000.0);
        }
    }
}

TEST_F(HardwareChangeTest, WithoutADefaultOutputDeviceEveryChangeRebuilds)
{
    model().removeDevice(speakers);
    CoreAudioTapSource source;
    ASSERT_TRUE(source.start());
    LogCapture log;
    for (int i = 0; i < 2; ++i) {
        // A microphone changes the device list without giving the system an output. Settling in
        // each round keeps the debounce from joining the two changes into one check.
        addMicrophone(QStringLiteral("Mic%1").arg(i), 48000, Signal::silence(), false);
        settle(source);
    }
    // Both lines start from 48000: the missing device reads as 0 Hz, but the first rebuild did not
    // make that the capture's rate.
    EXPECT_EQ(rebuildLines(log), QStringList(2, kRebuildPrefix + QStringLiteral(" (48000 -> 0 Hz)")));
    EXPECT_EQ(source.formatEpoch(), 3u);
    EXPECT_TRUE(source.isRunning());
}

TEST_F(HardwareChangeTest, ADyingAggregateIsCheckedButTheSameOutputIsNotRebuilt)
{
    CoreAudioTapSource source;
    ASSERT_TRUE(source.start());
    LogCapture log;
    // Only the aggregate dies. The default output and its rate stay the same, so the check finds
    // no reason to rebuild.
    ASSERT_TRUE(model().setDeviceAlive(onlyAggregateId(), false));
    deliverListeners();
    EXPECT_TRUE(source.hardwareChangePending());
    settle(source);
    EXPECT_TRUE(rebuildLines(log).isEmpty());
    EXPECT_EQ(source.formatEpoch(), 1u);
}

TEST_F(HardwareChangeTest, ARebuildKeepsTheTapAndRemakesOnlyTheAggregate)
{
    // Added without being the default, so that making it the default later is a real change of
    // output.
    addOutput(QStringLiteral("HeadphonesUID"), QStringLiteral("Headphones"), false);
    CoreAudioTapSource source;
    ASSERT_TRUE(source.setSourceDeviceUid(QStringLiteral("HeadphonesUID")));
    ASSERT_TRUE(source.start());
    const QString status = source.statusText();
    const AudioObjectID tap = model().taps().front().id;
    const AudioObjectID aggregate = onlyAggregateId();

    ASSERT_TRUE(model().setDefaultOutputDevice(model().deviceForUID(QStringLiteral("HeadphonesUID"))));
    settle(source);

    ASSERT_EQ(model().taps().size(), 1);
    EXPECT_EQ(model().taps().front().id, tap);
    // The tap still follows the chosen source device. The new default output replaces only what
    // the aggregate is built on.
    EXPECT_EQ(model().taps().front().description.deviceUID(), "HeadphonesUID");
    const AudioObjectID rebuilt = onlyAggregateId();
    EXPECT_NE(rebuilt, aggregate);
    EXPECT_TRUE(model().isDeviceRunning(rebuilt));
    EXPECT_EQ(source.statusText(), status) << "a rebuild keeps the status of the start";
    // Still six, so the listeners on the old output and the old aggregate were replaced, not added
    // to.
    EXPECT_EQ(model().propertyListenerCount(), 6);
}

TEST_F(HardwareChangeTest, ARebuildWhoseAttemptsBothFailEndsTheRunningStateQuietly)
{
    CoreAudioTapSource source;
    ASSERT_TRUE(source.start());
    QSignalSpy format(&source, &AudioSource::formatChanged);
    QSignalSpy permission(&source, &AudioSource::permissionStateChanged);
    LogCapture log;
    // A rebuild tries twice to create the aggregate, so two failures are needed; after a single
    // one the second attempt could succeed.
    model().failNext(HardwareOperation::CreateAggregateDevice, 2);
    addOutput(QStringLiteral("HeadphonesUID"), QStringLiteral("Headphones"), true);
    settle(source);

    EXPECT_FALSE(source.isRunning());
    EXPECT_EQ(source.statusText(), "lost the audio device and could not rebuild");
    EXPECT_EQ(rebuildLines(log).size(), 1);
    EXPECT_EQ(log.texts(QtWarningMsg).filter("AudioHardwareCreateAggregateDevice failed").size(), 2);
    EXPECT_EQ(format.count(), 0);
    EXPECT_EQ(permission.count(), 0);
    EXPECT_EQ(source.permissionState(), PermissionState::Probing);
    EXPECT_EQ(model().propertyListenerCount(), 0);
    EXPECT_EQ(model().taps().size(), 1) << "the tap is kept until stop";
    EXPECT_TRUE(model().aggregateDevices().isEmpty());

    // Further changes find no listener; stop clears what is left and a new
    // start works again.
    model().setNominalSampleRate(speakers, 44100);
    deliverListeners();
    EXPECT_FALSE(source.hardwareChangePending());
    source.stop();
    EXPECT_TRUE(model().taps().isEmpty());
    // Both prepared failures were used up by the rebuild, so this start meets a working model.
    ASSERT_TRUE(source.start());
    EXPECT_EQ(source.statusText(), "tap-only aggregate");
}

TEST_F(HardwareChangeTest, TheProcessListStartsOnlyTheMeterRefresh)
{
    CoreAudioTapSource source;
    ASSERT_TRUE(source.start());
    addPlayer(777, Signal::silence(), QStringLiteral("org.example.player"));
    deliverListeners();
    EXPECT_TRUE(source.meterRefreshPending());
    EXPECT_FALSE(source.hardwareChangePending());

    // Stopped, nothing listens any more.
    source.stop();
    // Stopping also drops the refresh that was pending a moment ago, not just the listener that
    // scheduled it.
    EXPECT_FALSE(source.meterRefreshPending());
    addPlayer(778, Signal::silence(), QStringLiteral("org.example.player"));
    model().setNominalSampleRate(speakers, 44100);
    deliverListeners();
    EXPECT_FALSE(source.meterRefreshPending());
    EXPECT_FALSE(source.hardwareChangePending());
}

TEST_F(HardwareChangeTest, SwitchingToADeviceThatIsNotConnectedCapturesTheSystemMix)
{
    CoreAudioTapSource source;
    ASSERT_TRUE(source.start());
    QSignalSpy changed(&source, &AudioSource::sourceChanged);
    LogCapture log;

    // Succeeds although the device is absent: the wish is stored, and the tap falls back to the
    // global mix.
    EXPECT_TRUE(source.setSourceDeviceUid(QStringLiteral("GoneUID")));
    EXPECT_TRUE(source.isRunning());
    EXPECT_EQ(source.sourceDeviceUid(), "GoneUID");
    EXPECT_EQ(source.statusText(),
              QStringLiteral("tap-only aggregate \u2014 device GoneUID is not connected, using the system mix"));
    EXPECT_EQ(model().taps().front().description.kind(), CATapDescription::Kind::StereoGlobalExcluding);
    ASSERT_EQ(changed.count(), 1);
    // The signal carries the device that was asked for, not the mix that is captured in its place.
    EXPECT_EQ(changed.front().front().toString(), "GoneUID");
    EXPECT_TRUE(log.texts(QtWarningMsg).isEmpty());
}

} // namespace
