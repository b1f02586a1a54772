// One frame of each painter look at the menu-bar size (182 x 44 px at dpr 2)
// and at the size of the expanded notch panel (714 x 108 px), default style,
// with the allocations each steady-state frame makes.
#include "AllocationCount.h"
#include "FrameState.h"
#include "LineRenderer.h"
#include "MirrorRenderer.h"
#include "Palette.h"
#include "RenderStyle.h"
#include "RidgeRenderer.h"
#include "RingRenderer.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace quilvaron;

namespace {

// Moving music: every band swings at its own pace, so springs, lines and
// rows never settle.
FrameState frameAt(std::uint32_t index)
{
    FrameState frame;
    frame.frameIndex = index;
    frame.presence = 1.0f;
    for (int i = 0; i < frame.bandCount; ++i) {
        frame.levels[i] = 0.5f + 0.45f * std::sin(0.37f * float(i) + 0.11f * float(index) * (1.0f + 0.05f * float(i)));
        frame.peaks[i] = std::min(1.0f, frame.levels[i] + 0.2f);
    }
    return frame;
}

template <typename Look>
void drawFrames(benchmark::State& state, QSize pixels, const char* preset = "signature")
{
    RenderStyle style;
    Palette::applyTo(style, QString::fromLatin1(preset), Qt::black);
    const double dpr = 2.0;
    const double heightPt = pixels.height() / dpr;
    Look look;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    std::uint32_t index = 1;
    for (int i = 0; i < 200; ++i) // fill the history, warm the caches
        look.render(frameAt(index++), style, heightPt, dpr, image);
    const long long before = bench::allocationCount();
    for (auto _ : state) {
        look.render(frameAt(index++), style, heightPt, dpr, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["allocations/frame"] =
        benchmark::Counter(double(bench::allocationCount() - before) / double(std::max<benchmark::IterationCount>(
                               state.iterations(), 1)));
    state.SetLabel(QStringLiteral("%1 x %2 px").arg(pixels.width()).arg(pixels.height()).toStdString());
}

const QSize menuBar(182, 44);
const QSize expandedNotch(714, 108);

void BM_LinesMenuBar(benchmark::State& state) { drawFrames<LineRenderer>(state, menuBar); }
void BM_LinesExpandedNotch(benchmark::State& state) { drawFrames<LineRenderer>(state, expandedNotch); }
void BM_MirrorMenuBar(benchmark::State& state) { drawFrames<MirrorRenderer>(state, menuBar); }
void BM_MirrorExpandedNotch(benchmark::State& state) { drawFrames<MirrorRenderer>(state, expandedNotch); }
void BM_RingMenuBar(benchmark::State& state) { drawFrames<RingRenderer>(state, menuBar); }
void BM_RingExpandedNotch(benchmark::State& state) { drawFrames<RingRenderer>(state, expandedNotch); }
// The ring's own surfaces are square: 22 pt in the menu bar, 54 pt in the
// expanded panel.
void BM_RingMenuBarSquare(benchmark::State& state) { drawFrames<RingRenderer>(state, QSize(44, 44)); }
void BM_RingExpandedNotchSquare(benchmark::State& state) { drawFrames<RingRenderer>(state, QSize(108, 108)); }
void BM_RidgeMenuBar(benchmark::State& state) { drawFrames<RidgeRenderer>(state, menuBar); }
void BM_RidgeExpandedNotch(benchmark::State& state) { drawFrames<RidgeRenderer>(state, expandedNotch); }
void BM_RidgeMenuBarRainbow(benchmark::State& state) { drawFrames<RidgeRenderer>(state, menuBar, "rainbow"); }

BENCHMARK(BM_LinesMenuBar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinesExpandedNotch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MirrorMenuBar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MirrorExpandedNotch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RingMenuBar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RingExpandedNotch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RingMenuBarSquare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RingExpandedNotchSquare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RidgeMenuBar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RidgeExpandedNotch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RidgeMenuBarRainbow)->Unit(benchmark::kMicrosecond);

} // namespace
