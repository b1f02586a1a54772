// The controller's choice of surface: the menu-bar status item, or on a display
// with a camera housing the notch panel; reviewed after display changes and
// when a new status item proves unreachable.
#include "App.h"

#include "MacNotchPresenter.h"
#include "MacUtilities.h"

#include <QTimer>

#include <algorithm>

namespace quilvaron {

// Asks the presenter class anew on each call, so the answer follows the displays attached at that
// moment rather than the value remembered in notchWasAvailable.
bool App::notchAvailable() const
{
    return MacNotchPresenter::isAvailable();
}

// An unreachable status item counts as a wish for the panel, but neither reason matters without a
// notch: with the setting off, barUnreachable true and no notch, the bar stays.
bool App::notchPanelWanted() const
{
    return notchAvailable() && (settings.useNotchPanel() || barUnreachable);
}

void App::reviewSurfaces()
{
    if (options.windowed)
        return;

    const bool panelWanted = notchPanelWanted();
    // With the wanted surface already the only one, nothing is installed again. A reachable bar is
    // still checked once more, because a display change can hide an item that showed before.
    if (surfaces.size() == 1) {
        if (panelWanted && notchSurface && !barSurface)
            return;
        if (!panelWanted && barSurface && !notchSurface) {
            if (!barUnreachable)
                scheduleBarVerification();
            return;
        }
    }

    // The new surface is added before the old one is retired. If the panel cannot be installed,
    // notchSurface stays null and the bar is kept, and the same holds the other way round.
    if (panelWanted) {
        if (!notchSurface)
            addSurface(presenterFactory->makeNotchPanel(this), true);
        if (notchSurface) {
            retireSurface(barSurface);
            static_cast<PanelPresenter*>(notchSurface->presenter.get())->setTabVisible(true);
        }
    } else {
        if (!barSurface)
            addSurface(presenterFactory->makeBar(this), false);
        if (barSurface && notchSurface)
            retireSurface(notchSurface);
    }

    if (!barSurface && !notchSurface) {
        qCritical("quilvaron: no surface could be installed");
        return;
    }
    applyFrameRate();
    refreshMenu();
    qInfo("quilvaron: drawing in the %s", notchSurface ? "notch panel" : "menu bar");
    if (barSurface && !barUnreachable)
        scheduleBarVerification();
}

void App::scheduleSurfaceReview()
{
    if (options.windowed)
        return;
    // One single-shot timer serves all requests, and each request restarts it. Signals at 0, 100
    // and 200 ms therefore lead to one review, at 450 ms.
    if (!reviewTimer) {
        reviewTimer = new QTimer(this);
        reviewTimer->setSingleShot(true);
        reviewTimer->setInterval(250);
        connect(reviewTimer, &QTimer::timeout, this, &App::reviewSurfaces);
    }
    reviewTimer->start();
}

void App::noteDisplayChange()
{
    const bool available = MacNotchPresenter::isAvailable();
    // The verdict that the item is unreachable lasts until a notch appears or goes away; other
    // display changes leave it in force.
    if (available != notchWasAvailable) {
        notchWasAvailable = available;
        barUnreachable = false;
    }
}

void App::onDisplaysChanged()
{
    qInfo("quilvaron: displays changed, reviewing surfaces");
    noteDisplayChange();
    scheduleSurfaceReview();
}

void App::scheduleBarVerification()
{
    if (barSurface && !barUnreachable)
        QTimer::singleShot(600, this, &App::verifyBarSurface);
}

// Runs 600 ms after it was asked for, so the bar may have been retired since and is tested again.
// Setting barUnreachable before the review is what makes notchPanelWanted() choose the panel, and
// it also stops further checks of the bar.
void App::verifyBarSurface()
{
    if (!barSurface || !barSurface->presenter || barUnreachable)
        return;
    if (!barSurface->presenter->isObscured())
        return;
    barUnreachable = true;
    qWarning("quilvaron: the status item is not reachable in this menu bar; drawing in the notch instead, "
             "with the tab held out");
    reviewSurfaces();
    if (notchSurface)
        static_cast<PanelPresenter*>(notchSurface->presenter.get())->setTabVisible(true);
}

void App::retireSurface(Surface*& field)
{
    if (!field)
        return;
    // The caller's field is cleared at once, so later code sees no surface there, while the object
    // moves to retiredSurfaces and lives until the event loop runs again. If two surfaces retire
    // in one turn, the first callback removes both and the second finds an empty list.
    Surface* retiring = field;
    field = nullptr;
    const auto found = std::find_if(surfaces.begin(), surfaces.end(),
                                    [retiring](const auto& surface) { return surface.get() == retiring; });
    if (found == surfaces.end())
        return;
    retiredSurfaces.push_back(std::move(*found));
    surfaces.erase(found);
    QTimer::singleShot(0, this, [this] {
        for (const auto& surface : retiredSurfaces)
            surface->presenter->remove();
        retiredSurfaces.clear();
    });
}

void App::applyFrameRate()
{
    // The conditional applies to the whole && expression: 30 needs both the setting and low power
    // mode, and every other combination gives 60.
    const int fps = settings.halfRateOnBattery() && isLowPowerMode() ? 30 : 60;
    for (const auto& surface : surfaces) {
        if (surface->presenter)
            surface->presenter->setPreferredFps(fps);
    }
}

} // namespace quilvaron
