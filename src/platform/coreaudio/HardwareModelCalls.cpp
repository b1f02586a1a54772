// The calls of AudioHardware.h, as the model answers them.

#include "coreaudio/AudioHardware.h"
#include "coreaudio/HardwareModel.h"
#include "coreaudio/HardwareModelImpl.h"

namespace quilvaron::coreaudio {

using detail::DeviceRecord;
using detail::engineOf;
using detail::IOEngine;
using detail::PropertyChange;
using detail::World;

// Looks the value up just as propertyData() does and measures the result. On failure `size` keeps
// what the caller put there.
OSStatus HardwareModel::propertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                         UInt32& size)
{
    std::lock_guard lock(d->mutex);
    detail::PropertyValue value;
    const OSStatus status = d->world.propertyValue(object, address, value);
    if (status == kNoError)
        size = detail::byteSize(value);
    return status;
}

OSStatus HardwareModel::propertyData(AudioObjectID object, const AudioObjectPropertyAddress& address, UInt32& size,
                                     void* data)
{
    std::lock_guard lock(d->mutex);
    detail::PropertyValue value;
    const OSStatus status = d->world.propertyValue(object, address, value);
    // The copy is made while the mutex is still held. When the lookup fails, neither `size` nor
    // `data` is touched.
    return status == kNoError ? detail::copyOut(value, size, data) : status;
}

// Through change(), listeners hear both of the changes setProperty lists and of derived state that
// differs afterwards, and they are notified only once the mutex is released.
OSStatus HardwareModel::setPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address, UInt32 size,
                                        const void* data)
{
    return d->change([&](std::vector<PropertyChange>& changes) {
        return d->world.setProperty(object, address, size, data, changes);
    });
}

OSStatus HardwareModel::addPropertyListener(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                            DispatchQueue* queue, const AudioObjectPropertyListenerBlock& block)
{
    // Checked ahead of the object, so a wrong queue gives kErrorIllegalOperation even for an
    // unknown object.
    if (queue != mainDispatchQueue())
        return kErrorIllegalOperation;
    {
        std::lock_guard lock(d->mutex);
        if (!d->world.exists(object))
            return kErrorBadObject;
        if (const OSStatus fault = d->world.takeFault(HardwareOperation::AddPropertyListener))
            return fault;
    }
    d->listeners->add(object, address, queue, block);
    return kNoError;
}

// Asks the registry alone, not the world, so a listener on an object already destroyed does not
// fail with kErrorBadObject.
OSStatus HardwareModel::removePropertyListener(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                               DispatchQueue* queue, const AudioObjectPropertyListenerBlock& block)
{
    return d->listeners->remove(object, address, queue, block) ? kNoError : kErrorIllegalOperation;
}

// Every check comes before the first write, so on an error `tap`, nextId and the tap list stay as
// they were. A pending fault wins over refused access, and that over a bad description.
OSStatus HardwareModel::createProcessTap(const CATapDescription& description, AudioObjectID& tap)
{
    // Counted before any check, so refused calls count too; the counter is atomic because the
    // mutex is not held yet.
    ++d->objectCalls;
    return d->change([&](std::vector<PropertyChange>& changes) -> OSStatus {
        World& world = d->world;
        if (const OSStatus fault = world.takeFault(HardwareOperation::CreateProcessTap))
            return fault;
        if (world.access == TapAccess::Refused)
            return kErrorPermissionDenied;
        if (description.kind() == CATapDescription::Kind::None)
            return kErrorIllegalOperation;
        // Needs a real device with output channels; an aggregate is answered like an unknown UID.
        // Only stream 0 is accepted, so stream 1 fails on any device.
        if (description.kind() == CATapDescription::Kind::DeviceStreamExcluding) {
            const DeviceRecord* tapped = world.deviceForUID(description.deviceUID());
            if (!tapped || tapped->isAggregate || tapped->outputChannels == 0)
                return kErrorBadObject;
            if (description.stream() != 0)
                return kErrorIllegalOperation;
        }
        // A null UUID gets a random one, which lives only in the record's uid; the description is
        // stored as given. The uid is the upper-case form without braces:
        // {67c8770b-44f1-410a-ab9a-f9b5446f13ee} becomes 67C8770B-44F1-410A-AB9A-F9B5446F13EE.
        const QUuid uuid = description.UUID().isNull() ? QUuid::createUuid() : description.UUID();
        const QString uid = uuid.toString(QUuid::WithoutBraces).toUpper();
        // Aggregates name their taps by UID, so two taps may not share one.
        if (world.tapForUID(uid))
            return kErrorIllegalOperation;
        // The counter also survives clear(), which keeps an old ID from naming a newer object.
        const AudioObjectID id = world.nextId++;
        world.taps.emplace(id, detail::TapRecord{id, uid, description, {}});
        changes.push_back({kSystemObject, kPropertyTapList});
        tap = id;
        return kNoError;
    });
}

OSStatus HardwareModel::destroyProcessTap(AudioObjectID tap)
{
    ++d->objectCalls;
    return d->change([&](std::vector<PropertyChange>& changes) {
        // The erase doubles as the existence check. Aggregates that list this tap keep its UID in
        // their records.
        if (d->world.taps.erase(tap) == 0)
            return kErrorBadObject;
        changes.push_back({kSystemObject, kPropertyTapList});
        return kNoError;
    });
}

OSStatus HardwareModel::createAggregateDevice(const QVariantMap& description, AudioObjectID& device)
{
    ++d->objectCalls;
    return d->change([&](std::vector<PropertyChange>& changes) -> OSStatus {
        World& world = d->world;
        if (const OSStatus fault = world.takeFault(HardwareOperation::CreateAggregateDevice))
            return fault;
        const QString uid = description.value(kAggregateDeviceUIDKey).toString();
        // A missing key reads as an empty string, so it is refused here as well.
        if (uid.isEmpty() || world.deviceForUID(uid))
            return kErrorIllegalOperation;
        DeviceRecord record;
        record.id = world.nextId++;
        record.isAggregate = true;
        record.uid = uid;
        record.name = description.value(kAggregateDeviceNameKey).toString();
        // A missing key reads as 0 and makes the device public; a stored true reads as 1 and makes
        // it private.
        record.isPrivate = description.value(kAggregateDeviceIsPrivateKey).toInt() != 0;
        record.description = description;
        // Unknown taps and sub-devices are left out, as the system does; the
        // caller sees it in the stream configuration.
        for (const QVariant& entry : description.value(kAggregateDeviceTapListKey).toList())
            record.tapUIDs.append(entry.toMap().value(kSubTapUIDKey).toString());
        for (const QVariant& entry : description.value(kAggregateDeviceSubDeviceListKey).toList()) {
            const QString subUID = entry.toMap().value(kSubDeviceUIDKey).toString();
            // Each UID is kept, but only present, real devices add an ID below, so the two lists
            // do not match by index. With three UIDs of which the second is unknown, subDevices[1]
            // belongs to the third.
            record.subDeviceUIDs.append(subUID);
            if (const DeviceRecord* sub = world.deviceForUID(subUID); sub && !sub->isAggregate)
                record.subDevices.push_back(sub->id);
        }
        record.mainSubDeviceUID = description.value(kAggregateDeviceMainSubDeviceKey).toString();
        // The main sub-device need not be in the list above. If it is absent, unknown or an
        // aggregate, bufferFrames keeps its default.
        if (const DeviceRecord* main = world.deviceForUID(record.mainSubDeviceUID); main && !main->isAggregate)
            record.bufferFrames = main->bufferFrames;
        // Comes after the tap and sub-device lists are complete, and before the device can be
        // found: its engine reads the streams once, for the first procedure, and keeps the buffers
        // made from them.
        world.layOutStreams(record);
        // The engine's constructor takes the IO thread's mutex while the model's is held. Nothing
        // may take the two in the opposite order, which is why the thread releases its own before
        // it runs a cycle.
        record.engine = d->makeEngine(record.id);
        device = record.id;
        if (!record.isPrivate)
            changes.push_back({kSystemObject, kPropertyDeviceList});
        world.devices.emplace(device, std::move(record));
        return kNoError;
    });
}

OSStatus HardwareModel::destroyAggregateDevice(AudioObjectID device)
{
    ++d->objectCalls;
    // Keeps the engine alive past the erase; otherwise its destructor could shut it down under the
    // mutex.
    std::shared_ptr<IOEngine> engine;
    const OSStatus status = d->change([&](std::vector<PropertyChange>& changes) {
        World& world = d->world;
        DeviceRecord* record = world.device(device);
        if (!record || !record->isAggregate)
            return kErrorBadObject;
        // Shutting down waits for the current cycle to end, which it cannot do while a procedure
        // in that cycle is the caller.
        if (record->engine->onIOThread())
            return kErrorIllegalOperation;
        engine = record->engine;
        if (!record->isPrivate)
            changes.push_back({kSystemObject, kPropertyDeviceList});
        world.devices.erase(device);
        return kNoError;
    });
    // Done without the mutex, because a cycle in progress may need it in prepareCycle() before it
    // can finish. A caller that fetched this engine earlier gets kErrorBadObject from it
    // afterwards.
    if (engine)
        engine->shutdown();
    return status;
}

OSStatus HardwareModel::createIOProcID(AudioObjectID device, AudioDeviceIOProc proc, void* clientData,
                                       AudioDeviceIOProcID& procID)
{
    ++d->objectCalls;
    std::shared_ptr<IOEngine> engine;
    {
        std::lock_guard lock(d->mutex);
        engine = engineOf(d->world, device);
        if (!engine)
            return kErrorBadObject;
        if (const OSStatus fault = d->world.takeFault(HardwareOperation::CreateIOProcID))
            return fault;
    }
    // Called after the lock's scope, since createProcedure() may ask for the stream shape, which
    // locks the same non-recursive mutex.
    return engine->createProcedure(proc, clientData, procID);
}

OSStatus HardwareModel::destroyIOProcID(AudioObjectID device, AudioDeviceIOProcID procID)
{
    ++d->objectCalls;
    // The shared pointer keeps the engine valid even if the device is destroyed meanwhile.
    const std::shared_ptr<IOEngine> engine = d->engine(device);
    return engine ? engine->destroyProcedure(procID) : kErrorBadObject;
}

OSStatus HardwareModel::startDevice(AudioObjectID device, AudioDeviceIOProcID procID)
{
    ++d->objectCalls;
    std::shared_ptr<IOEngine> engine;
    {
        std::lock_guard lock(d->mutex);
        engine = engineOf(d->world, device);
        if (!engine)
            return kErrorBadObject;
        if (const OSStatus fault = d->world.takeFault(HardwareOperation::DeviceStart))
            return fault;
    }
    // The engine takes `control` here, and createProcedure() takes the model's mutex while holding
    // `control`; entering with the mutex held would reverse that order and could deadlock.
    return engine->start(procID);
}

// From another thread, success means that no call of the procedure is still in progress. From
// inside a procedure it returns at once.
OSStatus HardwareModel::stopDevice(AudioObjectID device, AudioDeviceIOProcID procID)
{
    ++d->objectCalls;
    const std::shared_ptr<IOEngine> engine = d->engine(device);
    return engine ? engine->stop(procID) : kErrorBadObject;
}

} // namespace quilvaron::coreaudio
