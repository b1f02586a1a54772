/*
 * Drives an audio analysis worker one tick at a time and checks the frames and signals that come
 * out. The fixture owns two sample rings and hands the worker plain pointers to them; a test
 * pushes samples, runs tick on its own thread and reads the newest frame. Since a tick stands for
 * one timer shot, idle and silence delays are counted in ticks, not measured. A format set before
 * start is in force at the first tick, whereas a new one set later costs a tick that flushes the
 * system ring and publishes nothing.
 */
#include "DspWorker.h"
#include "SampleRing.h"

#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

using quilvaron::DspWorker;
using quilvaron::FrameState;
using quilvaron::SampleRing;

namespace {

// About 85 ms of sound. The window grows with the rate, so at 96 kHz a push of this size fills
// only half of it.
constexpr int kWindow = 4096; // at 48000 Hz

// The phase restarts at zero in each call, so two pushed tones may meet in a seam; the tests look
// only at levels. Amplitude 0.5 has a mean square of 0.125, about -9 dB, far above the -68 dB the
// tests compare with.
std::vector<float> tone(int count, double amplitude)
{
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * 440.0 * i / 48000.0));
    return samples;
}

std::vector<float> constant(int count, float value)
{
    return std::vector<float>(static_cast<std::size_t>(count), value);
}

// The worker on the test's own thread, its ticks run by hand.
struct DspWorkerTest : ::testing::Test {
    // The worker is given plain pointers to the rings, so they are declared before it: members are
    // destroyed in reverse order and the worker goes first.
    std::unique_ptr<SampleRing> system = std::make_unique<SampleRing>();
    std::unique_ptr<SampleRing> microphone = std::make_unique<SampleRing>();
    DspWorker worker;

    void SetUp() override
    {
        worker.ring = system.get();
        // Comes before start so that a test's first tick can already publish.
        worker.setFormat(48000.0, 1);
        worker.start();
        worker.stop(); // keep the timer, but let only the test tick
    }

    // The slot is looked up by name and has finished when invokeMethod returns. A failed assertion
    // leaves only this helper, not the calling test.
    void tick() { ASSERT_TRUE(QMetaObject::invokeMethod(&worker, "tick", Qt::DirectConnection)); }

    void push(SampleRing& ring, const std::vector<float>& samples)
    {
        ASSERT_TRUE(ring.push(samples.data(), static_cast<unsigned>(samples.size()), 0));
    }

    // Uses EXPECT because ASSERT needs a function that returns void. A frame can be read even
    // before the first one is published; its index is then 0.
    FrameState latest() const
    {
        FrameState frame;
        EXPECT_TRUE(worker.latestFrame(frame));
        return frame;
    }

    // Works only once start has made the timer, since the result of the lookup is dereferenced at
    // once.
    int interval() const { return worker.findChild<QTimer*>()->interval(); }
};

} // namespace

TEST_F(DspWorkerTest, NothingIsPublishedWithoutARingOrAFormat)
{
    DspWorker noRing;
    noRing.setFormat(48000.0, 1);
    noRing.start();
    noRing.stop();
    ASSERT_TRUE(QMetaObject::invokeMethod(&noRing, "tick", Qt::DirectConnection));
    FrameState frame;
    ASSERT_TRUE(noRing.latestFrame(frame));
    EXPECT_EQ(frame.frameIndex, 0u);

    DspWorker noFormat;
    noFormat.ring = system.get();
    // A full window is waiting, so a lack of samples cannot be what holds the frame back.
    push(*system, tone(kWindow, 0.5));
    ASSERT_TRUE(QMetaObject::invokeMethod(&noFormat, "tick", Qt::DirectConnection));
    ASSERT_TRUE(noFormat.latestFrame(frame));
    EXPECT_EQ(frame.frameIndex, 0u);
}

TEST_F(DspWorkerTest, StartCreatesOnePreciseSixteenMillisecondTimer)
{
    // SetUp has started the worker once already, so these are its second and third start. A start
    // that made a new timer each time would leave three.
    worker.start();
    worker.start();
    const auto timers = worker.findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers.front()->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(timers.front()->interval(), 16);
    EXPECT_TRUE(timers.front()->isActive());
    worker.stop();
    EXPECT_FALSE(timers.front()->isActive());
}

TEST_F(DspWorkerTest, PublishesOnceTheWindowIsFullAndStampsEpochAndPermission)
{
    worker.setPermissionState(2);
    // 4095 samples, one short of a window; the next push adds just that one.
    push(*system, tone(kWindow - 1, 0.5));
    tick();
    EXPECT_EQ(latest().frameIndex, 0u);

    push(*system, tone(1, 0.5));
    tick();
    FrameState frame = latest();
    EXPECT_EQ(frame.frameIndex, 1u);
    EXPECT_EQ(frame.epoch, 1u);
    EXPECT_EQ(frame.permissionState, 2);
    EXPECT_GT(frame.rmsDb, -68.0f);
    EXPECT_EQ(frame.bandCount, 28);

    // A tick without new samples analyses the same window again.
    tick();
    EXPECT_EQ(latest().frameIndex, 2u);
    EXPECT_EQ(system->available(), 0u);
}

TEST_F(DspWorkerTest, GoesIdleAfter301QuietFramesAndWakesOnTheFirstLoudOne)
{
    push(*system, constant(kWindow, 0.0f));
    // One push serves the whole loop, because a tick without new samples still counts as a quiet
    // frame. 300 frames at 16 ms are 4.8 s, and frame 301 is the first to slow the timer.
    for (int frame = 1; frame <= 300; ++frame) {
        tick();
        ASSERT_EQ(interval(), 16) << "frame " << frame;
    }
    tick();
    EXPECT_EQ(interval(), 100);
    EXPECT_EQ(latest().frameIndex, 301u);

    push(*system, tone(kWindow, 0.5));
    tick();
    EXPECT_EQ(interval(), 16);
    EXPECT_GT(latest().rmsDb, -68.0f);
}

TEST_F(DspWorkerTest, OneLoudFrameStartsTheQuietCountAgain)
{
    push(*system, constant(kWindow, 0.0f));
    for (int frame = 1; frame <= 200; ++frame)
        tick();
    push(*system, tone(kWindow, 0.5));
    tick();
    ASSERT_GT(latest().rmsDb, -68.0f);

    push(*system, constant(kWindow, 0.0f));
    // If the loud frame had not cleared the count, the 200 earlier frames would bring the idle
    // interval at frame 101 of this loop, as 200 + 101 = 301.
    for (int frame = 1; frame <= 300; ++frame) {
        tick();
        ASSERT_LT(latest().rmsDb, -68.0f);
        ASSERT_EQ(interval(), 16) << "quiet frame " << frame << " after the loud one";
    }
    tick();
    EXPECT_EQ(interval(), 100);
}

TEST_F(DspWorkerTest, IdleTicksWithoutSamplesTakeTheSilentPath)
{
    // A faint window: quiet, but not exactly zero, so the full analysis
    // ends every zero run and the silent path is told apart by its own run.
    push(*system, tone(kWindow, 1e-5));
    QSignalSpy runs(&worker, &DspWorker::silenceRunChanged);
    for (int i = 0; i < 301; ++i)
        tick();
    ASSERT_EQ(interval(), 100);
    ASSERT_EQ(runs.count(), 1);
    EXPECT_EQ(runs.last().at(0).toInt(), 0);
    EXPECT_LT(latest().rmsDb, -68.0f);
    EXPECT_GT(latest().rmsDb, -120.0f);

    // Of these two idle ticks the first begins a run and reports 1. The second only lengthens it,
    // so the spy stays at two reports.
    tick();
    tick();
    const FrameState frame = latest();
    EXPECT_EQ(frame.frameIndex, 303u);
    EXPECT_EQ(frame.rmsDb, -120.0f);
    ASSERT_EQ(runs.count(), 2) << "the silent path began a run";
    EXPECT_EQ(runs.last().at(0).toInt(), 1);
}

TEST_F(DspWorkerTest, ReportsTheSilenceRunWhenItEndsOrBeginsAndAfterANewFormat)
{
    QSignalSpy runs(&worker, &DspWorker::silenceRunChanged);
    const auto reported = [&] {
        std::vector<int> values;
        for (const QList<QVariant>& arguments : runs)
            values.push_back(arguments.at(0).toInt());
        return values;
    };
    // Pushes the window once; the ticks after the first see the same samples again.
    const auto ticks = [&](const std::vector<float>& window, int count) {
        push(*system, window);
        for (int i = 0; i < count; ++i)
            tick();
    };

    ticks(tone(kWindow, 0.5), 5);
    EXPECT_EQ(reported(), std::vector<int>({0}));
    ticks(constant(kWindow, 0.0f), 5);
    EXPECT_EQ(reported(), std::vector<int>({0, 1}));
    ticks(constant(kWindow, 0.0f), 5);
    EXPECT_EQ(reported(), std::vector<int>({0, 1})) << "a run that only grows is not reported again";
    ticks(tone(kWindow, 0.5), 5);
    EXPECT_EQ(reported(), std::vector<int>({0, 1, 0}));

    // A capture that starts again brings a new format; whoever waits for
    // proof of signal since then hears the run once more.
    worker.setFormat(48000.0, 2);
    tick(); // reconfigures
    // Pushed after the reconfiguring tick, which would have flushed it. The last reported run was
    // 0 already, yet 0 is reported again.
    ticks(tone(kWindow, 0.5), 3);
    EXPECT_EQ(reported(), std::vector<int>({0, 1, 0, 0}));
}

TEST_F(DspWorkerTest, ApplyIdleThrottleNeedsPermissionAndEnoughQuiet)
{
    push(*system, constant(kWindow, 0.0f));
    for (int i = 0; i < 10; ++i)
        tick();
    worker.applyIdleThrottle(true);
    EXPECT_EQ(interval(), 16);
    // With the 10 ticks above these make 301 quiet frames, the number at which the timer slows
    // down.
    for (int i = 0; i < 291; ++i)
        tick();
    ASSERT_EQ(interval(), 100);
    worker.applyIdleThrottle(false);
    EXPECT_EQ(interval(), 16);
    // No tick is needed in between: refusing the throttle leaves the quiet count as it was.
    worker.applyIdleThrottle(true);
    EXPECT_EQ(interval(), 100);
}

TEST_F(DspWorkerTest, ReadsOnlyTheNewestTwoWindowsAfterAStall)
{
    // Three windows of silence wait, and two windows of microphone tone. The
    // block is the newest two windows, and the microphone lines up with it,
    // so the analysed (newest) window holds tone.
    push(*system, constant(3 * kWindow, 0.0f));
    worker.inputRing = microphone.get();
    // Lined up with the oldest waiting samples instead, the tone would end one window too early
    // and the analysed window would be silent.
    push(*microphone, tone(2 * kWindow, 0.5));
    tick();
    EXPECT_GT(latest().rmsDb, -20.0f);
    EXPECT_EQ(system->available(), 0u);
    EXPECT_EQ(microphone->available(), 0u);
}

TEST_F(DspWorkerTest, MixesOnlyTheNewestMicrophoneSamples)
{
    push(*system, constant(kWindow, 0.0f));
    worker.inputRing = microphone.get();
    auto older = tone(kWindow, 0.5);
    push(*microphone, older);
    // The system block holds 4096 samples, so only these newest 4096 are mixed in. The tone before
    // them is dropped, not kept for a later tick, hence the empty ring.
    push(*microphone, constant(kWindow, 0.0f));
    tick();
    EXPECT_EQ(latest().rmsDb, -120.0f);
    EXPECT_EQ(microphone->available(), 0u);
}

TEST_F(DspWorkerTest, AddsTheMicrophoneToTheSystemAudio)
{
    worker.inputRing = microphone.get();
    push(*system, constant(kWindow, 0.25f));
    push(*microphone, constant(kWindow, 0.25f));
    tick();
    // 0.25 + 0.25 = 0.5, the mean square is 0.25 and the level about -6.02 dB. Averaging the two
    // inputs would give about -12.04 dB.
    EXPECT_NEAR(latest().rmsDb, 10.0f * std::log10(0.25f), 1e-3f);
}

TEST_F(DspWorkerTest, ClearsSumsThatOverflow)
{
    worker.inputRing = microphone.get();
    // Two of these add up to infinity, which would spoil the level of the whole window. Such sums
    // become zero, so a frame still comes out, at the floor.
    const float huge = std::numeric_limits<float>::max();
    push(*system, constant(kWindow, huge));
    push(*microphone, constant(kWindow, huge));
    tick();
    const FrameState frame = latest();
    EXPECT_EQ(frame.frameIndex, 1u);
    EXPECT_EQ(frame.rmsDb, -120.0f);
}

TEST_F(DspWorkerTest, ANewFormatEpochFlushesTheSystemRingAndPublishesNothing)
{
    worker.inputRing = microphone.get();
    push(*system, tone(kWindow, 0.5));
    tick();
    ASSERT_EQ(latest().frameIndex, 1u);

    push(*system, tone(kWindow, 0.5));
    push(*microphone, tone(100, 0.5));
    worker.setFormat(48000.0, 2);
    // This tick ends with the flush and does not read the microphone ring, so its 100 samples
    // stay. The frame published before remains readable.
    tick();
    EXPECT_EQ(latest().frameIndex, 1u);
    EXPECT_EQ(system->available(), 0u);
    EXPECT_EQ(microphone->available(), 100u);

    // A fresh window must fill before frames resume, now with the new epoch.
    push(*system, tone(kWindow / 2, 0.5));
    tick();
    EXPECT_EQ(latest().frameIndex, 1u);
    push(*system, tone(kWindow / 2, 0.5));
    tick();
    // The index counts on across formats; only the epoch tells the two apart.
    EXPECT_EQ(latest().frameIndex, 2u);
    EXPECT_EQ(latest().epoch, 2u);
}

TEST_F(DspWorkerTest, ANewEpochWithoutARateChangesNothing)
{
    push(*system, tone(kWindow, 0.5));
    tick();
    worker.setFormat(0.0, 3);
    push(*system, tone(kWindow, 0.5));
    tick();
    tick();
    // Three ticks gave three frames: a rate of 0 starts no reconfiguration, so no tick was lost to
    // a flush.
    EXPECT_EQ(latest().frameIndex, 3u);
    EXPECT_EQ(latest().epoch, 1u);
}

TEST_F(DspWorkerTest, ANewRateReconfiguresTheWindow)
{
    worker.setFormat(96000.0, 2);
    push(*system, tone(kWindow, 0.5));
    tick(); // reconfigures and flushes
    // If the first 4096 samples had survived the flush, this push would complete 8192 and a frame
    // would appear too early.
    push(*system, tone(kWindow, 0.5));
    tick();
    EXPECT_EQ(latest().frameIndex, 0u) << "8192 samples make a window at 96 kHz";
    push(*system, tone(kWindow, 0.5));
    tick();
    EXPECT_EQ(latest().frameIndex, 1u);
}

TEST_F(DspWorkerTest, AnnouncesActivityOnceAndSilenceAboutASecondLater)
{
    QSignalSpy active(&worker, &DspWorker::audioBecameActive);
    QSignalSpy silent(&worker, &DspWorker::audioBecameSilent);
    QSignalSpy runs(&worker, &DspWorker::silenceRunChanged);

    push(*system, tone(kWindow, 0.5));
    for (int i = 0; i < 20; ++i)
        tick();
    EXPECT_EQ(active.count(), 1);
    EXPECT_EQ(silent.count(), 0);
    EXPECT_EQ(runs.count(), 1);

    push(*system, constant(kWindow, 0.0f));
    int quietFrames = 0;
    // The bound ends the loop if the signal does not come. The tick that emits it is counted too,
    // and 60 ticks at 16 ms are 0.96 s.
    while (silent.count() == 0 && quietFrames < 200) {
        tick();
        ++quietFrames;
    }
    // 24 frames of hold, then 36 frames of decay.
    EXPECT_EQ(quietFrames, 24 + 36);
    EXPECT_EQ(active.count(), 1);
    EXPECT_EQ(silent.count(), 1);
    ASSERT_EQ(runs.count(), 2);
    EXPECT_EQ(runs.last().at(0).toInt(), 1) << "the run began with the first quiet window";
}

TEST_F(DspWorkerTest, TheTestSignalNeedsNoRing)
{
    DspWorker synthetic;
    synthetic.fakeAudio = true;
    synthetic.setFormat(48000.0, 1);
    synthetic.start();
    synthetic.stop();
    QSignalSpy active(&synthetic, &DspWorker::audioBecameActive);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(QMetaObject::invokeMethod(&synthetic, "tick", Qt::DirectConnection));
    FrameState frame;
    ASSERT_TRUE(synthetic.latestFrame(frame));
    // Even the first tick published, so the test signal does not have to fill a window over
    // several ticks.
    EXPECT_EQ(frame.frameIndex, 5u);
    EXPECT_EQ(frame.epoch, 1u);
    EXPECT_GT(frame.rmsDb, -40.0f);
    EXPECT_GT(frame.presence, 0.5f);
    EXPECT_EQ(active.count(), 1);
}
