#pragma once

#include <QString>

#include <cstdint>

namespace quilvaron {

// One output device that can be chosen as the capture source.
struct AudioDevice {
    std::uint32_t id = 0; // the audio object identifier
    QString uid;          // persistent; what the source setting saves
    QString name;
    bool isDefault = false; // the current default output device
};

} // namespace quilvaron
