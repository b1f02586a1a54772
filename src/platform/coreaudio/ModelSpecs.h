#pragma once

// What tests and development runs describe the model's world with, and what
// it tells them back (see HardwareModel.h).

#include "coreaudio/CATapDescription.h"
#include "coreaudio/CoreAudioTypes.h"
#include "coreaudio/Signal.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace quilvaron::coreaudio {

struct DeviceSpec {
    QString uid;  // unique and not empty
    QString name;
    UInt32 inputChannels = 0;
    UInt32 outputChannels = 0;
    Float64 nominalRate = 48000;
    UInt32 bufferFrames = 512;
    bool alive = true;
    bool planar = false; // one buffer per channel instead of one interleaved buffer per direction
    bool defaultOutput = false;
    bool defaultInput = false;
    Signal input; // what the device's input hears
};

struct ProcessSpec {
    Int32 pid = 0;
    QString bundleId;
    bool runningOutput = true; // only a process running output is heard by taps
    Signal signal;
    QString outputDeviceUID; // empty: plays to whichever device is the default output
};

// What tap creation and taps do, as the system's audio-capture permission.
enum class TapAccess {
    Granted,
    ZerosUntilGranted, // taps are made, but deliver exact zeros
    Refused,           // tap creation fails with kErrorPermissionDenied
};

enum class IOClock {
    // One cycle per buffer period. A device that hears only silence gets the
    // same cycles, none early, in bunches four times a second; any change of
    // the world wakes it at once.
    RealTime,
    Manual, // cycles only when runIOCycles grants them
};

// Calls whose next uses can be made to fail.
enum class HardwareOperation {
    CreateProcessTap,
    CreateAggregateDevice,
    CreateIOProcID,
    DeviceStart,
    AddPropertyListener,
};

struct TapInfo {
    AudioObjectID id = kUnknownObject;
    QString uid;
    CATapDescription description;
};

struct AggregateInfo {
    AudioObjectID id = kUnknownObject;
    QString uid;
    QString name;
    bool isPrivate = false;
    QStringList tapUIDs;
    QStringList subDeviceUIDs;
    QString mainSubDeviceUID;
    QVariantMap description; // as given
};

struct IOProcedureInfo {
    AudioDeviceIOProc proc = nullptr;
    void* clientData = nullptr;
};

} // namespace quilvaron::coreaudio
