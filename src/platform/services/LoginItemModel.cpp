/*
 * Sets up and reads back the shared login item state that SMAppService's register and unregister
 * calls act on. Every method holds the state's mutex for its whole body, so one call is atomic,
 * but two calls in a row are not a single step.
 */
#include "services/LoginItemModel.h"

#include "LoginItemState.h"

namespace quilvaron::services {

void LoginItemModel::setStatus(SMAppServiceStatus status)
{
    std::lock_guard lock(loginItemState().mutex);
    loginItemState().status = status;
}

SMAppServiceStatus LoginItemModel::status()
{
    std::lock_guard lock(loginItemState().mutex);
    return loginItemState().status;
}

void LoginItemModel::setStatusAfterRegistering(SMAppServiceStatus status)
{
    std::lock_guard lock(loginItemState().mutex);
    // Only stored here; the status changes when a later register call succeeds. With
    // RequiresApproval set, that call returns true and leaves the status at 2.
    loginItemState().afterRegistering = status;
}

void LoginItemModel::setRegisterFailure(std::optional<QString> errorDescription)
{
    std::lock_guard lock(loginItemState().mutex);
    loginItemState().registerFailure = std::move(errorDescription);
}

void LoginItemModel::setUnregisterFailure(std::optional<QString> errorDescription)
{
    std::lock_guard lock(loginItemState().mutex);
    loginItemState().unregisterFailure = std::move(errorDescription);
}

int LoginItemModel::registerCalls()
{
    std::lock_guard lock(loginItemState().mutex);
    return loginItemState().registerCalls;
}

int LoginItemModel::unregisterCalls()
{
    std::lock_guard lock(loginItemState().mutex);
    return loginItemState().unregisterCalls;
}

void LoginItemModel::reset()
{
    std::lock_guard lock(loginItemState().mutex);
    LoginItemState& s = loginItemState();
    // Reset field by field, because the struct holds the locked mutex and cannot be assigned as a
    // whole.
    s.status = SMAppServiceStatusNotRegistered;
    s.afterRegistering = SMAppServiceStatusEnabled;
    s.registerFailure.reset();
    s.unregisterFailure.reset();
    s.registerCalls = s.unregisterCalls = 0;
}

} // namespace quilvaron::services
