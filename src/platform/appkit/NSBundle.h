#pragma once

#include "appkit/Foundation.h"
#include "foundation/NSObject.h"
#include "appkit/NSURL.h"

namespace quilvaron::appkit {

// The application's bundle. Here the bundle is the program's executable file:
// opening its URL starts the program (ApplicationModel::setMainBundle changes both).
class NSBundle : public NSObject {
public:
    static std::shared_ptr<NSBundle> mainBundle();

    std::shared_ptr<NSURL> bundleURL() const;
    QString bundleIdentifier() const;
};

} // namespace quilvaron::appkit
