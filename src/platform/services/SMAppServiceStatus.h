#pragma once

#include "foundation/NSObject.h"

namespace quilvaron::services {

// The states of the main application's login item.
enum SMAppServiceStatus : foundation::NSInteger {
    SMAppServiceStatusNotRegistered = 0,
    SMAppServiceStatusEnabled = 1,
    SMAppServiceStatusRequiresApproval = 2,
    SMAppServiceStatusNotFound = 3,
};

} // namespace quilvaron::services
