#pragma once

#include "appkit/Foundation.h"
#include "foundation/NSObject.h"

#include <QString>

namespace quilvaron::appkit {

class NSImage;

// One running application, as WorkspaceModel lists it. Immutable; any thread.
class NSRunningApplication : public NSObject {
public:
    NSRunningApplication(QString bundleIdentifier, QString localizedName, std::shared_ptr<NSImage> icon,
                         int processIdentifier)
        : bundleIdentifier_(std::move(bundleIdentifier))
        , localizedName_(std::move(localizedName))
        , icon_(std::move(icon))
        , processIdentifier_(processIdentifier)
    {
    }

    // Null when no running application has that process identifier (the
    // running list, WorkspaceModel.cpp, defines it). Any thread.
    static std::shared_ptr<NSRunningApplication> runningApplicationWithProcessIdentifier(int pid);

    QString bundleIdentifier() const { return bundleIdentifier_; }
    QString localizedName() const { return localizedName_; }
    std::shared_ptr<NSImage> icon() const { return icon_; }
    int processIdentifier() const { return processIdentifier_; }

private:
    QString bundleIdentifier_;
    QString localizedName_;
    std::shared_ptr<NSImage> icon_;
    int processIdentifier_;
};

} // namespace quilvaron::appkit
