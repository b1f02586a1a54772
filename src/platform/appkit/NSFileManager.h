#pragma once

#include "appkit/Foundation.h"
#include "foundation/NSObject.h"

namespace quilvaron::appkit {

class NSFileManager : public NSObject {
public:
    static std::shared_ptr<NSFileManager> defaultManager();

    // The name to show for the item at path: a name set with
    // WorkspaceModel::setDisplayName, else the last path component (extension
    // included). Any thread.
    QString displayNameAtPath(const QString& path) const;
};

} // namespace quilvaron::appkit
