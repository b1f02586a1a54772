#pragma once

#include "appkit/NSError.h"
#include "foundation/NSObject.h"
#include "services/SMAppServiceStatus.h"

#include <memory>

namespace quilvaron::services {

inline const appkit::NSErrorDomain SMAppServiceErrorDomain = QStringLiteral("SMAppServiceErrorDomain");

// The main application's login item, as LoginItemModel keeps it.
class SMAppService : public foundation::NSObject {
public:
    static std::shared_ptr<SMAppService> mainAppService();

    SMAppServiceStatus status() const;
    // False on failure; error (when given) then holds the reason, or null
    // when the system gave none.
    bool registerAndReturnError(std::shared_ptr<appkit::NSError>* error);
    bool unregisterAndReturnError(std::shared_ptr<appkit::NSError>* error);
};

} // namespace quilvaron::services
