/*
 * Passes start and check calls on to the one updater that each controller makes for itself; create
 * can start it before handing the controller out.
 */
#include "updates/StandardUpdaterController.h"

namespace quilvaron::updates {

std::shared_ptr<StandardUpdaterController> StandardUpdaterController::create(bool startingUpdater)
{
    auto controller = std::make_shared<StandardUpdaterController>();
    if (startingUpdater)
        controller->startUpdater();
    return controller;
}

void StandardUpdaterController::startUpdater()
{
    updater_->startUpdater(nullptr);
}

void StandardUpdaterController::checkForUpdates(const foundation::id&)
{
    updater_->checkForUpdates();
}

} // namespace quilvaron::updates
