#pragma once

#include "coreaudio/CoreAudioTypes.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace quilvaron::coreaudio {

// 0 leaves the tapped audio audible; the others silence it for the listener.
enum class TapMuteBehavior : int {
    Unmuted = 0,
    Muted = 1,
    MutedWhenTapped = 2,
};

// What a process tap captures, with its name, identity and visibility. The
// init methods mirror the selectors of the same names; each replaces what the
// tap captures and returns the description, so that a description can be made
// in one expression.
class CATapDescription {
public:
    enum class Kind {
        None,                     // not initialised: a tap cannot be made from it
        StereoGlobalExcluding,    // stereo mixdown of every process but the listed ones
        StereoMixdownOfProcesses, // stereo mixdown of the listed processes only
        DeviceStreamExcluding,    // one output stream of one device, without the listed processes
    };

    CATapDescription() = default;

    CATapDescription& initStereoGlobalTapButExcludeProcesses(const QList<AudioObjectID>& processes);
    // The selector's three parts are the three arguments.
    CATapDescription& initExcludingProcesses(const QList<AudioObjectID>& processes, const QString& deviceUID,
                                             qint64 stream);
    CATapDescription& initStereoMixdownOfProcesses(const QList<AudioObjectID>& processes);

    void setName(const QString& name);
    QString name() const { return tapName; }

    void setUUID(const QUuid& uuid);
    QUuid UUID() const { return tapUUID; }

    void setPrivate(bool isPrivate);
    bool isPrivate() const { return privateTap; }

    void setMuteBehavior(TapMuteBehavior behavior);
    TapMuteBehavior muteBehavior() const { return mute; }

    Kind kind() const { return tapKind; }
    // The excluded processes, or for a mixdown the included ones.
    QList<AudioObjectID> processes() const { return processList; }
    bool isExclusive() const;
    QString deviceUID() const { return device; }
    qint64 stream() const { return streamIndex; }

    friend bool operator==(const CATapDescription&, const CATapDescription&) = default;

private:
    Kind tapKind = Kind::None;
    QList<AudioObjectID> processList;
    QString device;
    qint64 streamIndex = 0;
    QString tapName;
    QUuid tapUUID;
    bool privateTap = false;
    TapMuteBehavior mute = TapMuteBehavior::Unmuted;
};

} // namespace quilvaron::coreaudio
