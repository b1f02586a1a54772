// The real-time paths: the capture IO procedure, the push into the sample
// ring, and one whole DSP worker tick.
#include "CoreAudioTapSource.h"
#include "DspWorker.h"
#include "SampleRing.h"

#include "coreaudio/AudioBufferListStorage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

std::vector<float> tone(std::size_t count, double amplitude)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / 48000.0));
    return samples;
}

// Runs the worker's tick as its timer does, through a direct connection.
class Ticker : public QObject {
    Q_OBJECT
public:
    explicit Ticker(quilvaron::DspWorker& worker)
    {
        connect(this, SIGNAL(fire()), &worker, SLOT(tick()), Qt::DirectConnection);
    }
    void tick() { emit fire(); }
signals:
    void fire();
};

void push512(benchmark::State& state)
{
    auto ring = std::make_unique<quilvaron::SampleRing>();
    const auto block = tone(512, 0.5);
    for (auto _ : state) {
        if (!ring->push(block.data(), 512, 1)) {
            ring->flush();
            ring->push(block.data(), 512, 1);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(push512)->Name("SampleRing::push/512");

// One IO cycle of the capture aggregate: 512 interleaved stereo frames mixed
// to mono, cleaned and pushed into the system-audio ring. With the output
// client the cycle also silences the output device's stereo buffer.
void captureCycle(benchmark::State& state)
{
    using namespace quilvaron::coreaudio;
    const bool withOutput = state.range(0) != 0;
    quilvaron::CoreAudioTapSource source;
    AudioBufferListStorage input({2}, 512);
    input.setFrames(512);
    const auto music = tone(1024, 0.5);
    std::copy(music.begin(), music.end(), input.samples(0));
    AudioBufferListStorage output({2}, 512);
    output.setFrames(512);
    AudioBufferList* outputList = withOutput ? output.list() : nullptr;
    quilvaron::SampleRing& ring = *source.ring();

    for (auto _ : state) {
        quilvaron::CoreAudioTapSource::ioProc(kUnknownObject, input.list(), outputList, &source);
        // The DSP thread drains the ring; here it is emptied once it is full.
        if (ring.available() > quilvaron::SampleRing::Capacity - 512)
            ring.flush();
        benchmark::ClobberMemory();
    }
    state.counters["overruns"] = double(source.overrunCount());
}
BENCHMARK(captureCycle)->Name("CoreAudioTapSource IO cycle/512 stereo frames")->Arg(0);
BENCHMARK(captureCycle)->Name("CoreAudioTapSource IO cycle/512 stereo frames, output client")->Arg(1);

// One tick as at 48 kHz with music playing: 768 new samples (16 ms) of
// system audio and microphone, mixed, analysed and published.
void workerTick(benchmark::State& state)
{
    auto system = std::make_unique<quilvaron::SampleRing>();
    auto microphone = std::make_unique<quilvaron::SampleRing>();
    quilvaron::DspWorker worker;
    worker.ring = system.get();
    worker.inputRing = microphone.get();
    worker.setFormat(48000.0, 1);
    Ticker ticker(worker);
    const auto block = tone(8192, 0.5);
    ticker.tick(); // takes the format
    system->push(block.data(), 8192, 1);
    ticker.tick();

    for (auto _ : state) {
        system->push(block.data(), 768, 1);
        microphone->push(block.data(), 768, 0);
        ticker.tick();
    }
    quilvaron::FrameState frame;
    worker.latestFrame(frame);
    state.counters["frames"] = frame.frameIndex;
}
BENCHMARK(workerTick)->Name("DspWorker tick/48kHz, system audio and microphone");

// The idle tick: nothing new to read, the silent path.
void idleWorkerTick(benchmark::State& state)
{
    auto system = std::make_unique<quilvaron::SampleRing>();
    quilvaron::DspWorker worker;
    worker.ring = system.get();
    worker.setFormat(48000.0, 1);
    Ticker ticker(worker);
    ticker.tick();
    const std::vector<float> zeros(4096, 0.0f);
    system->push(zeros.data(), 4096, 1);
    for (int i = 0; i < 400; ++i)
        ticker.tick();
    for (auto _ : state)
        ticker.tick();
}
BENCHMARK(idleWorkerTick)->Name("DspWorker tick/idle");

} // namespace

BENCHMARK_MAIN();

#include "CaptureBench.moc"
