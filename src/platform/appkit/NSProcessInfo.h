/*
 * Declares the process information object and the name of its power notification; the object
 * carries no fields, so its answers cannot go stale.
 */
#pragma once

#include "appkit/Foundation.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSObject.h"

namespace quilvaron::appkit {

// Being inline, this is one shared object however many sources include the header.
inline const NSNotificationName NSProcessInfoPowerStateDidChangeNotification =
    QStringLiteral("NSProcessInfoPowerStateDidChangeNotification");

class NSProcessInfo : public NSObject {
public:
    static std::shared_ptr<NSProcessInfo> processInfo();

    // The system's low-power switch (ApplicationModel::setLowPowerMode), read afresh. Any thread.
    bool isLowPowerModeEnabled() const;
    int processIdentifier() const;
    QString processName() const;
};

} // namespace quilvaron::appkit
