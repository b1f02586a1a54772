#pragma once

#include "AudioDevice.h"
#include "AudioProcess.h"

#include <QList>

namespace quilvaron {

// Which output devices can be chosen as the capture source, and which audio
// process objects exist. Static functions only.
class AudioProcessProbe {
public:
    AudioProcessProbe() = delete;

    // One record per process object but this program's own, in the system's
    // order. Any thread.
    static QList<AudioProcess> listProcesses();

    // Devices with output channels and a non-empty UID and name: the default
    // output device first, the others by name. GUI thread.
    static QList<AudioDevice> listOutputDevices();

    // True when the process object list can be read and has an entry.
    static bool isAvailable();
};

} // namespace quilvaron
