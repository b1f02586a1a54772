#pragma once

// Control of the main application's login item: its status, what registering
// leads to (enabled, or waiting for the user's approval), and failures.
// GUI thread.

#include "services/SMAppServiceStatus.h"

#include <QString>

#include <optional>

namespace quilvaron::services {

class LoginItemModel {
public:
    static void setStatus(SMAppServiceStatus status);
    static SMAppServiceStatus status();
    // The status a successful registration leaves (enabled unless set).
    static void setStatusAfterRegistering(SMAppServiceStatus status);

    // Later register / unregister calls fail, leave the status as it is and
    // hand back an error with this description; std::nullopt makes them
    // succeed again; an empty description fails without an error object.
    static void setRegisterFailure(std::optional<QString> errorDescription);
    static void setUnregisterFailure(std::optional<QString> errorDescription);

    static int registerCalls();
    static int unregisterCalls();

    // Not registered, registering enables, no failures, no calls counted.
    static void reset();
};

} // namespace quilvaron::services
