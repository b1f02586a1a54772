#pragma once

#include <QString>

#include <cstdint>

namespace quilvaron {

// The audio-capture permission as the system judges it. Travels through
// signals and queued calls as int.
enum class PermissionState : std::int32_t {
    Unknown = 0,
    Probing = 1,
    Granted = 2,
    LikelyDenied = 3,
    Unsupported = 4,
};

// "unknown", "probing", "granted", "likely denied", "unsupported"; "?" for
// any other value.
QString permissionStateText(int state);

} // namespace quilvaron
