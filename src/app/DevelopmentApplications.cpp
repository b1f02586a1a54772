/*
 * Both functions just add entries to the static workspace model: one walks a whole world of
 * processes, the other takes a single application and registers it as running but not as
 * installed.
 */
#include "DevelopmentApplications.h"

#include "appkit/WorkspaceModel.h"
#include "coreaudio/DevelopmentWorld.h"
#include "coreaudio/SoundServer.h"

namespace quilvaron {

void nameDevelopmentApplications(const coreaudio::DevelopmentWorld& world)
{
    for (const coreaudio::DevelopmentProcess& process : world.processes) {
        appkit::WorkspaceModel::addRunningApplication({process.bundleId, process.applicationName, {}, process.pid});
        // A helper's bundle is not an installed application of its own.
        if (process.bundleId.contains(QLatin1String(".helper")))
            continue;
        appkit::WorkspaceModel::addInstalledApplication(
            process.bundleId, QStringLiteral("/Applications/%1.app").arg(process.applicationName));
    }
}

void nameServerApplication(const coreaudio::ServerApplication& application)
{
    // An application without a positive pid or without a name is left out, as it could not be
    // shown.
    if (application.pid > 0 && !application.name.isEmpty())
        appkit::WorkspaceModel::addRunningApplication({application.bundleId, application.name, {}, application.pid});
}

} // namespace quilvaron
