// The controller's side of the tuning panels: the settings window, loading a
// panel, and what each request of a panel changes, saves and redraws, keeping
// the other panel in step.
#include "App.h"

#include "DebugHud.h"
#include "VisualiserControls.h"

#include <QVBoxLayout>
#include <QWidget>

#include <type_traits>

namespace quilvaron {

void App::showSettings()
{
    // The window is built on the first call and kept. Closing it only hides it, so the next call
    // shows the same controls, which the sync functions have kept up to date.
    if (!settingsWindow) {
        settingsWindow = std::make_unique<QWidget>();
        settingsWindow->setWindowTitle(QStringLiteral("quilvaron settings"));
        auto* layout = new QVBoxLayout(settingsWindow.get());
        layout->setContentsMargins(18, 18, 18, 18);
        VisualiserControls::Options panelOptions;
        panelOptions.showReset = true;
        settingsControls = new VisualiserControls(panelOptions, settingsWindow.get());
        layout->addWidget(settingsControls);
        layout->addStretch();
        connectControls(settingsControls);
    }
    settingsWindow->show();
    settingsWindow->raise();
    settingsWindow->activateWindow();
}

// Loads a panel with the current values, then connects its requests. The values come first so that
// a signal sent while loading cannot be taken for a user's change and saved.
void App::connectControls(VisualiserControls* panel)
{
    if (!panel)
        return;

    const QString look = activeVizId();
    panel->setVisualiser(look);
    panel->setPreviewScale(options.previewScale);
    panel->setStrands(strands);
    panel->setRidge(ridge);
    panel->setLines(lines);
    panel->setMirror(mirror);
    panel->setRing(ring);
    panel->setBloom(bloomFor(look));

    connect(panel, &VisualiserControls::visualiserRequested, this, &App::onVisualiserRequested);
    connect(panel, &VisualiserControls::previewScaleRequested, this, &App::onPreviewScaleRequested);
    // A group request: keep the group, save all of it, redraw and update
    // the other panel.
    const auto connectGroup = [this, panel](auto signal, auto& field, auto save) {
        using Group = std::decay_t<decltype(field)>;
        // The field is captured by reference and is a member of this object. As this object is
        // also the receiver, the connection ends with it and the reference cannot outlive the
        // member.
        connect(panel, signal, this, [this, panel, &field, save](const Group& value) {
            field = value;
            (settings.*save)(value);
            applyVisualiserTuning(panel);
        });
    };
    connectGroup(&VisualiserControls::strandsRequested, strands, &Settings::setStrands);
    connectGroup(&VisualiserControls::ridgeRequested, ridge, &Settings::setRidge);
    connectGroup(&VisualiserControls::linesRequested, lines, &Settings::setLines);
    connectGroup(&VisualiserControls::mirrorRequested, mirror, &Settings::setMirror);
    connectGroup(&VisualiserControls::ringRequested, ring, &Settings::setRing);
    connect(panel, &VisualiserControls::bloomRequested, this, [this, panel](const RenderStyle::Bloom& value) {
        // The look is asked for when the request arrives, not when the panel was connected, so the
        // bloom is stored under the look now shown.
        const QString id = activeVizId();
        bloomByLook.insert(id, value);
        settings.setBloom(id, value);
        applyVisualiserTuning(panel);
    });
    connect(panel, &VisualiserControls::resetRequested, this, &App::onResetRequested);
}

// Redraws every surface and copies the values to the panels other than origin, which already shows
// them. A null origin updates both panels.
void App::applyVisualiserTuning(VisualiserControls* origin)
{
    for (const auto& surface : surfaces)
        refreshSurface(*surface);
    // Waking comes after the refresh, because the redraw can find the picture at rest and stop the
    // clock again.
    wakeSurfaces();
    if (hud)
        syncControls(origin, hud->controls());
    syncControls(origin, settingsControls);
}

void App::syncControls(VisualiserControls* origin, VisualiserControls* target)
{
    if (!target || target == origin)
        return;
    target->setStrands(strands);
    target->setRidge(ridge);
    target->setLines(lines);
    target->setMirror(mirror);
    target->setRing(ring);
    target->setBloom(bloomFor(activeVizId()));
}

void App::onVisualiserRequested(const QString& id)
{
    // The pick overrides the saved look, and a --viz of the command line,
    // for the rest of the run.
    options.viz = id;
    settings.setVizStyle(id);
    for (const auto& surface : surfaces) {
        surface->visualiser = makeVisualiser(id);
        refreshSurface(*surface);
    }
    wakeSurfaces();

    // Both panels are told, including the one that asked. Bloom is kept per look, so it has to be
    // loaded anew after the look has changed.
    VisualiserControls* panels[] = {hud ? hud->controls() : nullptr, settingsControls};
    for (VisualiserControls* panel : panels) {
        if (panel)
            panel->setVisualiser(id);
    }
    const RenderStyle::Bloom bloom = bloomFor(id);
    for (VisualiserControls* panel : panels) {
        if (panel)
            panel->setBloom(bloom);
    }
}

void App::onPreviewScaleRequested(double scale)
{
    // The magnification is for this run only and is never saved.
    options.previewScale = scale;
    for (const auto& surface : surfaces) {
        // A surface without a presenter keeps the ratio it is given, so it is worked out here: a
        // scale of 3 gives 6. The others get theirs in refreshSurface().
        if (!surface->presenter)
            surface->devicePixelRatio = 2.0 * scale;
        refreshSurface(*surface);
    }
    wakeSurfaces();
}

// The saved values and the copies in memory are reset together; otherwise the old look would last
// until the next start. No origin is passed, so the panel whose button was pressed is reloaded
// too.
void App::onResetRequested()
{
    settings.resetVisualiserParameters();
    strands = RenderStyle::Strands();
    ridge = RenderStyle::Ridge();
    lines = RenderStyle::Lines();
    mirror = RenderStyle::Mirror();
    ring = RenderStyle::Ring();
    bloomByLook.clear();
    applyVisualiserTuning(nullptr);
}

} // namespace quilvaron
