#include "appkit/NSRunningApplication.h"

#include "appkit/NSImage.h"
#include "appkit/WorkspaceModel.h"

namespace quilvaron::appkit {

NSRunningApplication::NSRunningApplication(QString bundleIdentifier, QString localizedName,
                                           std::shared_ptr<NSImage> icon, int processIdentifier)
    : bundleIdentifier_(std::move(bundleIdentifier))
    , localizedName_(std::move(localizedName))
    , icon_(std::move(icon))
    , processIdentifier_(processIdentifier)
{
}

std::shared_ptr<NSRunningApplication> NSRunningApplication::runningApplicationWithProcessIdentifier(int pid)
{
    return WorkspaceModel::runningApplication(pid);
}

} // namespace quilvaron::appkit
