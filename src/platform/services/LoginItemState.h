#pragma once

// The login item's state, shared by SMAppService and LoginItemModel (private to this layer).

#include "services/SMAppService.h"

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

LoginItemState& loginItemState();

} // namespace quilvaron::services
