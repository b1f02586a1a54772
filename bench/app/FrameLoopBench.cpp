// One whole frame of the windowed surface: read the newest frame, draw the
// bars into the next image and hand it over, as the 16 ms timer does.
#include "AllocationCount.h"
#include "App.h"
#include "HeldFrame.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace quilvaron {

// A moving frame, new on every call of nextFrame.
class MovingFrames : public HeldFrame {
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

class AppTestAccess {
public:
    explicit AppTestAccess(App& app)
        : app(app)
    {
        app.startWindowedSurface();
    }

    void frameDue() { app.onFrameDue(*app.surfaces.front()); }

private:
    App& app;
};

} // namespace quilvaron

static void BM_WindowedFrame(benchmark::State& state)
{
    quilvaron::MovingFrames frames;
    quilvaron::App app(quilvaron::App::Options{}, nullptr, &frames);
    quilvaron::AppTestAccess access(app);
    for (int i = 0; i < 10; ++i) { // warm the caches and the images
        frames.nextFrame();
        access.frameDue();
    }
    const long long before = quilvaron::bench::allocationCount();
    for (auto _ : state) {
        frames.nextFrame();
        access.frameDue();
    }
    state.counters["allocations/frame"] =
        benchmark::Counter(double(quilvaron::bench::allocationCount() - before) / double(state.iterations()));
}
BENCHMARK(BM_WindowedFrame)->Unit(benchmark::kMicrosecond);
