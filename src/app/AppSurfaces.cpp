// The controller's display side: the drawing targets and the frame loop that
// turns the newest analysed frame into an image on each of them.
#include "App.h"

#include "BarRenderer.h"
#include "DebugHud.h"
#include "DspWorker.h"
#include "FrameSource.h"
#include "FrameState.h"
#include "ImageFile.h"
#include "LineRenderer.h"
#include "MirrorRenderer.h"
#include "RidgeRenderer.h"
#include "RingRenderer.h"
#include "StrandRenderer.h"
#include "SurfaceStyle.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace quilvaron {

std::unique_ptr<Visualiser> App::makeVisualiser(const QString& id)
{
    if (id == QLatin1String("ring"))
        return std::make_unique<RingRenderer>();
    if (id == QLatin1String("ridge"))
        return std::make_unique<RidgeRenderer>();
    if (id == QLatin1String("lines"))
        return std::make_unique<LineRenderer>();
    if (id == QLatin1String("mirror"))
        return std::make_unique<MirrorRenderer>();
    // Without a GPU this branch returns nothing and falls through to the bars at the end, as an
    // unknown id does.
    if (id == QLatin1String("strands")) {
        if (StrandRenderer::isAvailable())
            return std::make_unique<StrandRenderer>();
        qWarning("quilvaron: no GPU available for the strands look, using bars");
    }
    // The other looks join here as they are built; every id that has no look
    // of its own draws the bars.
    return std::make_unique<BarRenderer>();
}

// A look given for this run wins over the saved one. Style, bloom and renderer all ask here, so
// they agree on the look.
QString App::activeVizId() const
{
    return options.viz.isEmpty() ? settings.vizStyle() : options.viz;
}

bool App::latestFrame(FrameState& out) const
{
    // A frame source, when there is one, answers alone; the worker is not asked even if the source
    // has no frame yet.
    if (frameSource)
        return frameSource->latestFrame(out);
    return dspWorker && dspWorker->latestFrame(out);
}

// Takes ownership of the presenter. If it is null or fails to install, nothing is recorded and
// barSurface or notchSurface stays as it was, which is how reviewSurfaces() detects the failure.
void App::addSurface(std::unique_ptr<BarPresenter> presenter, bool isPanel)
{
    if (!presenter || !presenter->install())
        return;

    auto owned = std::make_unique<Surface>();
    Surface* surface = owned.get();
    surface->presenter = std::move(presenter);
    surface->visualiser = makeVisualiser(activeVizId());
    surface->isPanel = isPanel;
    surfaces.push_back(std::move(owned));

    BarPresenter* shown = surface->presenter.get();
    // The lambdas hold a bare Surface pointer. That works because the Surface owns the presenter
    // that sends these signals: when the surface is destroyed the presenter goes with it, and Qt
    // drops the connections.
    connect(shown, &BarPresenter::frameDue, this, [this, surface] { onFrameDue(*surface); });
    connect(shown, &BarPresenter::geometryChanged, this, [this, surface] { onGeometryChanged(*surface); });
    connect(shown, &BarPresenter::screenConfigurationChanged, this, &App::onDisplaysChanged);
    (isPanel ? notchSurface : barSurface) = surface;
    connect(shown, &BarPresenter::menuActionTriggered, this, &App::onMenuAction);
    connect(shown, &BarPresenter::menuAboutToShow, this, &App::refreshMenu);

    // Style, width and buffers must exist before the clock starts, since the first frameDue draws
    // into them.
    refreshSurface(*surface);
    shown->startClock();
}

// Brings a surface in line with its geometry and the current tuning, then redraws it. The order
// matters: the style depends on the geometry, the width on the style, and the buffer size on the
// style, height and pixel ratio.
void App::refreshSurface(Surface& surface)
{
    if (surface.presenter) {
        surface.heightPt = surface.presenter->heightPt();
        // The preview scale enlarges the pixels and leaves the points alone: a display ratio of 2
        // with a scale of 3 draws at 6 pixels per point.
        surface.devicePixelRatio = surface.presenter->devicePixelRatio() * options.previewScale;
        rebuildStyle(surface);
        surface.presenter->setWidthPt(surface.visualiser->widthPt(surface.style, surface.heightPt));
    } else {
        rebuildStyle(surface);
    }
    ensureBuffers(surface);
    // Forgetting the last frame lets onFrameDue() draw the newest one again although its index has
    // not changed. Without this a tuning change would stay unseen while no new frames arrive.
    surface.lastFrame = 0;
    onFrameDue(surface);
}

void App::onGeometryChanged(Surface& surface)
{
    if (surface.presenter)
        refreshSurface(surface);
}

void App::rebuildStyle(Surface& surface)
{
    const LookTuning tuning{strands, ridge, lines, mirror, ring, bloomFor(activeVizId())};
    SurfaceShape shape;
    // Both the flag and the cast must hold for the panel's shape; otherwise the surface is styled
    // as a bar, compact if either the setting or the presenter asks for it.
    auto* panel = surface.isPanel ? qobject_cast<PanelPresenter*>(surface.presenter.get()) : nullptr;
    if (panel) {
        shape.isPanel = true;
        shape.availableWidthPt = panel->availableWidthPt();
        shape.expanded = panel->isExpanded();
    } else {
        shape.compact = settings.compact() || (surface.presenter && surface.presenter->prefersCompact());
    }
    const QColor text = QGuiApplication::palette().color(QPalette::Current, QPalette::WindowText);
    surface.style =
        surfaceStyle(tuning, shape, options.gradient.isEmpty() ? settings.gradientId() : options.gradient, text);
}

void App::ensureBuffers(Surface& surface)
{
    const QSize size = surface.visualiser->pixelSize(surface.style, surface.heightPt, surface.devicePixelRatio);
    // Images that already have the right size and format are kept, so a refresh that changes only
    // colours allocates nothing.
    for (QImage& image : surface.images) {
        if (image.size() != size || image.format() != QImage::Format_ARGB32_Premultiplied) {
            image = QImage(size, QImage::Format_ARGB32_Premultiplied);
            // What shows should a GPU look draw nothing into it.
            image.fill(Qt::transparent);
        }
    }
}

// Draws the newest frame at most once per surface. Hidden surfaces, a missing frame and an index
// already drawn all return early, before any buffer is used.
void App::onFrameDue(Surface& surface)
{
    if (surface.presenter && !surface.presenter->isVisibleOnScreen())
        return;

    FrameState frame;
    if (!latestFrame(frame))
        return;
    if (frame.frameIndex == surface.lastFrame)
        return;
    surface.lastFrame = frame.frameIndex;

    // Only the clock is stopped here; drawing goes on below so that the resting picture is the one
    // left on screen. wakeSurfaces() starts the clock again.
    if (surface.rest.note(frameIsAtRest(frame)) && surface.presenter) {
        // The picture has come to rest: let the clock sleep until audio
        // becomes active again. This frame is still drawn.
        surface.presenter->stopClock();
        if (surface.isPanel)
            setNotchTabVisible(false);
    }

    QImage& target = surface.images[surface.nextImage];
    // The index alternates between 0 and 1, so the image handed to the presenter last time is not
    // the one drawn into now.
    surface.nextImage = 1 - surface.nextImage;
    if (target.isNull())
        return;

    // A GPU look may find out during this call that it cannot draw. The surface then gets the
    // bars, and the same frame is rendered again into the same image, so no empty picture is
    // presented.
    surface.visualiser->render(frame, surface.style, surface.heightPt, surface.devicePixelRatio, target);
    if (replaceFailedLook(surface))
        surface.visualiser->render(frame, surface.style, surface.heightPt, surface.devicePixelRatio, target);
    // The bloom is applied in place before the image goes to the presenter, the diagnostics window
    // and the shot, so all three get the finished picture.
    gpuPost.apply(target, surface.style.bloom);
    if (surface.presenter)
        surface.presenter->present(target);
    drewSinceShotWatch = true;

    // With several surfaces only the first in the list feeds the diagnostics window, which would
    // otherwise switch between their pictures.
    if (hud && !surfaces.empty() && surfaces.front().get() == &surface) {
        hud->setFrame(frame);
        hud->setPreview(target);
    }

    // Frames with an index of 120 or less are drawn but not saved; the first one drawn from 121 on
    // becomes the shot.
    if (!options.shotPath.isEmpty() && surface.lastFrame >= 121)
        writeShot(surface, target);
}

// A GPU look that has switched itself off draws nothing more: the surface
// shows the bars from then on. (A failed bloom just leaves the image alone.)
bool App::replaceFailedLook(Surface& surface)
{
    const auto* strandsLook = dynamic_cast<const StrandRenderer*>(surface.visualiser.get());
    if (!strandsLook || !strandsLook->hasFailed())
        return false;
    qWarning("quilvaron: no GPU available for the strands look, using bars");
    surface.visualiser = std::make_unique<BarRenderer>();
    return true;
}

// Ends the run whether or not the file could be written; a failure shows only in the log.
void App::writeShot(const Surface& surface, const QImage& image)
{
    const QByteArray path = options.shotPath.toLocal8Bit();
    QString error;
    if (saveImageFile(image, options.shotPath, &error)) {
        qInfo("quilvaron: wrote %s (%dx%d px, %.1f x %.1f pt @ %.0fx)", path.constData(), image.width(),
              image.height(), surface.visualiser->widthPt(surface.style, surface.heightPt), surface.heightPt,
              surface.devicePixelRatio);
    } else {
        qWarning("quilvaron: could not write %s", path.constData());
        if (!error.isEmpty())
            qInfo("quilvaron: %s", qPrintable(error));
    }
    QCoreApplication::quit();
}

// A one-shot run must end: when no surface draws (an item the menu bar does
// not show, a clock stopped at rest) the run gives up once a whole period of
// the watch has passed without a drawn frame.
void App::watchShot()
{
    constexpr int periodMs = 5000;
    shotWatch = new QTimer(this);
    shotWatch->setInterval(periodMs);
    connect(shotWatch, &QTimer::timeout, this, [this] {
        // Reads the flag and clears it in one step, so each period is judged by itself. A frame
        // drawn at 3 s lets the check at 5 s pass; if none follows, the check at 10 s gives up.
        if (std::exchange(drewSinceShotWatch, false))
            return;
        shotWatch->stop();
        qWarning("quilvaron: could not write %s", options.shotPath.toLocal8Bit().constData());
        qInfo("quilvaron: nothing was drawn for %d s", periodMs / 1000);
        QCoreApplication::quit();
    });
    shotWatch->start();
}

void App::setNotchTabVisible(bool visible)
{
    if (!notchSurface)
        return;
    auto* panel = qobject_cast<PanelPresenter*>(notchSurface->presenter.get());
    if (!panel)
        return;
    // A request to hide takes effect only if auto-hide is on and the bar is reachable. With an
    // unreachable status item the tab stays out, as the panel is then the only surface the user
    // can get at.
    panel->setTabVisible(visible || !settings.notchAutoHide() || barUnreachable);
}

// This surface has no presenter, hence no clock, no visibility test and nothing to present to. A
// plain 16 ms timer drives onFrameDue() instead and does not stop at rest. The pixel ratio is set
// here because refreshSurface() reads one only from a presenter.
void App::startWindowedSurface()
{
    auto owned = std::make_unique<Surface>();
    Surface* surface = owned.get();
    surface->devicePixelRatio = 2.0 * options.previewScale;
    surface->visualiser = makeVisualiser(activeVizId());
    surfaces.push_back(std::move(owned));
    rebuildStyle(*surface);
    ensureBuffers(*surface);

    auto* timer = new QTimer(this);
    timer->setInterval(16);
    // The bare pointer stays valid because reviewSurfaces() returns at once in a windowed run and
    // so never retires this surface.
    connect(timer, &QTimer::timeout, this, [this, surface] { onFrameDue(*surface); });
    timer->start();
}

void App::onAudioBecameActive()
{
    wakeSurfaces();
}

void App::wakeSurfaces()
{
    for (const auto& surface : surfaces) {
        // Only stopped clocks are started, so calling this while everything is running does
        // nothing to them.
        if (surface->presenter && !surface->presenter->isClockRunning())
            surface->presenter->startClock();
    }
    if (notchSurface)
        if (auto* panel = qobject_cast<PanelPresenter*>(notchSurface->presenter.get()))
            panel->setTabVisible(true);
}

void App::onAudioBecameSilent()
{
    // The frame loop stops idle clocks by itself.
}

} // namespace quilvaron
