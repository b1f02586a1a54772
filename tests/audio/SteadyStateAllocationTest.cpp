// The real-time and per-frame paths allocate nothing once they are warm.
#include "AllocationCounter.h"
#include "DspWorker.h"
#include "SampleRing.h"
#include "SpectrumAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using quilvaron::DspWorker;
using quilvaron::FrameState;
using quilvaron::SampleRing;
using quilvaron::SpectrumAnalyzer;
using quilvaron::test::AllocationCounter;

namespace {

// A 440 Hz sine at 48 kHz, starting at phase zero.
std::vector<float> tone(std::size_t count, double amplitude)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / 48000.0));
    return samples;
}

// Calls the worker's private tick the way its timer does: through a direct
// signal-slot connection.
class Ticker : public QObject {
    Q_OBJECT
public:
    // The string form looks the slot up by name at run time, so it can reach a private slot that a
    // member pointer could not name here. Being direct, the tick has finished when fire() returns.
    explicit Ticker(DspWorker& worker) { connect(this, SIGNAL(fire()), &worker, SLOT(tick()), Qt::DirectConnection); }
    void tick() { emit fire(); }
signals:
    void fire();
};

} // namespace

// The control for the zero counts below: one make_unique has to show as one allocation.
TEST(SteadyStateAllocation, TheCounterSeesAnAllocation)
{
    AllocationCounter counter;
    auto made = std::make_unique<int>(4);
    EXPECT_EQ(counter.count(), 1);
}

TEST(SteadyStateAllocation, PushingAndReadingTheRing)
{
    auto ring = std::make_unique<SampleRing>();
    const auto block = tone(512, 0.5);
    std::vector<float> out(8192);
    AllocationCounter counter;
    for (int i = 0; i < 1000; ++i) {
        ring->push(block.data(), 512, 1);
        // Eight pushes of 512 make 4096 samples, all taken by the next read, so the ring never
        // fills and no push is refused.
        if (i % 8 == 0) {
            ring->keepNewest(4096);
            ring->read(out.data(), out.size());
        }
    }
    EXPECT_EQ(counter.count(), 0);
}

TEST(SteadyStateAllocation, AnalysingFullAndSilentFrames)
{
    SpectrumAnalyzer analyzer;
    analyzer.configure(48000.0, 28);
    const auto block = tone(8192, 0.5);
    analyzer.pushSamples(block.data(), 8192);
    // One frame of each kind before the counter starts, so that work done only on first use is not
    // counted.
    FrameState frame;
    analyzer.analyze(frame);
    analyzer.analyzeSilent(frame);

    AllocationCounter counter;
    for (int i = 0; i < 100; ++i) {
        // The shifting start gives each round slightly different input. The furthest sample used
        // is 99 + 799 = 898, well inside the block.
        analyzer.pushSamples(block.data() + i % 100, 800);
        analyzer.analyze(frame);
        analyzer.analyzeSilent(frame);
    }
    EXPECT_EQ(counter.count(), 0);
    // Both kinds of frame advance the index: 2 for warming up and 2 x 100 counted ones.
    EXPECT_EQ(frame.frameIndex, 202u);
}

TEST(SteadyStateAllocation, WorkerTicks)
{
    // The rings are declared before the worker, which holds plain pointers to them, so they are
    // destroyed after it.
    auto system = std::make_unique<SampleRing>();
    auto microphone = std::make_unique<SampleRing>();
    auto worker = std::make_unique<DspWorker>();
    worker->ring = system.get();
    worker->inputRing = microphone.get();
    worker->setFormat(48000.0, 1);
    worker->start();
    // Stopped straight away, so that the only ticks are the ones made here and the frame count is
    // exact.
    worker->stop();
    int reported = 0;
    QObject::connect(worker.get(), &DspWorker::silenceRunChanged, worker.get(), [&](int) { ++reported; });
    Ticker ticker(*worker);

    const auto block = tone(9000, 0.5);
    system->push(block.data(), 9000, 1);
    microphone->push(block.data(), 9000, 0);
    ticker.tick();
    ticker.tick();

    AllocationCounter counter;
    for (int i = 0; i < 200; ++i) {
        // 768 samples are 16 ms at 48 kHz. The microphone gets fewer, so the two rings do not
        // advance in step.
        system->push(block.data(), 768, 1);
        microphone->push(block.data(), 700, 0);
        ticker.tick();
    }
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(reported, 1); // signal from the first frame on: one report
}

TEST(SteadyStateAllocation, TheTestSignalWorkerTicks)
{
    auto worker = std::make_unique<DspWorker>();
    // No ring is attached: the worker makes its own input in this mode.
    worker->fakeAudio = true;
    worker->setFormat(48000.0, 1);
    worker->start();
    worker->stop();
    Ticker ticker(*worker);
    ticker.tick();

    AllocationCounter counter;
    for (int i = 0; i < 50; ++i)
        ticker.tick();
    EXPECT_EQ(counter.count(), 0);
    FrameState frame;
    ASSERT_TRUE(worker->latestFrame(frame));
    // One tick to warm up and 50 counted ones.
    EXPECT_EQ(frame.frameIndex, 51u);
}

#include "SteadyStateAllocationTest.moc"
