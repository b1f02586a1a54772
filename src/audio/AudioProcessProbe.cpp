#include "AudioProcessProbe.h"

#include "AudioObjectProperties.h"

#include <QCoreApplication>

#include <algorithm>

namespace quilvaron {

using namespace coreaudio;

QList<AudioProcess> AudioProcessProbe::listProcesses()
{
    const std::vector<AudioObjectID> objects = readObjectList(kSystemObject, kPropertyProcessList);
    if (objects.empty())
        return {};
    const qint64 ownPid = QCoreApplication::applicationPid();

    QList<AudioProcess> processes;
    for (const AudioObjectID object : objects) {
        Int32 pid = 0;
        if (!readProperty(object, kPropertyProcessPID, pid) || pid == ownPid)
            continue;
        AudioProcess process;
        process.objectId = object;
        process.pid = pid;
        readStringProperty(object, kPropertyProcessBundleID, process.bundleId);
        UInt32 running = 0;
        process.runningOutput = readProperty(object, kPropertyProcessIsRunningOutput, running) && running != 0;
        processes.append(process);
    }
    return processes;
}

QList<AudioDevice> AudioProcessProbe::listOutputDevices()
{
    const std::vector<AudioObjectID> devices = readObjectList(kSystemObject, kPropertyDeviceList);
    if (devices.empty())
        return {};
    AudioObjectID defaultOutput = kUnknownObject;
    if (!readProperty(kSystemObject, kPropertyDefaultOutputDevice, defaultOutput))
        defaultOutput = kUnknownObject;

    QList<AudioDevice> result;
    for (const AudioObjectID id : devices) {
        UInt32 outputChannels = 0;
        if (!readStreamChannels(id, kScopeOutput, outputChannels) || outputChannels == 0)
            continue;
        AudioDevice device;
        device.id = id;
        device.isDefault = id == defaultOutput;
        readStringProperty(id, kPropertyDeviceUID, device.uid);
        readStringProperty(id, kPropertyName, device.name);
        if (!device.uid.isEmpty() && !device.name.isEmpty())
            result.append(device);
    }
    std::sort(result.begin(), result.end(), [](const AudioDevice& a, const AudioDevice& b) {
        if (a.isDefault != b.isDefault)
            return a.isDefault;
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return result;
}

bool AudioProcessProbe::isAvailable()
{
    return !readObjectList(kSystemObject, kPropertyProcessList).empty();
}

} // namespace quilvaron
