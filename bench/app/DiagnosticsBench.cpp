// One frame of the diagnostics window as `--windowed` runs it: the newest
// drawing of the bars (182 x 44 px, magnified six times) and the figures of a
// new frame handed in, then the window's pending repaint done and flushed.
// The drawings are made beforehand, so only the window's own work is timed.
#include "AllocationCount.h"
#include "BarRenderer.h"
#include "DebugHud.h"
#include "FigureLines.h"
#include "FrameState.h"
#include "MagnifiedPreview.h"
#include "Palette.h"
#include "RenderStyle.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace quilvaron {
namespace {

constexpr int kFrames = 120;

// Frames whose bands move a little each time, as music moves them.
FrameState movingFrame(int index)
{
    FrameState frame;
    frame.frameIndex = std::uint32_t(1000 + index);
    frame.presence = 1.0f;
    frame.rmsDb = -20.0f - 0.1f * float(index % 37);
    frame.agcDb = 3.0f + 0.1f * float(index % 11);
    for (int i = 0; i < frame.bandCount; ++i) {
        frame.levels[i] = 0.5f + 0.45f * std::sin(0.37f * float(i) + 0.11f * float(index));
        frame.peaks[i] = std::min(1.0f, frame.levels[i] + 0.2f);
    }
    return frame;
}

// The windowed surface's drawings of those frames.
const std::vector<QImage>& drawings()
{
    static const std::vector<QImage> images = [] {
        RenderStyle style;
        Palette::applyTo(style, Palette::defaultId(), Qt::black);
        style.idleOpacity = 0.35;
        BarRenderer renderer;
        const double heightPt = 22.0, dpr = 2.0;
        std::vector<QImage> made;
        for (int i = 0; i < kFrames; ++i) {
            QImage image(renderer.pixelSize(style, heightPt, dpr), QImage::Format_ARGB32_Premultiplied);
            renderer.render(movingFrame(i), style, heightPt, dpr, image);
            made.push_back(image);
        }
        return made;
    }();
    return images;
}

// Shows the widget and waits (at most a few seconds) until it can be painted.
bool showAndWait(QWidget& widget)
{
    widget.show();
    QDeadlineTimer deadline(5000);
    while (!(widget.windowHandle() && widget.windowHandle()->isExposed()) && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
    return widget.windowHandle() && widget.windowHandle()->isExposed();
}

// Does the repaint the widget's window has asked for, and its flush.
void repaintNow(QWidget& widget)
{
    QApplication::sendPostedEvents(widget.window(), QEvent::UpdateRequest);
}

template <typename Step>
void runFrames(benchmark::State& state, QWidget& widget, Step step)
{
    if (!showAndWait(widget)) {
        state.SkipWithError("the window was not exposed");
        return;
    }
    for (int i = 0; i < 2 * kFrames; ++i) { // every picture and text seen once
        step(i);
        repaintNow(widget);
    }
    QApplication::processEvents(); // the window laid out for what it shows
    const long long before = bench::allocationCount();
    int i = 0;
    for (auto _ : state) {
        step(i++);
        repaintNow(widget);
    }
    state.counters["allocations/frame"] =
        benchmark::Counter(double(bench::allocationCount() - before) / double(state.iterations()));
}

void BM_DiagnosticsWindowFrame(benchmark::State& state)
{
    const std::vector<QImage>& images = drawings();
    DebugHud hud;
    runFrames(state, hud, [&](int i) {
        hud.setFrame(movingFrame(i));
        hud.setPreview(images[std::size_t(i % kFrames)]);
    });
}
BENCHMARK(BM_DiagnosticsWindowFrame)->Unit(benchmark::kMicrosecond);

void BM_MagnifiedPreviewFrame(benchmark::State& state)
{
    const std::vector<QImage>& images = drawings();
    MagnifiedPreview preview;
    const int factor = DebugHud::magnification(images.front().width());
    preview.setImage(images.front(), factor);
    preview.resize(preview.sizeHint());
    runFrames(state, preview, [&](int i) { preview.setImage(images[std::size_t(i % kFrames)], factor); });
}
BENCHMARK(BM_MagnifiedPreviewFrame)->Unit(benchmark::kMicrosecond);

void BM_FigureLinesFrame(benchmark::State& state)
{
    FigureLines lines;
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(12);
    lines.setFont(mono);
    lines.setText(DebugHud::statsText(movingFrame(0), nullptr));
    lines.resize(lines.sizeHint() + QSize(40, 0));
    runFrames(state, lines, [&](int i) { lines.setText(DebugHud::statsText(movingFrame(i), nullptr)); });
}
BENCHMARK(BM_FigureLinesFrame)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quilvaron
