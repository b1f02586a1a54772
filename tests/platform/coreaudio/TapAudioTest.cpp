/*
 * Checks which audio reaches a device's procedure in the model, for taps inside aggregates and for
 * microphones. Players get sines of different frequencies, so measuring the amplitude at each
 * frequency in the recording tells which processes a tap heard. The usual path is to add devices
 * and players, make a tap, put it in an aggregate, start a procedure that fills an IORecorder and
 * run a fixed number of I/O cycles. Each cycle carries 512 frames, which makes the expected buffer
 * sizes exact.
 */
#include "ModelFixture.h"

#include <cmath>
#include <numbers>

namespace quilvaron::coreaudio::test {
namespace {

// Used both to build expected samples and to measure recordings, so it has to equal the rate the
// devices run at.
constexpr double kRate = 48000;

class TapAudioTest : public CoreAudioModelTest {
protected:
    // Runs the aggregate for `cycles` cycles of 512 frames and returns what
    // its procedure received.
    void capture(AudioObjectID aggregate, IORecorder& recorder, int cycles = 8)
    {
        // The procedure is local, so it is gone when capture returns and the recorder holds a
        // finished recording. The assertions return only from this helper; the test goes on, which
        // is why callers check the number of buffers before they index into them.
        RunningProc proc;
        ASSERT_TRUE(proc.start(aggregate, recorder));
        ASSERT_TRUE(model().runIOCycles(aggregate, cycles));
    }
};

TEST_F(TapAudioTest, TapOfAProcessPlayingASineCarriesThatSineInTheAggregateInput)
{
    addOutput(QStringLiteral("Speakers"));
    addPlayer(100, Signal::sine(1000, 0.5));
    const AudioObjectID aggregate = makeAggregate(QStringLiteral("agg"), {makeTap(globalTap())});
    IORecorder recorder;
    capture(aggregate, recorder);

    std::lock_guard lock(recorder.mutex);
    ASSERT_EQ(recorder.samples.size(), 1u);
    const std::vector<float>& stereo = recorder.samples[0];
    // Eight cycles of 512 stereo frames are 8192 floats.
    ASSERT_EQ(stereo.size(), 8u * 512 * 2);
    for (std::size_t channel : {0u, 1u}) {
        EXPECT_NEAR(amplitudeAt(stereo, 1000, kRate, 2, channel), 0.5, 0.01);
        EXPECT_LT(amplitudeAt(stereo, 3000, kRate, 2, channel), 0.01);
    }
    // Continuous across cycles: frame n is the sine at n / rate.
    for (std::size_t frame : {0u, 511u, 512u, 3000u}) {
        const double expected = 0.5 * std::sin(2 * std::numbers::pi * 1000 * double(frame) / kRate);
        EXPECT_NEAR(stereo[2 * frame], expected, 1e-5) << "frame " << frame;
    }
}

TEST_F(TapAudioTest, TapHearsExactlyTheProcessesItsDescriptionNames)
{
    addOutput(QStringLiteral("Speakers"));
    addOutput(QStringLiteral("Headphones"), false);
    const AudioObjectID onSpeakers = addPlayer(1, Signal::sine(1000, 0.5));
    const AudioObjectID onHeadphones = addPlayer(2, Signal::sine(3000, 0.5), QStringLiteral("Headphones"));
    // A process with a signal that is not running output. Its 5000 Hz must stay unheard even in
    // the case that lists it by name.
    ProcessSpec quiet;
    quiet.pid = 3;
    quiet.runningOutput = false;
    quiet.signal = Signal::sine(5000, 0.5);
    const AudioObjectID notRunning = model().addProcess(quiet);

    // One tap description and the tones it should let through: 1000 Hz stands for the player on
    // the speakers, 3000 Hz for the one on the headphones.
    struct Case {
        const char* name;
        CATapDescription description;
        bool hears1k, hears3k;
    };
    const Case cases[] = {
        {"the whole mix", CATapDescription().initStereoGlobalTapButExcludeProcesses({}), true, true},
        {"the mix without one process", CATapDescription().initStereoGlobalTapButExcludeProcesses({onSpeakers}),
         false, true},
        {"a mixdown of listed processes", CATapDescription().initStereoMixdownOfProcesses({onHeadphones, notRunning}),
         false, true},
        {"the stream of the default output",
         CATapDescription().initExcludingProcesses({}, QStringLiteral("Speakers"), 0), true, false},
        {"the stream of another device", CATapDescription().initExcludingProcesses({}, QStringLiteral("Headphones"), 0),
         false, true},
        {"a device stream without its process",
         CATapDescription().initExcludingProcesses({onHeadphones}, QStringLiteral("Headphones"), 0), false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Aggregates of earlier rounds are not destroyed, so each round numbers its own UID.
        const AudioObjectID aggregate = makeAggregate(QStringLiteral("agg-%1").arg(++n), {makeTap(c.description)});
        IORecorder recorder;
        capture(aggregate, recorder);
        // Declared after the recorder, so the mutex is released before the recorder that owns it
        // is destroyed.
        std::lock_guard lock(recorder.mutex);
        ASSERT_EQ(recorder.samples.size(), 1u);
        const std::vector<float>& stereo = recorder.samples[0];
        EXPECT_NEAR(amplitudeAt(stereo, 1000, kRate, 2), c.hears1k ? 0.5 : 0.0, 0.01);
        EXPECT_NEAR(amplitudeAt(stereo, 3000, kRate, 2), c.hears3k ? 0.5 : 0.0, 0.01);
        EXPECT_LT(amplitudeAt(stereo, 5000, kRate, 2), 0.01);
    }
}

TEST_F(TapAudioTest, TapsDeliverExactZerosUntilAccessIsGranted)
{
    addOutput(QStringLiteral("Speakers"));
    addPlayer(100, Signal::sine(1000, 0.5));
    // Set before the tap exists, so the tap is without access from its first cycle.
    model().setTapAccess(TapAccess::ZerosUntilGranted);
    const AudioObjectID aggregate = makeAggregate(QStringLiteral("agg"), {makeTap(globalTap())});
    IORecorder recorder;
    RunningProc proc;
    ASSERT_TRUE(proc.start(aggregate, recorder));
    ASSERT_TRUE(model().runIOCycles(4));
    {
        // The scope gives the lock back before the next cycles run, because the recorder needs it
        // to store what it receives.
        std::lock_guard lock(recorder.mutex);
        ASSERT_EQ(recorder.samples.at(0).size(), 4u * 512 * 2);
        for (float sample : recorder.samples[0])
            ASSERT_EQ(sample, 0.0f);
        // Drops the zeros so that only audio from after the grant is measured. Left in, 4 silent
        // cycles out of 12 would pull the amplitude from 0.5 down to about 0.33.
        recorder.samples[0].clear();
    }
    model().grantTapAccess();
    ASSERT_TRUE(model().runIOCycles(8));
    std::lock_guard lock(recorder.mutex);
    EXPECT_NEAR(amplitudeAt(recorder.samples[0], 1000, kRate, 2), 0.5, 0.01);
}

TEST_F(TapAudioTest, EachMeteredTapKeepsItsProcessInItsOwnBuffer)
{
    addOutput(QStringLiteral("Speakers"));
    const AudioObjectID first = addPlayer(1, Signal::sine(1000, 0.5));
    const AudioObjectID second = addPlayer(2, Signal::sine(3000, 0.25));
    const AudioObjectID aggregate
        = makeAggregate(QStringLiteral("meter"), {makeTap(CATapDescription().initStereoMixdownOfProcesses({first})),
                                                  makeTap(CATapDescription().initStereoMixdownOfProcesses({second}))});
    IORecorder recorder;
    capture(aggregate, recorder);
    std::lock_guard lock(recorder.mutex);
    // One buffer per tap, in the order the taps were listed. The players differ in frequency and
    // in level, so swapped or mixed buffers would show.
    ASSERT_EQ(recorder.samples.size(), 2u);
    EXPECT_NEAR(amplitudeAt(recorder.samples[0], 1000, kRate, 2), 0.5, 0.01);
    EXPECT_LT(amplitudeAt(recorder.samples[0], 3000, kRate, 2), 0.01);
    EXPECT_NEAR(amplitudeAt(recorder.samples[1], 3000, kRate, 2), 0.25, 0.01);
    EXPECT_LT(amplitudeAt(recorder.samples[1], 1000, kRate, 2), 0.01);
}

TEST_F(TapAudioTest, TapGoesSilentWhenItsProcessEndsOrItsTapIsDestroyed)
{
    addOutput(QStringLiteral("Speakers"));
    const AudioObjectID player = addPlayer(1, Signal::sine(1000, 0.5));
    const AudioObjectID tap = makeTap(globalTap());
    const AudioObjectID aggregate = makeAggregate(QStringLiteral("agg"), {tap});
    IORecorder recorder;
    RunningProc proc;
    ASSERT_TRUE(proc.start(aggregate, recorder));
    // The order of the rounds matters: the first one ends the only player while the tap still
    // exists, the second destroys the tap.
    for (const bool destroyTap : {false, true}) {
        SCOPED_TRACE(destroyTap ? "tap destroyed" : "process ended");
        if (destroyTap) {
            // A new player sounds again, so the silence that follows can only come from the
            // destroyed tap.
            addPlayer(2, Signal::sine(1000, 0.5));
            ASSERT_EQ(AudioHardwareDestroyProcessTap(tap), kNoError);
        } else {
            ASSERT_TRUE(model().removeProcess(player));
        }
        {
            std::lock_guard lock(recorder.mutex);
            // Removes the buffers themselves. That buffer 0 is back with 2048 samples shows that
            // the procedure is still called and is given zeros, not left without data.
            recorder.samples.clear();
        }
        ASSERT_TRUE(model().runIOCycles(2));
        std::lock_guard lock(recorder.mutex);
        ASSERT_EQ(recorder.samples.at(0).size(), 2u * 512 * 2);
        for (float sample : recorder.samples[0])
            ASSERT_EQ(sample, 0.0f);
    }
}

TEST_F(TapAudioTest, MicrophoneInputCarriesItsSignalInterleavedOrPlanar)
{
    // A table of a single stereo frame loops onto itself, so each channel holds one value at any
    // rate or start.
    const Signal leftRight = Signal::samples({0.25f, -0.5f}, 2, kRate); // a constant per channel
    for (const bool planar : {false, true}) {
        SCOPED_TRACE(planar ? "planar" : "interleaved");
        // Each round starts from an empty model, without the microphone of the round before. The
        // clock is set to manual again after the reset, so that runIOCycles alone decides how much
        // is recorded.
        model().reset();
        model().setIOClock(IOClock::Manual);
        const AudioObjectID microphone = addMicrophone(QStringLiteral("Mic"), leftRight, 2, planar);
        IORecorder recorder;
        RunningProc proc;
        ASSERT_TRUE(proc.start(microphone, recorder));
        ASSERT_TRUE(model().runIOCycles(2));
        // Taken last and so released first: the procedure is then destroyed with the mutex free,
        // and the recorder after it.
        std::lock_guard lock(recorder.mutex);
        // Planar delivery gives two mono buffers of 2 * 512 = 1024 samples; interleaved delivery
        // gives one buffer of 2048 with the channels alternating.
        if (planar) {
            ASSERT_EQ(recorder.samples.size(), 2u);
            EXPECT_EQ(recorder.channels[0], (std::vector<UInt32>{1, 1}));
            EXPECT_EQ(recorder.samples[0], std::vector<float>(1024, 0.25f));
            EXPECT_EQ(recorder.samples[1], std::vector<float>(1024, -0.5f));
        } else {
            ASSERT_EQ(recorder.samples.size(), 1u);
            EXPECT_EQ(recorder.channels[0], std::vector<UInt32>{2});
            std::vector<float> expected;
            for (int i = 0; i < 1024; ++i)
                expected.insert(expected.end(), {0.25f, -0.5f});
            EXPECT_EQ(recorder.samples[0], expected);
        }
    }
}

TEST_F(TapAudioTest, StalledTapOnlyAggregateStartsButIsNeverCalled)
{
    addOutput(QStringLiteral("Speakers"));
    // Affects aggregates made of taps alone. The second aggregate also contains the speakers and
    // has to run normally.
    model().stallTapOnlyAggregates(true);
    const AudioObjectID tap = makeTap(globalTap());
    const AudioObjectID tapOnly = makeAggregate(QStringLiteral("tap-only"), {tap});
    const AudioObjectID withOutput = makeAggregate(QStringLiteral("with-output"), {tap}, {QStringLiteral("Speakers")});
    IORecorder silent, called;
    RunningProc first, second;
    ASSERT_TRUE(first.start(tapOnly, silent));
    ASSERT_TRUE(second.start(withOutput, called));
    // The stalled device reports that it is running, so the running state can't reveal the stall;
    // only the missing calls do.
    EXPECT_TRUE(model().isDeviceRunning(tapOnly));
    ASSERT_TRUE(model().runIOCycles(3));
    EXPECT_EQ(silent.calls, 0);
    EXPECT_EQ(called.calls, 3);
    model().clearFaults();
    // Once the fault is cleared, the procedure that was already started gets its first call
    // without a restart.
    ASSERT_TRUE(model().runIOCycles(1));
    EXPECT_EQ(silent.calls, 1);
}

} // namespace
} // namespace quilvaron::coreaudio::test
