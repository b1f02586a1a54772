// One step of a tuning slider with the settings window and the diagnostics
// window both open, on the bars look: from the slider's value change to the
// redrawn image of the menu-bar item (which feeds the diagnostics window's
// preview), saving included.
#include "App.h"
#include "HeldFrame.h"
#include "TopLevelWindows.h"
#include "VisualiserControls.h"

#include "coreaudio/HardwareModel.h"
#include "quartz/QuartzModel.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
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
    quilvaron::coreaudio::HardwareModel::shared().reset(); // nothing to capture
    quilvaron::StillFrame frames;
    quilvaron::App::Options options;
    options.hud = true; // the menu-bar item and the diagnostics window
    quilvaron::App app(options, nullptr, &frames);
    if (!app.start()) {
        state.SkipWithError("no status item");
        return;
    }
    app.showSettings();
    QWidget* settingsWindow = quilvaron::test::settingsWindow();
    QWidget* hud = quilvaron::test::diagnosticsWindow();
    if (!settingsWindow || !hud || !waitExposed(settingsWindow) || !waitExposed(hud)) {
        state.SkipWithError("the windows did not appear");
        return;
    }
    QSlider* slider = sliderOfRow(quilvaron::test::settingsPanel(), QStringLiteral("Glow"), QStringLiteral("Threshold"));
    if (!slider) {
        state.SkipWithError("no threshold slider");
        return;
    }
    const int start = slider->value();
    QCoreApplication::processEvents();

    // Every redraw hands the status item a new image to show.
    const int imagesBefore = quilvaron::quartz::QuartzModel::createdImages();
    for (auto _ : state) {
        slider->setValue(slider->value() == start ? start + 1 : start);
        if (repaintWindows)
            QCoreApplication::processEvents();
    }
    const int redraws = quilvaron::quartz::QuartzModel::createdImages() - imagesBefore;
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
