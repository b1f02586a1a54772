/*
 * Looks up the model's objects and works out what depends on several of them: an aggregate's rate
 * and liveness, a tap's format, and which processes a tap hears. derived takes a snapshot of such
 * values, and reportDifferences compares two snapshots to name the properties that changed as a
 * consequence. layOutStreams stores the stream lists, which deviceRate reads to find an
 * aggregate's first tap. No lock is taken here, so callers must keep other threads from changing
 * the world meanwhile.
 */
#include "coreaudio/ModelWorld.h"

namespace quilvaron::coreaudio::detail {
namespace {

constexpr Float64 kFallbackRate = 48000;

} // namespace

// Uses up one of the failures set for the operation: with remaining 2, two calls return the
// fault's status and the third kNoError.
OSStatus World::takeFault(HardwareOperation operation)
{
    OperationFault& fault = operationFaults[std::size_t(operation)];
    if (fault.remaining <= 0)
        return kNoError;
    --fault.remaining;
    return fault.status;
}

bool World::exists(AudioObjectID object) const
{
    return object == kSystemObject || devices.count(object) || processes.count(object) || taps.count(object);
}

DeviceRecord* World::device(AudioObjectID id)
{
    const auto found = devices.find(id);
    return found == devices.end() ? nullptr : &found->second;
}

const DeviceRecord* World::device(AudioObjectID id) const
{
    const auto found = devices.find(id);
    return found == devices.end() ? nullptr : &found->second;
}

const DeviceRecord* World::deviceForUID(const QString& uid) const
{
    for (const auto& [id, record] : devices) {
        if (record.uid == uid)
            return &record;
    }
    return nullptr;
}

const TapRecord* World::tapForUID(const QString& uid) const
{
    for (const auto& [id, record] : taps) {
        if (record.uid == uid)
            return &record;
    }
    return nullptr;
}

AudioObjectID World::firstDeviceWith(bool output) const
{
    for (const auto& [id, record] : devices) {
        if (!record.isAggregate && (output ? record.outputChannels : record.inputChannels) > 0)
            return id;
    }
    return kUnknownObject;
}

Float64 World::deviceRate(const DeviceRecord& record) const
{
    if (!record.isAggregate)
        return record.nominalRate;
    // An aggregate runs at its main sub-device's rate, else its first
    // sub-device's, else its first tap's.
    if (const DeviceRecord* main = deviceForUID(record.mainSubDeviceUID); main && !main->isAggregate)
        return main->nominalRate;
    // Ids whose device is gone are skipped: if the first is missing and the second runs at 44100,
    // the rate is 44100.
    for (AudioObjectID sub : record.subDevices) {
        if (const DeviceRecord* subDevice = device(sub))
            return subDevice->nominalRate;
    }
    for (const StreamSource& stream : record.inputStreams) {
        if (stream.kind != StreamSource::Kind::Tap)
            continue;
        if (const auto tap = taps.find(stream.object); tap != taps.end())
            return tapFormat(tap->second).sampleRate;
    }
    return kFallbackRate;
}

bool World::deviceAlive(const DeviceRecord& record) const
{
    if (!record.alive)
        return false;
    // A missing sub-device counts as dead, and one dead sub-device is enough to make the aggregate
    // dead. Taps have no say.
    for (AudioObjectID sub : record.subDevices) {
        const DeviceRecord* subDevice = device(sub);
        if (!subDevice || !subDevice->alive)
            return false;
    }
    return true;
}

AudioStreamFormat World::tapFormat(const TapRecord& tap) const
{
    // A device tap takes on its device's rate and output channels. If that device is missing or an
    // aggregate, the tap falls through to stereo at the default output's rate, or at kFallbackRate
    // without one.
    if (tap.description.kind() == CATapDescription::Kind::DeviceStreamExcluding) {
        if (const DeviceRecord* tapped = deviceForUID(tap.description.deviceUID()); tapped && !tapped->isAggregate)
            return {tapped->nominalRate, tapped->outputChannels, true};
    }
    const DeviceRecord* output = device(defaultOutput);
    return {output ? output->nominalRate : kFallbackRate, 2, true};
}

bool World::processHeardBy(const ProcessRecord& process, const TapRecord& tap) const
{
    if (!process.runningOutput)
        return false;
    // The list means opposite things by kind: the excluding kinds drop the processes on it, the
    // mixdown hears no others.
    const bool listed = tap.description.processes().contains(process.id);
    switch (tap.description.kind()) {
    case CATapDescription::Kind::None:
        return false;
    case CATapDescription::Kind::StereoGlobalExcluding:
        return !listed;
    case CATapDescription::Kind::StereoMixdownOfProcesses:
        return listed;
    case CATapDescription::Kind::DeviceStreamExcluding: {
        if (listed)
            return false;
        if (!process.outputDeviceUID.isEmpty())
            return process.outputDeviceUID == tap.description.deviceUID();
        // A process that names no device follows the default output, so a new default can move it
        // in or out of this tap.
        const DeviceRecord* output = device(defaultOutput);
        return output && output->uid == tap.description.deviceUID();
    }
    }
    return false;
}

World::Derived World::derived() const
{
    Derived result;
    for (const auto& [id, tap] : taps)
        result.tapFormats[id] = tapFormat(tap);
    for (const auto& [id, record] : devices) {
        if (record.isAggregate)
            result.aggregateRateAndAlive[id] = {deviceRate(record), deviceAlive(record)};
    }
    return result;
}

// Objects in just one of the snapshots are skipped, so a creation or removal is not reported as a
// changed value. If the default output goes from 44100 to 48000, a global tap reports its format,
// and an aggregate with only that tap reports its nominal rate.
void World::reportDifferences(const Derived& before, const Derived& after, std::vector<PropertyChange>& changes)
{
    for (const auto& [id, format] : after.tapFormats) {
        const auto old = before.tapFormats.find(id);
        if (old != before.tapFormats.end() && !(old->second == format))
            changes.push_back({id, kPropertyTapFormat});
    }
    for (const auto& [id, rateAndAlive] : after.aggregateRateAndAlive) {
        const auto old = before.aggregateRateAndAlive.find(id);
        if (old == before.aggregateRateAndAlive.end())
            continue;
        if (old->second.first != rateAndAlive.first)
            changes.push_back({id, kPropertyNominalSampleRate});
        if (old->second.second != rateAndAlive.second)
            changes.push_back({id, kPropertyDeviceIsAlive});
    }
}

// Rebuilds both lists from nothing. Sub-devices must be laid out first, as an aggregate copies
// their lists as they stand and does not follow later changes.
void World::layOutStreams(DeviceRecord& record) const
{
    record.inputStreams.clear();
    record.outputStreams.clear();
    if (!record.isAggregate) {
        const auto layOut = [&](std::vector<StreamSource>& streams, StreamSource::Kind kind, UInt32 channels) {
            if (channels == 0)
                return;
            // Three interleaved channels become one stream of three starting at 0; three planar
            // ones become three one-channel streams with first channels 0, 1 and 2.
            if (!record.planar) {
                streams.push_back({kind, record.id, channels, 0});
                return;
            }
            for (UInt32 channel = 0; channel < channels; ++channel)
                streams.push_back({kind, record.id, 1, channel});
        };
        layOut(record.inputStreams, StreamSource::Kind::DeviceInput, record.inputChannels);
        layOut(record.outputStreams, StreamSource::Kind::DeviceOutput, record.outputChannels);
        return;
    }
    for (AudioObjectID sub : record.subDevices) {
        if (const DeviceRecord* subDevice = device(sub)) {
            // The copies keep the sub-device's own id, by which renderCycle finds the input to
            // read.
            record.inputStreams.insert(record.inputStreams.end(), subDevice->inputStreams.begin(),
                                       subDevice->inputStreams.end());
            record.outputStreams.insert(record.outputStreams.end(), subDevice->outputStreams.begin(),
                                        subDevice->outputStreams.end());
        }
    }
    // Taps follow all sub-device streams, so their buffers come last; a UID that matches no tap
    // adds no stream.
    for (const QString& tapUID : record.tapUIDs) {
        if (const TapRecord* tap = tapForUID(tapUID))
            record.inputStreams.push_back({StreamSource::Kind::Tap, tap->id, tapFormat(*tap).channelCount, 0});
    }
}

} // namespace quilvaron::coreaudio::detail
