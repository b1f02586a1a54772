#pragma once

#include "coreaudio/CATapDescription.h"
#include "coreaudio/CoreAudioTypes.h"
#include "coreaudio/DispatchQueue.h"
#include "coreaudio/PropertyListenerBlock.h"

#include <QVariantMap>

namespace quilvaron::coreaudio {

// What stands behind the free functions of AudioHardware.h, which choose the
// backend. The in-process HardwareModel is one implementation; another (a
// real sound server) can be installed without touching the callers. Every operation may be called from
// any thread; arguments have been checked for null by the caller.
class HardwareBackend {
public:
    virtual ~HardwareBackend() = default;

    virtual OSStatus propertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                      UInt32& size) = 0;
    virtual OSStatus propertyData(AudioObjectID object, const AudioObjectPropertyAddress& address, UInt32& size,
                                  void* data) = 0;
    virtual OSStatus setPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address, UInt32 size,
                                     const void* data) = 0;

    virtual OSStatus addPropertyListener(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                         DispatchQueue* queue, const AudioObjectPropertyListenerBlock& block) = 0;
    virtual OSStatus removePropertyListener(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                            DispatchQueue* queue, const AudioObjectPropertyListenerBlock& block) = 0;

    virtual OSStatus createProcessTap(const CATapDescription& description, AudioObjectID& tap) = 0;
    virtual OSStatus destroyProcessTap(AudioObjectID tap) = 0;
    virtual OSStatus createAggregateDevice(const QVariantMap& description, AudioObjectID& device) = 0;
    virtual OSStatus destroyAggregateDevice(AudioObjectID device) = 0;

    virtual OSStatus createIOProcID(AudioObjectID device, AudioDeviceIOProc proc, void* clientData,
                                    AudioDeviceIOProcID& procID) = 0;
    virtual OSStatus destroyIOProcID(AudioObjectID device, AudioDeviceIOProcID procID) = 0;
    virtual OSStatus startDevice(AudioObjectID device, AudioDeviceIOProcID procID) = 0;
    virtual OSStatus stopDevice(AudioObjectID device, AudioDeviceIOProcID procID) = 0;
};

} // namespace quilvaron::coreaudio
