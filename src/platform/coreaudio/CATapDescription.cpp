/*
 * Fills in the description of a process tap. Each init method replaces the kind, process list,
 * device and stream together, while name, UUID, privacy and muting are set separately and survive
 * another init call.
 */
#include "coreaudio/CATapDescription.h"

namespace quilvaron::coreaudio {

CATapDescription& CATapDescription::initStereoGlobalTapButExcludeProcesses(const QList<AudioObjectID>& processes)
{
    tapKind = Kind::StereoGlobalExcluding;
    processList = processes;
    // Device and stream are reset so that a reused description keeps nothing from an earlier
    // device tap; equality compares them too.
    device.clear();
    streamIndex = 0;
    return *this;
}

CATapDescription& CATapDescription::initExcludingProcesses(const QList<AudioObjectID>& processes,
                                                           const QString& deviceUID, qint64 stream)
{
    tapKind = Kind::DeviceStreamExcluding;
    processList = processes;
    device = deviceUID;
    streamIndex = stream;
    return *this;
}

CATapDescription& CATapDescription::initStereoMixdownOfProcesses(const QList<AudioObjectID>& processes)
{
    tapKind = Kind::StereoMixdownOfProcesses;
    processList = processes;
    device.clear();
    streamIndex = 0;
    return *this;
}

void CATapDescription::setName(const QString& name)
{
    tapName = name;
}

void CATapDescription::setUUID(const QUuid& uuid)
{
    tapUUID = uuid;
}

void CATapDescription::setPrivate(bool isPrivate)
{
    privateTap = isPrivate;
}

void CATapDescription::setMuteBehavior(TapMuteBehavior behavior)
{
    mute = behavior;
}

// True when the process list names those left out. An uninitialised description gives false, just
// like a mixdown, so check kind() to tell them apart.
bool CATapDescription::isExclusive() const
{
    return tapKind == Kind::StereoGlobalExcluding || tapKind == Kind::DeviceStreamExcluding;
}

} // namespace quilvaron::coreaudio
