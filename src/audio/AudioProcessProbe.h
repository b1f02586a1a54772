#pragma once

#include "AudioDevice.h"
#include "AudioProcess.h"

#include <QList>
#include <QString>

namespace quilvaron {

// Which output devices can be chosen as the capture source, and which audio
// process objects exist. Static functions only. The application names are
// cached for the life of the process, empty answers too: by process
// identifier (emptied when a new name arrives at 513 entries) and by bundle
// identifier (never emptied).
class AudioProcessProbe {
public:
    AudioProcessProbe() = delete;

    // One record per process object but this program's own, in the system's
    // order, with the name of the running application of that process
    // identifier. Any thread.
    static QList<AudioProcess> listProcesses();

    // Devices with output channels and a non-empty UID and name: the default
    // output device first, the others by name. GUI thread.
    static QList<AudioDevice> listOutputDevices();

    // The display name of the installed application with that bundle
    // identifier, without a trailing ".app"; empty when there is none. Any
    // thread.
    static QString appNameForBundleId(const QString& bundleId);

    // True when the process object list can be read and has an entry.
    static bool isAvailable();
};

} // namespace quilvaron
