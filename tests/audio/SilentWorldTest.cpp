// The development world made silent through its control interface, captured
// as the application captures it (system mix and microphone), and analysed:
// the worker takes its idle path and its frames come to rest, which is what
// stops a surface's display clock.
#include "CaptureFixture.h"
#include "CoreAudioTapSource.h"
#include "DspWorker.h"

#include "coreaudio/DevelopmentWorld.h"

#include <QSignalSpy>
#include <QTimer>

#include <vector>

using namespace quilvaron;
using namespace quilvaron::coreaudio;
using quilvaron::test::CaptureTest;

namespace {

bool atRest(const FrameState& frame)
{
    if (frame.presence > 0.0f)
        return false;
    for (int i = 0; i < frame.bandCount; ++i) {
        if (frame.levels[i] > 0.001f || frame.peaks[i] > 0.001f)
            return false;
    }
    return true;
}

class SilentWorld : public CaptureTest {
protected:
    // Captures the development world on the real-time clock until the first
    // cycles have come, then hands the clock to the test.
    void startCapture(bool silent)
    {
        const DevelopmentWorld world = installDevelopmentWorld();
        if (silent)
            silenceDevelopmentWorld(world);
        ASSERT_TRUE(source.start());
        ASSERT_TRUE(source.setInputEnabled(true));
        model().setIOClock(IOClock::Manual);
        // The capture's aggregate and the microphone; the level meter builds
        // its own aggregate on its thread meanwhile and is left out.
        for (const AggregateInfo& aggregate : model().aggregateDevices()) {
            if (aggregate.name == QStringLiteral("quilvaron Analyzer"))
                captured = {aggregate.id, world.microphone};
        }
        ASSERT_EQ(captured.size(), 2u);

        worker.ring = source.ring();
        worker.inputRing = source.inputRing();
        worker.setFormat(source.sampleRate(), source.formatEpoch());
        worker.start();
        worker.stop(); // keep the timer, but let only the test tick
    }

    // One worker tick after about 16 ms of IO on every running device.
    void step()
    {
        for (const AudioObjectID device : captured)
            ASSERT_TRUE(model().runIOCycles(device, 2));
        ASSERT_TRUE(QMetaObject::invokeMethod(&worker, "tick", Qt::DirectConnection));
    }

    int interval() const { return worker.findChild<QTimer*>()->interval(); }

    FrameState latest() const
    {
        FrameState frame;
        EXPECT_TRUE(worker.latestFrame(frame));
        return frame;
    }

    void TearDown() override
    {
        source.stop();
        CaptureTest::TearDown();
    }

    CoreAudioTapSource source;
    DspWorker worker;
    std::vector<AudioObjectID> captured;
};

TEST_F(SilentWorld, TheWorkerGoesIdleAndItsFramesRest)
{
    startCapture(true);
    QSignalSpy active(&worker, &DspWorker::audioBecameActive);
    // The window fills, then 301 quiet frames make the worker idle.
    for (int i = 0; i < 310 && interval() != DspWorker::IdleIntervalMs; ++i)
        step();
    ASSERT_EQ(interval(), DspWorker::IdleIntervalMs);

    const quint64 callbacks = source.callbackCount();
    step();
    EXPECT_GT(source.callbackCount(), callbacks) << "the silent devices still run their cycles";
    const FrameState frame = latest();
    EXPECT_EQ(frame.rmsDb, -120.0f) << "the silent path";
    EXPECT_TRUE(atRest(frame));
    EXPECT_EQ(active.count(), 0) << "nothing restarts a stopped clock";
    EXPECT_EQ(source.overrunCount(), 0u);
}

TEST_F(SilentWorld, ThePlayingWorldKeepsTheWorkerAwake)
{
    startCapture(false);
    QSignalSpy active(&worker, &DspWorker::audioBecameActive);
    for (int i = 0; i < 320; ++i)
        step();
    EXPECT_EQ(interval(), DspWorker::ActiveIntervalMs);
    EXPECT_GT(latest().rmsDb, -68.0f);
    EXPECT_FALSE(atRest(latest()));
    EXPECT_EQ(active.count(), 1);
}

} // namespace
