// One strands frame and one bloom pass on the GPU, at the menu-bar size and
// at the expanded notch panel's, on each backend that can be made here. The
// label names the device; "resources/frame" counts GPU resources created per
// frame once running (0 in the steady state).
#include "FrameState.h"
#include "GpuContext.h"
#include "GpuPost.h"
#include "Palette.h"
#include "RenderStyle.h"
#include "Rhi.h"
#include "StrandRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>

using namespace quilvaron;

namespace {

const char* const backends[] = {"vulkan", "opengl"};

// A spectrum that moves every frame.
FrameState frameAt(int index)
{
    FrameState frame;
    frame.frameIndex = std::uint32_t(index);
    frame.presence = 1.0f;
    for (int i = 0; i < frame.bandCount; ++i)
        frame.levels[i] = float(0.5 + 0.45 * std::sin(0.37 * i + 0.11 * index));
    return frame;
}

// Picks the backend and holds its device for the run; false when it cannot be
// made here.
bool useBackend(benchmark::State& state, std::shared_ptr<QRhi>& device)
{
    qputenv("QUILVARON_GPU_BACKEND", backends[state.range(0)]);
    device = GpuContext::acquire();
    if (!device) {
        state.SkipWithError((std::string("no ") + backends[state.range(0)] + " device here").c_str());
        return false;
    }
    state.SetLabel(std::string(device->backendName()) + " on " + device->driverInfo().deviceName.toStdString());
    return true;
}

void reportCreations(benchmark::State& state, long long before)
{
    state.counters["resources/frame"] =
        benchmark::Counter(double(GpuContext::resourcesCreated() - before) / double(state.iterations()));
}

void BM_StrandsFrame(benchmark::State& state)
{
    std::shared_ptr<QRhi> device;
    if (!useBackend(state, device))
        return;
    RenderStyle style;
    Palette::applyTo(style, Palette::defaultId(), Qt::black);
    StrandRenderer renderer;
    QImage image(int(state.range(1)), int(state.range(2)), QImage::Format_ARGB32_Premultiplied);
    const double heightPt = image.height() / 2.0;
    renderer.render(frameAt(0), style, heightPt, 2.0, image); // builds everything
    const long long before = GpuContext::resourcesCreated();
    int index = 1;
    for (auto _ : state) {
        renderer.render(frameAt(index++), style, heightPt, 2.0, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    reportCreations(state, before);
}

void BM_BloomApply(benchmark::State& state)
{
    std::shared_ptr<QRhi> device;
    if (!useBackend(state, device))
        return;
    GpuPost post;
    RenderStyle::Bloom bloom;
    bloom.enabled = true;
    QImage drawn(int(state.range(1)), int(state.range(2)), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter(&drawn).fillRect(drawn.rect().adjusted(drawn.width() / 4, 4, -drawn.width() / 4, -4), Qt::white);
    QImage image = drawn;
    post.apply(image, bloom); // builds everything
    const long long before = GpuContext::resourcesCreated();
    for (auto _ : state) {
        state.PauseTiming();
        image = drawn.copy();
        state.ResumeTiming();
        post.apply(image, bloom);
        benchmark::DoNotOptimize(image.constBits());
    }
    reportCreations(state, before);
}

void sizes(benchmark::internal::Benchmark* benchmark)
{
    for (int backend = 0; backend < 2; ++backend) {
        benchmark->Args({backend, 182, 44});
        benchmark->Args({backend, 714, 108});
    }
    benchmark->ArgNames({"backend", "w", "h"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_StrandsFrame)->Apply(sizes);
BENCHMARK(BM_BloomApply)->Apply(sizes);

} // namespace

int main(int argc, char** argv)
{
    // The GPU needs a display: without one every benchmark reports that it
    // found no device.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
