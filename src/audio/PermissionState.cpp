/*
 * Maps the integer form of the state to fixed text; the enum's fixed underlying type makes the
 * cast valid for unlisted numbers, which match no case and reach the final "?".
 */
#include "PermissionState.h"

namespace quilvaron {

QString permissionStateText(int state)
{
    switch (static_cast<PermissionState>(state)) {
    case PermissionState::Unknown:
        return QStringLiteral("unknown");
    case PermissionState::Probing:
        return QStringLiteral("probing");
    case PermissionState::Granted:
        return QStringLiteral("granted");
    case PermissionState::LikelyDenied:
        return QStringLiteral("likely denied");
    case PermissionState::Unsupported:
        return QStringLiteral("unsupported");
    }
    return QStringLiteral("?");
}

} // namespace quilvaron
