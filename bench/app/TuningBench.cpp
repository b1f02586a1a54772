// One step of a tuning slider with the settings window and the diagnostics
// window both open, on the bars look: from the slider's value change to the
// redrawn image of every surface (the windowed surface, which feeds the
// diagnostics window's preview, and the menu-bar item), saving included.
#include "App.h"
#include "BarPresenter.h"
#include "DebugHud.h"
#include "HeldFrame.h"
#include "VisualiserControls.h"

#include <QApplication>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <cmath>

namespace quilvaron {

// A frame with every band raised, the same on every read.
class StillFrame : public HeldFrame {
public:
    StillFrame()
    {
        frame.frameIndex = 1;
        frame.presence = 1.0f;
        for (int i = 0; i < frame.bandCount; ++i) {
            frame.levels[i] = 0.5f + 0.45f * std::sin(0.37f * i);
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
        app.addSurface(BarPresenter::create(&app), false);
        app.openDiagnosticsWindow();
        app.showSettings();
    }

    QWidget* settingsWindow() const { return app.settingsWindow.get(); }
    VisualiserControls* settingsPanel() const { return app.settingsControls; }
    DebugHud* hud() const { return app.hud.get(); }
    std::uint32_t lastFrameDrawn(size_t i) const { return app.surfaces.at(i)->lastFrame; }
    size_t surfaceCount() const { return app.surfaces.size(); }

private:
    App& app;
};

} // namespace quilvaron

namespace {

bool waitExposed(QWidget* window)
{
    const QDeadlineTimer deadline(5000);
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return window->windowHandle() && window->windowHandle()->isExposed();
}

QSlider* sliderOfRow(QWidget* panel, const QString& group, const QString& label)
{
    for (QGroupBox* box : panel->findChildren<QGroupBox*>()) {
        if (box->title() != group)
            continue;
        auto* form = qobject_cast<QFormLayout*>(box->layout());
        for (int r = 0; r < form->rowCount(); ++r) {
            QLayoutItem* item = form->itemAt(r, QFormLayout::LabelRole);
            auto* text = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
            if (text && text->text() == label)
                return form->itemAt(r, QFormLayout::FieldRole)->widget()->findChild<QSlider*>();
        }
    }
    return nullptr;
}

// Steps the glow's threshold back and forth by one slider step.
void runSliderSteps(benchmark::State& state, bool repaintWindows)
{
    quilvaron::StillFrame frames;
    quilvaron::App app(quilvaron::App::Options{}, nullptr, &frames);
    quilvaron::AppTestAccess access(app);
    if (!waitExposed(access.settingsWindow()) || !waitExposed(access.hud())) {
        state.SkipWithError("the windows did not appear");
        return;
    }
    QSlider* slider = sliderOfRow(access.settingsPanel(), QStringLiteral("Glow"), QStringLiteral("Threshold"));
    if (!slider || access.surfaceCount() != 2) {
        state.SkipWithError("no threshold slider or not two surfaces");
        return;
    }
    const int start = slider->value();
    QCoreApplication::processEvents();

    long long redraws = 0;
    for (auto _ : state) {
        slider->setValue(slider->value() == start ? start + 1 : start);
        // Every surface is redrawn before the step returns: the redraw marks
        // its frame as the current one again.
        for (size_t i = 0; i < access.surfaceCount(); ++i)
            redraws += access.lastFrameDrawn(i) == 1 ? 1 : 0;
        if (repaintWindows)
            QCoreApplication::processEvents();
    }
    state.counters["redraws/step"] = benchmark::Counter(double(redraws) / double(state.iterations()));
}

void BM_TuningSliderStep(benchmark::State& state)
{
    runSliderSteps(state, false);
}
BENCHMARK(BM_TuningSliderStep)->Unit(benchmark::kMicrosecond);

// The same, with the event loop turned after each step, so that both windows
// repaint their changed controls and the diagnostics preview.
void BM_TuningSliderStepAndRepaint(benchmark::State& state)
{
    runSliderSteps(state, true);
}
BENCHMARK(BM_TuningSliderStepAndRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
