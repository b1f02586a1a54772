#include "coreaudio/HardwareModel.h"

#include "coreaudio/AudioHardware.h"
#include "coreaudio/ModelWorld.h"

#include <mutex>

namespace quilvaron::coreaudio {

using detail::DeviceRecord;
using detail::IOEngine;
using detail::PropertyChange;
using detail::World;

namespace {

constexpr std::chrono::milliseconds kCycleWaitLimit{5000};

std::shared_ptr<IOEngine> engineOf(const World& world, AudioObjectID device)
{
    const DeviceRecord* record = world.device(device);
    return record ? record->engine : nullptr;
}

} // namespace

struct HardwareModel::Impl final : detail::IOCycleSource {
    mutable std::mutex mutex;
    World world;
    std::shared_ptr<detail::ListenerRegistry> listeners = std::make_shared<detail::ListenerRegistry>();
    std::atomic<bool> manualClock{false};

    Shape streamShape(AudioObjectID device) override
    {
        std::lock_guard lock(mutex);
        Shape shape;
        if (const DeviceRecord* record = world.device(device)) {
            for (const auto& stream : record->inputStreams)
                shape.inputChannels.push_back(stream.channels);
            for (const auto& stream : record->outputStreams)
                shape.outputChannels.push_back(stream.channels);
        }
        return shape;
    }

    Cycle prepareCycle(AudioObjectID device, UInt64 startFrame, AudioBufferListStorage& input) override
    {
        std::lock_guard lock(mutex);
        return world.renderCycle(device, startFrame, input);
    }

    // Runs a change of the world under the lock, then fires the listeners of
    // every property it changed, directly or through what follows from it.
    template <typename Change>
    auto change(Change&& apply)
    {
        std::vector<PropertyChange> changes;
        std::unique_lock lock(mutex);
        const World::Derived before = world.derived();
        auto result = apply(changes);
        World::reportDifferences(before, world.derived(), changes);
        lock.unlock();
        listeners->notify(changes);
        return result;
    }

    std::shared_ptr<IOEngine> engine(AudioObjectID device) const
    {
        std::lock_guard lock(mutex);
        return engineOf(world, device);
    }

    // Empties the world; the engines are stopped after the lock is released,
    // since their threads take it for every cycle.
    void clear()
    {
        std::vector<std::shared_ptr<IOEngine>> engines;
        {
            std::lock_guard lock(mutex);
            for (const auto& [id, record] : world.devices)
                engines.push_back(record.engine);
            const AudioObjectID nextId = world.nextId;
            world = World();
            world.nextId = nextId;
            listeners->clear();
            manualClock = false;
        }
        for (const auto& engine : engines)
            engine->shutdown();
    }
};

HardwareModel& HardwareModel::shared()
{
    static HardwareModel model;
    return model;
}

HardwareModel::HardwareModel()
    : d(std::make_unique<Impl>())
{
}

HardwareModel::~HardwareModel()
{
    d->clear();
}

void HardwareModel::reset()
{
    d->clear();
}

AudioObjectID HardwareModel::addDevice(const DeviceSpec& spec)
{
    return d->change([&](std::vector<PropertyChange>& changes) {
        World& world = d->world;
        if (spec.uid.isEmpty() || world.deviceForUID(spec.uid) || spec.nominalRate <= 0
            || spec.bufferFrames < kMinBufferFrames || spec.bufferFrames > kMaxBufferFrames)
            return kUnknownObject;
        DeviceRecord record;
        record.id = world.nextId++;
        record.uid = spec.uid;
        record.name = spec.name;
        record.inputChannels = spec.inputChannels;
        record.outputChannels = spec.outputChannels;
        record.planar = spec.planar;
        record.nominalRate = spec.nominalRate;
        record.bufferFrames = spec.bufferFrames;
        record.alive = spec.alive;
        record.input = spec.input;
        world.layOutStreams(record);
        record.engine = std::make_shared<IOEngine>(record.id, *d, d->manualClock);
        const AudioObjectID id = record.id;
        world.devices.emplace(id, std::move(record));
        changes.push_back({kSystemObject, kPropertyDeviceList});
        if (spec.defaultOutput) {
            world.defaultOutput = id;
            changes.push_back({kSystemObject, kPropertyDefaultOutputDevice});
        }
        if (spec.defaultInput) {
            world.defaultInput = id;
            changes.push_back({kSystemObject, kPropertyDefaultInputDevice});
        }
        return id;
    });
}

bool HardwareModel::removeDevice(AudioObjectID device)
{
    std::shared_ptr<IOEngine> engine;
    const bool removed = d->change([&](std::vector<PropertyChange>& changes) {
        World& world = d->world;
        DeviceRecord* record = world.device(device);
        if (!record || record->isAggregate || record->engine->onIOThread())
            return false;
        engine = record->engine;
        world.devices.erase(device);
        changes.push_back({kSystemObject, kPropertyDeviceList});
        if (world.defaultOutput == device) {
            world.defaultOutput = world.firstDeviceWith(true);
            changes.push_back({kSystemObject, kPropertyDefaultOutputDevice});
        }
        if (world.defaultInput == device) {
            world.defaultInput = world.firstDeviceWith(false);
            changes.push_back({kSystemObject, kPropertyDefaultInputDevice});
        }
        return true;
    });
    if (engine)
        engine->shutdown();
    return removed;
}

AudioObjectID HardwareModel::deviceForUID(const QString& uid) const
{
    std::lock_guard lock(d->mutex);
    const DeviceRecord* record = d->world.deviceForUID(uid);
    return record ? record->id : kUnknownObject;
}

bool HardwareModel::setDefaultOutputDevice(AudioObjectID device)
{
    return d->change([&](std::vector<PropertyChange>& changes) {
        World& world = d->world;
        const DeviceRecord* record = world.device(device);
        if (device != kUnknownObject && (!record || record->isAggregate))
            return false;
        if (world.defaultOutput != device) {
            world.defaultOutput = device;
            changes.push_back({kSystemObject, kPropertyDefaultOutputDevice});
        }
        return true;
    });
}

bool HardwareModel::setDefaultInputDevice(AudioObjectID device)
{
    return d->change([&](std::vector<PropertyChange>& changes) {
        World& world = d->world;
        const DeviceRecord* record = world.device(device);
        if (device != kUnknownObject && (!record || record->isAggregate))
            return false;
        if (world.defaultInput != device) {
            world.defaultInput = device;
            changes.push_back({kSystemObject, kPropertyDefaultInputDevice});
        }
        return true;
    });
}

bool HardwareModel::setNominalSampleRate(AudioObjectID device, Float64 rate)
{
    return d->change([&](std::vector<PropertyChange>& changes) {
        DeviceRecord* record = d->world.device(device);
        if (!record || record->isAggregate || rate <= 0)
            return false;
        if (record->nominalRate != rate) {
            record->nominalRate = rate;
            changes.push_back({device, kPropertyNominalSampleRate});
        }
        return true;
    });
}

bool HardwareModel::setDeviceAlive(AudioObjectID device, bool alive)
{
    return d->change([&](std::vector<PropertyChange>& changes) {
        DeviceRecord* record = d->world.device(device);
        if (!record)
            return false;
        // An aggregate's flag also follows its sub-devices; its change is
        // reported with the other derived ones.
        if (record->alive != alive && !record->isAggregate)
            changes.push_back({device, kPropertyDeviceIsAlive});
        record->alive = alive;
        return true;
    });
}

bool HardwareModel::setInputSignal(AudioObjectID device, const Signal& signal)
{
    std::lock_guard lock(d->mutex);
    DeviceRecord* record = d->world.device(device);
    if (!record || record->isAggregate)
        return false;
    record->input = signal;
    return true;
}

AudioObjectID HardwareModel::addProcess(const ProcessSpec& spec)
{
    return d->change([&](std::vector<PropertyChange>& changes) {
        World& world = d->world;
        detail::ProcessRecord record;
        record.id = world.nextId++;
        record.pid = spec.pid;
        record.bundleId = spec.bundleId;
        record.runningOutput = spec.runningOutput;
        record.signal = spec.signal;
        record.outputDeviceUID = spec.outputDeviceUID;
        const AudioObjectID id = record.id;
        world.processes.emplace(id, std::move(record));
        changes.push_back({kSystemObject, kPropertyProcessList});
        return id;
    });
}

bool HardwareModel::removeProcess(AudioObjectID process)
{
    return d->change([&](std::vector<PropertyChange>& changes) {
        if (d->world.processes.erase(process) == 0)
            return false;
        changes.push_back({kSystemObject, kPropertyProcessList});
        return true;
    });
}

bool HardwareModel::setProcessSignal(AudioObjectID process, const Signal& signal)
{
    std::lock_guard lock(d->mutex);
    const auto found = d->world.processes.find(process);
    if (found == d->world.processes.end())
        return false;
    found->second.signal = signal;
    return true;
}

bool HardwareModel::setProcessRunningOutput(AudioObjectID process, bool running)
{
    return d->change([&](std::vector<PropertyChange>& changes) {
        const auto found = d->world.processes.find(process);
        if (found == d->world.processes.end())
            return false;
        if (found->second.runningOutput != running) {
            found->second.runningOutput = running;
            changes.push_back({process, kPropertyProcessIsRunningOutput});
        }
        return true;
    });
}

void HardwareModel::setTapAccess(TapAccess access)
{
    std::lock_guard lock(d->mutex);
    d->world.access = access;
}

TapAccess HardwareModel::tapAccess() const
{
    std::lock_guard lock(d->mutex);
    return d->world.access;
}

void HardwareModel::failNext(HardwareOperation operation, int count, OSStatus status)
{
    std::lock_guard lock(d->mutex);
    d->world.operationFaults[std::size_t(operation)] = {count, status == kNoError ? kErrorUnspecified : status};
}

void HardwareModel::failPropertyReads(AudioObjectID object, AudioObjectPropertySelector selector, OSStatus status)
{
    std::lock_guard lock(d->mutex);
    d->world.propertyFaults.push_back({object, selector, status == kNoError ? kErrorUnspecified : status});
}

void HardwareModel::stallTapOnlyAggregates(bool stalled)
{
    std::lock_guard lock(d->mutex);
    d->world.tapOnlyStalled = stalled;
}

void HardwareModel::clearFaults()
{
    std::lock_guard lock(d->mutex);
    d->world.operationFaults = {};
    d->world.propertyFaults.clear();
    d->world.tapOnlyStalled = false;
}

void HardwareModel::setIOClock(IOClock clock)
{
    std::vector<std::shared_ptr<IOEngine>> engines;
    {
        std::lock_guard lock(d->mutex);
        d->manualClock = clock == IOClock::Manual;
        for (const auto& [id, record] : d->world.devices)
            engines.push_back(record.engine);
    }
    for (const auto& engine : engines)
        engine->clockChanged();
}

IOClock HardwareModel::ioClock() const
{
    return d->manualClock ? IOClock::Manual : IOClock::RealTime;
}

bool HardwareModel::runIOCycles(int count)
{
    std::vector<std::shared_ptr<IOEngine>> running;
    {
        std::lock_guard lock(d->mutex);
        for (const auto& [id, record] : d->world.devices) {
            if (record.engine->isRunning())
                running.push_back(record.engine);
        }
    }
    bool all = true;
    for (const auto& engine : running)
        all = engine->runCycles(count, kCycleWaitLimit) && all;
    return all;
}

bool HardwareModel::runIOCycles(AudioObjectID device, int count)
{
    const std::shared_ptr<IOEngine> engine = d->engine(device);
    return engine && engine->runCycles(count, kCycleWaitLimit);
}

QList<TapInfo> HardwareModel::taps() const
{
    std::lock_guard lock(d->mutex);
    QList<TapInfo> result;
    for (const auto& [id, tap] : d->world.taps)
        result.append({id, tap.uid, tap.description});
    return result;
}

QList<AggregateInfo> HardwareModel::aggregateDevices() const
{
    std::lock_guard lock(d->mutex);
    QList<AggregateInfo> result;
    for (const auto& [id, record] : d->world.devices) {
        if (record.isAggregate)
            result.append({id, record.uid, record.name, record.isPrivate, record.tapUIDs, record.subDeviceUIDs,
                           record.mainSubDeviceUID, record.description});
    }
    return result;
}

int HardwareModel::ioProcCount(AudioObjectID device) const
{
    const std::shared_ptr<IOEngine> engine = d->engine(device);
    return engine ? engine->procedureCount() : 0;
}

bool HardwareModel::isDeviceRunning(AudioObjectID device) const
{
    const std::shared_ptr<IOEngine> engine = d->engine(device);
    return engine && engine->isRunning();
}

int HardwareModel::propertyListenerCount() const
{
    return d->listeners->count();
}

// ---- the calls of AudioHardware.h ----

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
    return status == kNoError ? detail::copyOut(value, size, data) : status;
}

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

OSStatus HardwareModel::removePropertyListener(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                               DispatchQueue* queue, const AudioObjectPropertyListenerBlock& block)
{
    return d->listeners->remove(object, address, queue, block) ? kNoError : kErrorIllegalOperation;
}

OSStatus HardwareModel::createProcessTap(const CATapDescription& description, AudioObjectID& tap)
{
    return d->change([&](std::vector<PropertyChange>& changes) -> OSStatus {
        World& world = d->world;
        if (const OSStatus fault = world.takeFault(HardwareOperation::CreateProcessTap))
            return fault;
        if (world.access == TapAccess::Refused)
            return kErrorPermissionDenied;
        if (description.kind() == CATapDescription::Kind::None)
            return kErrorIllegalOperation;
        if (description.kind() == CATapDescription::Kind::DeviceStreamExcluding) {
            const DeviceRecord* tapped = world.deviceForUID(description.deviceUID());
            if (!tapped || tapped->isAggregate || tapped->outputChannels == 0)
                return kErrorBadObject;
            if (description.stream() != 0)
                return kErrorIllegalOperation;
        }
        const QUuid uuid = description.UUID().isNull() ? QUuid::createUuid() : description.UUID();
        const QString uid = uuid.toString(QUuid::WithoutBraces).toUpper();
        if (world.tapForUID(uid))
            return kErrorIllegalOperation;
        const AudioObjectID id = world.nextId++;
        world.taps.emplace(id, detail::TapRecord{id, uid, description});
        changes.push_back({kSystemObject, kPropertyTapList});
        tap = id;
        return kNoError;
    });
}

OSStatus HardwareModel::destroyProcessTap(AudioObjectID tap)
{
    return d->change([&](std::vector<PropertyChange>& changes) {
        if (d->world.taps.erase(tap) == 0)
            return kErrorBadObject;
        changes.push_back({kSystemObject, kPropertyTapList});
        return kNoError;
    });
}

OSStatus HardwareModel::createAggregateDevice(const QVariantMap& description, AudioObjectID& device)
{
    return d->change([&](std::vector<PropertyChange>& changes) -> OSStatus {
        World& world = d->world;
        if (const OSStatus fault = world.takeFault(HardwareOperation::CreateAggregateDevice))
            return fault;
        const QString uid = description.value(kAggregateDeviceUIDKey).toString();
        if (uid.isEmpty() || world.deviceForUID(uid))
            return kErrorIllegalOperation;
        DeviceRecord record;
        record.id = world.nextId++;
        record.isAggregate = true;
        record.uid = uid;
        record.name = description.value(kAggregateDeviceNameKey).toString();
        record.isPrivate = description.value(kAggregateDeviceIsPrivateKey).toInt() != 0;
        record.description = description;
        // Unknown taps and sub-devices are left out, as the system does; the
        // caller sees it in the stream configuration.
        for (const QVariant& entry : description.value(kAggregateDeviceTapListKey).toList())
            record.tapUIDs.append(entry.toMap().value(kSubTapUIDKey).toString());
        for (const QVariant& entry : description.value(kAggregateDeviceSubDeviceListKey).toList()) {
            const QString subUID = entry.toMap().value(kSubDeviceUIDKey).toString();
            record.subDeviceUIDs.append(subUID);
            if (const DeviceRecord* sub = world.deviceForUID(subUID); sub && !sub->isAggregate)
                record.subDevices.push_back(sub->id);
        }
        record.mainSubDeviceUID = description.value(kAggregateDeviceMainSubDeviceKey).toString();
        if (const DeviceRecord* main = world.deviceForUID(record.mainSubDeviceUID); main && !main->isAggregate)
            record.bufferFrames = main->bufferFrames;
        world.layOutStreams(record);
        record.engine = std::make_shared<IOEngine>(record.id, *d, d->manualClock);
        device = record.id;
        if (!record.isPrivate)
            changes.push_back({kSystemObject, kPropertyDeviceList});
        world.devices.emplace(device, std::move(record));
        return kNoError;
    });
}

OSStatus HardwareModel::destroyAggregateDevice(AudioObjectID device)
{
    std::shared_ptr<IOEngine> engine;
    const OSStatus status = d->change([&](std::vector<PropertyChange>& changes) {
        World& world = d->world;
        DeviceRecord* record = world.device(device);
        if (!record || !record->isAggregate)
            return kErrorBadObject;
        if (record->engine->onIOThread())
            return kErrorIllegalOperation;
        engine = record->engine;
        if (!record->isPrivate)
            changes.push_back({kSystemObject, kPropertyDeviceList});
        world.devices.erase(device);
        return kNoError;
    });
    if (engine)
        engine->shutdown();
    return status;
}

OSStatus HardwareModel::createIOProcID(AudioObjectID device, AudioDeviceIOProc proc, void* clientData,
                                       AudioDeviceIOProcID& procID)
{
    std::shared_ptr<IOEngine> engine;
    {
        std::lock_guard lock(d->mutex);
        engine = engineOf(d->world, device);
        if (!engine)
            return kErrorBadObject;
        if (const OSStatus fault = d->world.takeFault(HardwareOperation::CreateIOProcID))
            return fault;
    }
    return engine->createProcedure(proc, clientData, procID);
}

OSStatus HardwareModel::destroyIOProcID(AudioObjectID device, AudioDeviceIOProcID procID)
{
    const std::shared_ptr<IOEngine> engine = d->engine(device);
    return engine ? engine->destroyProcedure(procID) : kErrorBadObject;
}

OSStatus HardwareModel::startDevice(AudioObjectID device, AudioDeviceIOProcID procID)
{
    std::shared_ptr<IOEngine> engine;
    {
        std::lock_guard lock(d->mutex);
        engine = engineOf(d->world, device);
        if (!engine)
            return kErrorBadObject;
        if (const OSStatus fault = d->world.takeFault(HardwareOperation::DeviceStart))
            return fault;
    }
    return engine->start(procID);
}

OSStatus HardwareModel::stopDevice(AudioObjectID device, AudioDeviceIOProcID procID)
{
    const std::shared_ptr<IOEngine> engine = d->engine(device);
    return engine ? engine->stop(procID) : kErrorBadObject;
}

} // namespace quilvaron::coreaudio
