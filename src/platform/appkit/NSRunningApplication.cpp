/*
 * Fills in the record of one running application; the strings and the icon pointer arrive by value
 * and are moved into place, which spares a second copy.
 */
#include "appkit/NSRunningApplication.h"

#include "appkit/NSImage.h"

namespace quilvaron::appkit {

NSRunningApplication::NSRunningApplication(QString bundleIdentifier, QString localizedName,
                                           std::shared_ptr<NSImage> icon, int processIdentifier)
    : bundleIdentifier_(std::move(bundleIdentifier))
    , localizedName_(std::move(localizedName))
    , icon_(std::move(icon))
    , processIdentifier_(processIdentifier)
{
}

// runningApplicationWithProcessIdentifier is defined with the running list (WorkspaceModel.cpp).

} // namespace quilvaron::appkit
