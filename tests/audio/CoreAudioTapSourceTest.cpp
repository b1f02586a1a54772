// The process-tap capture source against the modelled audio hardware: what
// start builds and what stop and failures leave behind.
#include "CaptureFixture.h"
#include "Eventually.h"
#include "CoreAudioTapSource.h"
#include "SampleRing.h"

#include "coreaudio/AudioBufferListStorage.h"
#include "coreaudio/AudioHardware.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <vector>

using namespace quilvaron;
using namespace quilvaron::coreaudio;
using quilvaron::test::CaptureTest;
using quilvaron::test::LogCapture;

namespace {

// The expected status texts. They name the attempt that succeeded, which need not match what the
// aggregate contains.
const QString kTapOnly = QStringLiteral("tap-only aggregate");
const QString kOutputClient = QStringLiteral("aggregate includes the output device (output client)");

// Starts each test with one default output and no players. Most tests compare what the source
// reports with what the modelled hardware then holds.
class TapSourceTest : public CaptureTest {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        speakers = addOutput(QStringLiteral("SpeakersUID"), QStringLiteral("Speakers"));
    }

    // Everything a source can leave behind in the hardware.
    void expectNothingLeft()
    {
        EXPECT_TRUE(model().taps().isEmpty());
        EXPECT_TRUE(model().aggregateDevices().isEmpty());
    }

    AggregateInfo onlyAggregate()
    {
        const QList<AggregateInfo> aggregates = model().aggregateDevices();
        EXPECT_EQ(aggregates.size(), 1);
        // value(0) yields an empty AggregateInfo when there is none, so a failed expectation does
        // not turn into a crash.
        return aggregates.value(0);
    }

    // Kept so that tests can change the rate of the default output or remove it.
    AudioObjectID speakers = kUnknownObject;
};

TEST_F(TapSourceTest, AFreshSourceReportsNothingYet)
{
    CoreAudioTapSource source;
    EXPECT_FALSE(source.isRunning());
    EXPECT_EQ(source.sampleRate(), 0.0);
    EXPECT_EQ(source.formatEpoch(), 0u);
    EXPECT_EQ(source.permissionState(), PermissionState::Unknown);
    EXPECT_EQ(source.callbackCount(), 0u);
    EXPECT_EQ(source.overrunCount(), 0u);
    EXPECT_TRUE(source.statusText().isEmpty());
    EXPECT_TRUE(source.sourceDeviceUid().isEmpty());
    EXPECT_FALSE(source.inputEnabled());
    EXPECT_EQ(source.inputBacklogFrames(), 0u);
    // The ring exists before the first start, so a consumer can be wired to it in advance.
    EXPECT_NE(source.ring(), nullptr);
    expectNothingLeft();
}

TEST_F(TapSourceTest, StartCapturesTheSystemMixThroughAPrivateTapOnlyAggregate)
{
    CoreAudioTapSource source;
    // Both spies precede start, which emits before it returns.
    QSignalSpy permission(&source, &AudioSource::permissionStateChanged);
    QSignalSpy format(&source, &AudioSource::formatChanged);
    ASSERT_TRUE(source.start());

    ASSERT_EQ(model().taps().size(), 1);
    const TapInfo tap = model().taps().front();
    // The name begins with the word by which a later start recognises taps left over from earlier
    // runs.
    EXPECT_EQ(tap.description.name(), "quilvaron System Audio");
    EXPECT_EQ(tap.description.kind(), CATapDescription::Kind::StereoGlobalExcluding);
    EXPECT_TRUE(tap.description.processes().isEmpty());
    EXPECT_TRUE(tap.description.isPrivate());
    EXPECT_EQ(tap.description.muteBehavior(), TapMuteBehavior::Unmuted);
    EXPECT_FALSE(tap.description.UUID().isNull());

    const AggregateInfo aggregate = onlyAggregate();
    EXPECT_EQ(aggregate.name, "quilvaron Analyzer");
    EXPECT_TRUE(aggregate.isPrivate);
    EXPECT_TRUE(aggregate.uid.startsWith("com.veltragonics.quilvaron.agg."));
    // What follows the prefix must parse as a UUID and be in upper case.
    const QString uuid = aggregate.uid.mid(QStringLiteral("com.veltragonics.quilvaron.agg.").size());
    EXPECT_FALSE(QUuid::fromString(uuid).isNull());
    EXPECT_EQ(uuid, uuid.toUpper());
    EXPECT_EQ(aggregate.tapUIDs, QStringList{tap.uid});
    // Tap-only means just this: the tap is listed and no real device is.
    EXPECT_TRUE(aggregate.subDeviceUIDs.isEmpty());
    EXPECT_EQ(aggregate.description.value(kAggregateDeviceIsStackedKey).toInt(), 0);
    const QVariantList taps = aggregate.description.value(kAggregateDeviceTapListKey).toList();
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps.front().toMap().value(kSubTapDriftCompensationKey).toInt(), 0);

    EXPECT_EQ(model().ioProcCount(aggregate.id), 1);
    EXPECT_TRUE(model().isDeviceRunning(aggregate.id));
    UInt32 bufferFrames = 0;
    const AudioObjectPropertyAddress frameSize{kPropertyBufferFrameSize, kScopeGlobal, kElementMain};
    // Holds the capacity of the buffer on the way in, as the property call requires.
    UInt32 size = sizeof bufferFrames;
    ASSERT_EQ(AudioObjectGetPropertyData(aggregate.id, &frameSize, &size, &bufferFrames), kNoError);
    EXPECT_EQ(bufferFrames, 512u);

    EXPECT_TRUE(source.isRunning());
    // A first start waits for a callback, so the count is above zero by the time it returns.
    EXPECT_GT(source.callbackCount(), 0u);
    EXPECT_EQ(source.statusText(), kTapOnly);
    EXPECT_EQ(source.sampleRate(), 48000.0);
    EXPECT_EQ(source.formatEpoch(), 1u);
    EXPECT_EQ(source.permissionState(), PermissionState::Probing);
    ASSERT_EQ(permission.count(), 1);
    // The signal carries the state as a number, and 1 is Probing.
    EXPECT_EQ(permission.front().front().toInt(), 1);
    ASSERT_EQ(format.count(), 1);
    EXPECT_EQ(format.front().at(0).toDouble(), 48000.0);
    EXPECT_EQ(format.front().at(1).toUInt(), 1u);
}

TEST_F(TapSourceTest, StartingARunningSourceChangesNothing)
{
    CoreAudioTapSource source;
    ASSERT_TRUE(source.start());
    const QList<TapInfo> taps = model().taps();
    const QList<AggregateInfo> aggregates = model().aggregateDevices();
    QSignalSpy permission(&source, &AudioSource::permissionStateChanged);
    QSignalSpy format(&source, &AudioSource::formatChanged);

    EXPECT_TRUE(source.start());
    // Ids are compared because a rebuild would create new objects, even if their number stayed the
    // same.
    EXPECT_EQ(model().taps().front().id, taps.front().id);
    EXPECT_EQ(model().aggregateDevices().front().id, aggregates.front().id);
    EXPECT_EQ(permission.count(), 0);
    EXPECT_EQ(format.count(), 0);
    EXPECT_EQ(source.formatEpoch(), 1u);
}

TEST_F(TapSourceTest, TheSampleRateIsTheAggregatesOrElseTheOutputDevicesOrElse48k)
{
    model().setNominalSampleRate(speakers, 44100);
    {
        // The scope ends the first source before the property reads are made to fail for the
        // second.
        CoreAudioTapSource source;
        ASSERT_TRUE(source.start());
        EXPECT_EQ(source.sampleRate(), 44100.0);
    }
    {
        // kUnknownObject makes the reads fail for every object. The speakers are still set to
        // 44100 Hz, so 48000 can only be the built-in default.
        model().failPropertyReads(kUnknownObject, kPropertyNominalSampleRate);
        CoreAudioTapSource source;
        ASSERT_TRUE(source.start());
        EXPECT_EQ(source.sampleRate(), 48000.0);
    }
}

TEST_F(TapSourceTest, StartSweepsAwayTheTapsOfEarlierRunsOnly)
{
    const AudioObjectID earlier = addForeignTap(QStringLiteral("quilvaron System Audio"));
    // Differs in case and in the rest of the name, and is still swept: the match is on the
    // beginning and ignores case.
    const AudioObjectID meter = addForeignTap(QStringLiteral("QUILVARON Meter 7"));
    const AudioObjectID foreign = addForeignTap(QStringLiteral("Recorder tap"));
    const AudioObjectID notAtStart = addForeignTap(QStringLiteral("my quilvaron tap"));
    const AudioObjectID unreadable = addForeignTap(QStringLiteral("quilvaron unreadable"));
    // Without a readable description the tap cannot be recognised, so it has to be left alone in
    // spite of its name.
    model().failPropertyReads(unreadable, kPropertyTapDescription);

    LogCapture log;
    CoreAudioTapSource source;
    ASSERT_TRUE(source.start());

    QList<AudioObjectID> remaining;
    for (const TapInfo& tap : model().taps())
        remaining << tap.id;
    // Five were there, two are swept and the source adds its own: 5 - 2 + 1 = 4.
    EXPECT_EQ(remaining.size(), 4);
    EXPECT_FALSE(remaining.contains(earlier));
    EXPECT_FALSE(remaining.contains(meter));
    EXPECT_TRUE(remaining.contains(foreign));
    EXPECT_TRUE(remaining.contains(notAtStart));
    EXPECT_TRUE(remaining.contains(unreadable));
    EXPECT_EQ(log.count(QtInfoMsg, "quilvaron: destroying an orphaned tap from a previous run"), 2);
}

TEST_F(TapSourceTest, AChosenDeviceIsTappedAloneAndNamedInTheStatus)
{
    // Not the default, so a tap on it can only come from the choice made below.
    addOutput(QStringLiteral("HeadphonesUID"), QStringLiteral("Headphones"), false);
    CoreAudioTapSource source;
    ASSERT_TRUE(source.setSourceDeviceUid(QStringLiteral("HeadphonesUID")));
    ASSERT_TRUE(source.start());

    ASSERT_EQ(model().taps().size(), 1);
    const CATapDescription tap = model().taps().front().description;
    EXPECT_EQ(tap.kind(), CATapDescription::Kind::DeviceStreamExcluding);
    EXPECT_EQ(tap.deviceUID(), "HeadphonesUID");
    EXPECT_EQ(tap.stream(), 0);
    EXPECT_TRUE(tap.processes().isEmpty());
    // The device is appended to the text of the attempt, after a dash.
    EXPECT_EQ(source.statusText(), kTapOnly + QStringLiteral(" \u2014 device HeadphonesUID"));
}

TEST_F(TapSourceTest, ADeviceThatIsNotConnectedFallsBackToTheSystemMixWithANote)
{
    LogCapture log;
    CoreAudioTapSource source;
    // The uid is accepted while stopped even though no such device exists; it is looked up at
    // start.
    source.setSourceDeviceUid(QStringLiteral("GoneUID"));
    ASSERT_TRUE(source.start());

    EXPECT_EQ(model().taps().front().description.kind(), CATapDescription::Kind::StereoGlobalExcluding);
    const QString note = QStringLiteral("device GoneUID is not connected, using the system mix");
    EXPECT_EQ(source.statusText(), kTapOnly + QStringLiteral(" \u2014 ") + note);
    // The same note goes to the log, once, with the program's prefix.
    EXPECT_EQ(log.count(QtInfoMsg, QStringLiteral("quilvaron: ") + note), 1);

    // Once the device is back, the next start taps it and the note is gone.
    source.stop();
    addOutput(QStringLiteral("GoneUID"), QStringLiteral("Returned"), false);
    ASSERT_TRUE(source.start());
    EXPECT_EQ(source.statusText(), kTapOnly + QStringLiteral(" \u2014 device GoneUID"));
}

// Needs the real-time clock: the wait for a first callback runs on it.
TEST_F(TapSourceTest, AFirstStartWithoutCallbacksFallsBackToTheOutputClientAfterOneAndAHalfSeconds)
{
    // Tap-only aggregates now start without an error but deliver no callbacks, so it takes a
    // timeout to detect the problem.
    model().stallTapOnlyAggregates(true);
    LogCapture log;
    CoreAudioTapSource source;
    QSignalSpy format(&source, &AudioSource::formatChanged);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(source.start());
    // The lower bound shows that the whole wait took place, the upper one that it was not repeated
    // for the second attempt.
    EXPECT_GE(clock.elapsed(), 1500);
    EXPECT_LT(clock.elapsed(), 3000);

    EXPECT_EQ(log.count(QtInfoMsg, "quilvaron: tap-only aggregate produced no callbacks, falling back"), 1);
    const AggregateInfo aggregate = onlyAggregate();
    // The output device is now part of the aggregate and is its main device too.
    EXPECT_EQ(aggregate.subDeviceUIDs, QStringList{"SpeakersUID"});
    EXPECT_EQ(aggregate.mainSubDeviceUID, "SpeakersUID");
    EXPECT_EQ(model().ioProcCount(aggregate.id), 1);
    EXPECT_EQ(source.statusText(), kOutputClient);
    // Both IO starts announced a format.
    EXPECT_EQ(format.count(), 2);
    // The abandoned tap-only attempt had used epoch 1.
    EXPECT_EQ(source.formatEpoch(), 2u);
}

TEST_F(TapSourceTest, OnceACallbackHasArrivedALaterStartNeitherWaitsNorFallsBack)
{
    CoreAudioTapSource source;
    ASSERT_TRUE(source.start());
    ASSERT_GT(source.callbackCount(), 0u);
    // The source remembers across stop that callbacks have arrived, and the rest of the test
    // depends on that.
    source.stop();

    model().stallTapOnlyAggregates(true);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(source.start());
    // Well under the wait of one and a half seconds, so no wait can have been made. The stalled
    // aggregate is accepted as it is.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(source.statusText(), kTapOnly);
    EXPECT_TRUE(onlyAggregate().subDeviceUIDs.isEmpty());
}

TEST_F(TapSourceTest, TheFallbackWithoutADefaultOutputDeviceIsTapOnlyAgain)
{
    LogCapture log;
    // With no default output there is nothing to include, so the second attempt builds another
    // tap-only aggregate.
    model().removeDevice(speakers);
    model().stallTapOnlyAggregates(true);
    CoreAudioTapSource source;
    ASSERT_TRUE(source.start());
    const AggregateInfo aggregate = onlyAggregate();
    EXPECT_TRUE(aggregate.subDeviceUIDs.isEmpty());
    EXPECT_FALSE(aggregate.description.contains(kAggregateDeviceMainSubDeviceKey));
    // The status still names the output client, since it tells which attempt was made and not what
    // went into it.
    EXPECT_EQ(source.statusText(), kOutputClient);
}

TEST_F(TapSourceTest, AFailedFirstAttemptIsFollowedByTheOutputClient)
{
    LogCapture log;
    // One failure hits the tap-only attempt, and the next creation succeeds. Unlike a stall, an
    // error leads to the fallback without the wait for callbacks.
    model().failNext(HardwareOperation::CreateAggregateDevice, 1, kErrorUnspecified);
    CoreAudioTapSource source;
    ASSERT_TRUE(source.start());
    EXPECT_EQ(source.statusText(), kOutputClient);
    EXPECT_EQ(onlyAggregate().subDeviceUIDs, QStringList{"SpeakersUID"});
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("quilvaron: AudioHardwareCreateAggregateDevice failed (%1)")
                                          .arg(kErrorUnspecified)),
              1);
}

// Each way both aggregate attempts can fail; a failed start after the tap was
// made leaves nothing behind and keeps the permission state.
TEST_F(TapSourceTest, WhenBothAttemptsFailNothingIsLeftBehind)
{
    struct Case {
        const char* name;
        HardwareOperation operation;
    };
    const Case cases[] = {
        {"aggregate creation", HardwareOperation::CreateAggregateDevice},
        {"IO procedure creation", HardwareOperation::CreateIOProcID},
        {"device start", HardwareOperation::DeviceStart},
    };
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreAudioTapSource source;
        // A good start first, so that the state is already Probing and any change by the failing
        // start would show up in the spy.
        ASSERT_TRUE(source.start());
        source.stop();
        // Two failures, one for each attempt.
        model().failNext(c.operation, 2);
        QSignalSpy permission(&source, &AudioSource::permissionStateChanged);

        EXPECT_FALSE(source.start());
        EXPECT_FALSE(source.isRunning());
        EXPECT_EQ(source.statusText(), "could not build an aggregate device");
        // The tap itself was granted, so trouble with the aggregate says nothing about permission.
        EXPECT_EQ(source.permissionState(), PermissionState::Probing);
        EXPECT_EQ(permission.count(), 0);
        expectNothingLeft();
        // Failures that were not used up must not carry over into the next case.
        model().clearFaults();
    }
}

TEST_F(TapSourceTest, AnAggregateWithoutInputChannelsCountsAsAFailedAttempt)
{
    LogCapture log;
    // With the stream configuration unreadable, no input channels can be counted, so both attempts
    // are given up although no hardware call that builds them fails.
    model().failPropertyReads(kUnknownObject, kPropertyStreamConfiguration);
    CoreAudioTapSource source;
    EXPECT_FALSE(source.start());
    EXPECT_EQ(source.statusText(), "could not build an aggregate device");
    // The failed check itself is not logged as a warning, unlike a failed creation.
    EXPECT_TRUE(log.texts(QtWarningMsg).isEmpty());
    expectNothingLeft();
}

TEST_F(TapSourceTest, ARefusedTapMeansLikelyDeniedOnce)
{
    model().setTapAccess(TapAccess::Refused);
    LogCapture log;
    CoreAudioTapSource source;
    QSignalSpy permission(&source, &AudioSource::permissionStateChanged);

    EXPECT_FALSE(source.start());
    const QString text = QStringLiteral("AudioHardwareCreateProcessTap failed (OSStatus %1)").arg(kErrorPermissionDenied);
    EXPECT_EQ(source.statusText(), text);
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("quilvaron: ") + text), 1);
    EXPECT_EQ(source.permissionState(), PermissionState::LikelyDenied);
    // A second refusal leaves the state as it was, so the signal is not repeated. The number 3
    // below is LikelyDenied.
    EXPECT_FALSE(source.start());
    ASSERT_EQ(permission.count(), 1);
    EXPECT_EQ(permission.front().front().toInt(), 3);
    expectNothingLeft();

    model().grantTapAccess();
    EXPECT_TRUE(source.start());
    EXPECT_EQ(source.permissionState(), PermissionState::Probing);
    // The second change is the step from LikelyDenied back to Probing.
    EXPECT_EQ(permission.count(), 2);
}

TEST_F(TapSourceTest, TheTapFailureShowsTheStatusAsASignedNumber)
{
    LogCapture log;
    // Read as unsigned, -10877 would be shown as 4294956419.
    model().failNext(HardwareOperation::CreateProcessTap, 1, -10877);
    CoreAudioTapSource source;
    EXPECT_FALSE(source.start());
    EXPECT_EQ(source.statusText(), "AudioHardwareCreateProcessTap failed (OSStatus -10877)");
}

TEST_F(TapSourceTest, ACycleAfterStopIsCountedButNotCaptured)
{
    CoreAudioTapSource source;
    ASSERT_TRUE(source.start());
    source.stop();
    // Empties the ring, so that a sample found in it later must come from the cycle below.
    source.ring()->flush();
    const quint64 callbacks = source.callbackCount();

    AudioBufferListStorage input({2}, 512);
    input.setFrames(512);
    // Called directly with the source as its client pointer, like a cycle that was already under
    // way when stop returned. The count goes up, but the two channels of 512 frames must not reach
    // the ring.
    CoreAudioTapSource::ioProc(kUnknownObject, input.list(), nullptr, &source);
    EXPECT_EQ(source.callbackCount(), callbacks + 1);
    EXPECT_EQ(source.ring()->available(), 0u);
}

TEST_F(TapSourceTest, ATapWithoutAUidFailsTheStartAndStaysUntilStop)
{
    model().failPropertyReads(kUnknownObject, kPropertyTapUID);
    CoreAudioTapSource source;
    EXPECT_FALSE(source.start());
    EXPECT_EQ(source.statusText(), "tap created but has no UID");
    EXPECT_EQ(source.permissionState(), PermissionState::LikelyDenied);
    // This failure returns before any cleanup, unlike a failed aggregate, and the tap stays until
    // stop removes it.
    EXPECT_EQ(model().taps().size(), 1);
    EXPECT_TRUE(model().aggregateDevices().isEmpty());

    source.stop();
    expectNothingLeft();
}

TEST_F(TapSourceTest, StopRemovesWhatStartMadeAndKeepsWhatWasLearnt)
{
    CoreAudioTapSource source;
    // Stopping before any start, even twice, must do nothing and leave the status empty.
    source.stop();
    source.stop();
    EXPECT_TRUE(source.statusText().isEmpty());

    ASSERT_TRUE(source.start());
    const AudioObjectID aggregate = onlyAggregate().id;
    source.stop();
    EXPECT_FALSE(source.isRunning());
    expectNothingLeft();
    EXPECT_EQ(model().ioProcCount(aggregate), 0);
    // The status, rate, epoch and permission state describe the last run and survive stop; the
    // hardware objects do not.
    EXPECT_EQ(source.statusText(), kTapOnly);
    EXPECT_EQ(source.sampleRate(), 48000.0);
    EXPECT_EQ(source.formatEpoch(), 1u);
    EXPECT_EQ(source.permissionState(), PermissionState::Probing);
    const quint64 callbacks = source.callbackCount();
    source.stop();
    EXPECT_EQ(source.callbackCount(), callbacks);

    ASSERT_TRUE(source.start());
    // The epoch goes on counting over a restart and does not begin again at 1, so samples from two
    // runs can be told apart.
    EXPECT_EQ(source.formatEpoch(), 2u);
}

TEST_F(TapSourceTest, DestroyingARunningSourceStopsIt)
{
    {
        // No call to stop: the destructor has to remove the tap and the aggregate.
        CoreAudioTapSource source;
        ASSERT_TRUE(source.start());
    }
    expectNothingLeft();
}

TEST_F(TapSourceTest, TheRingReceivesTheMonoMixOfWhatIsPlaying)
{
    addPlayer(501, Signal::sine(1000.0, 0.5));
    CoreAudioTapSource source;
    ASSERT_TRUE(source.start());
    SampleRing& ring = *source.ring();
    // Drops what was captured during start, so the samples read below follow on from here.
    ring.flush();
    // 4800 samples are a tenth of a second at 48000 Hz, or 100 periods of the tone.
    ASSERT_EVENTUALLY(ring.available() >= 4800, 5000);
    std::vector<float> samples(4800);
    ASSERT_EQ(ring.read(samples.data(), samples.size()), samples.size());
    float peak = 0.0f;
    for (const float s : samples)
        peak = std::max(peak, std::abs(s));
    // A period has 48 samples, so one lies within half a sample, 3.75 degrees, of the crest and
    // reaches at least 0.4989. Adding two equal channels without halving would give 1.0.
    EXPECT_NEAR(peak, 0.5f, 0.01f);
    // The ring hands on the epoch its samples were captured under, by which a reader can match
    // them to a format.
    EXPECT_EQ(ring.lastEpoch(), source.formatEpoch());
    EXPECT_EQ(source.overrunCount(), 0u);
}

TEST_F(TapSourceTest, SwitchingTheSourceRestartsCaptureOnTheNewDevice)
{
    addOutput(QStringLiteral("HeadphonesUID"), QStringLiteral("Headphones"), false);
    CoreAudioTapSource source;
    QSignalSpy changed(&source, &AudioSource::sourceChanged);

    // While stopped the choice is only stored.
    EXPECT_TRUE(source.setSourceDeviceUid(QStringLiteral("HeadphonesUID")));
    EXPECT_TRUE(model().taps().isEmpty());
    ASSERT_EQ(changed.count(), 1);
    // Choosing the same device again succeeds but is not announced.
    EXPECT_TRUE(source.setSourceDeviceUid(QStringLiteral("HeadphonesUID")));
    EXPECT_EQ(changed.count(), 1);

    EXPECT_TRUE(source.setSourceDeviceUid(QString()));
    ASSERT_TRUE(source.start());
    // While running, the switch takes down the old tap and builds the new one before returning, so
    // exactly one tap is found afterwards.
    EXPECT_TRUE(source.setSourceDeviceUid(QStringLiteral("HeadphonesUID")));
    EXPECT_TRUE(source.isRunning());
    ASSERT_EQ(model().taps().size(), 1);
    EXPECT_EQ(model().taps().front().description.deviceUID(), "HeadphonesUID");
    // Three real changes: to the headphones, back to the system mix, and to the headphones again.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.back().front().toString(), "HeadphonesUID");
}

TEST_F(TapSourceTest, ASwitchThatCannotStartFallsBackToTheSystemMix)
{
    addOutput(QStringLiteral("HeadphonesUID"), QStringLiteral("Headphones"), false);
    CoreAudioTapSource source;
    ASSERT_TRUE(source.start());
    QSignalSpy changed(&source, &AudioSource::sourceChanged);
    LogCapture log;
    // Only the tap on the headphones is refused; the next one, for the system mix, goes through.
    model().failNext(HardwareOperation::CreateProcessTap, 1);

    // False means that the chosen device was not taken, not that capture has ended.
    EXPECT_FALSE(source.setSourceDeviceUid(QStringLiteral("HeadphonesUID")));
    EXPECT_EQ(log.count(QtWarningMsg, "quilvaron: could not switch source, falling back to the system mix"), 1);
    EXPECT_TRUE(source.sourceDeviceUid().isEmpty());
    EXPECT_TRUE(source.isRunning());
    EXPECT_EQ(source.statusText(), kTapOnly);
    // The failed choice is not announced; the one signal carries the empty uid that stands for the
    // system mix.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.front().front().toString(), QString());
}

} // namespace
