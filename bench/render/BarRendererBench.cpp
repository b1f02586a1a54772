#include "BarRenderer.h"
#include "FrameState.h"
#include "Palette.h"
#include "RenderStyle.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

using namespace quilvaron;

namespace {

// A wandering spectrum: every band takes a small random step each frame, so
// bar tops and peaks land at ever new sub-pixel positions.
class Spectrum {
public:
    FrameState next()
    {
        ++frame.frameIndex;
        frame.presence = 1.0f;
        for (int i = 0; i < frame.bandCount; ++i) {
            const float step = (float(nextRandom() % 2001) - 1000.0f) / 1000.0f * 0.08f;
            frame.levels[i] = std::clamp(frame.levels[i] + step, 0.0f, 1.0f);
            frame.peaks[i] = std::max(frame.levels[i], frame.peaks[i] - 0.01f);
        }
        return frame;
    }

private:
    std::uint32_t nextRandom()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }

    FrameState frame;
    std::uint32_t state = 12345u;
};

RenderStyle menuBarStyle()
{
    RenderStyle style;
    Palette::applyTo(style, Palette::defaultId(), Qt::black);
    return style;
}

// The bar layout of the notch panel while expanded over a 185 pt housing:
// 349 pt available, bars and gaps of 349 / 55 pt, no shadow, at 54 pt.
RenderStyle expandedNotchStyle()
{
    RenderStyle style = menuBarStyle();
    const double available = 185.0 + 192.0 - 28.0;
    const double bar = std::min(available / 55.0, 7.0);
    style.barWidthPt = style.barGapPt = bar;
    style.peakRadiusPt = std::max(0.45 * bar, 1.0);
    style.minBarHeightPt = bar;
    style.padTopPt = 4.0;
    style.padBottomPt = 5.0;
    style.padLeftPt = style.padRightPt = std::max((available - (28 * bar + 27 * bar)) / 2, 4.0);
    style.dropShadow = false;
    return style;
}

void drawFrames(benchmark::State& state, const RenderStyle& style, double heightPt, float presence = 1.0f)
{
    const double dpr = 2.0;
    BarRenderer renderer;
    QImage image(renderer.pixelSize(style, heightPt, dpr), QImage::Format_ARGB32_Premultiplied);
    Spectrum spectrum;
    for (auto _ : state) {
        FrameState frame = spectrum.next();
        frame.presence = presence;
        renderer.render(frame, style, heightPt, dpr, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(QStringLiteral("%1 x %2 px").arg(image.width()).arg(image.height()).toStdString());
}

void BM_BarsMenuBar(benchmark::State& state)
{
    drawFrames(state, menuBarStyle(), 22.0);
}
BENCHMARK(BM_BarsMenuBar)->Unit(benchmark::kMicrosecond);

void BM_BarsMenuBarRainbow(benchmark::State& state)
{
    RenderStyle style = menuBarStyle();
    Palette::applyTo(style, "rainbow", Qt::black);
    drawFrames(state, style, 22.0);
}
BENCHMARK(BM_BarsMenuBarRainbow)->Unit(benchmark::kMicrosecond);

// While the sound fades the bars are drawn translucent, every pixel blended.
void BM_BarsMenuBarFading(benchmark::State& state)
{
    RenderStyle style = menuBarStyle();
    style.idleOpacity = 0.35;
    drawFrames(state, style, 22.0, 0.5f);
}
BENCHMARK(BM_BarsMenuBarFading)->Unit(benchmark::kMicrosecond);

void BM_BarsExpandedNotch(benchmark::State& state)
{
    drawFrames(state, expandedNotchStyle(), 54.0);
}
BENCHMARK(BM_BarsExpandedNotch)->Unit(benchmark::kMicrosecond);

// The first frames of a new look pay for working out the corner coverage of
// each new sub-pixel placement; this is that cost at its worst, every frame
// drawn by a renderer that has seen nothing yet.
void BM_BarsExpandedNotchFirstFrame(benchmark::State& state)
{
    const RenderStyle style = expandedNotchStyle();
    const double heightPt = 54.0;
    const double dpr = 2.0;
    QImage image(BarRenderer::sizeFor(style, heightPt, dpr), QImage::Format_ARGB32_Premultiplied);
    Spectrum spectrum;
    for (auto _ : state) {
        BarRenderer renderer;
        renderer.render(spectrum.next(), style, heightPt, dpr, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BarsExpandedNotchFirstFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
