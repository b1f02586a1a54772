/*
 * Answers login item calls from the shared login item state, so every service object sees the same
 * status. Registering and unregistering both go through change, which updates the state under its
 * mutex and builds the error after releasing it.
 */
#include "services/SMAppService.h"

#include "LoginItemState.h"

namespace quilvaron::services {
namespace {

// Applies one register or unregister call to the model.
bool change(bool registering, std::shared_ptr<appkit::NSError>* error)
{
    LoginItemState& s = loginItemState();
    std::optional<QString> failure;
    {
        std::lock_guard lock(s.mutex);
        // Counted before the outcome is known, so failed calls count too.
        ++(registering ? s.registerCalls : s.unregisterCalls);
        failure = registering ? s.registerFailure : s.unregisterFailure;
        if (!failure)
            s.status = registering ? s.afterRegistering : SMAppServiceStatusNotRegistered;
    }
    // Cleared first, so that a success or a failure with an empty description leaves null, not an
    // error from an earlier call.
    if (error)
        error->reset();
    if (!failure)
        return true;
    if (error && !failure->isEmpty())
        *error = appkit::NSError::errorWithDomain(SMAppServiceErrorDomain, 1, *failure);
    return false;
}

} // namespace

std::shared_ptr<SMAppService> SMAppService::mainAppService()
{
    return std::make_shared<SMAppService>();
}

SMAppServiceStatus SMAppService::status() const
{
    LoginItemState& s = loginItemState();
    std::lock_guard lock(s.mutex);
    return s.status;
}

bool SMAppService::registerAndReturnError(std::shared_ptr<appkit::NSError>* error)
{
    return change(true, error);
}

bool SMAppService::unregisterAndReturnError(std::shared_ptr<appkit::NSError>* error)
{
    return change(false, error);
}

} // namespace quilvaron::services
