#pragma once

// The login item's state as plain data: SMAppService reads it and applies
// register and unregister calls to it; LoginItemModel sets it up. Private to
// this layer.

#include "services/SMAppServiceStatus.h"

#include <QString>

#include <mutex>
#include <optional>

namespace quilvaron::services {

struct LoginItemState {
    std::mutex mutex;
    SMAppServiceStatus status = SMAppServiceStatusNotRegistered;
    SMAppServiceStatus afterRegistering = SMAppServiceStatusEnabled;
    std::optional<QString> registerFailure;
    std::optional<QString> unregisterFailure;
    int registerCalls = 0;
    int unregisterCalls = 0;
};

inline LoginItemState& loginItemState()
{
    static LoginItemState state;
    return state;
}

} // namespace quilvaron::services
