// One whole frame of the status item: its clock asks for a frame, and the
// controller reads the newest frame, draws the bars into the next image and
// hands it over.
#include "AllocationCount.h"
#include "App.h"
#include "FakePresenterFactory.h"
#include "HeldFrame.h"

#include "coreaudio/HardwareModel.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A moving frame, new on every call of nextFrame.
class MovingFrames : public quilvaron::HeldFrame {
public:
    void nextFrame()
    {
        ++frame.frameIndex;
        frame.presence = 1.0f;
        for (int i = 0; i < frame.bandCount; ++i) {
            frame.levels[i] = 0.5f + 0.45f * std::sin(0.37f * i + 0.11f * frame.frameIndex);
            frame.peaks[i] = std::min(1.0f, frame.levels[i] + 0.2f);
        }
    }
};

void BM_StatusItemFrame(benchmark::State& state)
{
    quilvaron::coreaudio::HardwareModel::shared().reset(); // nothing to capture
    MovingFrames frames;
    quilvaron::test::FakePresenterFactory surfaces;
    surfaces.setUp = [](quilvaron::test::FakePresenter& p) { p.keepEveryImage = false; };
    quilvaron::App app(quilvaron::App::Options{}, nullptr, &frames, &surfaces);
    quilvaron::test::FakePresenter* bar = app.start() ? surfaces.bar() : nullptr;
    if (!bar) {
        state.SkipWithError("no status item");
        return;
    }
    for (int i = 0; i < 10; ++i) { // warm the caches and the images
        frames.nextFrame();
        Q_EMIT bar->frameDue();
    }
    const int presentedBefore = bar->presents;
    // The frame loop runs on this thread; the capture and analysis threads go on beside it.
    const long long before = quilvaron::bench::allocationCountOnThisThread();
    for (auto _ : state) {
        frames.nextFrame();
        Q_EMIT bar->frameDue();
    }
    state.counters["allocations/frame"] =
        benchmark::Counter(double(quilvaron::bench::allocationCountOnThisThread() - before) / double(state.iterations()));
    state.counters["presented/frame"] =
        benchmark::Counter(double(bar->presents - presentedBefore) / double(state.iterations()));
}
BENCHMARK(BM_StatusItemFrame)->Unit(benchmark::kMicrosecond);

} // namespace
