/*
 * Implements the controls and queries of the in-process audio hardware over a World of records
 * held in d. A control that can alter a listened-to property runs its edit through d->change and
 * lists each property it altered; edits with nothing to report use d->quietChange. Queries copy
 * their answer out, so callers hold no reference into the World. IO engines are shared pointers,
 * which lets a caller keep one alive and run or stop it after the mutex is released.
 */
#include "coreaudio/HardwareModel.h"

#include "coreaudio/HardwareModelImpl.h"

#include <utility>

namespace quilvaron::coreaudio {

using detail::DeviceRecord;
using detail::engineOf;
using detail::IOEngine;
using detail::PropertyChange;
using detail::World;

namespace {

// Bounds the wait in runIOCycles, so that a device that delivers no cycles gives false after five
// seconds instead of a hang.
constexpr std::chrono::milliseconds kCycleWaitLimit{5000};

} // namespace

HardwareModel& HardwareModel::shared()
{
    // Built on first use, which the language makes safe when several threads arrive at once.
    static HardwareModel model;
    return model;
}

HardwareModel::HardwareModel()
    : d(std::make_unique<detail::HardwareModelImpl>())
{
}

HardwareModel::~HardwareModel()
{
    // Runs while d is still whole; the members are destroyed only after this body.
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
        // All checks come before the first edit, so a refused spec uses up no id and reports
        // nothing. Besides the UID, the rate must be above zero and the buffer size within the
        // limits, both ends included.
        if (spec.uid.isEmpty() || world.deviceForUID(spec.uid) || spec.nominalRate <= 0
            || spec.bufferFrames < kMinBufferFrames || spec.bufferFrames > kMaxBufferFrames)
            return kUnknownObject;
        DeviceRecord record;
        // Devices and processes draw from the same counter, so an id names at most one object
        // across both kinds.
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
        record.engine = d->makeEngine(record.id);
        // Copied out because the record is moved from on the next line.
        const AudioObjectID id = record.id;
        world.devices.emplace(id, std::move(record));
        changes.push_back({kSystemObject, kPropertyDeviceList});
        // A new default simply replaces the old one. A device without the flag does not become the
        // default, even when there is none yet.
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
    // Carries the engine out of the edit, so that it outlives the erased record and can be shut
    // down afterwards.
    std::shared_ptr<IOEngine> engine;
    const bool removed = d->change([&](std::vector<PropertyChange>& changes) {
        World& world = d->world;
        DeviceRecord* record = world.device(device);
        // Aggregates have their own destroy call. A call made on the engine's IO thread is refused
        // too, so the shutdown below is not reached from inside an IO procedure of the device.
        if (!record || record->isAggregate || record->engine->onIOThread())
            return false;
        engine = record->engine;
        world.devices.erase(device);
        changes.push_back({kSystemObject, kPropertyDeviceList});
        // The erase has to come before this search, or the device being removed could be chosen
        // again. In the development world, removing the built-in output leaves the USB headphones
        // as the only device with outputs, so they become the default.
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
    // Null when the removal was refused.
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
        // kUnknownObject passes without a record and means no default. Other ids must name an
        // existing device that is not an aggregate.
        if (device != kUnknownObject && (!record || record->isAggregate))
            return false;
        // Choosing the current default again succeeds but reports nothing: the result says that
        // the request was valid, not that something changed.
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
        // An aggregate's rate follows its sub-devices, so it cannot be set here.
        if (!record || record->isAggregate || rate <= 0)
            return false;
        // An exact comparison is enough, as rates are stored just as given. Going from 48000 to
        // 44100 reports one change; setting 48000 again reports none.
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
        // Stored for aggregates as well, although their change is not listed here.
        record->alive = alive;
        return true;
    });
}

bool HardwareModel::setInputSignal(AudioObjectID device, const Signal& signal)
{
    // No listed property describes what an input hears, so there is no listener to tell.
    return d->quietChange([&] {
        DeviceRecord* record = d->world.device(device);
        if (!record || record->isAggregate)
            return false;
        record->input = signal;
        return true;
    });
}

bool HardwareModel::setInputFeed(AudioObjectID device, std::shared_ptr<SampleFeed> feed)
{
    std::shared_ptr<SampleFeed> previous; // released after the lock
    return d->quietChange([&] {
        DeviceRecord* record = d->world.device(device);
        if (!record || record->isAggregate)
            return false;
        // The new feed is moved in only once the device is known to accept it. Handing the old one
        // to a variable outside the lambda matters because dropping the last reference runs the
        // feed's destructor, which is code from outside the model and should not run under the
        // lock.
        previous = std::exchange(record->inputFeed, std::move(feed));
        return true;
    });
}

bool HardwareModel::setTapFeed(AudioObjectID tap, std::shared_ptr<SampleFeed> feed)
{
    // Declared out here for the same reason as in setInputFeed: the old feed is released once the
    // edit is over.
    std::shared_ptr<SampleFeed> previous;
    return d->quietChange([&] {
        const auto record = d->world.taps.find(tap);
        if (record == d->world.taps.end())
            return false;
        previous = std::exchange(record->second.feed, std::move(feed));
        return true;
    });
}

// Nothing is refused, not even a repeated pid or bundle id: processes may share a bundle id, and
// the returned object id is what identifies one.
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
        // The erase count doubles as the check for an unknown process, so the list is reported as
        // changed only when an entry really went.
        if (d->world.processes.erase(process) == 0)
            return false;
        changes.push_back({kSystemObject, kPropertyProcessList});
        return true;
    });
}

bool HardwareModel::setProcessSignal(AudioObjectID process, const Signal& signal)
{
    return d->quietChange([&] {
        const auto found = d->world.processes.find(process);
        if (found == d->world.processes.end())
            return false;
        found->second.signal = signal;
        return true;
    });
}

bool HardwareModel::setProcessRunningOutput(AudioObjectID process, bool running)
{
    return d->change([&](std::vector<PropertyChange>& changes) {
        const auto found = d->world.processes.find(process);
        if (found == d->world.processes.end())
            return false;
        // The change is reported on the process object rather than the system object, since the
        // process list itself stays the same.
        if (found->second.runningOutput != running) {
            found->second.runningOutput = running;
            changes.push_back({process, kPropertyProcessIsRunningOutput});
        }
        return true;
    });
}

void HardwareModel::setTapAccess(TapAccess access)
{
    d->quietChange([&] {
        d->world.access = access;
        return true;
    });
}

TapAccess HardwareModel::tapAccess() const
{
    std::lock_guard lock(d->mutex);
    return d->world.access;
}

void HardwareModel::failNext(HardwareOperation operation, int count, OSStatus status)
{
    std::lock_guard lock(d->mutex);
    // Each operation has one slot, and a new call overwrites it: asking for two failures and then
    // for one leaves one, not three. kNoError is replaced, because a failure with that status
    // would look like success.
    d->world.operationFaults[std::size_t(operation)] = {count, status == kNoError ? kErrorUnspecified : status};
}

void HardwareModel::failPropertyReads(AudioObjectID object, AudioObjectPropertySelector selector, OSStatus status)
{
    std::lock_guard lock(d->mutex);
    // Read faults are appended instead, so faults for several objects and selectors can be in
    // force together.
    d->world.propertyFaults.push_back({object, selector, status == kNoError ? kErrorUnspecified : status});
}

void HardwareModel::stallTapOnlyAggregates(bool stalled)
{
    d->quietChange([&] {
        d->world.tapOnlyStalled = stalled;
        return true;
    });
}

// Drops all three kinds of fault at once. Tap access is a setting of its own and keeps its value.
void HardwareModel::clearFaults()
{
    d->quietChange([&] {
        d->world.operationFaults = {};
        d->world.propertyFaults.clear();
        d->world.tapOnlyStalled = false;
        return true;
    });
}

void HardwareModel::setIOClock(IOClock clock)
{
    d->ioThread.setManual(clock == IOClock::Manual);
}

IOClock HardwareModel::ioClock() const
{
    return d->ioThread.isManual() ? IOClock::Manual : IOClock::RealTime;
}

bool HardwareModel::runIOCycles(int count)
{
    // The running engines are gathered under the mutex, but the cycles run after it is released;
    // otherwise the other controls would be blocked for as long as the wait lasts.
    std::vector<std::shared_ptr<IOEngine>> running; // kept alive while they run
    {
        std::lock_guard lock(d->mutex);
        for (const auto& [id, record] : d->world.devices) {
            if (record.engine->isRunning())
                running.push_back(record.engine);
        }
    }
    // Plain pointers are enough here because the list above owns the engines until the call
    // returns.
    std::vector<detail::IOCycleRunner*> runners;
    for (const auto& engine : running)
        runners.push_back(engine.get());
    return d->ioThread.runCycles(runners, count, kCycleWaitLimit);
}

bool HardwareModel::runIOCycles(AudioObjectID device, int count)
{
    const std::shared_ptr<IOEngine> engine = d->engine(device);
    // An unknown device gives no engine and so false, without waiting. The local pointer keeps the
    // engine alive even if the device is removed meanwhile.
    return engine && d->ioThread.runCycles({engine.get()}, count, kCycleWaitLimit);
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
    // Zero stands both for an unknown device and for one without procedures.
    return engine ? engine->procedureCount() : 0;
}

QList<IOProcedureInfo> HardwareModel::ioProcedures(AudioObjectID device) const
{
    QList<IOProcedureInfo> result;
    if (const std::shared_ptr<IOEngine> engine = d->engine(device)) {
        for (const auto& [proc, clientData] : engine->procedures())
            result.append({proc, clientData});
    }
    return result;
}

int HardwareModel::objectCallCount() const
{
    // The counter is atomic, so it is read without taking the mutex.
    return d->objectCalls.load();
}

bool HardwareModel::isDeviceRunning(AudioObjectID device) const
{
    const std::shared_ptr<IOEngine> engine = d->engine(device);
    // An unknown device counts as not running.
    return engine && engine->isRunning();
}

int HardwareModel::propertyListenerCount() const
{
    return d->listeners->count();
}

} // namespace quilvaron::coreaudio
