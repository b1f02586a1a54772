#pragma once

// The update framework's process-wide state as plain data: its classes read
// it and count their checks in it; UpdatesModel sets it up (private to this
// layer). GUI thread.

#include "foundation/NSObject.h"

#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

namespace quilvaron::updates {

class Updater;
class UpdateWindow;

struct UpdatesState {
    std::optional<QString> feedOverride;
    int feedTimeoutMs = 30000;
    bool retainsObservers = false;
    std::vector<std::shared_ptr<foundation::NSObject>> retainedObservers;
    std::vector<std::weak_ptr<Updater>> updaters;
    QPointer<UpdateWindow> window;
    int checksStarted = 0;
    int scheduledChecksStarted = 0;
};

UpdatesState& updatesState();

// The feed address: the model's override, else the bundle's setting (a build
// setting here), which is empty unless a build names a feed.
QString feedAddress();

} // namespace quilvaron::updates
