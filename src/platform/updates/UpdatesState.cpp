#include "UpdatesState.h"

#include "updates/KeyValueObserving.h"
#include "updates/Updater.h"

#ifndef QUILVARON_UPDATE_FEED_URL
#error "QUILVARON_UPDATE_FEED_URL is set by the build"
#endif

namespace quilvaron::updates {

UpdatesState& updatesState()
{
    static UpdatesState state;
    return state;
}

void UpdatesState::noteObserver(const std::shared_ptr<NSKeyValueObserver>& observer)
{
    if (retainsObservers)
        retainedObservers.push_back(observer);
}

std::vector<std::shared_ptr<Updater>> UpdatesState::liveUpdaters()
{
    std::erase_if(updaters, [](const std::weak_ptr<Updater>& updater) { return updater.expired(); });
    std::vector<std::shared_ptr<Updater>> live;
    for (const std::weak_ptr<Updater>& updater : updaters) {
        if (auto strong = updater.lock())
            live.push_back(std::move(strong));
    }
    return live;
}

QString feedAddress()
{
    const UpdatesState& state = updatesState();
    return state.feedOverride ? *state.feedOverride : QStringLiteral(QUILVARON_UPDATE_FEED_URL);
}

} // namespace quilvaron::updates
