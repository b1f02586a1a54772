#include "DevelopmentApplications.h"

#include "appkit/WorkspaceModel.h"
#include "coreaudio/DevelopmentWorld.h"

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

} // namespace quilvaron
