#pragma once

#include "updates/Updater.h"

namespace quilvaron::updates {

// The framework's ready-made controller: it makes the updater and, when
// asked to, starts it at once; its check action is what a "Check for
// Updates…" menu item sends. This framework takes no delegates. GUI thread.
class StandardUpdaterController : public foundation::NSObject {
public:
    static std::shared_ptr<StandardUpdaterController> create(bool startingUpdater);

    std::shared_ptr<Updater> updater() const { return updater_; }
    void startUpdater();
    // The user-initiated check action.
    void checkForUpdates(const foundation::id& sender);

private:
    std::shared_ptr<Updater> updater_ = std::make_shared<Updater>();
};

} // namespace quilvaron::updates
