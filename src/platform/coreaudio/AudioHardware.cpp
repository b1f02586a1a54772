/*
 * Checks the pointers of each hardware call and hands it to the backend in force, whose status is
 * returned unchanged. A missing required pointer gives kErrorIllegalOperation before any backend
 * is reached. The backend is looked up anew for each call, so objects made through one backend are
 * not carried over when another is installed.
 */
#include "coreaudio/AudioHardware.h"

#include "coreaudio/HardwareBackend.h"
#include "coreaudio/HardwareModel.h"

#include <atomic>

namespace quilvaron::coreaudio {
namespace {

// Not owned. Null stands for the shared HardwareModel.
std::atomic<HardwareBackend*> installedBackend{nullptr};

} // namespace

HardwareBackend& hardwareBackend()
{
    // Pairs with the release store in setHardwareBackend: a thread that sees the new pointer also
    // sees everything written to the backend before it was installed.
    HardwareBackend* backend = installedBackend.load(std::memory_order_acquire);
    return backend ? *backend : HardwareModel::shared();
}

// Only swaps the pointer. A call already under way keeps the reference it took, so the previous
// backend must live until such calls have returned.
void setHardwareBackend(HardwareBackend* backend)
{
    installedBackend.store(backend, std::memory_order_release);
}

OSStatus AudioObjectGetPropertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                        UInt32* outDataSize)
{
    if (!address || !outDataSize)
        return kErrorIllegalOperation;
    return hardwareBackend().propertyDataSize(object, *address, *outDataSize);
}

OSStatus AudioObjectGetPropertyData(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                    UInt32* ioDataSize, void* outData)
{
    if (!address || !ioDataSize || !outData)
        return kErrorIllegalOperation;
    // The size goes by reference, so the backend can read the room the caller offers and write
    // back the size it used.
    return hardwareBackend().propertyData(object, *address, *ioDataSize, outData);
}

OSStatus AudioObjectSetPropertyData(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                    UInt32 dataSize, const void* data)
{
    if (!address || !data)
        return kErrorIllegalOperation;
    return hardwareBackend().setPropertyData(object, *address, dataSize, data);
}

OSStatus AudioObjectAddPropertyListenerBlock(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                             DispatchQueue* queue, const AudioObjectPropertyListenerBlock& block)
{
    if (!address || !queue || !block)
        return kErrorIllegalOperation;
    return hardwareBackend().addPropertyListener(object, *address, queue, block);
}

OSStatus AudioObjectRemovePropertyListenerBlock(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                                DispatchQueue* queue, const AudioObjectPropertyListenerBlock& block)
{
    if (!address || !queue || !block)
        return kErrorIllegalOperation;
    return hardwareBackend().removePropertyListener(object, *address, queue, block);
}

OSStatus AudioHardwareCreateProcessTap(const CATapDescription& description, AudioObjectID* outTap)
{
    // The result is set to kUnknownObject before the backend is asked, so a creation that fails
    // without writing an identifier does not leave an old one in the caller's variable.
    if (!outTap)
        return kErrorIllegalOperation;
    *outTap = kUnknownObject;
    return hardwareBackend().createProcessTap(description, *outTap);
}

OSStatus AudioHardwareDestroyProcessTap(AudioObjectID tap)
{
    // The identifier is passed on unchecked, kUnknownObject included; the backend decides the
    // status.
    return hardwareBackend().destroyProcessTap(tap);
}

OSStatus AudioHardwareCreateAggregateDevice(const QVariantMap& description, AudioObjectID* outDevice)
{
    if (!outDevice)
        return kErrorIllegalOperation;
    *outDevice = kUnknownObject;
    return hardwareBackend().createAggregateDevice(description, *outDevice);
}

OSStatus AudioHardwareDestroyAggregateDevice(AudioObjectID device)
{
    return hardwareBackend().destroyAggregateDevice(device);
}

OSStatus AudioDeviceCreateIOProcID(AudioObjectID device, AudioDeviceIOProc proc, void* clientData,
                                   AudioDeviceIOProcID* outProcID)
{
    // clientData may be null, as it is only handed through. The caller's procedure identifier is
    // cleared before the backend call.
    if (!proc || !outProcID)
        return kErrorIllegalOperation;
    *outProcID = nullptr;
    return hardwareBackend().createIOProcID(device, proc, clientData, *outProcID);
}

OSStatus AudioDeviceDestroyIOProcID(AudioObjectID device, AudioDeviceIOProcID procID)
{
    // Null means no procedure, which is also what a failed creation can leave behind, so it is
    // refused here as in start and stop.
    if (!procID)
        return kErrorIllegalOperation;
    return hardwareBackend().destroyIOProcID(device, procID);
}

OSStatus AudioDeviceStart(AudioObjectID device, AudioDeviceIOProcID procID)
{
    if (!procID)
        return kErrorIllegalOperation;
    return hardwareBackend().startDevice(device, procID);
}

OSStatus AudioDeviceStop(AudioObjectID device, AudioDeviceIOProcID procID)
{
    if (!procID)
        return kErrorIllegalOperation;
    return hardwareBackend().stopDevice(device, procID);
}

} // namespace quilvaron::coreaudio
