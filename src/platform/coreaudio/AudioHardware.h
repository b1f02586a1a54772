#pragma once

// The audio hardware calls: objects and their properties, property
// listeners, process taps, aggregate devices and IO procedures.

#include "coreaudio/CATapDescription.h"
#include "coreaudio/CoreAudioTypes.h"
#include "coreaudio/DispatchQueue.h"
#include "coreaudio/PropertyListenerBlock.h"

#include <QString>
#include <QVariantMap>

namespace quilvaron::coreaudio {

// Keys of an aggregate device description. The tap and sub-device lists are
// QVariantLists of QVariantMaps; numbers may be given as int or bool.
inline const QString kAggregateDeviceUIDKey = QStringLiteral("uid");
inline const QString kAggregateDeviceNameKey = QStringLiteral("name");
inline const QString kAggregateDeviceIsPrivateKey = QStringLiteral("private");
inline const QString kAggregateDeviceIsStackedKey = QStringLiteral("stacked");
inline const QString kAggregateDeviceTapListKey = QStringLiteral("taps");
inline const QString kAggregateDeviceSubDeviceListKey = QStringLiteral("subdevices");
inline const QString kAggregateDeviceMainSubDeviceKey = QStringLiteral("master");
inline const QString kSubTapUIDKey = QStringLiteral("uid");
inline const QString kSubTapDriftCompensationKey = QStringLiteral("drift");
inline const QString kSubDeviceUIDKey = QStringLiteral("uid");

// Properties. A value that is not a plain number (QString, CATapDescription)
// is assigned into the caller's object, which must therefore exist.
OSStatus AudioObjectGetPropertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                        UInt32* outDataSize);
OSStatus AudioObjectGetPropertyData(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                    UInt32* ioDataSize, void* outData);
OSStatus AudioObjectSetPropertyData(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                    UInt32 dataSize, const void* data);

// The block runs on the queue (only the main queue is supported) after each
// change of the property's value, with that one address (global scope, main
// element). Removal takes the same object, address, queue and block (a copy
// of the added block); once a removal made on the GUI thread returns, the
// block is not run again, not even for a change made before it.
OSStatus AudioObjectAddPropertyListenerBlock(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                             DispatchQueue* queue, const AudioObjectPropertyListenerBlock& block);
OSStatus AudioObjectRemovePropertyListenerBlock(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                                DispatchQueue* queue, const AudioObjectPropertyListenerBlock& block);

// Process taps. The tap's UID ('tuid') is the description's UUID in upper
// case (a new one when the description has none).
OSStatus AudioHardwareCreateProcessTap(const CATapDescription& description, AudioObjectID* outTap);
OSStatus AudioHardwareDestroyProcessTap(AudioObjectID tap);

// Aggregate devices: the input streams are the sub-devices' input streams
// followed by one interleaved stream per tap, in the order of the lists.
OSStatus AudioHardwareCreateAggregateDevice(const QVariantMap& description, AudioObjectID* outDevice);
OSStatus AudioHardwareDestroyAggregateDevice(AudioObjectID device);

// IO procedures: called on the IO thread from AudioDeviceStart until
// AudioDeviceStop. Once Stop or Destroy returns, the procedure is not running
// and is not called again (Stop may be called from inside the procedure; it
// then returns at once).
OSStatus AudioDeviceCreateIOProcID(AudioObjectID device, AudioDeviceIOProc proc, void* clientData,
                                   AudioDeviceIOProcID* outProcID);
OSStatus AudioDeviceDestroyIOProcID(AudioObjectID device, AudioDeviceIOProcID procID);
OSStatus AudioDeviceStart(AudioObjectID device, AudioDeviceIOProcID procID);
OSStatus AudioDeviceStop(AudioObjectID device, AudioDeviceIOProcID procID);

// What answers the calls above: the backend installed last, else the
// process's HardwareModel. Null goes back to the HardwareModel. The backend
// must outlive its use.
class HardwareBackend;
HardwareBackend& hardwareBackend();
void setHardwareBackend(HardwareBackend* backend);

} // namespace quilvaron::coreaudio
