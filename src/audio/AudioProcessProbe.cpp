/*
 * Lists the audio processes and output devices by walking the system object's lists and reading
 * each entry's properties, and finds display names for them. Entries that lack an essential
 * property are skipped, so one bad object does not spoil a list. Names are kept in two
 * process-wide caches, each behind its own mutex, which stays locked during the system lookup.
 */
#include "AudioProcessProbe.h"

#include "AudioObjectProperties.h"

#include "appkit/NSFileManager.h"
#include "appkit/NSProcessInfo.h"
#include "appkit/NSRunningApplication.h"
#include "appkit/NSURL.h"
#include "appkit/NSWorkspace.h"

#include <QHash>
#include <QMutex>

#include <algorithm>

namespace quilvaron {

using namespace coreaudio;

namespace {

constexpr qsizetype kProcessNameCacheLimit = 513;

QMutex processNameMutex;
QHash<qint64, QString>& processNames()
{
    static QHash<qint64, QString> names;
    return names;
}

QMutex bundleNameMutex;
QHash<QString, QString>& bundleNames()
{
    static QHash<QString, QString> names;
    return names;
}

QString processName(qint64 pid)
{
    QMutexLocker lock(&processNameMutex);
    QHash<qint64, QString>& cache = processNames();
    if (const auto cached = cache.constFind(pid); cached != cache.cend())
        return *cached;
    QString name;
    if (const auto application = appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(int(pid)))
        name = application->localizedName();
    // The whole cache is dropped at the limit instead of single entries, which bounds its size
    // without tracking age.
    if (cache.size() >= kProcessNameCacheLimit)
        cache.clear();
    // An empty name is cached too, so a process that is not a known application is not looked up
    // again until the cache is cleared.
    cache.insert(pid, name);
    return name;
}

} // namespace

QList<AudioProcess> AudioProcessProbe::listProcesses()
{
    const std::vector<AudioObjectID> objects = readObjectList(kSystemObject, kPropertyProcessList);
    if (objects.empty())
        return {};
    const qint64 ownPid = appkit::NSProcessInfo::processInfo()->processIdentifier();

    QList<AudioProcess> processes;
    for (const AudioObjectID object : objects) {
        Int32 pid = 0;
        // The application's own process is left out of the list, and so is an object whose pid
        // cannot be read.
        if (!readProperty(object, kPropertyProcessPID, pid) || pid == ownPid)
            continue;
        AudioProcess process;
        process.objectId = object;
        process.pid = pid;
        // A failed read is accepted here and leaves bundleId empty; the process is still listed.
        readStringProperty(object, kPropertyProcessBundleID, process.bundleId);
        UInt32 running = 0;
        process.runningOutput = readProperty(object, kPropertyProcessIsRunningOutput, running) && running != 0;
        process.name = processName(process.pid);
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
    // Without a known default the list is still built, with no real device marked as default.
    if (!readProperty(kSystemObject, kPropertyDefaultOutputDevice, defaultOutput))
        defaultOutput = kUnknownObject;

    QList<AudioDevice> result;
    for (const AudioObjectID id : devices) {
        UInt32 outputChannels = 0;
        // Drops devices that have no output channels, such as plain microphones.
        if (!readStreamChannels(id, kScopeOutput, outputChannels) || outputChannels == 0)
            continue;
        AudioDevice device;
        device.id = id;
        device.isDefault = id == defaultOutput;
        readStringProperty(id, kPropertyDeviceUID, device.uid);
        readStringProperty(id, kPropertyName, device.name);
        // The UID is what a saved choice refers to and the name is what identifies the device to
        // the user, so both are required.
        if (!device.uid.isEmpty() && !device.name.isEmpty())
            result.append(device);
    }
    // The default device comes first and the rest follow by name in the user's locale.
    std::sort(result.begin(), result.end(), [](const AudioDevice& a, const AudioDevice& b) {
        if (a.isDefault != b.isDefault)
            return a.isDefault;
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return result;
}

QString AudioProcessProbe::appNameForBundleId(const QString& bundleId)
{
    if (bundleId.isEmpty())
        return {};
    QMutexLocker lock(&bundleNameMutex);
    QHash<QString, QString>& cache = bundleNames();
    if (const auto cached = cache.constFind(bundleId); cached != cache.cend())
        return *cached;
    QString name;
    if (const auto location = appkit::NSWorkspace::sharedWorkspace()->URLForApplicationWithBundleIdentifier(bundleId)) {
        name = appkit::NSFileManager::defaultManager()->displayNameAtPath(location->path());
        // The match is case-sensitive: "Player.app" becomes "Player", while "Player.APP" stays as
        // it is.
        if (name.endsWith(QLatin1String(".app"), Qt::CaseSensitive))
            name.chop(4);
    }
    // Identifiers that lead to no application are cached with an empty name, so an application
    // installed later keeps that empty name for the rest of the run.
    cache.insert(bundleId, name);
    return name;
}

bool AudioProcessProbe::isAvailable()
{
    // An empty list and a failed read look the same here; both count as unavailable.
    return !readObjectList(kSystemObject, kPropertyProcessList).empty();
}

} // namespace quilvaron
