/*
 * Drives the updates code from outside by reading and writing the shared UpdatesState. The setters
 * change what later checks read, runScheduledChecks goes through the started updaters, and the
 * window readers and presses act on the window that finishCheck made, giving empty values or doing
 * nothing while none is visible.
 */
#include "updates/UpdatesModel.h"

#include "UpdateWindow.h"
#include "UpdatesState.h"
#include "updates/Updater.h"

namespace quilvaron::updates {
namespace {

UpdateWindow* shownWindow()
{
    UpdateWindow* window = updatesState().window;
    return window && window->isVisible() ? window : nullptr;
}

} // namespace

void UpdatesModel::setFeedAddress(std::optional<QString> address)
{
    // An empty string is still an override and leads checks to the no-feed result; only
    // std::nullopt gives the build's address back.
    updatesState().feedOverride = std::move(address);
}

void UpdatesModel::setFeedTimeout(int milliseconds)
{
    updatesState().feedTimeoutMs = milliseconds;
}

void UpdatesModel::setRetainsObservers(bool retains)
{
    updatesState().retainsObservers = retains;
}

void UpdatesModel::releaseObservers()
{
    // Moved out first: releasing an observer can unregister others.
    auto held = std::move(updatesState().retainedObservers);
    // A moved-from vector has no promised contents, so the list is emptied before the releases
    // below run other code.
    updatesState().retainedObservers.clear();
    held.clear();
}

int UpdatesModel::runScheduledChecks()
{
    int started = 0;
    auto& updaters = updatesState().updaters;
    std::erase_if(updaters, [](const std::weak_ptr<Updater>& updater) { return updater.expired(); });
    // A copy: a check may start or end updaters.
    for (const std::weak_ptr<Updater>& weak : std::vector(updaters)) {
        // An updater may have ended during an earlier check of this loop; one that is already
        // checking is not counted.
        const std::shared_ptr<Updater> updater = weak.lock();
        if (updater && updater->isCheckScheduled() && updater->checkInBackground())
            ++started;
    }
    return started;
}

int UpdatesModel::checksStarted()
{
    return updatesState().checksStarted;
}

int UpdatesModel::scheduledChecksStarted()
{
    return updatesState().scheduledChecksStarted;
}

bool UpdatesModel::windowShown()
{
    return shownWindow() != nullptr;
}

QString UpdatesModel::windowTitle()
{
    const UpdateWindow* window = shownWindow();
    return window ? window->title() : QString();
}

QString UpdatesModel::windowMessage()
{
    const UpdateWindow* window = shownWindow();
    return window ? window->message() : QString();
}

QUrl UpdatesModel::windowReleaseNotesLink()
{
    const UpdateWindow* window = shownWindow();
    return window ? window->releaseNotesLink() : QUrl();
}

QUrl UpdatesModel::windowDownloadLink()
{
    const UpdateWindow* window = shownWindow();
    return window ? window->downloadLink() : QUrl();
}

void UpdatesModel::pressDownload()
{
    if (UpdateWindow* window = shownWindow())
        window->startDownload();
}

void UpdatesModel::pressReleaseNotes()
{
    if (UpdateWindow* window = shownWindow())
        window->openReleaseNotes();
}

void UpdatesModel::closeWindow()
{
    // Takes a hidden window too; the QPointer in the state turns null, so the next shown result
    // makes a new one.
    if (UpdateWindow* window = updatesState().window)
        delete window;
}

void UpdatesModel::reset()
{
    closeWindow();
    releaseObservers();
    UpdatesState& state = updatesState();
    state.feedOverride.reset();
    // Read from a fresh state, so the default is written in one place only.
    state.feedTimeoutMs = UpdatesState{}.feedTimeoutMs;
    state.retainsObservers = false;
    state.checksStarted = 0;
    state.scheduledChecksStarted = 0;
}

} // namespace quilvaron::updates
